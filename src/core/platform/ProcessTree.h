#pragma once

#include <cstdint>
#include <vector>

namespace quillon::core {

// The processes descended from a process, read from /proc.
struct ProcessTree {
    // Every process now descended from `pid` (never `pid` itself nor this process), deepest generation
    // first, each generation in process-table order. Empty for ids below 2 or when /proc cannot be read.
    static std::vector<std::int32_t> descendants(std::int32_t pid);
};

} // namespace quillon::core
