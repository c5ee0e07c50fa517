#include "app/library/LibraryViewModelEditorial.h"

#include "app/library/KeyFlash.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelAssertions.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelManifests.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "index/db/Database.h"
#include "core/common/Text.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;
using Verdict = LibraryViewModelEditorial::EditorialVerdict;

void write(index::Database& db, const Verdict& verdict, const core::AssetID& id) {
    index::DatabaseNativeFields fields(db);
    switch (verdict.field) {
    case Verdict::Field::rating: fields.setRating(verdict.number, sidecar::LogSource::user, true, id); break;
    case Verdict::Field::colorLabel: fields.setColorLabel(verdict.label, sidecar::LogSource::user, true, id); break;
    case Verdict::Field::reviewFlag: fields.setReviewFlag(verdict.number, sidecar::LogSource::user, true, id); break;
    }
}

std::optional<core::KSAssertionValue> pickValue(std::optional<std::int64_t> flag) {
    if (flag == 1) return core::KSAssertionValue(std::string("pick"));
    if (flag == -1) return core::KSAssertionValue(std::string("reject"));
    return std::nullopt;
}

// The namespace and value a verdict is pushed with.
std::pair<std::string, std::optional<core::KSAssertionValue>> assertionOf(const Verdict& verdict) {
    switch (verdict.field) {
    case Verdict::Field::rating:
        if (verdict.number) return {"rating", core::KSAssertionValue(static_cast<double>(*verdict.number))};
        return {"rating", std::nullopt};
    case Verdict::Field::colorLabel:
        if (verdict.label) return {"color", core::KSAssertionValue(*verdict.label)};
        return {"color", std::nullopt};
    case Verdict::Field::reviewFlag: return {"pick", pickValue(verdict.number)};
    }
    return {"", std::nullopt};
}

// Main thread: what follows an edit of clips, once: the tags revision, the sidecar marks and the folder
// manifests.
void announceEdit(LibraryViewModel& model, const std::vector<core::AssetID>& ids) {
    model.annotations().setTagsRevision(model.state().tagsRevision + 1);
    model.sidecarWriteThrough().mark(ids, core::SidecarCarrier::jsonAndXMP);
    model.manifests().scheduleFolderManifestExport();
}

} // namespace

std::string LibraryViewModelEditorial::EditorialVerdict::progressLabel() const {
    switch (field) {
    case Field::rating: return number ? "Rating" : "Clearing ratings on";
    case Field::colorLabel: return label ? "Labeling" : "Clearing color labels on";
    case Field::reviewFlag:
        if (!number) return "Clearing review flags on";
        return *number == -1 ? "Rejecting" : "Flagging";
    }
    return "";
}

void LibraryViewModelEditorial::refuseText(const std::string& what, const std::string& flash, const core::AssetID& id) {
    model_.tasks().onMain([&] {
        model_.diagnostics().breadcrumb(what + " write REFUSED (no writable index for its volume) \u2014 " +
                                        id.mediaFilename());
        model_.keyboard().raiseFlash(
            KeyFlash::line(KeyFlash::Kind::blocked, flash + " not saved \u2014 no writable index for this clip's volume"));
    });
}

void LibraryViewModelEditorial::setTitle(const std::optional<std::string>& title, const core::AssetID& id) {
    if (!model_.tasks().onMain([&] { return model_.state().assetByID.contains(id); })) return;
    const auto routed = model_.routing().resolveWriteDatabase(id);
    if (!routed || !routed->db) return refuseText("title", "Title", id);
    try {
        useRouted(*routed, [&](index::Database& db) { index::DatabaseUserScalars(db).setTitle(title, id); });
    } catch (const std::exception&) {
        return refuseText("title", "Title", id);
    }
    model_.tasks().onMain([&] { model_.sidecarWriteThrough().mark(id, core::SidecarCarrier::jsonAndXMP); });
}

void LibraryViewModelEditorial::setNotes(const std::optional<std::string>& notes, const core::AssetID& id) {
    if (!model_.tasks().onMain([&] { return model_.state().assetByID.contains(id); })) return;
    const auto routed = model_.routing().resolveWriteDatabase(id);
    if (!routed || !routed->db) return refuseText("note", "Note", id);
    try {
        useRouted(*routed, [&](index::Database& db) {
            index::DatabaseNativeFields(db).setNotes(notes, sidecar::LogSource::user, true, id);
        });
    } catch (const std::exception&) {
        return refuseText("note", "Note", id);
    }
    model_.tasks().onMain([&] {
        model_.sidecarWriteThrough().mark(id, core::SidecarCarrier::jsonAndXMP);
        model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
    });
}

void LibraryViewModelEditorial::applyUserTag(const std::string& tag, const core::AssetID& id) {
    const auto word = core::text::trimmed(tag);
    if (word.empty()) return;
    const auto routed = model_.routing().resolveWriteDatabase(id);
    if (!routed || !routed->db) return;
    try {
        useRouted(*routed, [&](index::Database& db) {
            index::DatabaseNativeFields(db).appendTags({word}, id, index::TagSource::user);
        });
    } catch (const std::exception&) {
        return;
    }
    model_.tagVocabulary().registerTag(
        word, std::chrono::time_point_cast<core::UnixTime::duration>(std::chrono::system_clock::now()));
    model_.tasks().onMain([&] {
        auto annotated = model_.state().userAnnotatedAssetIDs;
        annotated.insert(id);
        model_.assign(&LibraryState::userAnnotatedAssetIDs, std::move(annotated), Property::userAnnotatedAssetIDs);
        announceEdit(model_, {id});
    });
}

void LibraryViewModelEditorial::removeUserTag(const std::string& tag, const core::AssetID& id) {
    if (const auto routed = model_.routing().resolveWriteDatabase(id); routed && routed->db) {
        try {
            useRouted(*routed, [&](index::Database& db) { index::DatabaseNativeFields(db).removeTag(tag, id); });
        } catch (const std::exception&) {
            // Ignored: the revision and the mark follow in every case.
        }
    }
    model_.tasks().onMain([&] { announceEdit(model_, {id}); });
}

void LibraryViewModelEditorial::setRating(std::optional<std::int64_t> rating, const core::AssetID& id) {
    if (const auto routed = model_.routing().resolveWriteDatabase(id); routed && routed->db) {
        try {
            useRouted(*routed, [&](index::Database& db) {
                index::DatabaseNativeFields(db).setRating(rating, sidecar::LogSource::user, true, id);
            });
        } catch (const std::exception&) {
            // Counted as an edit all the same: the sidecar rewrite then reports the clip.
        }
    }
    model_.tasks().onMain([&] { announceEdit(model_, {id}); });
    model_.assertions().pushAssertion(
        "rating", rating ? std::optional<core::KSAssertionValue>(static_cast<double>(*rating)) : std::nullopt, id);
}

void LibraryViewModelEditorial::setReviewFlag(std::optional<std::int64_t> flag, const core::AssetID& id) {
    if (flag == 0) flag.reset();
    const bool proceed = model_.tasks().onMain([&] {
        if (!model_.state().database) return false;
        auto flags = model_.state().reviewFlagByAsset;
        if (flag) flags[id] = *flag;
        else flags.erase(id);
        model_.assign(&LibraryState::reviewFlagByAsset, std::move(flags), Property::reviewFlagByAsset);
        if (model_.state().showingRejectedClips) refreshRejectedClips();
        return true;
    });
    if (!proceed) return;
    if (const auto routed = model_.routing().resolveWriteDatabase(id); routed && routed->db) {
        try {
            useRouted(*routed, [&](index::Database& db) {
                index::DatabaseNativeFields(db).setReviewFlag(flag, sidecar::LogSource::user, true, id);
            });
        } catch (const std::exception&) {
            // The map keeps the flag; the sidecar rewrite then reports the clip.
        }
    }
    model_.tasks().onMain([&] { announceEdit(model_, {id}); });
    model_.assertions().pushAssertion("pick", pickValue(flag), id);
}

void LibraryViewModelEditorial::toggleReviewFlag(std::int64_t flag, const core::AssetID& id) {
    const bool same = model_.tasks().onMain([&] {
        const auto& flags = model_.state().reviewFlagByAsset;
        const auto current = flags.find(id);
        return current != flags.end() && current->second == flag;
    });
    setReviewFlag(same ? std::nullopt : std::optional<std::int64_t>(flag), id);
}

void LibraryViewModelEditorial::batchSetEditorial(const EditorialVerdict& verdict, const std::vector<core::AssetID>& ids,
                                                  std::stop_token stop) {
    if (ids.empty()) return;
    auto& tasks = model_.tasks();
    const auto buckets = model_.routing().resolveWriteBucketsForBatch(ids);
    const auto total = std::to_string(ids.size());
    const std::string label = verdict.progressLabel();
    std::optional<core::Uuid> activity;
    if (ids.size() > kChunkSize) {
        activity = core::Uuid::random();
        tasks.onMain([&] {
            model_.activity().start({*activity, label + " " + total + " clips\u2026",
                                     core::ActivityCenter::Activity::Kind::other, std::chrono::system_clock::now(), 0,
                                     static_cast<std::int64_t>(ids.size()), 0});
        });
    }
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::vector<core::AssetID> applied;
    for (std::size_t start = 0; start < ids.size() && !stop.stop_requested(); start += kChunkSize) {
        const auto end = std::min(ids.size(), start + kChunkSize);
        std::vector<std::string> lines;
        std::vector<core::AssetID> chunkApplied;
        for (std::size_t i = start; i < end; ++i) {
            const auto& id = ids[i];
            const auto db = buckets.find(id);
            if (db == buckets.end()) {
                ++refused;
                lines.push_back("REFUSED editorial write \u2014 no writable index for " + id.mediaFilename());
                continue;
            }
            try {
                write(*db->second, verdict, id);
                chunkApplied.push_back(id);
            } catch (const std::exception& error) {
                ++failed;
                lines.push_back("editorial write FAILED \u2014 " + id.mediaFilename() + ": " + error.what());
            }
        }
        tasks.onMain([&] {
            for (const auto& line : lines) model_.diagnostics().breadcrumb(line);
            if (verdict.field == Verdict::Field::reviewFlag && !chunkApplied.empty()) {
                auto flags = model_.state().reviewFlagByAsset;
                for (const auto& id : chunkApplied) {
                    if (verdict.number && *verdict.number != 0) flags[id] = *verdict.number;
                    else flags.erase(id);
                }
                model_.assign(&LibraryState::reviewFlagByAsset, std::move(flags), Property::reviewFlagByAsset);
                if (model_.state().showingRejectedClips) refreshRejectedClips();
            }
            if (!chunkApplied.empty()) announceEdit(model_, chunkApplied);
            if (activity)
                model_.activity().relabel(*activity, label + " " + std::to_string(end) + "/" + total + " clips\u2026");
        });
        applied.insert(applied.end(), chunkApplied.begin(), chunkApplied.end());
    }
    const auto [space, value] = assertionOf(verdict);
    for (const auto& id : applied) {
        if (stop.stop_requested()) break;
        model_.assertions().pushAssertion(space, value, id);
    }
    tasks.onMain([&] {
        if (refused + failed > 0) {
            std::string text = std::to_string(refused + failed) + " of " + total + " clip" +
                               (ids.size() == 1 ? "" : "s") + " not saved";
            if (refused > 0) text += " \u2014 no writable index for their volume";
            model_.keyboard().raiseFlash(KeyFlash::line(KeyFlash::Kind::blocked, text));
        }
        if (activity) model_.activity().finish(*activity);
    });
}

void LibraryViewModelEditorial::refreshRejectedClips() {
    const auto& state = model_.state();
    std::vector<core::AssetID> rejected;
    for (const auto& asset : state.assets) {
        const auto flag = state.reviewFlagByAsset.find(asset.id());
        if (flag != state.reviewFlagByAsset.end() && flag->second == -1) rejected.push_back(asset.id());
    }
    model_.assign(&LibraryState::rejectedClips, std::move(rejected), Property::rejectedClips);
}

} // namespace quillon::app
