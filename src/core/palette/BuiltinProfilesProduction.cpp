// The built-in profiles interview, news wire, music and entertainment, archive and narrative: one
// table each.
#include "core/palette/BuiltinProfileTable.h"
#include "core/palette/DefaultLogSelectorProfiles.h"

namespace quillon::core::DefaultLogSelectorProfiles {

using builtin::makeProfile;
using builtin::views;
namespace SP = StandardProperty;

namespace {

constexpr std::string_view kSpeakerHint =
    "Who is speaking. Populated per production — a controlled list, not free text, because this is the field "
    "actually searched a year later and typed names drift.";

} // namespace

LogSelectorProfile interview() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "interview",
        .name = "Interview & Documentary",
        .description =
            "Sit-down interview and long-form documentary logging in one palette: keeper/reject take "
            "capture, "
            "what happens in the speech or on the face on the number row, what the clip is FOR, a controlled "
            "speaker list, spoken language, how the material was originated, a technically-usable flag and a "
            "sensitive-content flag, on top of the shared framing and camera spine.",
        .actionLabel = "Action",
        .actionOptions = {"answer", "story", "emotion", "disagreement", "correction", "laugh", "silence"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = true,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "What happens in the SPEECH or on the face in this clip — a story, a laugh, a "
            "correction, a silence. Multi-select. Judge only from what is visible and audible; never "
            "infer from who the speaker is.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"interview", "verite", "archival", "atmosphere", "wild-sound",
                                "re-enactment"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "What the clip is FOR. Carries the footage classes the retired Documentary palette "
                        "used to own.",
                },
                {
                    .key = "speaker",
                    .label = "Speaker",
                    .kind = FieldKind::select,
                    .standardProperty = SP::personHeard,
                    .aiAllowNewValues = true,
                    .hint = kSpeakerHint,
                },
                {
                    .key = "language",
                    .label = "Language",
                    .kind = FieldKind::multiSelect,
                    .options = {"en", "es", "fr", "de", "pt", "zh", "ar", "NATS"},
                    .standardProperty = SP::language,
                    .aiAllowNewValues = false,
                    .hint = "Spoken language codes — audible in the track. NATS = natural sound only, the "
                            "UNifeed "
                            "convention.",
                },
                {
                    .key = "digital-source-type",
                    .label = "Digital Source Type",
                    .kind = FieldKind::select,
                    .options = views(SP::digitalSourceTypeOptions),
                    .standardProperty = SP::digitalSourceType,
                    .aiAllowNewValues = false,
                    .hint =
                        "Whether a camera captured this, a scanner digitised it, or a model generated it. "
                        "IPTC's published vocabulary; digitalCapture is camera-original.",
                },
                {
                    .key = "usable",
                    .label = "Technically usable",
                    .kind = FieldKind::toggle,
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = true,
                    .hint = "Focus, exposure and audio are clean enough to cut with.",
                },
                {
                    .key = "sensitive",
                    .label = "Sensitive",
                    .kind = FieldKind::toggle,
                    .standardProperty = SP::contentWarning,
                    .aiAllowNewValues = true,
                    .hint =
                        "The clip needs a viewing decision before it is cut — distress, injury, a minor, a "
                        "private moment. Visible in the frame, and the flag an assistant editor filters on "
                        "first.",
                },
            },
    });
    return profile;
}

LogSelectorProfile newsWire() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "news-wire",
        .name = "News & Wire",
        .description =
            "Logging to a wire or newsroom convention: what the clip is on the number row, what it is FOR, a "
            "controlled speaker list, spoken language, material class and a per-clip cleared-to-air flag — "
            "the "
            "AP / UNifeed / Reuters grammar, on top of the shared framing and camera spine.",
        .actionLabel = "Action",
        .actionOptions = {"soundbite", "upsound", "nats", "walk-up", "arrival", "protest", "aftermath",
                          "presser"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = true,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "What this clip IS to a desk — a soundbite, an arrival, a presser, an aftermath shot. "
            "Multi-select. Only what is visible in the frame or audible in the track; never infer "
            "an event you cannot see.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"a-roll", "b-roll", "nats", "standup", "handout"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "What the clip is FOR. `handout` is material supplied by the subject, not shot by "
                        "the desk.",
                },
                {
                    .key = "speaker",
                    .label = "Speaker",
                    .kind = FieldKind::select,
                    .standardProperty = SP::personHeard,
                    .aiAllowNewValues = true,
                    .hint = kSpeakerHint,
                },
                {
                    .key = "language",
                    .label = "Language",
                    .kind = FieldKind::multiSelect,
                    .options = {"en", "es", "fr", "de", "pt", "zh", "ar", "NATS"},
                    .standardProperty = SP::language,
                    .aiAllowNewValues = false,
                    .hint = "Spoken language codes — audible in the track. NATS = natural sound only.",
                },
                {
                    .key = "material-class",
                    .label = "Material Class",
                    .kind = FieldKind::select,
                    .options = {"Raw Footage", "Clip", "Excerpt", "Promo"},
                    .standardProperty = SP::assetType,
                    .aiAllowNewValues = false,
                },
                {
                    .key = "cleared",
                    .label = "Cleared to air",
                    .kind = FieldKind::toggle,
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = true,
                    .hint =
                        "Rights are cleared for this clip to go to air. A per-clip yes/no, unlike the rights "
                        "TEXT that is identical across a whole feed.",
                },
            },
    });
    return profile;
}

LogSelectorProfile musicEntertainment() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "music-entertainment",
        .name = "Music & Entertainment",
        .description =
            "Concert, festival and live-entertainment coverage, built from the founder's own preset: "
            "keeper/reject take capture, the spectacle on the number row — fans, pyro, confetti, spotlight — "
            "what "
            "the clip is FOR, where in the venue it was shot from, and a controlled artist list, on top of "
            "the "
            "shared framing and camera spine. Slow motion, star filters and the rest of the capture look "
            "live on "
            "Camera Modifier.",
        .actionLabel = "Attribute",
        .actionOptions = {"fans", "reaction", "pyro", "confetti", "smoke", "spotlight"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = true,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance = "What the frame SHOWS beyond the performance itself — the crowd, a face reacting, "
                          "pyro, confetti, "
                          "haze, a spotlight beam. Multi-select: one shot is often confetti AND fans. Every "
                          "value is visible in "
                          "a single frame, so tick only what you can actually see, and leave it empty for a "
                          "plain performance "
                          "shot rather than guessing.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"performance", "b-roll", "nat-sound", "crowd", "backstage"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "What the clip is FOR, not how it is framed — framing lives on Shot Size. The song "
                        "itself, cutaway b-roll, natural sound, the crowd, or behind the barricade.",
                },
                {
                    .key = "side",
                    .label = "Vantage",
                    .kind = FieldKind::select,
                    .options = {"sound board", "pit", "stage left", "stage right", "risers", "fan area"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "Where in the venue it was shot from. The founder's own list, and the way a producer "
                        "narrows a hunt for one angle. Shares the `side` key with the sports palettes — same "
                        "slot, different vocabulary.",
                },
                {
                    .key = "speaker",
                    .label = "Artist",
                    .kind = FieldKind::select,
                    .standardProperty = SP::personHeard,
                    .aiAllowNewValues = true,
                    .hint =
                        "Which act is on stage. Populated per production — a controlled list, not free text, "
                        "because \"which band\" is the search a year later and typed names drift in spelling "
                        "inside one festival.",
                },
            },
    });
    return profile;
}

LogSelectorProfile archive() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "archive",
        .name = "Archive & Ingest",
        .description =
            "Cataloguing an inherited drive or a shelf of transfers: PBCore asset kind on the number "
            "row, genre, digital source type, colour, rights and a condition note, on top of the "
            "shared framing and camera spine.",
        .actionLabel = "Asset Kind",
        .actionOptions = views(SP::assetTypeOptions),
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = true,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "The PBCore kind of MATERIAL this item is, judged from the item itself and never from "
            "the shelf it came off. Multi-select only where a transfer genuinely is two kinds.",
        .ownFields =
            {
                {
                    .key = "form",
                    .label = "Form",
                    .kind = FieldKind::select,
                    .options = {"Rushes", "Trims", "Outtakes", "Field footage", "Interviews", "Screen tests",
                                "Home movies", "Promos"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint = "LC AMIM2 Appendix D forms.",
                },
                {
                    .key = "genre",
                    .label = "Genre",
                    .kind = FieldKind::multiSelect,
                    .options = {"News", "Documentary", "Sport", "Drama", "Interview", "Music", "Education",
                                "Advertisement"},
                    .standardProperty = SP::genre,
                    .aiAllowNewValues = false,
                },
                {
                    .key = "digital-source-type",
                    .label = "Digital Source Type",
                    .kind = FieldKind::select,
                    .options = views(SP::digitalSourceTypeOptions),
                    .standardProperty = SP::digitalSourceType,
                    .aiAllowNewValues = false,
                },
                {
                    .key = "visual-colour",
                    .label = "Visual Colour",
                    .kind = FieldKind::select,
                    .options = views(SP::visualColourOptions),
                    .standardProperty = SP::visualColour,
                    .aiAllowNewValues = false,
                },
                {
                    .key = "copyright-notice",
                    .label = "Copyright Notice",
                    .kind = FieldKind::text,
                    .standardProperty = SP::rights,
                    .aiAllowNewValues = true,
                },
                {
                    .key = "restrictions",
                    .label = "Restrictions",
                    .kind = FieldKind::text,
                    .standardProperty = SP::usageTerms,
                    .aiAllowNewValues = true,
                },
                {
                    .key = "condition",
                    .label = "Condition",
                    .kind = FieldKind::text,
                    .aiAllowNewValues = true,
                    .hint = "The DMS-1 ShotComment slot — \"badly recorded\", \"vinegar syndrome\".",
                },
            },
    });
    return profile;
}

LogSelectorProfile narrative() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "narrative",
        .name = "Narrative",
        .description =
            "Scripted production structure: scene, slate, shot number, take number and camera label, all on "
            "Adobe's published per-file properties so Premiere and Bridge read them straight out of the "
            "sidecar. "
            "Setup and Character need a project, because a setup letter and a character name only mean "
            "something "
            "inside one.",
        .actionLabel = "Coverage",
        .actionOptions = {"master", "two-shot", "single", "over-the-shoulder", "insert", "pickup"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = false,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "What coverage this take provides, read from the framing and from who is in frame. "
            "Multi-select where one take serves two. Never guess the scene or take number — those "
            "are on the slate, not in the picture.",
        .ownFields =
            {
                {
                    .key = "scene",
                    .label = "Scene",
                    .kind = FieldKind::text,
                    .standardProperty = SP::scene,
                    .aiAllowNewValues = true,
                },
                {
                    .key = "slate",
                    .label = "Slate",
                    .kind = FieldKind::text,
                    .standardProperty = SP::shotName,
                    .aiAllowNewValues = true,
                    .hint = "The slate / shot name as written on the board.",
                },
                {
                    .key = "shot-number",
                    .label = "Shot Number",
                    .kind = FieldKind::text,
                    .standardProperty = SP::shotNumber,
                    .aiAllowNewValues = true,
                },
                {
                    .key = "take-number",
                    .label = "Take Number",
                    .kind = FieldKind::number,
                    .standardProperty = SP::takeNumber,
                    .aiAllowNewValues = true,
                    .hint = "The absolute take number. Per-file in both XMP and SMPTE DMS-1.",
                },
                {
                    .key = "setup",
                    .label = "Setup",
                    .kind = FieldKind::text,
                    .aiAllowNewValues = true,
                },
                {
                    .key = "character",
                    .label = "Character",
                    .kind = FieldKind::subject,
                    .aiAllowNewValues = false,
                    .mirrorToTags = true,
                },
            },
    });
    return profile;
}

} // namespace quillon::core::DefaultLogSelectorProfiles
