#include "sidecar/format/VectorMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace quillon::sidecar {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict decoding: whole groups of four, padding only at the end.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::array<int, 4> v{};
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=') {
                if (!last || k < 2) return std::nullopt;
                ++pad;
                v[static_cast<std::size_t>(k)] = 0;
                continue;
            }
            if (pad > 0) return std::nullopt;
            v[static_cast<std::size_t>(k)] = sextet(c);
            if (v[static_cast<std::size_t>(k)] < 0) return std::nullopt;
        }
        const std::uint32_t bits = (static_cast<std::uint32_t>(v[0]) << 18) |
                                   (static_cast<std::uint32_t>(v[1]) << 12) |
                                   (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(bits));
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> VectorMath::encode(const std::vector<float>& vector) {
    std::vector<std::uint8_t> out;
    out.reserve(vector.size() * 4);
    for (const float f : vector) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return out;
}

std::string VectorMath::encodeBase64(const std::vector<float>& vector) {
    const std::vector<std::uint8_t> bytes = encode(vector);
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t bits = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) bits |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) bits |= bytes[i + 2];
        out.push_back(kAlphabet[(bits >> 18) & 63]);
        out.push_back(kAlphabet[(bits >> 12) & 63]);
        out.push_back(n > 1 ? kAlphabet[(bits >> 6) & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[bits & 63] : '=');
    }
    return out;
}

std::vector<float> VectorMath::decodeBase64(std::string_view text) {
    const auto bytes = decode(text);
    if (!bytes || bytes->size() < 4) return {};
    std::vector<float> out;
    out.reserve(bytes->size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k)
            bits |= static_cast<std::uint32_t>((*bytes)[i + k]) << (8 * k);
        out.push_back(std::bit_cast<float>(bits));
    }
    return out;
}

} // namespace quillon::sidecar
