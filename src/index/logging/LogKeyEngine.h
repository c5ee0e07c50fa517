#pragma once

#include "core/palette/BindingAction.h"
#include "core/palette/CodeLayer.h"
#include "core/palette/FieldDef.h"
#include "core/palette/KeyBinding.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LookupHit.h"
#include "core/palette/ModifierLayer.h"
#include "index/tables/logging/FieldValue.h"
#include "index/logging/LogKeyEvent.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// The rules of logging by keyboard for one palette: key presses to binding tokens and code
// characters, a binding and the clip's current values to the values to write, and a finished code
// entry to one value. Writes nothing itself; the caller turns its results into field writes.
struct LogKeyEngine {
    // A code entry in progress, held by the caller while its modifier layer is held.
    struct CodeEntry {
        core::CodeLayer codeLayer;
        std::string buffer;                // the characters typed so far
        std::vector<core::LookupHit> hits; // the current autocomplete hits
        int selectedIndex = 0;             // the hit under the cursor

        bool operator==(const CodeEntry&) const = default;
    };

    // One value to write into one field of the palette.
    struct FieldChange {
        core::FieldDef def;
        FieldValue value;

        bool operator==(const FieldChange&) const = default;
    };

    using Values = std::map<std::string, FieldValue>; // current values by field key

    core::LogSelectorProfile profile;

    explicit LogKeyEngine(core::LogSelectorProfile profile) : profile(std::move(profile)) {}

    // One change per action of the binding whose field the palette has, in action order; every action
    // sees the values given, not the results of the actions before it.
    std::vector<FieldChange> writes(const core::KeyBinding& binding, const Values& values) const;
    // The new value of the field after one action, from its current value (none when it has none).
    FieldValue valueForAction(const core::BindingAction& action, const core::FieldDef& def,
                              const std::optional<FieldValue>& current) const;
    // A fresh entry for the palette's code layer of `layer`; none for the command layer and for a
    // layer without one.
    std::optional<CodeEntry> codeEntryOnHold(core::ModifierLayer layer) const;
    // At most 8 hits of the code layer's table for the prefix; none for an empty prefix or no table.
    std::vector<core::LookupHit> autocomplete(const core::CodeLayer& codeLayer,
                                              std::string_view prefix) const;
    // The value of a finished entry for the code layer's field, or none when nothing resolves.
    std::optional<FieldChange> commit(const CodeEntry& entry, const Values& values) const;

    // The character a key press types into a code entry: the digit of a digit-row key whatever the
    // modifiers, else the lower-cased text when it is one letter or number.
    static std::optional<std::string> codeChar(const LogKeyEvent& event);
    // The token under which a palette binds the key: "space", "end", "num0" to "num9" for the keypad
    // digits, else the lower-cased text when it is one character that is not white space.
    static std::optional<std::string> bindingToken(const LogKeyEvent& event);

    static constexpr int autocompleteLimit = 8;
};

} // namespace quillon::index
