#pragma once

#include <optional>
#include <string>

namespace quillon::core {

// The application's version texts, as the build recorded them.
struct QuillonVersion {
    // What the build recorded; a text it could not learn is absent.
    struct Info {
        std::optional<std::string> marketing; // the project version, "1.4.2"
        std::optional<std::string> build;     // the build number
        std::optional<std::string> gitSHA;    // the short commit id
    };
    static Info buildInfo();

    // Fallbacks: "0.9.0", "0" and "unknown".
    static std::string marketing(const Info& info = buildInfo());
    static std::string build(const Info& info = buildInfo());
    static std::string gitSHA(const Info& info = buildInfo());
    // marketing " (" build ")": "1.4.2 (317)".
    static std::string string(const Info& info = buildInfo());
};

} // namespace quillon::core
