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
// it compiles and frees them at the list's end. This sanitizer maps such a block when it is taken and
// clears its shadow when it is freed: a level build spent most of its time there. Freed blocks
// of that order wait for the next request of the same size. The freeing thread releases the
// block and the taking thread acquires it, so the sanitizer orders the old use before the new
// one as a real free and malloc would (AddressSanitizer, which keeps such blocks poisoned, is
// the one that catches a use after free).
//
// Linked into the test programs and, in the sanitizer build, the program and the benchmarks.
#if defined(__SANITIZE_THREAD__)

#include <sanitizer/tsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer calls malloc while it starts: nothing here is instrumented.
#define NOT_INSTRUMENTED __attribute__((no_sanitize_thread)) __attribute__((noinline))

extern "C" {
void* __interceptor_malloc(size_t n);
void* __interceptor_calloc(size_t count, size_t size);
void* __interceptor_realloc(void* p, size_t n);
int __interceptor_posix_memalign(void** out, size_t align, size_t n);
void __interceptor_free(void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

constexpr size_t slack = 16;
constexpr size_t least_kept = 64 * 1024, most_kept = 16 * 1024 * 1024;

// Large blocks handed out (to know a freed pointer's size) and large blocks waiting.
struct Block {
    void* block;
    size_t size;
    size_t align;  // 0: malloc's alignment
};
constexpr int live_bits = 16;
constexpr size_t live_count = size_t(1) << live_bits;
constexpr int kept_count = 64;
Block live[live_count];
Block kept[kept_count];
int next_evicted = 0;
bool blocks_lock = false;

NOT_INSTRUMENTED void lock() {
    while (__atomic_test_and_set(&blocks_lock, __ATOMIC_ACQUIRE)) {
    }
}
NOT_INSTRUMENTED void unlock() { __atomic_clear(&blocks_lock, __ATOMIC_RELEASE); }

NOT_INSTRUMENTED size_t with_slack(size_t n) { return n <= ~size_t(0) - slack ? n + slack : n; }
NOT_INSTRUMENTED bool kept_size(size_t m) { return m >= least_kept && m <= most_kept; }

// A large block waiting with size m and alignment a, or null.
NOT_INSTRUMENTED void* take_kept(size_t m, size_t a) {
    void* p = nullptr;
    lock();
    for (int i = 0; i < kept_count && !p; ++i)
        if (kept[i].block && kept[i].size == m && kept[i].align == a) {
            p = kept[i].block;
            kept[i].block = nullptr;
        }
    unlock();
    if (p) __tsan_acquire(p);  // ordered after the free that left it
    return p;
}

// The blocks handed out, by pointer: open addressing, a freed slot marked as such.
void* const gone = reinterpret_cast<void*>(1);
NOT_INSTRUMENTED size_t slot_of(void* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 12) * 0x9E3779B97F4A7C15ull >> (64 - live_bits);
}

NOT_INSTRUMENTED void note_live(void* p, size_t m, size_t a) {
    if (!p) return;
    lock();
    size_t i = slot_of(p);
    for (size_t k = 0; k < live_count; ++k, i = (i + 1) % live_count)
        if (!live[i].block || live[i].block == gone) {
            live[i] = Block{p, m, a};
            break;
        }  // a full table only leaves the block to a real free
    unlock();
}

// Takes p out of the blocks handed out: its record, or none.
NOT_INSTRUMENTED Block forget_live(void* p) {
    Block found{nullptr, 0, 0};
    lock();
    size_t i = slot_of(p);
    for (size_t k = 0; k < live_count && live[i].block; ++k, i = (i + 1) % live_count)
        if (live[i].block == p) {
            found = live[i];
            live[i].block = gone;
            break;
        }
    unlock();
    return found;
}

// Keeps a freed large block; a block waiting longest of all gives way when every slot is full.
NOT_INSTRUMENTED void keep(const Block& b) {
    __tsan_release(b.block);  // before another thread can take it
    void* evicted = nullptr;
    lock();
    int slot = -1;
    for (int i = 0; i < kept_count && slot < 0; ++i)
        if (!kept[i].block) slot = i;
    if (slot < 0) {
        slot = next_evicted;
        next_evicted = (next_evicted + 1) % kept_count;
        evicted = kept[slot].block;
    }
    kept[slot] = b;
    unlock();
    if (evicted) __interceptor_free(evicted);
}

}  // namespace

extern "C" {

NOT_INSTRUMENTED void* malloc(size_t n) {
    const size_t m = with_slack(n);
    if (!kept_size(m)) return __interceptor_malloc(m);
    void* p = take_kept(m, 0);
    if (!p) p = __interceptor_malloc(m);
    note_live(p, m, 0);
    return p;
}

NOT_INSTRUMENTED void* calloc(size_t count, size_t size) {
    if (size == 0 || count > most_kept / size || !kept_size(count * size))
        return __interceptor_calloc(count, size);
    const size_t m = count * size;
    void* p = take_kept(m, 0);
    if (p)
        std::memset(p, 0, m);
    else
        p = __interceptor_calloc(count, size);
    note_live(p, m, 0);
    return p;
}

// The driver takes its vertex stores aligned.
NOT_INSTRUMENTED int posix_memalign(void** out, size_t align, size_t n) {
    const size_t m = with_slack(n);
    if (!kept_size(m)) return __interceptor_posix_memalign(out, align, m);
    if (void* p = take_kept(m, align)) {
        *out = p;
    } else {
        const int failed = __interceptor_posix_memalign(out, align, m);
        if (failed) return failed;
    }
    note_live(*out, m, align);
    return 0;
}

NOT_INSTRUMENTED void free(void* p) {
    if (!p) return;
    const Block b = forget_live(p);
    if (b.block)
        keep(b);
    else
        __interceptor_free(p);
}

// The driver grows its vertex stores by realloc: a large block moves through malloc and free
// above, so that it is kept too.
NOT_INSTRUMENTED void* realloc(void* p, size_t n) {
    if (!p) return malloc(n);
    const Block b = forget_live(p);
    if (n == 0 || (!b.block && !kept_size(with_slack(n)))) return __interceptor_realloc(p, n);
    const size_t old_size = b.block ? b.size : __sanitizer_get_allocated_size(p);
    void* q = malloc(n);
    if (!q) {
        if (b.block) note_live(p, b.size, b.align);
        return nullptr;
    }
    std::memcpy(q, p, old_size < n ? old_size : n);
    if (b.block)
        keep(b);
    else
        __interceptor_free(p);
    return q;
}
}

#endif
