#include "core/scan/ScanReconciler.h"

#include "core/common/Text.h"
#include "core/platform/StandardPath.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace quillon::core {
namespace {

bool withinOneMillisecond(MediaAsset::Clock::time_point a, MediaAsset::Clock::time_point b) {
    return std::chrono::abs(a - b) < std::chrono::milliseconds(1);
}

} // namespace

bool ScanReconciler::settleOrder(const MediaAsset& a, const MediaAsset& b) {
    return text::naturalCompare(a.url().filename().native(), b.url().filename().native()) < 0;
}

void ScanReconciler::sortByFileName(std::vector<MediaAsset>& assets) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string_view url = assets[i].urlText();
        const auto slash = url.rfind('/');
        keys.emplace_back(text::naturalSortKey(slash == std::string_view::npos ? url : url.substr(slash + 1)), i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MediaAsset> sorted;
    sorted.reserve(assets.size());
    for (const auto& key : keys) sorted.push_back(std::move(assets[key.second]));
    assets = std::move(sorted);
}

ScanReconciler::IndexMap ScanReconciler::indexMap(const std::vector<MediaAsset>& assets) {
    IndexMap out;
    out.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i)
        out.try_emplace(assets[i].id(), i);
    return out;
}

bool ScanReconciler::statEqual(const MediaAsset& a, const MediaAsset& b) {
    if (a.id() != b.id() || a.kind() != b.kind() || a.size() != b.size()) return false;
    if (a.urlText() != b.urlText()) return false;
    if (!withinOneMillisecond(a.modifiedAt(), b.modifiedAt())) return false;
    if (a.createdAt().has_value() != b.createdAt().has_value()) return false;
    return !a.createdAt() || withinOneMillisecond(*a.createdAt(), *b.createdAt());
}

ScanReconciler::BatchOutcome ScanReconciler::mergeBatch(const std::vector<MediaAsset>& batch,
                                                        std::vector<MediaAsset>& painted, IndexMap& indexByID) {
    BatchOutcome outcome;
    if (batch.empty()) return outcome;
    if (indexByID.size() != painted.size()) indexByID = indexMap(painted);
    for (const MediaAsset& clip : batch) {
        const auto found = indexByID.find(clip.id());
        if (found != indexByID.end()) {
            const std::size_t p = found->second;
            if (statEqual(painted[p], clip)) continue;
            painted[p] = clip;
            outcome.updatedIndices.push_back(p);
            continue;
        }
        indexByID.emplace(clip.id(), painted.size());
        painted.push_back(clip);
        outcome.appendedIDs.push_back(clip.id());
    }
    return outcome;
}

ScanReconciler::IDSet ScanReconciler::vanishedIDs(const IDSet& painted, const IDSet& seen,
                                                  const std::vector<std::string>& underRootPrefixes) {
    IDSet out;
    for (const AssetID& id : painted) {
        if (seen.contains(id)) continue;
        const std::string media = id.mediaPath();
        const bool underRoot = std::any_of(underRootPrefixes.begin(), underRootPrefixes.end(),
                                           [&](const std::string& prefix) { return isPath(media, prefix); });
        if (!underRoot) continue;
        if (id.isVirtual() && seen.contains(AssetID(media))) continue;
        out.insert(id);
    }
    return out;
}

bool ScanReconciler::isPath(std::string_view path, std::string_view root) {
    if (root == "/") return path.size() >= 2 && path.front() == '/';
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

ScanReconciler::SelectionOutcome ScanReconciler::reconcileSelection(const std::optional<AssetID>& selection,
                                                                    const IDSet& selectedAssets,
                                                                    const IDSet& vanished) {
    SelectionOutcome outcome;
    if (selection && vanished.contains(*selection)) {
        outcome.clearedActiveSelection = true;
    } else {
        outcome.selection = selection;
    }
    for (const AssetID& id : selectedAssets)
        if (!vanished.contains(id)) outcome.selectedAssets.insert(id);
    return outcome;
}

bool ScanReconciler::maySeedFirstVisibleAfterSettle(bool hasSelection, bool activeSelectionWasCleared) {
    return !hasSelection && !activeSelectionWasCleared;
}

std::vector<std::string> ScanReconciler::rootPrefixCandidates(const std::filesystem::path& root) {
    std::vector<std::string> out{detail::standardizedFilePath(root.native()).native()};
    char resolved[PATH_MAX];
    if (::realpath(out.front().c_str(), resolved) != nullptr && out.front() != resolved)
        out.emplace_back(resolved);
    return out;
}

} // namespace quillon::core
