#pragma once

#include "core/timeline/MarkerTime.h"
#include "core/time/UnixTime.h"
#include "sidecar/format/ExportMarker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::sidecar {

// The frame rate num/den on which marker times are written; 1000/1 is the millisecond grid.
using MarkerTimebase = core::MarkerTime::Rate;

// The content of a clip's XMP sidecar.
struct XMPDocument {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::vector<std::string> subjects;
    std::optional<std::int64_t> rating;
    std::optional<std::string> colorLabel;
    std::optional<core::UnixTime> captureDate;
    std::optional<std::string> captureDevice;
    std::optional<std::string> logComment;
    std::optional<std::string> scene;
    std::optional<std::string> shotName;
    std::optional<std::string> shotNumber;
    std::optional<std::int64_t> takeNumber;
    std::optional<bool> good;
    std::optional<std::int64_t> reviewFlag;
    std::optional<std::string> logOverride;
    std::optional<std::string> cameraLabel;
    std::optional<std::string> cameraAngle;
    std::optional<std::string> shotSize;
    std::optional<std::string> cameraMove;
    std::optional<std::string> shotLocation;
    std::vector<std::string> faceClusters;
    std::optional<std::string> presetBundle; // carried and read, never written
    std::optional<core::UnixTime> autoTaggedAt;
    std::optional<std::string> aiSystemUsed;
    std::optional<std::string> aiSystemVersionUsed;
    std::vector<ExportMarker> markers;
    std::optional<MarkerTimebase> markerTimebase; // absent: 1000/1

    bool operator==(const XMPDocument&) const = default;
};

// The five label colours: the label text shown and stored in xmp:Label, the colour name of
// photoshop:ColorLabel, and the grading application's name for it.
struct XMPColorLabel {
    struct Entry {
        std::string_view bridge;
        std::string_view color;
        std::string_view resolve;
    };
    static constexpr Entry red{"Select", "Red", "Red"};
    static constexpr Entry yellow{"Second", "Yellow", "Yellow"};
    static constexpr Entry green{"Approved", "Green", "Green"};
    static constexpr Entry blue{"Review", "Blue", "Blue"};
    static constexpr Entry purple{"To Do", "Purple", "Purple"};

    // A colour word or label text in any case, surrounding white space ignored, to its
    // (bridge, color) pair; none for any other word.
    static std::optional<std::pair<std::string_view, std::string_view>> resolve(std::string_view word);
};

} // namespace quillon::sidecar
