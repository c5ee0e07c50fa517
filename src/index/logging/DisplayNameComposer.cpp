#include "index/logging/DisplayNameComposer.h"

#include "core/common/Text.h"
#include "core/rename/BestNameComposer.h"
#include "core/rename/RenameTemplate.h"

namespace quillon::index {

std::optional<std::string> DisplayNameComposer::composedName(const core::RenameContext& context,
                                                             const core::LogSelectorProfile& profile) {
    // The action token falls back to the AI description.
    const core::RenameContext named =
        context.withScopedNaming(std::nullopt, context.subjectFieldKeys, context.subjectStripNames, context.logFields);

    std::string tmpl = profile.displayNameTemplate ? core::text::trimmed(*profile.displayNameTemplate) : std::string();
    if (tmpl.empty()) {
        tmpl = core::BestNameComposer::templateFor(profile, {named});
        if (tmpl == core::BestNameComposer::minimalTemplate) return std::nullopt;
    }

    // One file renamed alone: numbered 1, nothing found or replaced, no case change, no sequence appended.
    const core::RenameContext one = named.with(named.originalURL, 1).withSequenceOffset(0);
    std::string name = core::RenameTemplate::render(tmpl, one);
    if (name.empty()) return std::nullopt;
    const std::string ext = named.originalURL.extension().string();
    if (ext.size() > 1) {
        const std::string lowerExt = core::text::lowercased(ext);
        const std::string lowerName = core::text::lowercased(name);
        if (lowerName.size() < lowerExt.size() || lowerName.compare(lowerName.size() - lowerExt.size(), lowerExt.size(), lowerExt) != 0)
            name += ext;
    }
    // A name over the byte budget is not shortened here: it gives no display name.
    if (static_cast<std::int64_t>(name.size()) > core::RenameTemplate::maxFilenameBytes) return std::nullopt;
    if (core::text::canonicallyEqual(name, named.originalURL.filename().string())) return std::nullopt;
    return name;
}

} // namespace quillon::index
