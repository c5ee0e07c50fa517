#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::sidecar {

// The value of one log field: a single text or a list of texts. The case is part of the value: "x" and
// ["x"] differ.
class LogValue {
public:
    LogValue() = default; // the empty single text
    static LogValue string(std::string text) {
        return LogValue(Storage(std::in_place_index<0>, std::move(text)));
    }
    static LogValue strings(std::vector<std::string> texts) {
        return LogValue(Storage(std::in_place_index<1>, std::move(texts)));
    }

    bool isArray() const { return value_.index() == 1; }
    // The single text; empty for a list.
    const std::string* text() const { return std::get_if<0>(&value_); }
    // The list; empty for a single text.
    const std::vector<std::string>* list() const { return std::get_if<1>(&value_); }
    // A list as it is, a single text as a one-element list.
    std::vector<std::string> asStrings() const;

    // The index's text form: a list as compact JSON with "/" escaped ("[]" if it cannot be written), a
    // single text with its NUL characters removed.
    std::string dbText() const;
    // Back from the index; never fails (a stored list that does not read is the empty list).
    static LogValue fromDB(std::string_view text, bool isArray);

    bool operator==(const LogValue&) const = default;

private:
    using Storage = std::variant<std::string, std::vector<std::string>>;
    explicit LogValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

// A JSON string or an array of strings; anything else fails with "LogValue is neither String nor [String]".
void to_json(nlohmann::json& j, const LogValue& value);
void from_json(const nlohmann::json& j, LogValue& value);

} // namespace quillon::sidecar
