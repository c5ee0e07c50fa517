#pragma once

#include "identity/Error.h"

namespace quillon::core {

// The base of every error of the program (domain, kind, description); see identity::Error.
//
// Failure policy of core: a failure is thrown as the error of its concern, made by that type's named
// factory for the kind: a stored value that does not decode is a DecodingError, a failed file-system call
// a FileError (with its errno), work whose stop token fired a CancellationError. A whole-file write that
// throws has not replaced its target. An operation that answers none or empty instead of throwing (a
// missing file, an unreadable optional input) says so where it is declared.
using Error = identity::Error;

} // namespace quillon::core
