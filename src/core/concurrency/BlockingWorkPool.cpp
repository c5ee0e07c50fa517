#include "core/concurrency/BlockingWorkPool.h"

namespace quillon::core {

BlockingWorkPool& BlockingWorkPool::bookmarkResolve() {
    static BlockingWorkPool pool("bookmark-resolve", 4);
    return pool;
}

BlockingWorkPool& BlockingWorkPool::posterVerify() {
    static BlockingWorkPool pool("poster-verify", 6);
    return pool;
}

} // namespace quillon::core
