#pragma once

#include <string_view>

namespace quillon::core {

// Why a stored derivative-completion row no longer matches its source file.
enum class DerivativeCompletionMismatch { size, mtime, mtimeSubsecond, params };

constexpr std::string_view toString(DerivativeCompletionMismatch mismatch) {
    switch (mismatch) {
    case DerivativeCompletionMismatch::size: return "size";
    case DerivativeCompletionMismatch::mtime: return "mtime";
    case DerivativeCompletionMismatch::mtimeSubsecond: return "mtimeSubsecond";
    case DerivativeCompletionMismatch::params: return "params";
    }
    return "size";
}

} // namespace quillon::core
