// Under AddressSanitizer a block too large for the allocator's size classes is mapped when it
// is taken and unmapped when it is freed. The GL driver takes a block of a fixed size of about a
// megabyte for every display list it compiles and frees it at the list's end: a library build
// became hundreds of thousands of mappings, its time spent in the kernel. Here freed blocks of
// that order wait, poisoned, for the next request of the same size; the sanitizer still sees
// every other allocation, and a waiting block read or written is reported as poisoned memory.
// Linked into the test programs and, in the sanitizer build, the program that the end-to-end
// tests start.
#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstring>

// The sanitizer calls malloc while it starts, before its shadow memory exists: nothing here is
// instrumented, and it uses no library code that is.
#define NOT_INSTRUMENTED __attribute__((no_sanitize_address)) __attribute__((noinline))

// The sanitizer's own allocation functions, which its malloc, calloc and free stand for.
extern "C" {
int __sanitizer_get_ownership(const volatile void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
void* __interceptor_malloc(size_t n);
void* __interceptor_calloc(size_t count, size_t size);
void __interceptor_free(void* p);
}

namespace {

constexpr size_t least_cached = 256 * 1024, most_cached = 16 * 1024 * 1024;
constexpr int slot_count = 32;
struct Slot {
    void* block;
    size_t size;
};
Slot slots[slot_count];
bool slots_lock = false;

NOT_INSTRUMENTED void lock(bool* flag) {
    while (__atomic_test_and_set(flag, __ATOMIC_ACQUIRE)) {
    }
}
NOT_INSTRUMENTED void unlock(bool* flag) { __atomic_clear(flag, __ATOMIC_RELEASE); }

NOT_INSTRUMENTED void* take_cached(size_t n) {
    if (n < least_cached || n > most_cached) return nullptr;
    void* p = nullptr;
    lock(&slots_lock);
    for (int i = 0; i < slot_count && !p; ++i)
        if (slots[i].block && slots[i].size == n) {
            p = slots[i].block;
            slots[i].block = nullptr;
        }
    unlock(&slots_lock);
    if (p) ASAN_UNPOISON_MEMORY_REGION(p, n);
    return p;
}

NOT_INSTRUMENTED bool keep(void* p) {
    if (!__sanitizer_get_ownership(p)) return false;  // the sanitizer's start-up pool
    const size_t n = __sanitizer_get_allocated_size(p);
    if (n < least_cached || n > most_cached) return false;
    bool kept = false;
    lock(&slots_lock);
    for (int i = 0; i < slot_count && !kept; ++i)
        if (!slots[i].block) {
            ASAN_POISON_MEMORY_REGION(p, n);
            slots[i].block = p;
            slots[i].size = n;
            kept = true;
        }
    unlock(&slots_lock);
    return kept;
}

}  // namespace

extern "C" NOT_INSTRUMENTED void* malloc(size_t n) {
    if (void* p = take_cached(n)) return p;
    return __interceptor_malloc(n);
}

extern "C" NOT_INSTRUMENTED void* calloc(size_t count, size_t size) {
    if (size != 0 && count <= most_cached / size) {
        if (void* p = take_cached(count * size)) {
            memset(p, 0, count * size);
            return p;
        }
    }
    return __interceptor_calloc(count, size);
}

extern "C" NOT_INSTRUMENTED void free(void* p) {
    if (p && !keep(p)) __interceptor_free(p);
}

#endif
