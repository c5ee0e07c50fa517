#pragma once

#include "app/library/LibraryTasks.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/projects/ClipProject.h"
#include "core/projects/ProjectAIDigest.h"
#include "core/projects/ProjectPresenceSummary.h"
#include "core/projects/ProjectRollup.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The loaded projects as the browser shows them: lookups, counts, origin, cast and palette of the active
// project, edits of one project, the co-selection, the active logging palette and the project digest.
class LibraryViewModelProjects {
public:
    // Makes the digest of a project (blocking; runs on a task thread). Nothing: no digest came out.
    using DigestRunner = std::function<std::optional<core::ProjectAIDigest>(const core::ClipProject& project)>;

    explicit LibraryViewModelProjects(LibraryViewModel& model) : model_(model) {}

    // All main thread.
    // The loaded, not deleted project with the id; null when none.
    const core::ClipProject* project(const std::string& id) const;
    // The loaded projects in id order, deleted ones included.
    std::vector<core::ClipProject> projectList() const;
    // Members (pins of a smart bin) that resolve to no loaded clip, plus resolved ones that are offline.
    std::int64_t projectUnresolvedCount(const std::string& id) const;
    // The presence last recorded for the project; zeros for an unknown project or none recorded.
    core::ProjectPresenceSummary projectPresenceSummary(const std::string& id) const;
    core::ProjectRollup projectRollup(const std::string& id) const;

    // The projects selected together with the active one, in selection order.
    std::vector<core::ClipProject> coSelectedProjects() const;
    // Shows the active project alone again; nothing unless two or more projects are selected.
    void clearCoSelectedProjects();
    // Opens the project in the browser as the only selected project; an unknown id changes nothing.
    void openProject(const std::string& id);

    // The root folder of the home the project was loaded from.
    std::optional<std::filesystem::path> projectOriginURL(const std::string& id) const;
    // True without an origin, or when a loaded root equals, lies inside or contains it.
    bool projectOriginIsLoaded(const std::string& id) const;
    // The recorded home's name; nothing without a home, or for a loaded volume home when at most one
    // project origin is in view.
    std::optional<std::string> projectOriginBadge(const std::string& id) const;
    // Adds the origin folder to the roots and loads them keeping the project active; finishes at once when
    // there is no origin, it is missing or already loaded.
    LibraryTasks::Handle openProjectLibrary(const std::string& id);

    // Of the active project.
    std::int64_t activeProjectCastCount() const;
    bool activeProjectHasOwnPalette() const;
    bool activeProjectPaletteIsInherited() const;
    std::optional<std::string> activeProjectPaletteSourceName() const;
    std::optional<std::string> activeProjectPaletteName() const;
    // The palette in force for the project: the nearest own palette up its parents, else the active one.
    core::LogSelectorProfile resolvedPalette(const std::optional<std::string>& projectID) const;
    // The palette of logProfiles with the active id, else the built-in with it, else the standard one.
    core::LogSelectorProfile activeLogProfile() const;
    // The user picked a palette: it becomes the active one.
    void switchActiveLogProfileByUser(const std::string& profileID);

    // Applies `change` to the loaded project (nothing when it is not loaded); with `bumpScalarClock` the
    // clocks of the scalar fields it altered and updatedAt become now. Tells views, refilters the grid
    // and schedules the project's write.
    void mutateProject(const std::string& id, bool bumpScalarClock, const std::function<void(core::ClipProject&)>& change);

    // Gives the loaded project its own copy of the palette with `templateID` (a loaded palette, else the
    // built-in with that id); nothing when no palette has that id.
    void attachPalette(const std::string& templateID, const std::string& projectID);

    // Clips of the project reasoned about after the digest was made; 0 without an open index.
    std::int64_t digestStalenessCount(const std::string& projectID, const core::ProjectAIDigest& digest) const;
    // Starts the project's digest unless one is running; projectDigestRunningID holds the id until the run
    // ends, and a digest it makes is stored in the project's brief.
    void startProjectDigest(const std::string& id);
    void setDigestRunner(DigestRunner runner) { digestRunner_ = std::move(runner); }

private:
    LibraryViewModel& model_;
    DigestRunner digestRunner_;
};

} // namespace quillon::app
