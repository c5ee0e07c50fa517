#pragma once

#include <string>
#include <string_view>

namespace quillon::core {

// The version of the text-bundle feed, stamped onto identities so they change when the feed does.
struct TextBundleFeed {
    static constexpr int version = 2;
    // `identity` + "#tf" + version: "X" becomes "X#tf2".
    static std::string stamp(std::string_view identity) {
        return std::string(identity) + "#tf" + std::to_string(version);
    }
};

} // namespace quillon::core
