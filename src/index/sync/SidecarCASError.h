#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>

namespace quillon::index {

// Why a compare-and-swap sidecar write gave up without writing. Domain "QuillonIndex.SidecarCAS",
// kind: Kind.
class SidecarCASError : public core::Error {
public:
    static constexpr std::string_view kDomain = "QuillonIndex.SidecarCAS";

    enum class Kind {
        retriesExhausted, // every verify read found the file changed
        baselineVanished, // the verify read found nothing where a file had been read
    };

    static SidecarCASError retriesExhausted(std::string path, int attempts);
    static SidecarCASError baselineVanished(std::string path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    int attempts() const { return attempts_; } // 0 for baselineVanished

    bool operator==(const SidecarCASError& other) const {
        return kind_ == other.kind_ && path_ == other.path_ && attempts_ == other.attempts_;
    }

private:
    SidecarCASError(Kind kind, std::string path, int attempts, const std::string& description);

    Kind kind_;
    std::string path_;
    int attempts_;
};

} // namespace quillon::index
