#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// One verified copy of a card file recorded by the offload.
struct IngestManifestRow {
    std::string identityKey;                 // the source file's fingerprint hash ":" size
    std::string fpHash;                      // the fingerprint hash
    std::int64_t size = 0;                   // bytes of the source file
    std::optional<std::string> relativePath; // path on the card
    std::optional<std::string> cardUUID;
    std::optional<std::string> cardLabel;
    std::string destinationID;                  // the destination that holds the copy
    std::optional<std::string> destinationPath; // full path of the copy
    std::optional<std::string> fullHash;        // recorded full-file hash of the copy
    std::optional<std::string> hashAlgo;        // "sha256" or "xxh64"
    double verifiedAt = 0;                      // seconds since 1970

    bool operator==(const IngestManifestRow&) const = default;
};

} // namespace quillon::index
