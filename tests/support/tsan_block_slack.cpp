// Under ThreadSanitizer every heap block gets 16 bytes of slack past its end. The GL driver
// pads a vertex list in a display list to an 8-byte boundary without checking that the list's
// 1 KB node block still has room for the link to the next block: the link can end one node
// (4 bytes) past the block. The usual allocator leaves a few unused bytes after a block of that
// size, where the link lands unseen; this sanitizer's allocator packs blocks of one size with no
// gap, so the next block's first node overwrites half of the link, and a later glCallList jumps
// through it. The slack only moves where the next block starts: the sanitizer still sees every
// access and every synchronisation, and the AddressSanitizer build, which has no such slack,
// is the one that catches overruns of ours.
// Linked into the test programs and, in the sanitizer build, the program and the benchmarks.
#if defined(__SANITIZE_THREAD__)

#include <cstddef>

extern "C" {
void* __interceptor_malloc(size_t n);

// The sanitizer's malloc with the slack; calloc, realloc and free stay the sanitizer's own.
__attribute__((no_sanitize_thread)) void* malloc(size_t n) {
    constexpr size_t slack = 16;
    return __interceptor_malloc(n <= ~size_t(0) - slack ? n + slack : n);
}
}

#endif
