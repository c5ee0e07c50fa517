#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Published metadata property names (XMP Dynamic Media, Dublin Core, XMP Basic, IPTC Core and
// Extension, XMP Rights, Photoshop, PBCore), the controlled vocabularies that go with several of
// them and the synonym tables that map other wordings onto those vocabularies. Logging fields name
// these in `standardProperty`; the sidecar writer and reader emit and parse the same names.
namespace quillon::core::StandardProperty {

// Qualified property names.
inline constexpr std::string_view good = "xmpDM:good";
inline constexpr std::string_view shotSize = "xmpDM:shotSize";
inline constexpr std::string_view cameraAngle = "xmpDM:cameraAngle";
inline constexpr std::string_view cameraMove = "xmpDM:cameraMove";
inline constexpr std::string_view logComment = "xmpDM:logComment";
inline constexpr std::string_view shotLocation = "xmpDM:shotLocation";
inline constexpr std::string_view cameraLabel = "xmpDM:cameraLabel";
inline constexpr std::string_view scene = "xmpDM:scene";
inline constexpr std::string_view shotName = "xmpDM:shotName";
inline constexpr std::string_view shotNumber = "xmpDM:shotNumber";
inline constexpr std::string_view takeNumber = "xmpDM:takeNumber";
inline constexpr std::string_view subject = "dc:subject";
inline constexpr std::string_view description = "dc:description";
inline constexpr std::string_view rights = "dc:rights";
inline constexpr std::string_view language = "dc:language";
inline constexpr std::string_view rating = "xmp:Rating";
inline constexpr std::string_view label = "xmp:Label";
inline constexpr std::string_view digitalSourceType = "Iptc4xmpExt:DigitalSourceType";
inline constexpr std::string_view genre = "Iptc4xmpExt:Genre";
inline constexpr std::string_view visualColour = "Iptc4xmpExt:VisualColour";
inline constexpr std::string_view personHeard = "Iptc4xmpExt:PersonHeard";
inline constexpr std::string_view contentWarning = "Iptc4xmpExt:ContentWarning";
inline constexpr std::string_view sceneCode = "Iptc4xmpCore:Scene";
inline constexpr std::string_view assetType = "pbcoreAssetType"; // PBCore: no namespace prefix
inline constexpr std::string_view usageTerms = "xmpRights:UsageTerms";
inline constexpr std::string_view credit = "photoshop:Credit";
inline constexpr std::string_view source = "photoshop:Source";

// Separator between several camera moves written into the single-valued camera-move property.
inline constexpr std::string_view cameraMoveJoiner = "+";

// Controlled vocabularies, in their published order, values exactly as stored.
inline constexpr std::array<std::string_view, 7> shotSizeOptions{"EWS", "WS", "MWS", "MS",
                                                                 "MCU", "CU", "ECU"};

inline constexpr std::array<std::string_view, 9> cameraAngleOptions{
    "Low Angle",   "Eye Level", "High Angle",        "Overhead Shot", "Birds Eye Shot",
    "Dutch Angle", "POV",       "Over the Shoulder", "Reaction Shot",
};

inline constexpr std::array<std::string_view, 19> cameraMoveOptions{
    "Aerial",   "Boom Down",  "Boom Up",     "Crane Down",    "Crane Up",    "Dolly In",  "Dolly Out",
    "Handheld", "Pan Left",   "Pan Right",   "Pedestal Down", "Pedestal Up", "Tilt Down", "Tilt Up",
    "Tracking", "Truck Left", "Truck Right", "Zoom In",       "Zoom Out",
};

inline constexpr std::array<std::string_view, 6> cameraDesignationOptions{"ACAM",   "BCAM",   "CCAM",
                                                                          "Gimbal", "Sticks", "Handheld"};

inline constexpr std::array<std::string_view, 14> assetTypeOptions{
    "Album",   "Airing", "Clip",        "Collection", "Compilation", "Episode", "Excerpt",
    "Program", "Promo",  "Raw Footage", "Segment",    "Series",      "Song",    "Web Exclusive",
};

inline constexpr std::array<std::string_view, 10> digitalSourceTypeOptions{
    "digitalCapture",
    "negativeFilm",
    "positiveFilm",
    "print",
    "minorHumanEdits",
    "compositeCapture",
    "algorithmicallyEnhanced",
    "dataDrivenMedia",
    "compositeWithTrainedAlgorithmicMedia",
    "trainedAlgorithmicMedia",
};

inline constexpr std::array<std::string_view, 2> interiorExteriorOptions{"interior view", "exterior view"};

inline constexpr std::array<std::string_view, 4> timeOfDayOptions{"day", "night scene", "golden-hour",
                                                                  "blue-hour"};

inline constexpr std::array<std::string_view, 2> visualColourOptions{"colour", "black and white"};

// Canonical vocabulary value -> lower-case alternative wordings, in their listed order.
using SynonymTable = std::map<std::string, std::vector<std::string>>;

// Built once on first use (thread-safe); immutable afterwards.
const SynonymTable& shotSizeSynonyms();
const SynonymTable& cameraDesignationSynonyms();

} // namespace quillon::core::StandardProperty
