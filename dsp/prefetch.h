// Asks for memory ahead of its use, where streams are too many for the hardware to follow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp {

// The cache lines of `bytes` from `p`. On x86 as an instruction of its own: GCC 12 drops a
// loop of the builtin in some callers.
inline void prefetch_range(const void* p, size_t bytes) {
    if (bytes == 0) return;
    // From the line that holds the first byte, so that the last byte's line is fetched too.
    const char* first = static_cast<const char*>(p);
    const char* c = first - (reinterpret_cast<uintptr_t>(first) & 63);
    const char* end = first + bytes;
    for (; c < end; c += 64) {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 %0" : : "m"(*c));
#else
        __builtin_prefetch(c);
#endif
    }
}

}  // namespace dsp
