#pragma once

#include "core/common/Uuid.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quillon::core {

// The running activities that views list and the quit guard counts. Main thread only.
class ActivityCenter {
public:
    struct Activity {
        enum class Kind { scan, ai, sidecar, migration, other, precacheWalk };
        Uuid id;
        std::string label;
        Kind kind = Kind::other;
        std::chrono::system_clock::time_point startedAt;
        std::int64_t completed = 0;
        std::int64_t total = 0;
        std::int64_t failed = 0;
        bool operator==(const Activity&) const = default;
    };

    // Registers (or replaces) the activity under its id.
    void start(Activity activity);
    // Replaces the label of a registered activity; nothing when it is gone.
    void relabel(const Uuid& id, std::string label);
    // Removes the activity; nothing when it is gone.
    void finish(const Uuid& id);

    const std::map<Uuid, Activity>& activities() const { return activities_; }
    std::optional<Activity> activity(const Uuid& id) const;

    // Called after every change of the table.
    std::function<void()> onChange;

private:
    void changed() const;
    std::map<Uuid, Activity> activities_;
};

} // namespace quillon::core
