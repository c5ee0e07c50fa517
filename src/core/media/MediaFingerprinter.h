#pragma once

#include "core/common/Error.h"
#include "core/media/MediaFingerprint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace quillon::core {

// Samples a media file (at most 48 KiB, 1 MiB or 128 KiB, whatever its size) into a MediaFingerprint.
struct MediaFingerprinter {
    static constexpr MediaFingerprint::Strategy defaultStrategy = MediaFingerprint::Strategy::beginMiddleEnd;
    static constexpr std::int64_t wholeFileThreshold = 131072;
    static constexpr std::int64_t sampleWindow = 16384;
    static constexpr std::int64_t firstMBWindow = 1048576;

    // Domain "QuillonCore.Fingerprint", kind: Kind.
    class FingerprintError : public Error {
    public:
        static constexpr std::string_view kDomain = "QuillonCore.Fingerprint";
        enum class Kind { unreadable }; // the file's size could not be learned
        static FingerprintError unreadable(std::filesystem::path url);
        Kind kind() const { return kind_; }
        const std::filesystem::path& url() const { return url_; }
        bool operator==(const FingerprintError& other) const {
            return kind_ == other.kind_ && url_ == other.url_;
        }

    private:
        FingerprintError(Kind kind, std::filesystem::path url);
        Kind kind_;
        std::filesystem::path url_;
    };

    // Blocking reads: call it from background work. Throws FingerprintError when the size cannot be
    // learned, FileError when the file cannot be opened or read.
    static MediaFingerprint fingerprint(const std::filesystem::path& file,
                                        MediaFingerprint::Strategy strategy = defaultStrategy);
};

} // namespace quillon::core
