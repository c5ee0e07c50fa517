#pragma once

#include "core/projects/ClipSequence.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/projects/ProjectBrief.h"
#include "core/projects/ProjectMember.h"
#include "core/projects/ProjectSubject.h"
#include "core/subjects/SubjectSuggestedTierConfig.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// A project: clips from any number of volumes gathered in one named document, referred to by content
// key and path hint. A smart bin when `smartQuery` is set; a sub-project when `parentID` is set.
// Deleted members, sequences and subjects stay in their lists as tombstones, and a deleted project stays
// on disk as one, so that deletions merge.
struct ClipProject {
    static constexpr std::int64_t currentFormatVersion = 1;

    // The settings that merge field by field, each by its own clock, in this order.
    enum class ScalarField {
        name,                   // "name"
        brief,                  // "brief"
        author,                 // "author"
        smartQuery,             // "smart_query"
        smartScope,             // "smart_scope"
        parentID,               // "parent_id"
        smartScopeWholeLibrary, // "smart_scope_whole_library"
        preferredEngineFamily,  // "preferred_engine_family"
        suggestedTierEnabled,   // "suggested_tier_enabled"
        suggestedTierThreshold, // "suggested_tier_threshold"
    };
    static constexpr std::array<ScalarField, 10> allScalarFields{ScalarField::name,
                                                                 ScalarField::brief,
                                                                 ScalarField::author,
                                                                 ScalarField::smartQuery,
                                                                 ScalarField::smartScope,
                                                                 ScalarField::parentID,
                                                                 ScalarField::smartScopeWholeLibrary,
                                                                 ScalarField::preferredEngineFamily,
                                                                 ScalarField::suggestedTierEnabled,
                                                                 ScalarField::suggestedTierThreshold};

    // Scalar field raw value to the Unix seconds of its last change.
    using FieldClocks = std::map<std::string, double>;

    // Every field but `fieldClocks`, in declaration order with formatVersion last.
    struct Init {
        std::string id;
        std::string name;
        std::optional<ProjectBrief> brief{};
        std::optional<std::string> author{};
        bool deleted = false;
        UnixTime createdAt{};
        UnixTime updatedAt{};
        std::vector<ProjectMember> members{};
        std::optional<std::vector<ClipSequence>> sequences{};
        std::optional<std::string> smartQuery{};
        std::optional<std::string> smartScope{};
        std::optional<std::string> parentID{};
        std::optional<bool> smartScopeWholeLibrary{};
        std::optional<LogSelectorProfile> palette{};
        std::optional<std::vector<ProjectSubject>> subjects{};
        std::optional<std::string> preferredEngineFamily{};
        std::optional<bool> suggestedTierEnabled{};
        std::optional<double> suggestedTierThreshold{};
        std::int64_t formatVersion = currentFormatVersion;
    };

    // A clip added by convertToManual.
    struct AppendedClip {
        std::optional<std::string> contentKey;
        std::string pathHint;
    };

    std::int64_t formatVersion = currentFormatVersion; // kept as read and written back
    std::string id;                                    // lower case
    std::string name;
    std::optional<ProjectBrief> brief;
    std::optional<std::string> author;
    bool deleted = false;
    UnixTime createdAt{};
    UnixTime updatedAt{};
    std::vector<ProjectMember> members; // in the order added; ordered views sort
    std::optional<std::vector<ClipSequence>> sequences;
    std::optional<std::string> smartQuery; // present: a smart bin
    std::optional<std::string> smartScope;
    std::optional<std::string> parentID; // lower case, never empty
    std::optional<bool> smartScopeWholeLibrary;
    std::optional<FieldClocks> fieldClocks;
    std::optional<LogSelectorProfile> palette;
    std::optional<std::vector<ProjectSubject>> subjects;
    std::optional<std::string> preferredEngineFamily; // stored unchanged
    std::optional<bool> suggestedTierEnabled;
    std::optional<double> suggestedTierThreshold;

    ClipProject() = default;
    // Lower-cases the id and a non-empty parent id (an empty one becomes absent); no field clocks.
    explicit ClipProject(Init init);

    // ---- views -------------------------------------------------------------------------------------

    bool isSmartBin() const { return smartQuery.has_value(); }
    // Members not deleted, by order key, then id (stable).
    std::vector<ProjectMember> liveMembers() const;
    // The live members that are not excludes (plain members included), in liveMembers order.
    std::vector<ProjectMember> livePins() const;
    std::vector<ProjectMember> liveExcludes() const;
    // Sequences not deleted, by createdAt, then id.
    std::vector<ClipSequence> liveSequences() const;
    // Turns a smart bin into a manual project: live excludes are tombstoned at `at`, the clips are
    // appended after the last live pin, the query and scope are cleared and updatedAt becomes `at`. The
    // caller stamps the field clocks.
    void convertToManual(const std::vector<AppendedClip>& appending, UnixTime at);
    // Absent unless suggestedTierEnabled is true; the stored threshold (or the default) clamped.
    std::optional<SubjectSuggestedTierConfig> suggestedTier() const;

    // ---- the project file --------------------------------------------------------------------------

    // The shared encoder: pretty-printed, keys sorted, "/" unescaped; equal records give equal bytes.
    // Throws ProjectError (notEncodable) for a number that is not finite.
    static std::string encode(const ClipProject& project);
    // The shared decoder, with the lenient reading rules; nothing when the bytes are not a project.
    static std::optional<ClipProject> decode(std::string_view bytes);
    // Nothing when the file is missing, cannot be read or is not a project. Logs nothing.
    static std::optional<ClipProject> read(const std::filesystem::path& file);
    // read() plus the file-name check of acceptsCanonical().
    static std::optional<ClipProject> readCanonical(const std::filesystem::path& file);
    // True when the file's name without its extension, lower-cased, is the project's id; otherwise logs
    // the refusal line, so a copied or renamed file never stands in for the project its body names.
    static bool acceptsCanonical(const std::filesystem::path& file, const ClipProject& project);
    // Creates the folder, then writes the file atomically. Throws FileError or ProjectError; an earlier
    // file stays as it was.
    void write(const std::filesystem::path& file) const;

    // root/.quillon/projects
    static std::filesystem::path projectsDirectory(const std::filesystem::path& root);
    // projectsDirectory(root)/<lower-case id>.json; nothing for an id that cannot name a file.
    static std::optional<std::filesystem::path> url(const std::filesystem::path& root, std::string_view id);
    // An id can name a project file unless it is empty, "." or "..", or holds "/" or NUL.
    static bool isStorableID(std::string_view id);

    // ---- field clocks and merge --------------------------------------------------------------------

    static bool scalarEqual(const ClipProject& a, const ClipProject& b, ScalarField field);
    // The clock map of `after`: changed fields stamped `now`, unchanged fields without an entry stamped
    // with before.updatedAt, every other entry kept.
    static FieldClocks stampedFieldClocks(const ClipProject& before, const ClipProject& after, UnixTime now);
    // Two versions of one project (the stored one first): scalar fields by their clocks, members,
    // sequences and subjects record by record, the palette whole from the newer side; deterministic.
    static ClipProject merged(const ClipProject& a, const ClipProject& b);
    static ProjectMember mergedMember(const ProjectMember& a, const ProjectMember& b);
    // One member per id, sorted by order key, then id; tombstones kept.
    static std::vector<ProjectMember> mergedMembers(const std::vector<ProjectMember>& a,
                                                    const std::vector<ProjectMember>& b);
    static std::optional<std::vector<ProjectSubject>>
    mergedSubjectLists(const std::optional<std::vector<ProjectSubject>>& a,
                       const std::optional<std::vector<ProjectSubject>>& b);
    static std::optional<LogSelectorProfile> mergedPalette(const std::optional<LogSelectorProfile>& a,
                                                           const std::optional<LogSelectorProfile>& b);
    // The project's palette when it has one, else `global`.
    LogSelectorProfile resolvedPalette(const LogSelectorProfile& global) const;

    bool operator==(const ClipProject&) const = default;
};

std::string_view toString(ClipProject::ScalarField field);
// Exact match of a raw value.
std::optional<ClipProject::ScalarField> scalarFieldFromString(std::string_view text);

// The project file's form. Reading throws DecodingError when the value is not a project (not an object,
// a missing or non-text "id" or "name", a non-text "author", a non-Boolean "deleted"); every other
// damaged value falls back, and damaged members, sequences and subjects are dropped alone.
void to_json(nlohmann::json& j, const ClipProject& project);
void from_json(const nlohmann::json& j, ClipProject& project);

} // namespace quillon::core
