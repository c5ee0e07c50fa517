#include "app/library/FieldWriteFunnel.h"

#include "app/library/LibraryTasks.h"
#include "app/library/SidecarWriteThrough.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseFieldWrite.h"

namespace quillon::app {

namespace {

constexpr std::string_view kRefused = "REFUSED field write \u2014 ";

} // namespace

FieldWriteFunnel::FieldWriteFunnel(Resolve resolve, OnPlan onPlan, CurrentProfileID currentProfileID,
                                   Breadcrumb breadcrumb)
    : resolve_(std::move(resolve)), onPlan_(std::move(onPlan)), currentProfileID_(std::move(currentProfileID)),
      breadcrumb_(std::move(breadcrumb)) {}

FieldWriteFunnel::FieldWriteFunnel(Resolve resolve, SidecarWriteThrough& through, LibraryTasks& tasks,
                                   CurrentProfileID currentProfileID, Breadcrumb breadcrumb)
    : FieldWriteFunnel(
          std::move(resolve),
          [&through, &tasks](const core::FieldWriteDurability::Plan& plan) {
              tasks.onMain([&] { through.mark(plan.sidecarIDs, plan.carrier); });
          },
          std::move(currentProfileID), std::move(breadcrumb)) {}

std::vector<core::AssetID> FieldWriteFunnel::write(const index::FieldWrite& write, const std::vector<core::AssetID>& ids,
                                                   const std::optional<std::string>& projectID,
                                                   index::SubjectAutoLinkSink* autoLinkSink,
                                                   const AfterEach& afterEach) const {
    const auto profileID = currentProfileID_ ? currentProfileID_() : std::nullopt;
    std::vector<core::FieldWriteDurability::Result> results;
    results.reserve(ids.size());
    for (const auto& id : ids) {
        bool landed = false;
        if (const auto routed = resolve_ ? resolve_(id) : std::nullopt; routed && routed->db) {
            landed = useRouted(*routed, [&](index::Database& db) {
                return applyOne(write, id, db, projectID, profileID, autoLinkSink, breadcrumb_);
            });
        } else if (breadcrumb_) {
            breadcrumb_(std::string(kRefused) + "no writable index for " + write.def.key);
        }
        results.push_back({id, landed});
        if (afterEach) afterEach(id);
    }
    if (onPlan_) onPlan_(core::FieldWriteDurability::plan(results));
    std::vector<core::AssetID> landed;
    for (const auto& result : results)
        if (result.landed) landed.push_back(result.id);
    return landed;
}

bool FieldWriteFunnel::applyOne(const index::FieldWrite& write, const core::AssetID& id, index::Database& db,
                                const std::optional<std::string>& projectID, const std::optional<std::string>& profileID,
                                index::SubjectAutoLinkSink* autoLinkSink, const Breadcrumb& breadcrumb) {
    if (db.isReadOnly()) {
        if (breadcrumb) breadcrumb(std::string(kRefused) + "read-only index handle for " + write.def.key);
        return false;
    }
    try {
        return index::DatabaseFieldWrite(db).applyFieldWrite(write, id, projectID, profileID, autoLinkSink);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quillon::app
