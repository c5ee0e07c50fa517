// The built-in profiles standard, sports, American football and wedding: one table each.
#include "core/palette/BuiltinProfileTable.h"
#include "core/palette/DefaultLogSelectorProfiles.h"

namespace quillon::core::DefaultLogSelectorProfiles {

using builtin::makeProfile;
namespace SP = StandardProperty;

LogSelectorProfile standard() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "standard",
        .name = "Standard",
        .description =
            "The DAM default, and the palette for a bare folder with no project: keeper/reject take capture, "
            "star "
            "rating, what the shot shows, what it is FOR, framing size and shot purpose on the letter row, "
            "camera "
            "angle and move on Adobe's published vocabularies, where the camera was, a technically-usable "
            "flag, "
            "keywords, a working log note and a publishable description. Every field is bound to a standard "
            "metadata property, so every field works with nothing but a card of footage.",
        .actionLabel = "Action",
        .actionOptions = {"establishing", "main-subject", "detail", "cutaway", "transition", "title-card"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = false,
        .includeAction = true,
        .actionKind = FieldKind::select,
        .actionGuidance =
            "What this clip SHOWS, as one word from the list — never camera movement, which lives on "
            "Camera Move. Pick the single best fit from what is visible in the frame; leave it "
            "blank rather than guess.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"a-roll", "b-roll", "nat-sound", "interview", "screen-recording", "graphic"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "What the clip is FOR, not how it is framed — framing lives on Shot Size. The first "
                        "cut anyone makes through a folder of rushes.",
                },
                {
                    .key = "usable",
                    .label = "Technically usable",
                    .kind = FieldKind::toggle,
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = true,
                    .hint = "Focus, exposure and audio are clean enough to cut with. Judged from the clip "
                            "itself, and the one attribute every editor filters on before anything else.",
                },
            },
    });
    return profile;
}

LogSelectorProfile sports() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "sports",
        .name = "Live Event & Sports",
        .description =
            "Generic live-event and live-game logging for any sport: fast Flagged/Rejected take capture, "
            "sport-neutral outcomes on the number row, what the clip is FOR, where it was shot from, whether "
            "it "
            "is slow motion, plus the shared framing/camera spine and a roster-bound players field. Hold ⇧ "
            "to "
            "code-replace jersey numbers into athlete names once a roster is attached. For American football "
            "specifics use the American Football palette.",
        .actionLabel = "Action",
        .actionOptions = {"score", "turnover", "stop", "foul", "restart", "substitution", "celebration",
                          "injury"},
        .includePlayers = true,
        .includeTeam = true,
        .includeSubjects = false,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "The sport-neutral OUTCOME visible in this clip, never camera movement. Multi-select: "
            "one passage of play is often a foul AND a stop. Choose only what you can see happen — "
            "never infer the score, the clock or the period.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"game-action", "broll", "nat-sound", "crowd", "bench", "presentation"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "What the clip is FOR, not how it is framed. Live action, cutaway b-roll, natural "
                        "sound, crowd, bench, trophy/presentation.",
                },
                {
                    .key = "side",
                    .label = "Side",
                    .kind = FieldKind::select,
                    .options = {"field", "sideline", "stands", "tunnel", "press-room"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "Where it was shot from. The venue's own geography, which is how a producer narrows "
                        "a hunt for one angle.",
                },
            },
    });
    return profile;
}

LogSelectorProfile americanFootball() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "american-football",
        .name = "American Football",
        .description =
            "American football logging shaped after a real season's palette: play outcomes on the number row "
            "(multi-select — one snap is often a gain AND a tackle), what the clip is FOR, which side of the "
            "field it was shot from, plus the shared framing/camera spine — including Camera Modifier, which "
            "is "
            "where slow motion now lives — and a roster-bound players field. Hold ⇧ to code-replace jersey "
            "numbers into athlete names once a roster is attached.",
        .actionLabel = "Play",
        .actionOptions = {"touchdown", "gain", "pressure", "tackle", "sack", "interception", "fumble",
                          "field-goal", "punt", "block"},
        .includePlayers = true,
        .includeTeam = true,
        .includeSubjects = false,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "The football OUTCOME visible in this clip, never camera movement. Multi-select: one "
            "snap is often a gain AND a tackle. Choose only what you can see happen — do not infer "
            "game state you cannot see.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"game-action", "broll", "nat-sound", "crowd", "sideline"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint = "What the clip is FOR, not how it is framed — framing lives on Shot Size. Game "
                            "action, cutaway b-roll, natural sound, crowd, sideline.",
                },
                {
                    .key = "side",
                    .label = "Side",
                    .kind = FieldKind::select,
                    .options = {"near-side", "far-side", "end-zone", "sideline", "locker-room", "tunnel"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "Where it was shot from. The field's own geography, which is how a producer narrows "
                        "a hunt for one angle.",
                },
            },
    });
    return profile;
}

LogSelectorProfile wedding() {
    static const LogSelectorProfile profile = makeProfile({
        .id = "wedding",
        .name = "Event & Wedding",
        .description = "Event and wedding coverage: quick keeper/reject take capture, the moments of the day "
                       "on the number "
                       "row, what the clip is FOR, which zone of the venue it was shot in, whether it is "
                       "slow motion, plus "
                       "the shared framing and camera spine and a subjects field for names.",
        .actionLabel = "Action",
        .actionOptions = {"arrival", "ceremony", "vows", "rings", "kiss", "toast", "first-dance", "cake",
                          "exit", "candid"},
        .includePlayers = false,
        .includeTeam = false,
        .includeSubjects = true,
        .includeAction = true,
        .actionKind = FieldKind::multiSelect,
        .actionGuidance =
            "The moment of the day visible in this clip. Multi-select: one shot often covers the "
            "vows AND the rings. Choose only what you can see happen — never infer a moment from "
            "the room.",
        .ownFields =
            {
                {
                    .key = "coverage",
                    .label = "Coverage",
                    .kind = FieldKind::select,
                    .options = {"a-roll", "b-roll", "nat-sound", "detail", "reaction"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint = "What the clip is FOR, not how it is framed — framing lives on Shot Size.",
                },
                {
                    .key = "venue-zone",
                    .label = "Venue Zone",
                    .kind = FieldKind::select,
                    .options = {"getting-ready", "aisle", "altar", "cocktail-hour", "reception",
                                "dance-floor", "outdoors"},
                    .standardProperty = SP::subject,
                    .aiAllowNewValues = false,
                    .hint =
                        "Which part of the venue the camera was in. A controlled list, because a typed venue "
                        "name drifts in spelling inside one job and stops being searchable.",
                },
            },
    });
    return profile;
}

} // namespace quillon::core::DefaultLogSelectorProfiles
