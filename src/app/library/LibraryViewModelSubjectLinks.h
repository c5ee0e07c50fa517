#pragma once

#include "core/common/AssetID.h"
#include "core/subjects/Entity.h"
#include "index/tables/people/AssetSubjectAppearance.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Subjects linked to clips: the subjects of one clip, name suggestions for subject fields, taking a
// subject off clips, the subject refresh and the queue of presence-span re-derivations.
// Every member blocks on its index work and may run on any thread; state is read and written on the
// main thread.
class LibraryViewModelSubjectLinks {
public:
    explicit LibraryViewModelSubjectLinks(LibraryViewModel& model) : model_(model) {}

    static constexpr std::size_t kSuggestionLimit = 5;
    // Requests within this time of the first one of a window are worked off together.
    static constexpr std::chrono::milliseconds kSpanRederiveWindow{600};

    // The clip's subject appearances from its readable index; empty without one or on a failed read.
    std::vector<index::AssetSubjectAppearance> subjectsInClip(const core::AssetID& id);
    // Up to five live entities of the primary index whose name contains the trimmed text ignoring case,
    // of the given kinds (any kind when none), within the active cast when a project owns one; by name
    // ignoring case, then exact name, then id.
    std::vector<core::Entity> subjectFieldSuggestions(const std::string& matching,
                                                      const std::vector<std::string>& kinds);
    // Deletes the subject's link on each clip with a writable index, drops its name from the clip's
    // people and subject fields and re-mirrors the clip's subject tags; bumps tagsRevision when
    // anything changed, then refreshes the subjects. Nothing without a primary index, clips or entity.
    void removeSubjectFromClips(const std::string& entityID, const std::vector<core::AssetID>& assetIDs);
    // Reloads from the primary index the clips with confirmed subject links and advances
    // subjectsRevision.
    void refreshSubjects();
    // Queues the re-derivation of the subject's presence spans on the clip (an empty entity id is
    // ignored) and starts the worker when none is pending.
    void scheduleSubjectSpanRederive(const std::string& entityID, const core::AssetID& assetID);
    // The lower-cased ids of the live cast of the active project's cast-owning project; none without one.
    std::optional<std::set<std::string>> activeCastScopeUIDs() const;

    // The key of one queued re-derivation.
    static std::string spanRederiveKey(const std::string& entityID, const core::AssetID& assetID);

private:
    // The worker's turn: takes every queued key, so that later requests open a new window. The index
    // derives no spans yet, so the taken pairs are not derived again and subjectSpansRevision stays.
    std::vector<std::string> drainSpanRederives();

    LibraryViewModel& model_;
};

} // namespace quillon::app
