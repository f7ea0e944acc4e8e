// Asks for memory ahead of its use, where streams are too many for the hardware to follow.
#pragma once

#include <cstddef>

namespace plat {

// The cache lines of `bytes` from `p`. On x86 as an instruction of its own: GCC 12 drops a
// loop of the builtin in some callers.
inline void prefetch_range(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < bytes; at += 64) {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 %0" : : "m"(c[at]));
#else
        __builtin_prefetch(c + at);
#endif
    }
}

}  // namespace plat
