#pragma once

#include <cstdint>

namespace quillon::index {

// The result of one content-key pass over a snapshot of clips.
struct ContentKeyPassOutcome {
    bool finished = false;   // went through the whole snapshot without being told to stop
    bool computedAny = false; // at least one key came from reading a file, not from the cache
    std::int64_t processed = 0; // clips reported done through the progress callback
    bool operator==(const ContentKeyPassOutcome&) const = default;
};

} // namespace quillon::index
