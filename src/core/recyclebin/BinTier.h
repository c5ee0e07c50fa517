#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// The stage of a recycle-bin entry. The raw values are the stored form.
enum class BinTier {
    binned, // "binned": the file still sits at its original path
    staged, // "staged": the file was moved into a delete folder
    purged, // "purged": the file was deleted for good
};

constexpr std::string_view toString(BinTier tier) {
    switch (tier) {
    case BinTier::binned:
        return "binned";
    case BinTier::staged:
        return "staged";
    case BinTier::purged:
        return "purged";
    }
    return "binned";
}

constexpr std::optional<BinTier> binTierFromString(std::string_view text) {
    if (text == "binned") return BinTier::binned;
    if (text == "staged") return BinTier::staged;
    if (text == "purged") return BinTier::purged;
    return std::nullopt;
}

} // namespace quillon::core
