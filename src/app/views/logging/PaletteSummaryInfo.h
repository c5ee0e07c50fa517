#pragma once

#include <concepts>
#include <string>
#include <vector>

namespace quillon::app {

// What the palette summary shows of a palette about to be sent with a cloud run: its name and its field
// labels in payload order.
struct PaletteSummaryInfo {
    std::string profileName;
    std::vector<std::string> fieldLabels;

    // From the cloud palette payload: its `profileName` and the `label` of each of its `fields`.
    template <class Payload>
        requires requires(const Payload& p) {
            { p.profileName } -> std::convertible_to<std::string>;
            { p.fields.front().label } -> std::convertible_to<std::string>;
        }
    static PaletteSummaryInfo fromPalette(const Payload& palette) {
        PaletteSummaryInfo info{palette.profileName, {}};
        for (const auto& field : palette.fields) info.fieldLabels.push_back(field.label);
        return info;
    }

    bool operator==(const PaletteSummaryInfo&) const = default;
};

} // namespace quillon::app
