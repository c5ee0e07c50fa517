#include "sidecar/format/VirtualClipPromotion.h"

namespace quillon::sidecar {

bool VirtualClipPromotion::isPromoted(const std::optional<Segment::Fields>& fields) {
    if (!fields) return false;
    const auto it = fields->find(std::string(promotedKey));
    return it != fields->end() && !it->second.empty() && it->second.front() == "1";
}

std::optional<std::string>
VirtualClipPromotion::authoredParentContentKey(const std::optional<Segment::Fields>& fields) {
    if (!fields) return std::nullopt;
    const auto it = fields->find(std::string(parentContentKeyKey));
    if (it == fields->end() || it->second.empty() || it->second.front().empty()) return std::nullopt;
    return it->second.front();
}

Segment::Fields VirtualClipPromotion::promoting(const std::optional<Segment::Fields>& fields,
                                                const std::optional<std::string>& parentContentKey) {
    Segment::Fields out = fields.value_or(Segment::Fields{});
    out[std::string(promotedKey)] = {"1"};
    if (parentContentKey && !parentContentKey->empty())
        out[std::string(parentContentKeyKey)] = {*parentContentKey};
    return out;
}

std::optional<Segment::Fields> VirtualClipPromotion::demoting(const std::optional<Segment::Fields>& fields) {
    if (!fields) return std::nullopt;
    Segment::Fields out = *fields;
    out.erase(std::string(promotedKey));
    out.erase(std::string(parentContentKeyKey));
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<identity::ClipRef>
VirtualClipPromotion::portableRef(const std::optional<std::string>& parentContentKey, std::int64_t tInMs,
                                  std::int64_t tOutMs) {
    if (!parentContentKey || parentContentKey->empty()) return std::nullopt;
    return identity::ClipRef::range(*parentContentKey, tInMs, tOutMs);
}

} // namespace quillon::sidecar
