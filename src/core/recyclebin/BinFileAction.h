#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// A recycle-bin file action. The raw values are the stored form.
enum class BinFileAction {
    stage,   // "stage": move a binned file into a delete folder
    purge,   // "purge": delete the file for good
    restore, // "restore": move a staged file back to its folder
};

constexpr std::string_view toString(BinFileAction action) {
    switch (action) {
    case BinFileAction::stage:
        return "stage";
    case BinFileAction::purge:
        return "purge";
    case BinFileAction::restore:
        return "restore";
    }
    return "stage";
}

constexpr std::optional<BinFileAction> binFileActionFromString(std::string_view text) {
    if (text == "stage") return BinFileAction::stage;
    if (text == "purge") return BinFileAction::purge;
    if (text == "restore") return BinFileAction::restore;
    return std::nullopt;
}

} // namespace quillon::core
