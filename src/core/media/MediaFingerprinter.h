#pragma once

#include "core/media/MediaFingerprint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace quillon::core {

// Samples a media file (at most 48 KiB, 1 MiB or 128 KiB, whatever its size) into a MediaFingerprint.
struct MediaFingerprinter {
    static constexpr MediaFingerprint::Strategy defaultStrategy = MediaFingerprint::Strategy::beginMiddleEnd;
    static constexpr std::int64_t wholeFileThreshold = 131072;
    static constexpr std::int64_t sampleWindow = 16384;
    static constexpr std::int64_t firstMBWindow = 1048576;

    class FingerprintError : public std::runtime_error {
    public:
        enum class Kind { unreadable }; // the file's size could not be learned
        FingerprintError(Kind kind, std::filesystem::path url);
        Kind kind() const { return kind_; }
        const std::filesystem::path& url() const { return url_; }
        bool operator==(const FingerprintError& other) const {
            return kind_ == other.kind_ && url_ == other.url_;
        }

    private:
        Kind kind_;
        std::filesystem::path url_;
    };

    // Blocking reads: call it from background work. Throws FingerprintError when the size cannot be
    // learned, FileError when the file cannot be opened or read.
    static MediaFingerprint fingerprint(const std::filesystem::path& file,
                                        MediaFingerprint::Strategy strategy = defaultStrategy);
};

} // namespace quillon::core
