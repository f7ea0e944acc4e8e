// Two changes to ThreadSanitizer's malloc, both for the GL driver.
//
// Slack: every heap block gets 16 bytes past its end. The GL driver pads a vertex list in a
// display list to an 8-byte boundary without checking that the list's 1 KB node block still has
// room for the link to the next block: the link can end one node (4 bytes) past the block. The
// usual allocator leaves a few unused bytes after a block of that size, where the link lands
// unseen; this sanitizer's allocator packs blocks of one size with no gap, so the next block's
// first node overwrites half of the link, and a later glCallList jumps through it. The slack
// only moves where the next block starts: the sanitizer still sees every access and every
// synchronisation, and the AddressSanitizer build, which has no such slack, is the one that
// catches overruns of ours.
//
// Large blocks kept: the driver takes blocks of 64 KB to about a megabyte for every display list
// it compiles and frees them at the list's end. This sanitizer maps such a block when it is
// taken and clears its shadow when it is freed: a level build spent most of its time there.
// Freed blocks of that order wait for the next request of the same size (and alignment), as
// tests/support/asan_block_cache.cpp keeps them under AddressSanitizer. The freeing thread releases the
// block, and the thread that takes it, or frees it for good when every slot is full, acquires it
// first, so the sanitizer orders the old use before the new one as a real free and malloc would
// (AddressSanitizer, which keeps such blocks poisoned, is the one that catches a use after free).
//
// Linked into the test programs and, in the sanitizer build, the program and the benchmarks.
#if defined(__SANITIZE_THREAD__)

#include <sanitizer/tsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer calls malloc while it starts: nothing here is instrumented.
#define NOT_INSTRUMENTED __attribute__((no_sanitize_thread)) __attribute__((noinline))

// The sanitizer's own allocation functions, which its malloc, calloc and free stand for.
extern "C" {
int __sanitizer_get_ownership(const volatile void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
void* __interceptor_malloc(size_t n);
void* __interceptor_calloc(size_t count, size_t size);
int __interceptor_posix_memalign(void** out, size_t align, size_t n);
void __interceptor_free(void* p);
}

namespace {

constexpr size_t slack = 16;
constexpr size_t least_kept = 64 * 1024, most_kept = 16 * 1024 * 1024;

struct Slot {
    void* block;
    size_t size;
};
constexpr int slot_count = 64;
Slot slots[slot_count];
int next_evicted = 0;
bool slots_lock = false;
// The sanitizer knows a block's size once it has started: from the program's constructors on.
bool started = false;
__attribute__((constructor)) NOT_INSTRUMENTED void note_start() { __atomic_store_n(&started, true, __ATOMIC_RELEASE); }

NOT_INSTRUMENTED void lock() {
    while (__atomic_test_and_set(&slots_lock, __ATOMIC_ACQUIRE)) {
    }
}
NOT_INSTRUMENTED void unlock() { __atomic_clear(&slots_lock, __ATOMIC_RELEASE); }

NOT_INSTRUMENTED size_t with_slack(size_t n) { return n <= ~size_t(0) - slack ? n + slack : n; }
NOT_INSTRUMENTED bool kept_size(size_t n) { return n >= least_kept && n <= most_kept; }

// A waiting block of size n on a multiple of `align`, or null.
NOT_INSTRUMENTED void* take_kept(size_t n, size_t align) {
    if (!kept_size(n)) return nullptr;
    void* p = nullptr;
    lock();
    for (int i = 0; i < slot_count && !p; ++i)
        if (slots[i].block && slots[i].size == n && reinterpret_cast<uintptr_t>(slots[i].block) % align == 0) {
            p = slots[i].block;
            slots[i].block = nullptr;
        }
    unlock();
    if (p) __tsan_acquire(p);  // ordered after the free that left it
    return p;
}

// Keeps a freed large block; the slot filled longest ago gives way when every slot is full.
NOT_INSTRUMENTED bool keep(void* p) {
    if (!__atomic_load_n(&started, __ATOMIC_ACQUIRE) || !__sanitizer_get_ownership(p)) return false;  // the sanitizer's start-up pool
    const size_t n = __sanitizer_get_allocated_size(p);
    if (!kept_size(n)) return false;
    __tsan_release(p);  // before another thread can take it
    void* evicted = nullptr;
    lock();
    int slot = -1;
    for (int i = 0; i < slot_count && slot < 0; ++i)
        if (!slots[i].block) slot = i;
    if (slot < 0) {
        slot = next_evicted;
        next_evicted = (next_evicted + 1) % slot_count;
        evicted = slots[slot].block;
    }
    slots[slot] = Slot{p, n};
    unlock();
    if (evicted) {
        __tsan_acquire(evicted);  // ordered after the free that left it, as when taken
        __interceptor_free(evicted);
    }
    return true;
}

}  // namespace

// realloc, aligned_alloc and memalign stay the sanitizer's own; their blocks are kept when freed.
extern "C" {

NOT_INSTRUMENTED void* malloc(size_t n) {
    const size_t m = with_slack(n);
    if (void* p = take_kept(m, 1)) return p;
    return __interceptor_malloc(m);
}

NOT_INSTRUMENTED void* calloc(size_t count, size_t size) {
    if (size != 0 && count <= most_kept / size) {
        if (void* p = take_kept(count * size, 1)) {
            std::memset(p, 0, count * size);
            return p;
        }
    }
    return __interceptor_calloc(count, size);
}

// The driver takes its vertex stores aligned.
NOT_INSTRUMENTED int posix_memalign(void** out, size_t align, size_t n) {
    const size_t m = with_slack(n);
    if (void* p = take_kept(m, align)) {
        *out = p;
        return 0;
    }
    return __interceptor_posix_memalign(out, align, m);
}

NOT_INSTRUMENTED void free(void* p) {
    if (p && !keep(p)) __interceptor_free(p);
}
}

#endif
