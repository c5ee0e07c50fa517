#pragma once

#include "core/subjects/Entity.h"
#include "core/projects/ProjectSubjectAnchor.h"
#include "core/subjects/RecognitionSignals.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One member of a project's cast: a person, item or place with its example boxes.
struct ProjectSubject {
    std::string id;             // lower case
    std::string kind{"person"}; // the vocabulary of Entity
    std::string name;
    std::string recognitionMode; // the vocabulary of Entity; may be empty
    std::optional<JerseyBinding> jerseyBinding;
    std::vector<std::string> aliases;
    std::vector<ProjectSubjectAnchor> anchors; // stored order; tombstones stay
    bool deleted = false;
    UnixTime createdAt{};
    UnixTime updatedAt{};

    ProjectSubject() = default;
    // Lower-cases the id.
    ProjectSubject(std::string_view id, std::string kind, std::string name, std::string recognitionMode,
                   std::optional<JerseyBinding> jerseyBinding, std::vector<std::string> aliases,
                   std::vector<ProjectSubjectAnchor> anchors, bool deleted, UnixTime createdAt,
                   UnixTime updatedAt);

    // Anchors that are not deleted, in stored order.
    std::vector<ProjectSubjectAnchor> liveAnchors() const;
    // Live anchors that are positive, in stored order.
    std::vector<ProjectSubjectAnchor> positiveAnchors() const;
    // Some live anchor (either polarity) has a face model / a model that is not a face model.
    bool hasFaceAnchors() const;
    bool hasVisualAnchors() const;
    RecognitionSignals recognitionSignals() const;

    // Two versions of one subject: the record winner (later updatedAt, then the tombstone, then the
    // version whose text without anchors orders first) with the merged anchors, the earlier createdAt
    // and the later updatedAt.
    static ProjectSubject merged(const ProjectSubject& a, const ProjectSubject& b);
    // One anchor per id, each the winner of its versions, sorted by id.
    static std::vector<ProjectSubjectAnchor> mergedAnchors(const std::vector<ProjectSubjectAnchor>& a,
                                                           const std::vector<ProjectSubjectAnchor>& b);

    // The cast with the subject `uid` inserted, or updated in place: name and kind set, the mode only
    // when not empty, the binding only when given, new aliases appended, anchors merged, revived and
    // stamped `at` (id and createdAt kept). A new subject takes the lower-cased id and `at` as both stamps.
    static std::vector<ProjectSubject> upsert(std::vector<ProjectSubject> cast, std::string_view uid,
                                              const std::string& name, const std::string& kind,
                                              const std::string& recognitionMode,
                                              const std::vector<std::string>& aliases,
                                              const std::optional<JerseyBinding>& jerseyBinding,
                                              const std::vector<ProjectSubjectAnchor>& anchors, UnixTime at);

    bool operator==(const ProjectSubject&) const = default;
};

// Inside the project file. Reading throws DecodingError for a missing or non-text "id" and for "kind",
// "name", "recognition_mode", "aliases" or "deleted" of the wrong type; a bad jersey binding reads as
// none, a bad anchor is dropped and an anchor list that is not a list reads as empty.
void to_json(nlohmann::json& j, const ProjectSubject& subject);
void from_json(const nlohmann::json& j, ProjectSubject& subject);

} // namespace quillon::core
