#include "core/timeline/ProposedSegment.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace quillon::core {

std::string ProposedSegment::stableID(const AssetID& assetID, std::int64_t tInMs, std::int64_t tOutMs) {
    const std::string text = fmt::format("quillon/ai-segment/v1|{}|{}|{}", assetID.rawValue(), tInMs, tOutMs);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length < 16)
        throw std::runtime_error("SHA-256 unavailable");
    digest[6] = static_cast<unsigned char>(0x80 | (digest[6] & 0x0F));
    digest[8] = static_cast<unsigned char>(0x80 | (digest[8] & 0x3F));

    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

} // namespace quillon::core
