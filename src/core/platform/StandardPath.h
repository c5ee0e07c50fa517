#pragma once

#include <filesystem>
#include <string_view>

namespace quillon::core::detail {

// The path of a file URL made from a path text: a relative text taken against the working folder, dot
// segments and repeated slashes resolved, no trailing slash. Lexical only; never touches the disk. An
// empty text gives an empty path.
std::filesystem::path standardizedFilePath(std::string_view text);

} // namespace quillon::core::detail
