#include "StandardProperty.h"

namespace quillon::core::StandardProperty {

const SynonymTable& shotSizeSynonyms() {
    static const SynonymTable table{
        {"EWS", {"extreme wide", "extreme wide shot", "very wide", "vws"}},
        {"WS", {"wide", "wide shot", "long shot", "full shot"}},
        {"MWS", {"medium wide", "medium wide shot", "medium long"}},
        {"MS", {"medium", "medium shot", "mid shot"}},
        {"MCU", {"medium close-up", "medium closeup", "medium close up"}},
        {"CU", {"close-up", "closeup", "close up", "tight"}},
        {"ECU", {"extreme close-up", "extreme closeup", "extreme close up", "macro"}},
    };
    return table;
}

const SynonymTable& cameraDesignationSynonyms() {
    static const SynonymTable table{
        {"ACAM", {"a cam", "a-cam", "a camera", "cam a", "camera a", "a"}},
        {"BCAM", {"b cam", "b-cam", "b camera", "cam b", "camera b", "b"}},
        {"CCAM", {"c cam", "c-cam", "c camera", "cam c", "camera c", "c"}},
        {"Gimbal", {"ronin", "movi", "stabilizer", "stabiliser"}},
        {"Sticks", {"tripod", "legs", "locked off", "locked-off"}},
        {"Handheld", {"hand held", "hand-held", "hh"}},
    };
    return table;
}

} // namespace quillon::core::StandardProperty
