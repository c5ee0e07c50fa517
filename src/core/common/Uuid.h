#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A random (version 4) UUID. Its text form is upper-case and hyphenated.
class Uuid {
public:
    Uuid() = default; // all zero
    static Uuid random();
    // Accepts the hyphenated form in either case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;          // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string toLowercaseString() const; // for records that store ids lower-cased
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace quillon::core

template <> struct std::hash<quillon::core::Uuid> {
    std::size_t operator()(const quillon::core::Uuid& u) const noexcept {
        std::size_t h = 0;
        for (auto b : u.bytes()) h = h * 131 + b;
        return h;
    }
};
