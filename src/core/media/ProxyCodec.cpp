#include "core/media/ProxyCodec.h"

#include "core/common/Text.h"
#include "core/common/TokenListInput.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quillon::core {

namespace {

// The list's entries, trimmed and lower-cased; empty entries dropped.
std::vector<std::string> entries(const std::string& codecs) {
    auto list = TokenListInput::split(codecs);
    for (auto& entry : list) entry = text::lowercased(entry);
    return list;
}

bool startsWithAny(std::string_view entry, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](auto prefix) { return entry.starts_with(prefix); });
}

bool isDecodableAudio(const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [](const std::string& entry) {
        return startsWithAny(entry, {"mp4a", "opus"}) || entry == "aac";
    });
}

} // namespace

bool ProxyCodec::isDecodable(const std::optional<std::string>& codecs, std::string_view kind) {
    if (!codecs || codecs->empty()) return true;
    const auto list = entries(*codecs);
    if (kind == "audio_proxy") return isDecodableAudio(list);
    return !list.empty() && startsWithAny(list.front(), {"avc1", "avc3", "hvc1", "hev1"});
}

} // namespace quillon::core
