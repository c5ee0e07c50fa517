#pragma once

#include <string>
#include <string_view>

namespace quillon::app {

// Words in the system's texts that name another desktop platform, replaced by what they mean here
// ("Finder" is the file manager). Everything else in a text stays as it stands.
struct PlatformWords {
    static std::string localize(std::string_view text);
};

} // namespace quillon::app
