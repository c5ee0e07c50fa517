#pragma once

#include "core/palette/FieldDef.h"
#include "index/tables/logging/FieldValue.h"

#include <QColor>
#include <QDate>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::app {

// What each field control shows for a value and which value each click, toggle or commit writes. No
// widget here: the controls only draw these answers and hand the written values to their row.
class FieldControlValues {
public:
    FieldControlValues() = delete;
    using FieldValue = index::FieldValue;

    struct ColorOption {
        std::string_view name;
        QColor colour;
    };
    // Red, orange, yellow, green, blue, purple, in menu order.
    static const std::vector<ColorOption>& colorOptions();
    // The colour of the entry named exactly `name`.
    static std::optional<QColor> swatch(const std::optional<std::string>& name);

    static constexpr std::string_view flagGood = "good";
    static constexpr std::string_view flagBad = "bad";
    static bool flagActive(const FieldValue& value, std::string_view token);
    static FieldValue flagClick(const FieldValue& value, std::string_view token);

    // The first value as a whole decimal number; 0 for anything else.
    static std::int64_t rating(const FieldValue& value);
    static FieldValue starClick(const FieldValue& value, int star);

    // The first value lower-cased.
    static std::optional<std::string> currentColor(const FieldValue& value);
    // The current colour capitalised, or "None".
    static std::string colorLabel(const FieldValue& value);
    static FieldValue colorClick(const FieldValue& value, std::string_view name);

    static bool selectActive(const FieldValue& value, const std::string& option);
    static FieldValue selectClick(const FieldValue& value, const std::string& option);
    static bool multiSelectActive(const FieldValue& value, const std::string& option);
    // Appends a missing option; removes the first equal element of a present one.
    static FieldValue multiSelectClick(const FieldValue& value, const std::string& option);
    // The option chips show when the field has options or may gain one; otherwise "No options".
    static bool showsOptionChips(const core::FieldDef& def, bool canAddOption);

    static bool toggleOn(const FieldValue& value);
    static FieldValue toggleWrite(bool on);

    static FieldValue numberCommit(std::string_view text);
    static FieldValue textCommit(std::string_view text);

    // Removes every equal token.
    static FieldValue tokenRemove(const FieldValue& value, const std::string& token);
    // The list with the trimmed text appended, or none when it is blank or already a token.
    static std::optional<FieldValue> tokenAdd(const FieldValue& value, std::string_view text);

    // A "yyyy-MM-dd" day; none for an absent, empty or unreadable text.
    static std::optional<QDate> parseISODay(const std::optional<std::string>& text);
    static FieldValue dateWrite(const QDate& day);
    static bool showsDateClear(const FieldValue& value);

    // Adding an option from the row: what Return in the add-option field leads to.
    struct AddOptionStep {
        enum class Kind { close, selectExisting, confirmNew };
        Kind kind = Kind::close;
        std::string option; // the palette's spelling for selectExisting, the trimmed text for confirmNew
        bool operator==(const AddOptionStep&) const = default;
    };
    static AddOptionStep addOptionSubmit(const core::FieldDef& def, std::string_view draft);
    static FieldValue commitNewOption(const core::FieldDef& def, const FieldValue& value, const std::string& option);
    static FieldValue commitExisting(const core::FieldDef& def, const FieldValue& value, const std::string& option);
    static std::string addOptionTitle(std::string_view option, std::string_view label);
    static std::string addOptionMessage(std::string_view option, std::string_view label, std::string_view palette);
};

} // namespace quillon::app
