#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillon::identity {

// The base of every error the program throws: a description (what()), the domain of the type that threw
// it (a stable text such as "QuillonIndex.Database") and its kind within that domain (the value of the
// type's own Kind, 0 for a type without kinds). One catch of this type turns any failure into a status
// line. Used everywhere as core::Error.
class Error : public std::runtime_error {
public:
    std::string_view domain() const noexcept { return domain_; }
    int kindCode() const noexcept { return kindCode_; }

protected:
    // `domain` must outlive the error: pass a string literal.
    Error(std::string_view domain, int kindCode, const std::string& description)
        : std::runtime_error(description), domain_(domain), kindCode_(kindCode) {}

private:
    std::string_view domain_;
    int kindCode_;
};

} // namespace quillon::identity
