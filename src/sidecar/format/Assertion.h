#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillon::sidecar {

// A small statement one machine makes about a clip, stamped with who made it and when. The namespace
// and key identify it.
struct Assertion {
    // A bare JSON scalar: a text, a number or a truth value. A number never equals a text spelling it.
    class Value {
    public:
        Value() = default; // the empty text
        static Value string(std::string text) {
            return Value(Storage(std::in_place_index<0>, std::move(text)));
        }
        static Value number(double n) { return Value(Storage(std::in_place_index<1>, n)); }
        static Value boolean(bool b) { return Value(Storage(std::in_place_index<2>, b)); }

        // The text of a string value.
        std::optional<std::string> stringValue() const;
        const std::string* text() const { return std::get_if<0>(&value_); }
        const double* numberValue() const { return std::get_if<1>(&value_); }
        const bool* boolValue() const { return std::get_if<2>(&value_); }

        bool operator==(const Value&) const = default;

    private:
        using Storage = std::variant<std::string, double, bool>;
        explicit Value(Storage value) : value_(std::move(value)) {}
        Storage value_;
    };

    static constexpr std::string_view namespaceSubjectLink = "subject.link";
    static constexpr std::string_view namespaceSubjectAnchor = "subject.anchor";
    static constexpr std::string_view namespaceSegmentUser = "segment.user";

    // "oc:" login "/" computer name (the pretty host name, else the network host name); fixed at first use.
    static const std::string& localAuthorIdentity();
    // The identity from its parts; an absent or empty computer name falls back to the host name.
    static std::string authorIdentity(std::string_view login, std::optional<std::string_view> computerName,
                                      std::string_view hostName);
    // PRETTY_HOSTNAME of a machine-info file's text, unquoted; absent when missing or empty.
    static std::optional<std::string> prettyHostname(std::string_view machineInfo);
    // "YYYY-MM-DDTHH:MM:SSZ" in UTC, the fraction of a second dropped.
    static std::string rfc3339(core::UnixTime time);

    std::string namespaceName; // the "namespace" key
    std::string key;
    std::optional<Value> value;
    std::string assertedBy;
    std::string assertedAt;

    bool operator==(const Assertion&) const = default;
};

void to_json(nlohmann::json& j, const Assertion::Value& value);
// Fails with "assertion value not string/number/bool" for an object, array or null.
void from_json(const nlohmann::json& j, Assertion::Value& value);
// All five keys always; no value is written as null.
void to_json(nlohmann::json& j, const Assertion& assertion);
// "namespace" and "key" are required texts; "asserted_by" and "asserted_at" that are not texts read "".
void from_json(const nlohmann::json& j, Assertion& assertion);

} // namespace quillon::sidecar
