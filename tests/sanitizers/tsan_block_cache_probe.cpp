// One hand-over of large blocks through tests/support/tsan_block_cache.cpp between two threads
// that the sanitizer sees no order between; tests/platform/tsan_block_cache_test.cpp runs it and
// reads the sanitizer's reports.
//
//   tsan_block_cache_probe take|evict [write-after-free]
//
// The main thread starts both. The first allocates, writes and frees blocks of one kept size
// (with `evict` more than the cache's 64 slots hold, so that they fill it), with
// `write-after-free` writes the last of them once more, then raises a flag. The second waits
// for the flag, then either takes a block of that size and writes it, or frees as many blocks
// of another kept size, which evict all of the first thread's from the cache. The flag is relaxed,
// which orders nothing for the sanitizer: only the cache can order the second thread's use
// after the first thread's. Ends with status 0, or the sanitizer's 66 after a report; 2 on bad
// arguments, 3 where the blocks did not leave the cache the way asked.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The sanitizer's size of a block it counts allocated, 0 for any other address.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {

constexpr size_t handed_size = 64 * 1024;   // the first thread's blocks
constexpr size_t evicting_size = 96 * 1024; // the second thread's, which take none of those
constexpr int cache_slots = 64;
constexpr int filling_count = cache_slots + 16;

void* handed[filling_count];
int handed_count = 0;
void* evicting[filling_count];
void* taken = nullptr;
std::atomic<bool> handed_over{false};

// Out of line, so that the compiler neither drops nor warns about a write it can see follows
// the free.
__attribute__((noinline)) void write_block(void* p, size_t n, int value) { std::memset(p, value, n); }

void hand_over(bool write_after_free) {
    for (int i = 0; i < handed_count; ++i) {
        handed[i] = std::malloc(handed_size);
        write_block(handed[i], handed_size, i + 1);
    }
    for (int i = 0; i < handed_count; ++i) std::free(handed[i]);
    // The newest block, still kept: a use after its free, which no cache may order.
    if (write_after_free) write_block(handed[handed_count - 1], 64, 0x5a);
    handed_over.store(true, std::memory_order_relaxed);
}

void take_or_evict(bool evict) {
    while (!handed_over.load(std::memory_order_relaxed)) std::this_thread::yield();
    if (evict) {
        // All held before any is freed, so none comes back from the cache.
        for (void*& p : evicting) p = std::malloc(evicting_size);
        for (void* p : evicting) std::free(p);
    } else {
        taken = std::malloc(handed_size);
        write_block(taken, handed_size, 0xa5);
        std::free(taken);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool evict = argc > 1 && std::strcmp(argv[1], "evict") == 0;
    const bool take = argc > 1 && std::strcmp(argv[1], "take") == 0;
    const bool write_after_free = argc > 2 && std::strcmp(argv[2], "write-after-free") == 0;
    if ((!evict && !take) || argc > 3 || (argc == 3 && !write_after_free)) {
        std::fprintf(stderr, "usage: %s take|evict [write-after-free]\n", argv[0]);
        return 2;
    }
    handed_count = evict ? filling_count : 1;
    std::thread first(hand_over, write_after_free);
    std::thread second(take_or_evict, evict);
    first.join();
    second.join();
    if (take && taken != handed[0]) {
        std::fprintf(stderr, "the second thread was not given the first thread's block\n");
        return 3;
    }
    // The blocks kept when the second thread began; nothing was allocated after their eviction,
    // so one that the sanitizer still counts allocated was never freed.
    for (int i = evict ? filling_count - cache_slots : handed_count; i < handed_count; ++i) {
        if (__sanitizer_get_allocated_size(handed[i]) != 0) {
            std::fprintf(stderr, "block %d of the first thread is still kept\n", i);
            return 3;
        }
    }
    return 0;
}
