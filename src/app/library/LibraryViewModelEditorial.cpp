#include "app/library/LibraryViewModelEditorial.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/shell/Diagnostics.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "sidecar/files/SidecarPaths.h"

#include <QDebug>

#include <string>

namespace quillon::app {

namespace {

void write(index::Database& db, const LibraryViewModelEditorial::Verdict& verdict, const core::AssetID& id) {
    index::DatabaseNativeFields fields(db);
    using Field = LibraryViewModelEditorial::Verdict::Field;
    switch (verdict.field) {
    case Field::rating: fields.setRating(verdict.number, sidecar::LogSource::user, true, id); break;
    case Field::colorLabel: fields.setColorLabel(verdict.label, sidecar::LogSource::user, true, id); break;
    case Field::reviewFlag: fields.setReviewFlag(verdict.number, sidecar::LogSource::user, true, id); break;
    }
}

} // namespace

LibraryTasks::Handle LibraryViewModelEditorial::batchSetEditorial(Verdict verdict, std::vector<core::AssetID> ids) {
    return model_.tasks().start("batchSetEditorial", [this, verdict, ids = std::move(ids)](std::stop_token) {
        std::vector<core::AssetID> written;
        std::vector<core::AssetID> refused;
        for (const auto& id : ids) {
            const auto routed = model_.routing().resolveWriteDatabase(id);
            if (!routed || !routed->db) {
                refused.push_back(id);
                continue;
            }
            try {
                write(*routed->db, verdict, id);
                written.push_back(id);
            } catch (const std::exception& error) {
                qWarning() << "editorial write failed:" << error.what();
            }
            if (routed->shouldClose) routed->db->close();
        }
        model_.tasks().onMain([&] {
            using P = LibraryViewModel::Property;
            auto apply = [&](auto member, P property) {
                auto map = model_.state().*member;
                for (const auto& id : written) {
                    if (verdict.number) map[id] = *verdict.number;
                    else map.erase(id);
                }
                model_.assign(member, std::move(map), property);
            };
            if (verdict.field == Verdict::Field::rating) apply(&LibraryState::ratingByAsset, P::ratingByAsset);
            if (verdict.field == Verdict::Field::reviewFlag) apply(&LibraryState::reviewFlagByAsset, P::reviewFlagByAsset);
            if (refused.empty()) return;
            std::string names;
            for (const auto& id : refused) names += (names.empty() ? "" : ", ") + id.rawValue();
            model_.diagnostics().breadcrumb("REFUSED editorial write \u2014 no writable index for " + names);
            model_.setAestheticsStatus(std::to_string(refused.size()) + (refused.size() == 1 ? " clip" : " clips") +
                                       " not saved: no writable index for the volume");
        });
    });
}

LibraryTasks::Handle LibraryViewModelEditorial::toggleReviewFlag(std::int64_t flag, const core::AssetID& id) {
    const auto& flags = model_.state().reviewFlagByAsset;
    const auto current = flags.find(id);
    const bool same = current != flags.end() && current->second == flag;
    return batchSetEditorial(Verdict::reviewFlag(same ? std::nullopt : std::optional<std::int64_t>(flag)), {id});
}

LibraryTasks::Handle LibraryViewModelEditorial::exportSidecar(const core::AssetID& id) {
    const auto asset = model_.state().assetByID.find(id);
    const std::filesystem::path media = asset != model_.state().assetByID.end() ? asset->second.url()
                                                                                 : std::filesystem::path(id.rawValue());
    return model_.tasks().start("exportSidecar", [this, id, media](std::stop_token) {
        const auto xmp = sidecar::SidecarPaths::xmpURLForAssetID(id.rawValue(), media);
        const auto routed = model_.routing().resolveWriteDatabase(id);
        if (!xmp || !routed || !routed->db) return;
        try {
            index::SidecarBridge(*routed->db).exportSidecar(id, *xmp);
        } catch (const std::exception& error) {
            qWarning() << "sidecar export failed:" << error.what();
        }
        if (routed->shouldClose) routed->db->close();
    });
}

} // namespace quillon::app
