#include "index/routing/IndexDecorationSnapshot.h"

#include "core/common/Caught.h"
#include "core/concurrency/Deadline.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::index {
namespace {

IndexDecorationSnapshot readAll(Database& database) {
    IndexDecorationSnapshot out;
    out.ratings = core::caught([&] { return DatabaseAssets(database).allRatings(); });
    out.flags = core::caught([&] { return DatabaseAssets(database).allReviewFlags(); });
    out.reframes = core::caught([&] { return DatabaseUserScalars(database).allReframes(); });
    out.logOverrides = core::caught([&] { return DatabaseLogDetection(database).logOverrides(); });
    out.logDetections = core::caught([&] { return DatabaseLogDetection(database).logDetections(); });
    out.logged = core::caught([&] { return DatabaseLogFields(database).assetIDsWithLogData(); });
    return out;
}

} // namespace

bool IndexDecorationSnapshot::isEmpty() const {
    return !ratings && !flags && !reframes && !logOverrides && !logDetections && !logged;
}

std::optional<IndexDecorationSnapshot> IndexDecorationSnapshot::read(std::shared_ptr<Database> database,
                                                                     double seconds) {
    if (!database) return std::nullopt;
    return core::DeadlineRace::run<std::optional<IndexDecorationSnapshot>>(
        seconds, std::nullopt,
        [database](std::stop_token) -> std::optional<IndexDecorationSnapshot> { return readAll(*database); });
}

} // namespace quillon::index
