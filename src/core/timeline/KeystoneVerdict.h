#pragma once

#include "core/timeline/BoundaryKind.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// What a breakdown of a keystone clip does: detect boundaries of a kind, or show its multicam stack.
struct KeystoneBreakdownAction {
    enum class Kind { detectEdits, showMulticamStack };
    Kind kind = Kind::detectEdits;
    BoundaryKind boundaryKind = BoundaryKind::edit; // meaningful for detectEdits only

    static KeystoneBreakdownAction detectEdits(BoundaryKind boundary) {
        return {Kind::detectEdits, boundary};
    }
    static KeystoneBreakdownAction showMulticamStack() {
        return {Kind::showMulticamStack, BoundaryKind::edit};
    }

    bool operator==(const KeystoneBreakdownAction& other) const {
        return kind == other.kind && (kind == Kind::showMulticamStack || boundaryKind == other.boundaryKind);
    }
};

enum class KeystoneSubtype { editedPackage, continuousTake, continuousTakeUnclassified, multicamEventItem };

std::string_view toString(KeystoneSubtype subtype);
std::optional<KeystoneSubtype> keystoneSubtypeFromString(std::string_view text);
// "Detect edits", "Chapter this interview", "Chapter this clip", "Stack angles".
std::string_view verb(KeystoneSubtype subtype);
KeystoneBreakdownAction breakdownAction(KeystoneSubtype subtype);

enum class KeystoneStanding { keystone, candidate, notKeystone };

std::string_view toString(KeystoneStanding standing);
std::optional<KeystoneStanding> keystoneStandingFromString(std::string_view text);
inline bool showsBadge(KeystoneStanding standing) {
    return standing == KeystoneStanding::keystone;
}

// Whether the background sweep may analyse a clip, by its cost.
enum class KeystoneCostClass { sweep, onDemand, unknown };

std::string_view toString(KeystoneCostClass costClass);
std::optional<KeystoneCostClass> keystoneCostClassFromString(std::string_view text);
inline bool admittedToSweep(KeystoneCostClass costClass) {
    return costClass == KeystoneCostClass::sweep;
}

// Whether a clip carries a whole piece by itself, with the measurements behind the verdict.
struct KeystoneVerdict {
    KeystoneSubtype subtype = KeystoneSubtype::editedPackage;
    KeystoneStanding standing = KeystoneStanding::notKeystone;
    std::int64_t cutCount = 0;
    double cutsPerMinute = 0;
    std::optional<double> speechCoverage; // 0...1; left out of the JSON when absent
    std::int64_t durationMs = 0;
    double confidence = 0;
    std::string evidence;

    bool operator==(const KeystoneVerdict&) const = default;
};

// Keys are the field names. Decoding requires every key but "speechCoverage" and exact enumeration texts;
// anything else fails with DecodingError.
void to_json(nlohmann::json& j, const KeystoneVerdict& verdict);
void from_json(const nlohmann::json& j, KeystoneVerdict& verdict);
void to_json(nlohmann::json& j, KeystoneSubtype subtype);
void from_json(const nlohmann::json& j, KeystoneSubtype& subtype);
void to_json(nlohmann::json& j, KeystoneStanding standing);
void from_json(const nlohmann::json& j, KeystoneStanding& standing);
void to_json(nlohmann::json& j, KeystoneCostClass costClass);
void from_json(const nlohmann::json& j, KeystoneCostClass& costClass);

} // namespace quillon::core
