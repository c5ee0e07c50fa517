#include "app/views/logging/FieldControlValues.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <algorithm>

namespace quillon::app {

namespace {

using FieldValue = index::FieldValue;

FieldValue listOrCleared(std::vector<std::string> values) {
    return values.empty() ? FieldValue::cleared() : FieldValue::list(std::move(values));
}

std::optional<std::string> lowerFirst(const FieldValue& value) {
    const auto first = value.firstText();
    if (!first) return std::nullopt;
    return core::text::lowercased(*first);
}

} // namespace

const std::vector<FieldControlValues::ColorOption>& FieldControlValues::colorOptions() {
    static const std::vector<ColorOption> options{
        {"red", QColor(QStringLiteral("red"))},     {"orange", QColor(QStringLiteral("orange"))},
        {"yellow", QColor(QStringLiteral("yellow"))}, {"green", QColor(QStringLiteral("green"))},
        {"blue", QColor(QStringLiteral("blue"))},   {"purple", QColor(QStringLiteral("purple"))},
    };
    return options;
}

std::optional<QColor> FieldControlValues::swatch(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const ColorOption& option : colorOptions())
        if (option.name == *name) return option.colour;
    return std::nullopt;
}

bool FieldControlValues::flagActive(const FieldValue& value, std::string_view token) {
    const auto first = lowerFirst(value);
    return first && *first == token;
}

FieldValue FieldControlValues::flagClick(const FieldValue& value, std::string_view token) {
    return flagActive(value, token) ? FieldValue::cleared() : FieldValue::scalar(std::string(token));
}

std::int64_t FieldControlValues::rating(const FieldValue& value) {
    const auto first = value.firstText();
    if (!first) return 0;
    return core::number::parseInt(*first).value_or(0);
}

FieldValue FieldControlValues::starClick(const FieldValue& value, int star) {
    return rating(value) == star ? FieldValue::cleared() : FieldValue::scalar(std::to_string(star));
}

std::optional<std::string> FieldControlValues::currentColor(const FieldValue& value) {
    return lowerFirst(value);
}

std::string FieldControlValues::colorLabel(const FieldValue& value) {
    const auto current = currentColor(value);
    return current ? core::text::capitalizedWords(*current) : std::string("None");
}

FieldValue FieldControlValues::colorClick(const FieldValue& value, std::string_view name) {
    const auto current = currentColor(value);
    return current && *current == name ? FieldValue::cleared() : FieldValue::scalar(std::string(name));
}

bool FieldControlValues::selectActive(const FieldValue& value, const std::string& option) {
    return value.firstText() == option;
}

FieldValue FieldControlValues::selectClick(const FieldValue& value, const std::string& option) {
    return selectActive(value, option) ? FieldValue::cleared() : FieldValue::scalar(option);
}

bool FieldControlValues::multiSelectActive(const FieldValue& value, const std::string& option) {
    const auto all = value.listForm();
    return std::find(all.begin(), all.end(), option) != all.end();
}

FieldValue FieldControlValues::multiSelectClick(const FieldValue& value, const std::string& option) {
    auto all = value.listForm();
    const auto found = std::find(all.begin(), all.end(), option);
    if (found == all.end()) {
        all.push_back(option);
        return FieldValue::list(std::move(all));
    }
    all.erase(found);
    return listOrCleared(std::move(all));
}

bool FieldControlValues::showsOptionChips(const core::FieldDef& def, bool canAddOption) {
    return !def.options.empty() || canAddOption;
}

bool FieldControlValues::toggleOn(const FieldValue& value) {
    return lowerFirst(value) == "true";
}

FieldValue FieldControlValues::toggleWrite(bool on) {
    return FieldValue::scalar(on ? "true" : "false");
}

FieldValue FieldControlValues::numberCommit(std::string_view text) {
    std::string trimmed = core::text::trimmed(text);
    return trimmed.empty() ? FieldValue::cleared() : FieldValue::scalar(std::move(trimmed));
}

FieldValue FieldControlValues::textCommit(std::string_view text) {
    return core::text::trimmed(text).empty() ? FieldValue::cleared() : FieldValue::scalar(std::string(text));
}

FieldValue FieldControlValues::tokenRemove(const FieldValue& value, const std::string& token) {
    auto all = value.listForm();
    std::erase(all, token);
    return listOrCleared(std::move(all));
}

std::optional<FieldValue> FieldControlValues::tokenAdd(const FieldValue& value, std::string_view text) {
    std::string token = core::text::trimmed(text);
    auto all = value.listForm();
    if (token.empty() || std::find(all.begin(), all.end(), token) != all.end()) return std::nullopt;
    all.push_back(std::move(token));
    return FieldValue::list(std::move(all));
}

std::optional<QDate> FieldControlValues::parseISODay(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const QString typed = QString::fromStdString(*text);
    const QDate day = QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
    // Only the exact form: the parser alone also takes one-digit months and days.
    if (!day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != typed) return std::nullopt;
    return day;
}

FieldValue FieldControlValues::dateWrite(const QDate& day) {
    return FieldValue::scalar(day.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

bool FieldControlValues::showsDateClear(const FieldValue& value) {
    if (value.scalarText()) return true;
    const auto* list = value.listValues();
    return list && !list->empty();
}

FieldControlValues::AddOptionStep FieldControlValues::addOptionSubmit(const core::FieldDef& def, std::string_view draft) {
    const std::string trimmed = core::text::trimmed(draft);
    if (trimmed.empty()) return {};
    const std::string key = core::text::lowercased(trimmed);
    for (const std::string& option : def.options)
        if (core::text::lowercased(option) == key) return {AddOptionStep::Kind::selectExisting, option};
    return {AddOptionStep::Kind::confirmNew, trimmed};
}

FieldValue FieldControlValues::commitNewOption(const core::FieldDef& def, const FieldValue& value, const std::string& option) {
    if (def.kind != core::FieldKind::multiSelect) return FieldValue::scalar(option);
    auto all = value.listForm();
    if (std::find(all.begin(), all.end(), option) == all.end()) all.push_back(option);
    return FieldValue::list(std::move(all));
}

FieldValue FieldControlValues::commitExisting(const core::FieldDef& def, const FieldValue& value, const std::string& option) {
    if (def.kind == core::FieldKind::multiSelect) return commitNewOption(def, value, option);
    return selectClick(value, option);
}

std::string FieldControlValues::addOptionTitle(std::string_view option, std::string_view label) {
    return "Add \u201C" + std::string(option) + "\u201D to " + std::string(label) + "?";
}

std::string FieldControlValues::addOptionMessage(std::string_view option, std::string_view label, std::string_view palette) {
    return "This adds \u201C" + std::string(option) + "\u201D to the \u201C" + std::string(label) +
           "\u201D options in palette \u201C" + std::string(palette) + "\u201D. This updates every project using this palette.";
}

} // namespace quillon::app
