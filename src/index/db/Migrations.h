#pragma once

#include <string_view>
#include <vector>

namespace quillon::index {

// One numbered step of the index schema: its statements run in order, once per file.
struct Migration {
    int version = 0;
    std::string_view name; // a short description, shown and stored nowhere
    std::vector<std::string_view> statements;
};

struct Migrations {
    // Every migration in apply order (versions are unique, neither contiguous nor ascending).
    static const std::vector<Migration>& ordered();
    // The largest version in ordered(), computed over the list.
    static int latestVersion();
};

} // namespace quillon::index
