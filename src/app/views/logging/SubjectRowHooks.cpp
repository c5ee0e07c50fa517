#include "app/views/logging/SubjectRowHooks.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/LibraryViewModelSubjectLinks.h"
#include "core/common/Text.h"

#include <QPointer>

namespace quillon::app {

void SubjectRowHooks::attach(ProfileFieldRow::Inputs& inputs, LibraryViewModel& model, QObject* owner,
                             const std::map<std::string, std::string>& confirmed, const core::AssetID& shownClip) {
    const auto kinds = inputs.def.options;
    inputs.subjectSuggest = [&model, guard = QPointer<QObject>(owner), kinds](
                                const std::string& query, std::function<void(std::vector<core::Entity>)> reply) {
        model.tasks().start("subject field suggestions", [&model, guard, kinds, query, reply](std::stop_token) {
            auto hits = model.subjectLinks().subjectFieldSuggestions(query, kinds);
            model.tasks().onMain([&] {
                if (guard) reply(std::move(hits));
            });
        });
    };
    inputs.onSubjectUnlink = [&model, &confirmed, shownClip](const std::string& name) {
        const auto entity = confirmed.find(core::text::lowercased(name));
        if (entity == confirmed.end()) return;
        auto targets = model.selection().selectionTargets(shownClip);
        model.tasks().start("unlink subject", [&model, id = entity->second, targets = std::move(targets)](std::stop_token) {
            model.subjectLinks().removeSubjectFromClips(id, targets);
        });
    };
}

} // namespace quillon::app
