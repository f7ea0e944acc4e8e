// Process exit, clocks, waitable timer and memory locks.
#include "platform/platform.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace plat {

namespace {

// Blocks of 128 KB and more get mappings of their own, whatever has been freed before (by
// default the bound grows with each large block freed, up to 32 MB): a freed zone or landscape
// goes back to the system at once, and a large zero-filled block costs only the pages written.
constexpr int mapped_block_bytes = 128 * 1024;
// The heap's free top is kept up to 64 MB: the GL driver takes and frees blocks below the
// mapping bound many times a frame, and each hand-back of the top is a page-table change that
// stops every processor the process runs on. Freed zones hand memory back explicitly.
constexpr int trimmed_top_bytes = 64 * 1024 * 1024;
struct LargeBlocksMapped {
    LargeBlocksMapped() {
        mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
        mallopt(M_TRIM_THRESHOLD, trimmed_top_bytes);
    }
} large_blocks_mapped;
int heap_scratch_depth = 0;

constexpr int max_shutdown_hooks = 16;
void (*shutdown_hooks[max_shutdown_hooks])();
std::atomic<int> shutdown_hook_count{0};
std::atomic<bool> shutting_down{false};

void run_shutdown_hooks() {
    // Only the first caller runs them; a second thread that exits at once just ends.
    if (shutting_down.exchange(true)) return;
    for (int i = shutdown_hook_count.load() - 1; i >= 0; --i) shutdown_hooks[i]();
}

[[noreturn]] void end_process(int code, const char* text) {
    if (code != 0) {
        std::fprintf(stderr, "quelb: exit %d: %s\n", code, text);
        std::fflush(stderr);
    }
    run_shutdown_hooks();
    std::fflush(stdout);
    std::fflush(stderr);
    // Static destructors are skipped: worker threads may still be running on them.
    _exit(exit_status_for(code));
}

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The counter starts near zero: taken at static construction.
const int64_t process_start_ns = monotonic_ns();

}  // namespace

int exit_status_for(int code) {
    if (code == 0) return 0;
    int status = int(unsigned(code) % 256u);
    return status == 0 ? 255 : status;
}

void add_shutdown_hook(void (*hook)()) {
    int n = shutdown_hook_count.load();
    if (n >= max_shutdown_hooks) return;
    shutdown_hooks[n] = hook;
    shutdown_hook_count.store(n + 1);
}

void fatal_exit(ExitPlace place) { end_process(exit_code(place), exit_text(place)); }

void quit_process(int code) { end_process(code, "quit with a nonzero code"); }

int64_t perf_counter() { return monotonic_ns() - process_start_ns; }

uint32_t time_ms() { return uint32_t(monotonic_ns() / 1000000); }

void sleep_ms(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void set_timer_relative(WaitableTimer* timer, int64_t ns) {
    timer->deadline_ns = monotonic_ns() + (ns > 0 ? ns : 0);
    timer->armed = true;
}

void wait_timer(WaitableTimer* timer) {
    if (!timer->armed) return;
    timespec ts{time_t(timer->deadline_ns / 1000000000), long(timer->deadline_ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    timer->armed = false;
}

void lock_memory(const void* address, size_t bytes) {
    if (!address || !bytes) return;
    // Best effort within the soft lock limit, which holds an ordinary process, even where the
    // process may lock more: locked pages stay resident whether or not they are ever used.
    static std::atomic<size_t> locked_bytes{0};
    rlimit limit{};
    if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return;
    const size_t total = locked_bytes.fetch_add(bytes) + bytes;
    if ((limit.rlim_cur != RLIM_INFINITY && total > limit.rlim_cur) || mlock(address, bytes) != 0)
        locked_bytes.fetch_sub(bytes);
}

void release_free_memory() { malloc_trim(0); }

// Without it each scratch block is a fresh mapping: a map, page faults and an unmap per list.
// The heap's kept top (above) holds a freed block, so it is not handed back and taken again.
HeapScratchBlocks::HeapScratchBlocks() {
    if (heap_scratch_depth++ > 0) return;
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

HeapScratchBlocks::~HeapScratchBlocks() {
    if (--heap_scratch_depth > 0) return;
    mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
}

void unlock_memory(const void* address, size_t bytes) {
    if (address && bytes) (void)munlock(address, bytes);
}

}  // namespace plat
