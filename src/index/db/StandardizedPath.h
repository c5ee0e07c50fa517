#pragma once

#include <filesystem>
#include <string>

namespace quillon::index {

// The path as the index keys clips and roots by: absolute (against the working folder when relative),
// lexically normal, without trailing slashes ("/" stays "/").
std::string standardizedPath(const std::filesystem::path& url);

} // namespace quillon::index
