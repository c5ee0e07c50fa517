#pragma once

// Private to the hashing sources: libxxhash with its state types visible, and the XXH3 entry points
// that pick the widest vector unit at run time where the library offers them.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#if defined(__x86_64__)
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#define QUILLON_XXH3_64 XXH3_64bits_dispatch
#define QUILLON_XXH3_64_UPDATE XXH3_64bits_update_dispatch
#else
#define QUILLON_XXH3_64 XXH3_64bits
#define QUILLON_XXH3_64_UPDATE XXH3_64bits_update
#endif
