#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillon::index {

// The value of one field write or read: a single text, a list of texts, or nothing (the value is
// removed). Equality is exact and case-sensitive; a list compares in order.
class FieldValue {
public:
    enum class Kind { scalar, list, cleared };

    FieldValue() = default; // cleared
    static FieldValue scalar(std::string text) {
        return FieldValue(Storage(std::in_place_index<1>, std::move(text)));
    }
    static FieldValue list(std::vector<std::string> texts) {
        return FieldValue(Storage(std::in_place_index<2>, std::move(texts)));
    }
    static FieldValue cleared() { return FieldValue(); }

    Kind kind() const { return static_cast<Kind>(value_.index() == 0 ? 2 : value_.index() - 1); }
    bool isCleared() const { return value_.index() == 0; }
    // The text of a scalar; nullptr otherwise.
    const std::string* scalarText() const { return std::get_if<1>(&value_); }
    // The elements of a list; nullptr otherwise.
    const std::vector<std::string>* listValues() const { return std::get_if<2>(&value_); }

    // A scalar as a one-element list (also when its text is empty), a list as it is, cleared as the
    // empty list.
    std::vector<std::string> listForm() const;
    // A scalar's text, a list's first element; none for an empty list and for cleared.
    std::optional<std::string> firstText() const;
    // A non-empty scalar text or a non-empty list.
    bool hasContent() const;

    bool operator==(const FieldValue&) const = default;

private:
    using Storage = std::variant<std::monostate, std::string, std::vector<std::string>>;
    explicit FieldValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

} // namespace quillon::index
