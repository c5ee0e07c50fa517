#pragma once

#include "core/common/AssetID.h"
#include "core/palette/FieldTarget.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "sidecar/format/FieldProvenance.h"
#include "sidecar/format/LogSource.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

// Native provenance: who last set a native field of a clip, one `native_provenance` row per clip
// and field. The upsert keeps a stored row that is strictly newer than the incoming one.
class DatabaseNativeProvenance {
public:
    explicit DatabaseNativeProvenance(Database& database) : database_(database) {}

    enum class NativeTarget { reviewFlag, rating, colorLabel, notes, tags };
    static constexpr NativeTarget kAllNativeTargets[] = {NativeTarget::reviewFlag, NativeTarget::rating,
                                                         NativeTarget::colorLabel, NativeTarget::notes,
                                                         NativeTarget::tags};
    // "review_flag", "rating", "color_label", "notes", "tags".
    static std::string_view nativeTargetText(NativeTarget target);
    // Exactly the raw texts.
    static std::optional<NativeTarget> nativeTargetFromString(std::string_view raw);
    // The native field a palette target writes; none for log fields.
    static std::optional<NativeTarget> nativeTargetFrom(core::FieldTarget target);
    // Throws the DatabaseError of a failed statement.
    void recordNativeProvenance(NativeTarget target, sidecar::LogSource source, bool confirmed,
                                core::UnixTime at, const core::AssetID& assetID);
    // By the stored target text (also texts that are no NativeTarget); any source but "ai" reads as user.
    // Empty when closed. Never throws: a failed read is recorded in IndexReadHealth
    // ("nativeProvenance.forAsset") and answers with the rows read before it.
    std::map<std::string, sidecar::FieldProvenance> nativeProvenance(const core::AssetID& assetID);
    // Writes each entry whose key is a NativeTarget text, each on its own; failures are not reported.
    void applyNativeProvenance(const std::map<std::string, sidecar::FieldProvenance>& provenance,
                               const core::AssetID& assetID);

    // Primitives for code that holds the index inside its own operation.
    // The provenance upsert; throws the DatabaseError of a failed statement.
    static void writeNativeProvenance(Database::Access& access, std::string_view target,
                                      sidecar::LogSource source, bool confirmed, double at,
                                      const core::AssetID& assetID);
    // Adds the clip's provenance rows to `into` as they are read; throws when the statement cannot be
    // prepared or a step fails (the sidecar build leaves the whole map out then).
    static void readNativeProvenance(Database::Access& access, const core::AssetID& assetID,
                                     std::map<std::string, sidecar::FieldProvenance>& into);
    // Inside the caller's transaction, if any; never throws.
    static void applyNativeProvenance(Database::Access& access,
                                      const std::map<std::string, sidecar::FieldProvenance>& provenance,
                                      const core::AssetID& assetID) noexcept;

private:
    Database& database_;
};

} // namespace quillon::index
