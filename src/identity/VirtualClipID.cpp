#include "identity/VirtualClipID.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillon::identity {

namespace {

// The position of the first marker when it splits the text into two non-empty parts, else npos.
std::size_t splitPoint(std::string_view id) {
    const auto at = id.find(VirtualClipID::marker);
    if (at == std::string_view::npos || at == 0 || at + VirtualClipID::marker.size() == id.size())
        return std::string_view::npos;
    return at;
}

std::string join(std::string_view parent, std::string_view segment) {
    std::string id;
    id.reserve(parent.size() + VirtualClipID::marker.size() + segment.size());
    id.append(parent).append(VirtualClipID::marker).append(segment);
    return id;
}

// One name inside a folder: not empty, not "." or "..", no "/" and no NUL.
bool isPlainNamePart(std::string_view part) {
    return !part.empty() && part != "." && part != ".." &&
           part.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The first `count` user-perceived characters of `text`.
icu::UnicodeString firstCharacters(const icu::UnicodeString& text, std::size_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) return text;
    breaks->setText(text);
    int32_t end = breaks->first();
    for (std::size_t n = 0; n < count; ++n) {
        const int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return text.tempSubString(0, end);
}

} // namespace

std::string VirtualClipID::shortID(std::string_view segmentID) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(segmentID.data(), static_cast<int32_t>(segmentID.size())));
    text.toLower(icu::Locale::getRoot());
    text.findAndReplace(icu::UnicodeString(u'-'), icu::UnicodeString());
    std::string out;
    firstCharacters(text, shortIDLength).toUTF8String(out);
    return out;
}

std::optional<std::string> VirtualClipID::make(std::string_view parentPath, std::string_view segmentID) {
    if (parentPath.empty() || segmentID.empty() || isVirtual(parentPath)) return std::nullopt;
    const std::string shortSegment = shortID(segmentID);
    if (shortSegment.empty()) return std::nullopt;
    return join(parentPath, shortSegment);
}

bool VirtualClipID::isVirtual(std::string_view id) {
    return splitPoint(id) != std::string_view::npos;
}

std::optional<std::string> VirtualClipID::parentPath(std::string_view id) {
    const auto at = splitPoint(id);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(id.substr(0, at));
}

std::optional<std::string> VirtualClipID::shortSegmentID(std::string_view id) {
    const auto at = splitPoint(id);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(id.substr(at + marker.size()));
}

std::string VirtualClipID::mediaPath(std::string_view id) {
    if (auto parent = parentPath(id)) return std::move(*parent);
    return std::string(id);
}

std::optional<std::string> VirtualClipID::rekeyed(std::string_view id, std::string_view newParentPath) {
    const auto segment = shortSegmentID(id);
    if (!segment || newParentPath.empty() || isVirtual(newParentPath)) return std::nullopt;
    return join(newParentPath, *segment);
}

std::optional<std::string> VirtualClipID::sidecarFilename(std::string_view parentFilename,
                                                          std::string_view segmentID) {
    const std::string shortSegment = shortID(segmentID);
    if (!isPlainNamePart(parentFilename) || !isPlainNamePart(shortSegment)) return std::nullopt;
    return std::string(parentFilename) + ".v-" + shortSegment + ".quill.json";
}

} // namespace quillon::identity
