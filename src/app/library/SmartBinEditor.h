#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quillon::app {

// The smart-bin editor sheet: a new smart bin (under `parentID` when given) or an existing one.
struct SmartBinEditor {
    enum class Kind { create, edit };
    Kind kind = Kind::create;
    std::optional<std::string> parentID; // create
    std::string smartBinID;              // edit
    static SmartBinEditor create(std::optional<std::string> parentID) { return {Kind::create, std::move(parentID), {}}; }
    static SmartBinEditor edit(std::string id) { return {Kind::edit, std::nullopt, std::move(id)}; }
    bool operator==(const SmartBinEditor&) const = default;
};

} // namespace quillon::app
