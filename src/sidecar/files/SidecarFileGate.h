#pragma once

#include "core/concurrency/PathGate.h"

namespace quillon::sidecar {

// The gate every read-merge-write cycle of a sidecar holds its sidecar's path through.
struct SidecarFileGate {
    static core::PathGate& shared();
};

} // namespace quillon::sidecar
