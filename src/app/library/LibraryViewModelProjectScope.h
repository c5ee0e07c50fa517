#pragma once

#include "core/media/MediaAsset.h"
#include "core/projects/ClipProject.h"

#include <functional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The clips an open project stands for: its members and those of its sub-projects, which the grid,
// the project-scoped views and deep pre-cache work on. Main thread.
class LibraryViewModelProjectScope {
public:
    // The clips a smart bin's query selects, within its parent's scope when asked.
    using SmartBinResolver = std::function<std::vector<core::MediaAsset>(const core::ClipProject& bin,
                                                                         bool applyParentScope)>;

    explicit LibraryViewModelProjectScope(LibraryViewModel& model) : model_(model) {}

    // The clips deep pre-cache walks: the open project's scope when that project is loaded, else every
    // loaded clip.
    std::vector<core::MediaAsset> deepPreCacheScope() const;
    // The clips of the selected projects and their sub-projects, each clip once at the place of the first
    // project that gives it; empty without an open, loaded project.
    std::vector<core::MediaAsset> activeProjectScopeAssets() const;

    // The selected project ids in selection order (the open project alone when none is listed).
    std::vector<std::string> orderedSelectedProjectIDs() const;
    // Appends `id`, then the ids of its live sub-projects depth first, each once.
    void appendProjectSubtree(const std::string& id, std::vector<std::string>& ids) const;
    // The loaded clips the project's live pins resolve to (content key first, then path), in pin order.
    std::vector<core::MediaAsset> resolveProject(const core::ClipProject& project) const;
    // Smart bins select through the search engine; without a resolver they select nothing.
    std::vector<core::MediaAsset> resolveSmartBin(const core::ClipProject& bin, bool applyParentScope) const;
    void setSmartBinResolver(SmartBinResolver resolver) { smartBinResolver_ = std::move(resolver); }

private:
    LibraryViewModel& model_;
    SmartBinResolver smartBinResolver_;
};

} // namespace quillon::app
