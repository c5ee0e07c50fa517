#pragma once

#include "app/library/LibraryViewModelRouting.h"
#include "core/common/AssetID.h"
#include "core/library/FieldWriteDurability.h"
#include "index/tables/logging/FieldWrite.h"
#include "index/tables/people/SubjectAutoLinkSink.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryTasks;
class SidecarWriteThrough;

// The one road of a palette field value into the index of each clip it is written to: per clip, the
// writable index that holds it, or a refusal line; then, once per call, the landed clips handed to the
// sidecar write-through. Cheap to build; keeps nothing between calls. write() blocks and runs off the
// main thread; the closures it is given may be called from there.
class FieldWriteFunnel {
public:
    // The writable index that holds the clip; nothing when there is none.
    using Resolve = std::function<std::optional<RoutedDatabase>(const core::AssetID& id)>;
    using OnPlan = std::function<void(const core::FieldWriteDurability::Plan& plan)>;
    // The id of the logging palette in force.
    using CurrentProfileID = std::function<std::optional<std::string>()>;
    using Breadcrumb = std::function<void(const std::string& line)>;
    using AfterEach = std::function<void(const core::AssetID& id)>;

    FieldWriteFunnel(Resolve resolve, OnPlan onPlan, CurrentProfileID currentProfileID, Breadcrumb breadcrumb);
    // onPlan marks the plan's clips in `through` on the main thread (through `tasks`).
    FieldWriteFunnel(Resolve resolve, SidecarWriteThrough& through, LibraryTasks& tasks,
                     CurrentProfileID currentProfileID, Breadcrumb breadcrumb);

    // Writes one value to every clip in order, one clip at a time (a listed twice clip is written twice),
    // and returns the clips whose write landed, in order. A clip without a writable index is refused with
    // a line; afterEach runs after every clip, landed or not. onPlan is called once at the end, also for
    // no clips. Never throws.
    std::vector<core::AssetID> write(const index::FieldWrite& write, const std::vector<core::AssetID>& ids,
                                     const std::optional<std::string>& projectID,
                                     index::SubjectAutoLinkSink* autoLinkSink,
                                     const AfterEach& afterEach = nullptr) const;

    // The rule for one clip in a database already at hand: a read-only handle is refused with a line; a
    // throwing write counts as not landed and writes no line.
    static bool applyOne(const index::FieldWrite& write, const core::AssetID& id, index::Database& db,
                         const std::optional<std::string>& projectID, const std::optional<std::string>& profileID,
                         index::SubjectAutoLinkSink* autoLinkSink, const Breadcrumb& breadcrumb);

private:
    Resolve resolve_;
    OnPlan onPlan_;
    CurrentProfileID currentProfileID_;
    Breadcrumb breadcrumb_;
};

} // namespace quillon::app
