// Process exit, clocks, waitable timer and memory locks.
#include "platform/platform.h"

#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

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
// The heap grows by at least this much past each request, so that the pages above the
// break are still untouched when huge pages are asked for under them.
constexpr int heap_top_pad_bytes = 32 * 1024 * 1024;
constexpr uintptr_t huge_page_bytes = uintptr_t(2) << 20;
uintptr_t huge_page_floor(uintptr_t a) { return a & ~(huge_page_bytes - 1); }
struct LargeBlocksMapped {
    LargeBlocksMapped() {
        mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
        mallopt(M_TRIM_THRESHOLD, trimmed_top_bytes);
        mallopt(M_TOP_PAD, heap_top_pad_bytes);
    }
} large_blocks_mapped;
// The heap below this was there before the process's own code ran; it is left as it is.
uintptr_t heap_advised_end = huge_page_floor(reinterpret_cast<uintptr_t>(sbrk(0)) + huge_page_bytes - 1);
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

// Hooks that hang (a lock their thread needs, held by a thread that failed) must not keep the
// process: the alarm ends it with the status it was ending with.
volatile sig_atomic_t overrun_status = 0;

void end_overrun_shutdown(int) {
    static const char line[] = "quelb: shutdown cut short after 10 s\n";
    static_assert(shutdown_limit_seconds == 10, "the line says the limit");
    (void)!write(2, line, sizeof line - 1);
    _exit(overrun_status);
}

void arm_shutdown_limit(int status) {
    overrun_status = status;
    struct sigaction action {};
    action.sa_handler = end_overrun_shutdown;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(shutdown_limit_seconds);
}

// The status this thread is ending with, once it has begun to.
thread_local int ending_status = -1;

[[noreturn]] void end_process(int code, const char* text) {
    // A failure inside this thread's own shutdown (a hook's refused allocation) ends it now.
    if (ending_status >= 0) _exit(ending_status);
    ending_status = exit_status_for(code);
    if (code != 0) {
        std::fprintf(stderr, "quelb: exit %d: %s\n", code, text);
        std::fflush(stderr);
    }
    arm_shutdown_limit(ending_status);
    run_shutdown_hooks();
    std::fflush(stdout);
    std::fflush(stderr);
    // Static destructors are skipped: worker threads may still be running on them.
    _exit(ending_status);
}

// Whatever no code catches, on any thread: a std::thread's body and an OpenMP region end in
// std::terminate, and so does a throw with no handler above it.
[[noreturn]] void end_on_terminate() {
    ExitPlace place = ExitPlace::terminate_called;
    if (std::exception_ptr thrown = std::current_exception()) {
        place = ExitPlace::exception_not_handled;
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            place = ExitPlace::memory_refused;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quelb: exception: %s\n", e.what());
        } catch (...) {
        }
    }
    fatal_exit(place);
}

// The program never calls exit(): only a library does, on a failure of its own.
void end_inside_library() { fatal_exit(ExitPlace::ended_inside_a_library); }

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

namespace {
std::atomic<bool> failure_handlers_installed{false};
}  // namespace

void install_failure_handlers() {
    std::set_terminate(end_on_terminate);
    std::atexit(end_inside_library);
    failure_handlers_installed.store(true);
}

void keep_library_exit_guard_first() {
    // Handlers run last registered first, and the guard never returns.
    if (failure_handlers_installed.load()) std::atexit(end_inside_library);
}

void quit_process(int code) { end_process(code, "quit with a nonzero code"); }

int64_t perf_counter() { return monotonic_ns() - process_start_ns; }

uint32_t time_ms() { return uint32_t(perf_counter() / 1000000); }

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

void advise_heap_huge_pages() {
    const uintptr_t end = huge_page_floor(reinterpret_cast<uintptr_t>(sbrk(0)));
    if (end <= heap_advised_end) return;
    (void)madvise(reinterpret_cast<void*>(heap_advised_end), end - heap_advised_end, MADV_HUGEPAGE);
    heap_advised_end = end;
}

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

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the blocks come from its heap, whose red zones catch a run past a record.
void* map_zeroed_block(size_t bytes) {
    const size_t rounded = (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    void* p = std::aligned_alloc(huge_page_bytes, rounded);
    if (p) std::memset(p, 0, rounded);
    return p;
}

void unmap_block(void* block, size_t) { std::free(block); }
#else
void* map_zeroed_block(size_t bytes) {
    // Mapped with a huge page's room to spare, so that the block can start on one.
    const size_t mapped = bytes + huge_page_bytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + huge_page_bytes - 1) & ~(uintptr_t(huge_page_bytes) - 1);
    // The tail is handed back from the page after the block's last: unmapping starts on a page.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t kept = (bytes + page - 1) / page * page;
    const size_t head = aligned - start, tail = mapped - head - kept;
    if (head) munmap(p, head);
    if (tail) munmap(reinterpret_cast<void*>(aligned + kept), tail);
    (void)madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmap_block(void* block, size_t bytes) {
    if (block) munmap(block, bytes);
}
#endif

void fault_in_block(void* address, size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    // From the first page that starts inside the range: the bytes before it may be another's.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(address) + uintptr_t(page - 1)) & ~uintptr_t(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
    if (end <= start) return;
    const int64_t count = int64_t((end - start + huge_page_bytes - 1) / huge_page_bytes);
    // A write fault per piece: a read would map the shared zero page and fault again on the
    // first write. Each page's first byte is read and written back as it is (zero where fresh).
#pragma omp parallel for schedule(dynamic)
    for (int64_t k = 0; k < count; ++k) {
        const uintptr_t from = start + uintptr_t(k) * huge_page_bytes;
        const uintptr_t to = std::min<uintptr_t>(from + huge_page_bytes, end);
        for (uintptr_t a = from; a < to; a += uintptr_t(page)) {
            volatile unsigned char* cell = reinterpret_cast<unsigned char*>(a);
            *cell = *cell;
        }
    }
}

void zero_by_release(void* address, size_t bytes) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address), end = begin + bytes;
    const uintptr_t first = std::min(end, (begin + page - 1) & ~(page - 1));
    const uintptr_t last = std::max(first, end & ~(page - 1));
#if defined(__SANITIZE_ADDRESS__)
    const bool released = false;  // the sanitizer's heap: written as zeros
#else
    const bool released = last > first && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0;
#endif
    if (!released) {
        std::memset(address, 0, bytes);
        return;
    }
    std::memset(address, 0, first - begin);
    std::memset(reinterpret_cast<void*>(last), 0, end - last);
}

void keep_small_pages(void* address, size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const uintptr_t start = (reinterpret_cast<uintptr_t>(address) + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes) & ~uintptr_t(page - 1);
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_NOHUGEPAGE);
}

void unlock_memory(const void* address, size_t bytes) {
    if (address && bytes) (void)munlock(address, bytes);
}

}  // namespace plat
