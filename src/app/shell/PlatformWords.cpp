#include "app/shell/PlatformWords.h"

#include <array>
#include <utility>

namespace quillon::app {

std::string PlatformWords::localize(std::string_view text) {
    // Longer phrases first, so "Finder's" is not caught by "Finder".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWords{{
        {"brew install ffmpeg", "apt install ffmpeg"},
        {"reveal it in Finder", "reveal it in the file manager"},
        {"Finder's", "the file manager's"},
        {"in Finder", "in the file manager"},
        {"Finder", "the file manager"},
        {"this Mac", "this computer"},
    }};
    std::string out(text);
    for (const auto& [word, replacement] : kWords) {
        for (std::size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + replacement.size()))
            out.replace(at, word.size(), replacement);
    }
    return out;
}

} // namespace quillon::app
