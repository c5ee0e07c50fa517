#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One allowed value of a fixed list (a roster name, a table row, a field option) and the texts that
// select it.
struct LookupEntry {
    std::string canonical; // the value written when this entry is chosen
    std::optional<std::string> detail;
    std::vector<std::string> aliases;
    std::vector<std::string> codes; // short codes such as jersey numbers

    bool operator==(const LookupEntry&) const = default;
};

} // namespace quillon::core
