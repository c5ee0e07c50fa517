#pragma once

#include "core/media/LogFormat.h"

#include <optional>
#include <variant>

namespace quillon::core {

// What a clip's container metadata says about its encoding: a named log curve, proof of display-referred
// video, or no decision.
class LogMetadataVerdict {
public:
    enum class NotLogEvidence {
        namedDisplayCurve, // a display curve is named
        hdrTransfer,       // a PQ or HLG transfer
        deliverySignature, // a Rec.709 tag backed by an 8-bit limited-range delivery encoding
    };
    enum class Ambiguity {
        noColourMetadata,
        untrustedDisplayTag, // a Rec.709 or sRGB tag alone
        unspecifiedCICP,     // transfer or primaries explicitly unspecified
        notEvaluated,        // the metadata was not consulted
    };

    // Not evaluated.
    LogMetadataVerdict() : value_(Ambiguity::notEvaluated) {}
    static LogMetadataVerdict log(LogFormat format) { return LogMetadataVerdict(format); }
    static LogMetadataVerdict notLog(NotLogEvidence evidence) { return LogMetadataVerdict(evidence); }
    static LogMetadataVerdict ambiguous(Ambiguity ambiguity) { return LogMetadataVerdict(ambiguity); }

    // The named curve of a log verdict.
    std::optional<LogFormat> logFormat() const { return alternative<LogFormat>(); }
    std::optional<NotLogEvidence> notLogEvidence() const { return alternative<NotLogEvidence>(); }
    std::optional<Ambiguity> ambiguity() const { return alternative<Ambiguity>(); }
    bool isNotLog() const { return std::holds_alternative<NotLogEvidence>(value_); }
    // A log or not-log verdict, which is acted on without further evidence.
    bool isDecisive() const { return !std::holds_alternative<Ambiguity>(value_); }

    bool operator==(const LogMetadataVerdict&) const = default;

private:
    template <class T> explicit LogMetadataVerdict(T value) : value_(value) {}
    template <class T> std::optional<T> alternative() const {
        const T* value = std::get_if<T>(&value_);
        return value ? std::optional<T>(*value) : std::nullopt;
    }

    std::variant<LogFormat, NotLogEvidence, Ambiguity> value_;
};

} // namespace quillon::core
