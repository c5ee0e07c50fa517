#include "index/routing/IndexDecorationSnapshot.h"

#include "core/concurrency/Deadline.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::index {
namespace {

template <class F> auto caught(F read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

IndexDecorationSnapshot readAll(Database& database) {
    IndexDecorationSnapshot out;
    out.ratings = caught([&] { return DatabaseAssets(database).allRatings(); });
    out.flags = caught([&] { return DatabaseAssets(database).allReviewFlags(); });
    out.reframes = caught([&] { return DatabaseUserScalars(database).allReframes(); });
    out.logOverrides = caught([&] { return DatabaseLogDetection(database).logOverrides(); });
    out.logDetections = caught([&] { return DatabaseLogDetection(database).logDetections(); });
    out.logged = caught([&] { return DatabaseLogFields(database).assetIDsWithLogData(); });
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
