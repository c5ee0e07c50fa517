#include "sidecar/files/SidecarFileGate.h"

namespace quillon::sidecar {

core::PathGate& SidecarFileGate::shared() {
    static auto* gate = new core::PathGate();
    return *gate;
}

} // namespace quillon::sidecar
