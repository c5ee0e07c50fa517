#include "core/media/LogFormatGate.h"

#include "core/common/Text.h"

#include <algorithm>
#include <string_view>

namespace quillon::core {

bool LogFormatGate::isDeliveryWhitelisted(std::optional<std::int64_t> bitDepth,
                                          const std::optional<std::string>& colorRange,
                                          const std::optional<std::string>& colorPrimaries) {
    if (bitDepth && *bitDepth > 8) return false;
    if (!colorRange || text::lowercased(*colorRange) != "tv") return false;
    return colorPrimaries && text::lowercased(*colorPrimaries).find("709") != std::string::npos;
}

std::vector<LogFormatGate::ResolvedCount> LogFormatGate::resolvedCounts(const std::vector<ClipResolution>& clips) {
    std::vector<ResolvedCount> out;
    for (const auto& clip : clips) {
        const auto& resolution = clip.resolution;
        const auto entry = std::find_if(out.begin(), out.end(), [&](const ResolvedCount& c) {
            return c.format == resolution.format && c.source == resolution.source;
        });
        if (entry != out.end())
            ++entry->count;
        else
            out.push_back({resolution.format, resolution.source, 1});
    }
    const auto rawText = [](const std::optional<LogFormat>& format) {
        return format ? toString(*format) : std::string_view();
    };
    std::stable_sort(out.begin(), out.end(), [&](const ResolvedCount& a, const ResolvedCount& b) {
        if (a.count != b.count) return a.count > b.count;
        return rawText(a.format) < rawText(b.format);
    });
    return out;
}

} // namespace quillon::core
