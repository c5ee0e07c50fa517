#pragma once

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::test {

// What a failing call threw, seen through the one base every error shares.
struct CaughtError {
    std::string domain;
    int kind = 0;
    std::string what;
    bool operator==(const CaughtError&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const CaughtError& e) {
        return out << e.domain << " " << e.kind << " \"" << e.what << "\"";
    }
};

// The error `call` threw, caught as core::Error; none when it returned. Anything else propagates.
inline std::optional<CaughtError> caughtError(const std::function<void()>& call) {
    try {
        call();
    } catch (const core::Error& e) {
        return CaughtError{std::string(e.domain()), e.kindCode(), e.what()};
    }
    return std::nullopt;
}

// A failing call and the error it must throw.
struct ErrorCase {
    const char* name;
    std::function<void()> fail;
    CaughtError expected;
};

inline void expectEachCaught(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(caughtError(c.fail), std::optional<CaughtError>(c.expected)) << c.name;
}

} // namespace quillon::test
