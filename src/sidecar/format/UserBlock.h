#pragma once

#include "sidecar/format/BinState.h"
#include "sidecar/format/ClipProjectRef.h"
#include "sidecar/format/DerivationEdge.h"
#include "sidecar/format/FieldProvenance.h"
#include "sidecar/format/LogField.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/Reframe.h"
#include "sidecar/format/Segment.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// Everything a person (or an AI on their behalf) set on a clip. Every member is optional: an absent
// member says nothing about it.
struct UserBlock {
    // The six user scalars that carry a field clock, in case order.
    enum class ScalarField { tags, rating, title, notes, colorLabel, reviewFlag };
    static constexpr std::array<ScalarField, 6> allScalarFields{
        ScalarField::tags,  ScalarField::rating,     ScalarField::title,
        ScalarField::notes, ScalarField::colorLabel, ScalarField::reviewFlag};
    // "tags", "rating", "title", "notes", "color_label", "review_flag".
    static std::string_view rawValue(ScalarField field);
    // Exact, case-sensitive match of a raw value.
    static std::optional<ScalarField> scalarFieldFromRawValue(std::string_view text);

    std::optional<std::vector<std::string>> tags;
    std::optional<std::int64_t> rating;
    std::optional<std::string> colorLabel;
    std::optional<std::int64_t> reviewFlag; // 1 pick, -1 reject, 0 none
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<std::string> logOverride;
    // Scalar raw value to the Unix seconds at which it was last set or cleared.
    std::optional<std::map<std::string, double>> fieldClocks;
    std::optional<std::map<std::string, LogField>> fields;
    std::optional<std::map<std::string, FieldProvenance>> provenance;
    std::optional<std::vector<Marker>> markers;
    std::optional<std::vector<Segment>> segments;
    std::optional<std::vector<DerivationEdge>> derivations;
    std::optional<std::vector<ClipProjectRef>> projects;
    std::optional<BinState> bin;
    std::optional<Reframe> reframe;

    // The field's clock, when "field_clocks" has one.
    std::optional<double> clock(ScalarField field) const;
    // The block holds the scalar, whatever its content (an empty text, an empty list and 0 count).
    bool hasValue(ScalarField field) const;
    // A clock for the field, else hasValue: a clock without a value says the scalar was cleared.
    bool asserts(ScalarField field) const;

    bool operator==(const UserBlock&) const = default;
};

void to_json(nlohmann::json& j, const UserBlock& user);
// Fails (DecodingError) only when the value is not an object or a scalar has the wrong type; every
// other defect drops the member or entry that holds it.
void from_json(const nlohmann::json& j, UserBlock& user);

} // namespace quillon::sidecar
