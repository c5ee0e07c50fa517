#pragma once

#include "core/palette/FieldDef.h"
#include "core/palette/FieldKind.h"
#include "core/palette/KeyBinding.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/StandardProperty.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct PresetBundle;

// The built-in logging profiles and the stock of fields, option lists and key bindings they are made
// of. Every member returns a fresh value (or an immutable constant), so callers may change what they
// receive; the profiles are built once per process.
namespace DefaultLogSelectorProfiles {

// Keys of the shared, spine and legacy fields.
namespace Keys {
inline constexpr std::string_view take = "take";
inline constexpr std::string_view rating = "rating";
inline constexpr std::string_view color = "color";
inline constexpr std::string_view action = "action";
inline constexpr std::string_view shot = "shot";
inline constexpr std::string_view shotPurpose = "shot-purpose";
inline constexpr std::string_view cameraAngle = "camera-angle";
inline constexpr std::string_view cameraMove = "camera-move";
inline constexpr std::string_view cameraModifier = "camera-modifier";
inline constexpr std::string_view location = "location";
inline constexpr std::string_view logNote = "log-note";
inline constexpr std::string_view team = "team";
inline constexpr std::string_view players = "players";
inline constexpr std::string_view subjects = "subjects";
inline constexpr std::string_view keywords = "keywords";
inline constexpr std::string_view note = "note";
inline constexpr std::string_view cameraLabel = "camera-label";
} // namespace Keys

// ---- Field library ----

// Widest to tightest; the same list as StandardProperty::shotSizeOptions.
inline constexpr std::array<std::string_view, 7> shotSizeOptions = StandardProperty::shotSizeOptions;
inline constexpr std::array<std::string_view, 8> shotPurposeOptions{
    "establishing", "gv", "cutaway", "insert", "detail", "transition", "hero", "various"};
inline constexpr std::array<std::string_view, 7> cameraModifierOptions{
    "haze filter", "star filter", "slow shutter", "motion blur", "vhs", "360", "fisheye"};

// Single-key shortcuts for shot size and shot purpose on the base layer.
struct ShotKey {
    std::string_view key;
    std::string_view field;
    std::string_view value;
};
inline constexpr std::array<ShotKey, 5> shotKeys{{
    {"w", "shot", "WS"},
    {"d", "shot", "MS"},
    {"c", "shot", "CU"},
    {"n", "shot-purpose", "insert"},
    {"e", "shot-purpose", "establishing"},
}};

FieldDef takeField();
FieldDef ratingField();
FieldDef shotSizeField();
FieldDef slomoField();
FieldDef shotPurposeField();
FieldDef cameraAngleField();
FieldDef cameraMoveField();
FieldDef cameraModifierField();
FieldDef cameraField();
FieldDef locationField();
FieldDef logNoteField();
FieldDef keywordsField();
FieldDef noteField();

// The shared sequence of fields with the optional team, action, players and subjects fields and the
// `extra` fields appended; every field's `order` is its position in the result.
std::vector<FieldDef> spineFields(const std::string& actionLabel,
                                  const std::vector<std::string>& actionOptions, bool includePlayers,
                                  bool includeTeam, bool includeSubjects, bool includeAction,
                                  FieldKind actionKind, const std::optional<std::string>& actionGuidance,
                                  std::vector<FieldDef> extra);

// Take keys, team keys (when asked), digits 1-9 picking the first nine action options, the shot
// keys, and Command-1 to Command-5 stamping the rating.
std::vector<KeyBinding> spineBindings(const std::vector<std::string>& actionOptions, bool includeTeam);

// Base "f" (take good) and "x" (take bad).
std::vector<KeyBinding> takeBindings();

// The five fields of every profile converted from a legacy preset bundle.
std::vector<FieldDef> legacyFields();

// The starting fields and bindings of a new, empty profile.
std::vector<FieldDef> newProfileFields();
std::vector<KeyBinding> newProfileBindings();

// ---- Built-in profiles (built once on first use; each call returns a copy) ----

LogSelectorProfile standard();
LogSelectorProfile sports();
LogSelectorProfile americanFootball();
LogSelectorProfile wedding();
LogSelectorProfile interview();
LogSelectorProfile newsWire();
LogSelectorProfile musicEntertainment();
LogSelectorProfile archive();
LogSelectorProfile narrative();
// The demonstration palette: American Football with the MVUAthletics roster attached as a lookup table
// and a Shift code layer that turns jersey numbers into athletes' names. Built anew on every call.
LogSelectorProfile mvuAthletics();

// ---- Catalogue ----

// The ten built-ins in catalogue order, the demo athletics profile last.
std::vector<LogSelectorProfile> all();

// The built-in whose id equals the slug of `idOrName`, else the one whose name equals it ignoring
// case, else `standard`.
LogSelectorProfile byID(std::string_view idOrName);

// A legacy preset bundle as a profile: the legacy fields, the take keys, and shortcuts "1"-"9" as
// Command-layer bindings.
LogSelectorProfile migrate(const PresetBundle& bundle);

// Field key -> standard property over all built-ins (the first profile declaring a key wins).
// Built once on first use.
const std::map<std::string, std::string>& standardPropertyByFieldKey();

// Field keys that carry more than one distinct property among the built-ins, sorted.
std::vector<std::string> conflictingStandardPropertyKeys();

} // namespace DefaultLogSelectorProfiles
} // namespace quillon::core
