#pragma once

#include "core/subjects/RecognitionSignals.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The jersey number bound to a person. `scope` qualifies the number but is never interpreted: lookups
// match on the number alone.
struct JerseyBinding {
    std::int64_t number = 0;
    std::optional<std::string> scope;

    bool operator==(const JerseyBinding&) const = default;
};

// A person, item or place known to the library.
struct Entity {
    using Clock = std::chrono::system_clock;

    static constexpr std::string_view kindPerson = "person";
    static constexpr std::string_view kindItem = "item";
    static constexpr std::string_view kindPlace = "place";
    static constexpr std::string_view recognitionModeFace = "face";
    static constexpr std::string_view recognitionModeVisual = "visual";

    std::string id;               // always lower case
    std::string kind{kindPerson}; // any other text than the three kinds is kept and is not a person
    std::string recognitionMode;  // empty: the default for the kind
    std::optional<JerseyBinding> jerseyBinding;
    std::string name;                 // may be empty
    std::vector<std::string> aliases; // carried and merged, never consulted by the lookups
    bool deleted = false;             // a tombstone stays in every list so that its deletion wins merges
    UnixTime createdAt{};
    UnixTime updatedAt{}; // decides merges

    Entity() = default;
    // Lower-cases the id; every other member is stored as given.
    Entity(std::string_view id, std::string kind, std::string name, std::vector<std::string> aliases,
           std::string recognitionMode, std::optional<JerseyBinding> jerseyBinding, bool deleted,
           UnixTime createdAt, UnixTime updatedAt);

    bool isPerson() const { return kind == kindPerson; }
    // The name when it is not empty.
    std::optional<std::string> displayName() const;
    // "face" for a person, "visual" for every other kind.
    static std::string defaultRecognitionMode(std::string_view kind);
    // The stored mode when it is not empty (whatever it holds), else the kind's default.
    std::string resolvedRecognitionMode() const;
    bool usesVisualRecognition() const;
    // A person recognised by appearance rather than by face.
    bool isVisualAthlete() const;
    // face or visual from the resolved mode (neither for another mode), plus jersey with a binding.
    RecognitionSignals recognitionSignals() const;

    // The comparison form of a name: trimmed, inner white-space runs as one space, case and diacritics
    // folded without regard to the user's locale.
    static std::string foldedName(std::string_view name);

    // The entity a name, a jersey number or both refer to. A number is tried first, among live persons
    // only: one carrier is the answer, several are ambiguous (none, and the name is not tried). Then
    // the first live entity (a person, when requirePersonKind) whose folded name equals the folded name.
    static std::optional<Entity> resolveExisting(const std::optional<std::string>& name,
                                                 std::optional<std::int64_t> jersey,
                                                 const std::vector<Entity>& among, bool requirePersonKind);
    // A text made of a name and one jersey number ("Omega #12") becomes the name of the entity it
    // resolves to, exactly as stored; any other text, or one that resolves to nothing, is returned as is.
    static std::string canonicalizingJerseyComposite(std::string_view text, const std::vector<Entity>& among);

    // Two versions of one entity: the later updatedAt, then the tombstone, then the version whose compact
    // sorted-key JSON text orders first; the winner keeps the earlier createdAt. Symmetric.
    static Entity merged(const Entity& a, const Entity& b);
    // One entity per id (versions merged pairwise, duplicates within a list too), sorted by id,
    // tombstones kept.
    static std::vector<Entity> mergedEntities(const std::vector<Entity>& a, const std::vector<Entity>& b);
    // The compact JSON text with sorted keys and "/" unescaped; empty when it cannot be encoded.
    static std::string encodedText(const Entity& entity);

    bool operator==(const Entity&) const = default;
};

// {"number", "scope"?}. Reading an object never fails: a missing or non-integer number reads as 0,
// a missing or non-text scope as none.
void to_json(nlohmann::json& j, const JerseyBinding& binding);
void from_json(const nlohmann::json& j, JerseyBinding& binding);

// Snake-case keys, dates as seconds since 1970. Reading throws DecodingError for a missing or
// non-text "id" and for "kind", "name" or "deleted" of the wrong type; other damaged keys fall back to
// their defaults. The id is lower-cased.
void to_json(nlohmann::json& j, const Entity& entity);
void from_json(const nlohmann::json& j, Entity& entity);

} // namespace quillon::core

template <> struct std::hash<quillon::core::JerseyBinding> {
    std::size_t operator()(const quillon::core::JerseyBinding& b) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(b.number);
        if (b.scope) h ^= std::hash<std::string>{}(*b.scope) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
