#include "core/jobs/ActivityCenter.h"

namespace quillon::core {

void ActivityCenter::start(Activity activity) {
    const auto id = activity.id;
    activities_[id] = std::move(activity);
    changed();
}

void ActivityCenter::relabel(const Uuid& id, std::string label) {
    const auto it = activities_.find(id);
    if (it == activities_.end() || it->second.label == label) return;
    it->second.label = std::move(label);
    changed();
}

void ActivityCenter::finish(const Uuid& id) {
    if (activities_.erase(id) > 0) changed();
}

std::optional<ActivityCenter::Activity> ActivityCenter::activity(const Uuid& id) const {
    const auto it = activities_.find(id);
    if (it == activities_.end()) return std::nullopt;
    return it->second;
}

void ActivityCenter::changed() const {
    if (onChange) onChange();
}

} // namespace quillon::core
