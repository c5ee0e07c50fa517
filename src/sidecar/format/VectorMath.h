#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// The stored forms of an embedding: little-endian 32-bit floats, raw or as standard Base64.
struct VectorMath {
    // 4 bytes per float, IEEE single precision, little-endian, no header.
    static std::vector<std::uint8_t> encode(const std::vector<float>& vector);
    // Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of encode(vector).
    static std::string encodeBase64(const std::vector<float>& vector);
    // As many whole floats as the decoded bytes hold (a remainder is dropped); text that is not valid
    // Base64, or fewer than 4 bytes, gives an empty vector.
    static std::vector<float> decodeBase64(std::string_view text);
};

} // namespace quillon::sidecar
