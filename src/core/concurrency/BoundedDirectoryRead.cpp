#include "core/concurrency/BoundedDirectoryRead.h"

namespace quillon::core {

BoundedDirectoryRead& BoundedDirectoryRead::shared() {
    static BoundedDirectoryRead limiter(defaultConcurrencyLimit);
    return limiter;
}

} // namespace quillon::core
