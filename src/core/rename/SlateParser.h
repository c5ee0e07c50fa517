#pragma once

#include "core/rename/SlateFields.h"

#include <string_view>

namespace quillon::core {

// Reads the slate written into a clip's file name ("SC12A_SH3_TK4.mov"). Pure; safe from any thread.
struct SlateParser {
    // Scene, shot and take of the name's stem (last path component without its extension), each the
    // first value found after its keyword; all absent for an empty stem or one that begins with ".".
    static SlateFields parse(std::string_view filename);
};

} // namespace quillon::core
