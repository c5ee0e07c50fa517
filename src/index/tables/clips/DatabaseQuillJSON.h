#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "sidecar/format/QuillJSON.h"
#include "sidecar/format/ReasoningEntry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::index {

// The clip's JSON sidecar document: built from its index rows and written back into them.
class DatabaseQuillJSON {
public:
    explicit DatabaseQuillJSON(Database& database) : database_(database) {}

    // What the hash-guarded apply did.
    struct QuillJSONApplyResult {
        enum class Kind { applied, rejectedHashMismatch };
        Kind kind = Kind::applied;
        std::optional<std::string> expected; // rejected: the hash asked for, as passed
        std::optional<std::string> found;    // rejected: the document's media hash
        bool didApply() const { return kind == Kind::applied; }
        static QuillJSONApplyResult applied() { return {}; }
        static QuillJSONApplyResult rejectedHashMismatch(std::optional<std::string> expected,
                                                         std::optional<std::string> found) {
            return {Kind::rejectedHashMismatch, std::move(expected), std::move(found)};
        }
        bool operator==(const QuillJSONApplyResult&) const = default;
    };
    // The clip's sidecar document from its index rows, all read under the index's lock (one snapshot,
    // no transaction of its own); indexed_at is now(). Throws execFailed(-1, "db closed",
    // "buildQuillJSON") when closed, noDataForRow without an `assets` row, and the error of any other
    // failed read: there is never a partial document. Failed provenance and assertion reads are
    // recorded in IndexReadHealth and left out.
    sidecar::QuillJSON buildQuillJSON(const core::AssetID& assetID);
    // Subject links, anchors and user segments of the clip as assertions; none when closed or empty.
    // Throws when a read fails.
    std::optional<std::vector<sidecar::Assertion>> buildAssertions(const core::AssetID& assetID);
    // Writes the document into the clip's rows in one transaction (all or none), then sets
    // metadata_updated_at to its indexed_at. `additive` false replaces the clip's embeddings, faces,
    // transcript and "ai" tags as a whole. `userScalarsAuthoritative` (none: !additive) true makes the
    // document's user data the truth (field clocks applied); false only fills gaps. Throws
    // execFailed(-1, "db closed", "applyQuillJSON") when closed and the first error of any write.
    void applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID, bool additive,
                        std::optional<bool> userScalarsAuthoritative);
    // Applies (additive, filling user gaps) only when the expected hash and the document's
    // media.hash_xxh3 are both present, not empty and byte-equal; otherwise writes nothing.
    QuillJSONApplyResult applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID,
                                        const std::optional<std::string>& expectedSourceHash);

    // The forms for code that holds the index inside its own operation: the build, and the apply's
    // writes (no transaction of their own, no metadata_updated_at stamp; the caller commits or rolls
    // back). Closed: execFailed(-1, "db closed", "buildQuillJSON" / "applyQuillJSON").
    static sidecar::QuillJSON buildQuillJSON(Database::Access& access, const core::AssetID& assetID);
    static void applyQuillJSON(Database::Access& access, const sidecar::QuillJSON& document,
                               const core::AssetID& assetID, bool additive,
                               std::optional<bool> userScalarsAuthoritative);
    // Records, after the apply's commit, the groups of tables a document's apply can change.
    static void announceApplied(Database::Access& access, const core::AssetID& assetID);

private:
    // Readers of the build. Every failed read throws (the document decides writes).
    static std::optional<std::vector<float>> fetchEmbeddingVector(Database::Access& access,
                                                                  const core::AssetID& assetID,
                                                                  std::string_view kind, std::int64_t tMs);
    static std::vector<std::pair<std::int64_t, std::vector<float>>>
    fetchSceneEmbeddings(Database::Access& access, const core::AssetID& assetID);
    static std::vector<std::string> tagsRaw(Database::Access& access, const core::AssetID& assetID,
                                            std::string_view source);
    static std::vector<sidecar::FaceObservation> fetchFaces(Database::Access& access,
                                                            const core::AssetID& assetID);
    static std::optional<sidecar::Transcript> fetchTranscript(Database::Access& access,
                                                              const core::AssetID& assetID);
    static std::vector<sidecar::OCRObservation> fetchOCR(Database::Access& access,
                                                         const core::AssetID& assetID);
    static std::optional<sidecar::ScreenTextObservation>
    fetchScreenTextForSidecar(Database::Access& access, const core::AssetID& assetID);
    static std::optional<sidecar::FramingObservation> fetchFraming(Database::Access& access,
                                                                   const core::AssetID& assetID);
    static std::vector<sidecar::NumberObservation> fetchNumbers(Database::Access& access,
                                                                const core::AssetID& assetID);
    static std::optional<sidecar::AestheticsObservation> aesthetics(Database::Access& access,
                                                                    const core::AssetID& assetID);
    static std::vector<sidecar::DerivationEdge> fetchDerivationEdgesForSidecar(Database::Access& access,
                                                                               const core::AssetID& assetID);
    static std::map<std::string, std::vector<sidecar::SubjectSpan>>
    confirmedSubjectSpansForSidecar(Database::Access& access, const core::AssetID& assetID,
                                    bool includeUnconfirmed);
    static std::vector<sidecar::ClipProjectRef> fetchClipProjectRefs(Database::Access& access,
                                                                     const core::AssetID& assetID);
    static std::optional<std::vector<sidecar::Assertion>> buildAssertions(Database::Access& access,
                                                                          const core::AssetID& assetID);

    // Writers of the apply, inside its transaction; each throws on failure unless it says otherwise.
    enum class SidecarColumn; // the fixed `assets` columns the apply writes one by one
    static bool assetColumnIsNull(Database::Access& access, SidecarColumn column,
                                  const core::AssetID& assetID);
    static void setAssetScalar(Database::Access& access, SidecarColumn column, std::int64_t value,
                               const core::AssetID& assetID);
    static void setAssetScalar(Database::Access& access, SidecarColumn column, const std::string& value,
                               const core::AssetID& assetID);
    static void clearAssetScalar(Database::Access& access, SidecarColumn column,
                                 const core::AssetID& assetID);
    static void setAssetClock(Database::Access& access, SidecarColumn column, double clock,
                              const core::AssetID& assetID);
    static void applySidecarMedia(Database::Access& access, const sidecar::MediaBlock& media,
                                  const core::AssetID& assetID);
    static void fillContentKeyIfIdentityMatches(Database::Access& access, const sidecar::QuillJSON& document,
                                                const core::AssetID& assetID);
    static void upsertEmbedding(Database::Access& access, const core::AssetID& assetID, std::string_view kind,
                                std::int64_t tMs, const std::string& model, const std::vector<float>& vector);
    static void insertTags(Database::Access& access, const core::AssetID& assetID,
                           const std::vector<std::string>& tags, std::string_view source);
    static void insertFace(Database::Access& access, const core::AssetID& assetID,
                           const sidecar::FaceObservation& face);
    static void applyScreenText(Database::Access& access, const core::AssetID& assetID,
                                const sidecar::ScreenTextObservation& screenText);
    static void insertFraming(Database::Access& access, const core::AssetID& assetID,
                              const sidecar::FramingObservation& framing, double now);
    static void fillAestheticsIfEmpty(Database::Access& access, double score, bool isUtility,
                                      const core::AssetID& assetID);
    static void applyDerivationEdges(Database::Access& access,
                                     const std::vector<sidecar::DerivationEdge>& edges, bool authoritative);
    static void seedConfirmedSubjectSpans(Database::Access& access, const core::AssetID& assetID,
                                          const std::vector<sidecar::ClipProjectRef>& projects, double now);
    static void applySidecarAIBlock(Database::Access& access, const sidecar::AIBlock& ai,
                                    const core::AssetID& assetID, bool additive);
    static void applySidecarUserBlock(Database::Access& access, const sidecar::UserBlock& user,
                                      const core::AssetID& assetID, bool authoritative);

    Database& database_;
};

} // namespace quillon::index
