#pragma once

#include "core/suggestions/AIReplyJournalEntry.h"
#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"
#include "sidecar/format/ClipReasoning.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

class Database;

// Writes into one volume's index the replies that the AI reply journal holds and the index lacks
// (stranded replies): a clip's reasoning under a profile where the index has none, and the screen text
// of cloud replies. Conservative and bounded; never fails as a whole. Holds no state.
struct AIJournalReplay {
    struct Summary {
        std::int64_t replayed = 0; // entries whose write was attempted
        std::int64_t skipped = 0;  // entries looked at and not written
        bool truncated = false;    // stopped at the limit or the deadline with keys left
        std::vector<core::AssetID> replayedAssetIDs;
        std::vector<std::string> replayedGateKeys; // same order and length as replayedAssetIDs
        bool operator==(const Summary&) const = default;
    };

    // Decodes an entry's raw reply under its profile; none means unusable.
    using Parse = std::function<std::optional<sidecar::ClipReasoning>(const core::AIReplyJournalEntry&)>;
    // True when a decoded reply carries nothing usable.
    using SilentEmptyJudge = std::function<bool(const sidecar::ClipReasoning&)>;

    static constexpr std::string_view silentReplyError =
        "silent empty reply (journaled ok line failed the replay silence gate) \xE2\x80\x94 the model "
        "produced "
        "nothing usable; a later pass can retry it";
    static constexpr std::string_view failedReplyError = "failed (journaled reply)";

    // The entry's clip id, U+0001, its profile id: the restore gate's key for the full intent.
    static std::string replayKey(const core::AIReplyJournalEntry& entry);

    // Collapses the entries to the last one per clip and profile (keys in order of first appearance)
    // and decides each in order. Stops before a key once `maxReplays` entries were replayed or the wall
    // clock has reached `now` + `deadline` seconds. Index failures are recorded in IndexReadHealth
    // under "aiReplay.*" sites and never end the run: reset markers that cannot be read count as none
    // for the whole run, a failed clip lookup as no clip, a failed reasoning read as no row (the entry
    // goes on to its write) and a failed screen-text stamp read as no stamp. A failed write still
    // counts its entry as replayed. An entry whose time is not a usable point in time is skipped.
    // An empty `silentEmptyJudge` judges no reply silent.
    static Summary replay(const std::vector<core::AIReplyJournalEntry>& entries, Database& db,
                          const Parse& parse, const SilentEmptyJudge& silentEmptyJudge,
                          bool allowCloudScreenText, std::int64_t maxReplays, double deadline,
                          core::UnixTime now);
};

} // namespace quillon::index
