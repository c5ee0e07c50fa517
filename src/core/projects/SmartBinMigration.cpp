#include "core/projects/SmartBinMigration.h"

#include "core/common/Log.h"

namespace quillon::core {

ClipProject SmartBinMigration::project(const SmartCollection& collection,
                                       const std::optional<std::string>& author, UnixTime now) {
    ClipProject::Init init;
    init.id = Uuid::random().toLowercaseString();
    init.name = collection.name;
    init.author = author;
    init.createdAt = now;
    init.updatedAt = now;
    init.smartQuery = collection.query;
    init.formatVersion = ClipProject::currentFormatVersion;
    return ClipProject(std::move(init));
}

bool SmartBinMigration::hasEquivalentLiveBin(const SmartCollection& collection,
                                             const std::vector<ClipProject>& existing) {
    for (const ClipProject& p : existing)
        if (!p.deleted && p.smartQuery && *p.smartQuery == collection.query && p.name == collection.name)
            return true;
    return false;
}

SmartBinMigration::Result SmartBinMigration::run(const std::vector<SmartCollection>& collections,
                                                 const std::vector<ClipProject>& existing,
                                                 const ProjectStore& store,
                                                 const std::optional<std::string>& author, UnixTime now) {
    Result result;
    for (const SmartCollection& collection : collections) {
        if (hasEquivalentLiveBin(collection, existing)) {
            result.migratedCollectionIDs.push_back(collection.id);
            continue;
        }
        try {
            result.created.push_back(store.upsert(project(collection, author, now)));
            result.migratedCollectionIDs.push_back(collection.id);
        } catch (const std::exception& e) {
            log::warning("[projects] saved collection {} not migrated: {}", collection.id.toString(),
                         e.what());
        }
    }
    return result;
}

} // namespace quillon::core
