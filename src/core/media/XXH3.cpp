#include "core/media/XXH3.h"

#include "core/media/detail/XXHashSelect.h"

namespace quillon::core {

std::uint64_t XXH3::hash64(const void* data, std::size_t size) {
    // libxxhash accepts a null pointer only together with a zero length.
    static const unsigned char empty = 0;
    return QUILLON_XXH3_64(size == 0 ? &empty : data, size);
}

} // namespace quillon::core
