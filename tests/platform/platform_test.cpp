#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/fatal_exit_line.h"

namespace {

TEST(PlatformExit, StatusKeepsLowByteAndNeverSucceedsForNonzeroCodes) {
    struct Case { int code, status; };
    const Case cases[] = {{0, 0}, {3, 3}, {111, 111}, {115567, 111}, {256, 255}, {512, 255},
                          {384763, 251}, {3476116, 148}, {-1, 255}};
    for (const Case& c : cases) EXPECT_EQ(plat::exit_status_for(c.code), c.status) << c.code;
}

TEST(PlatformExit, FatalExitPrintsFullCodeAndThePlacesText) {
    EXPECT_EXIT(plat::fatal_exit(plat::ExitPlace::shader_stack_full), ::testing::ExitedWithCode(111),
                "^quelb: exit 115567: shader state stack full\n$");
    EXPECT_EXIT(plat::fatal_exit(plat::ExitPlace::shader_stack_empty), ::testing::ExitedWithCode(111),
                "^quelb: exit 115567: shader state popped from an empty stack\n$");
    EXPECT_EXIT(plat::fatal_exit(plat::ExitPlace::track_lock_failed), ::testing::ExitedWithCode(0xDF),
                "^quelb: exit -1243990049: track block lock failed\n$");
}

TEST(PlatformExit, NonzeroQuitCodeIsReportedWithTheStatusRule) {
    EXPECT_EXIT(plat::quit_process(768), ::testing::ExitedWithCode(255),
                "^quelb: exit 768: quit with a nonzero code\n$");
    EXPECT_EXIT(plat::quit_process(42), ::testing::ExitedWithCode(42), "^quelb: exit 42: quit with a nonzero code\n$");
}

// Every place has a short one-line text of its own: no two rows share a text, so none share
// a (code, text) pair, and a code that serves several places is told apart by the text.
TEST(PlatformExitTable, EveryRowHasANonzeroCodeAndAShortTextOfItsOwn) {
    for (int i = 0; i < plat::exit_row_count; ++i) {
        const plat::ExitRow& row = plat::exit_rows[i];
        SCOPED_TRACE(row.code);
        EXPECT_NE(row.code, 0);  // 0 would end as a success and write nothing
        ASSERT_NE(row.text, nullptr);
        const size_t length = std::strlen(row.text);
        EXPECT_GT(length, 0u);
        EXPECT_LE(length, 60u);
        EXPECT_EQ(std::strchr(row.text, '\n'), nullptr);
        for (int j = 0; j < i; ++j) EXPECT_STRNE(plat::exit_rows[j].text, row.text);
    }
}

// A few places pinned to their codes, and the codes that serve more than one place.
TEST(PlatformExitTable, PinnedCodesAndSharedCodes) {
    const struct {
        plat::ExitPlace place;
        int code;
    } pinned[] = {
        {plat::ExitPlace::no_window, 1101},
        {plat::ExitPlace::list_opened_inside_list, 9499},
        {plat::ExitPlace::render_queue_full, 9823},
        {plat::ExitPlace::quad_records_full, 7364},
        {plat::ExitPlace::light_records_full, 7364},
        {plat::ExitPlace::cached_list_item_out_of_range_on_open, 16439},
        {plat::ExitPlace::cached_list_item_out_of_range_on_call, 16439},
        {plat::ExitPlace::object_group_0_runs, 774311},
        {plat::ExitPlace::object_group_6_runs, 774317},
        {plat::ExitPlace::track_lock_failed, int(0xB5DA37DFu - 0x100000000ll)},
        {plat::ExitPlace::wavetable_bank_not_allocated, 87345},
        {plat::ExitPlace::memory_refused, 12},
        {plat::ExitPlace::exception_not_handled, 70},
        {plat::ExitPlace::texture_prework_picture_not_allocated, 83746},
    };
    for (const auto& p : pinned) EXPECT_EQ(plat::exit_code(p.place), p.code) << plat::exit_text(p.place);
    // The codes that serve more than one place, each place with its own text.
    std::vector<int> shared;
    for (int i = 0; i < plat::exit_row_count; ++i) {
        const int code = plat::exit_rows[i].code;
        int places = 0;
        for (int j = 0; j < plat::exit_row_count; ++j) places += plat::exit_rows[j].code == code;
        if (places > 1 && std::find(shared.begin(), shared.end(), code) == shared.end()) shared.push_back(code);
    }
    std::sort(shared.begin(), shared.end());
    const std::vector<int> expected = {
        70,     888,    909,    7364,   16439,   16662,   81122,   83746,   115567,  245151,
        245152, 245153, 245154, 343466,  343467,  343468,  343469,  345992,  345993,
        666123, 737355, 837466, 3434662, 3434672, 3434682, 3434692, 3451234, 8374662,
        874658746,
    };
    EXPECT_EQ(shared, expected);
}

// What fatal_exit writes for each row, whole, in a process of its own.
TEST(PlatformExitTable, FatalExitWritesEveryRowsLineAndStatus) {
    for (int i = 0; i < plat::exit_row_count; ++i) {
        const plat::ExitRow& row = plat::exit_rows[i];
        EXPECT_EXIT(plat::fatal_exit(row.place), ::testing::ExitedWithCode(plat::exit_status_for(row.code)),
                    "^" + fatal_exit_line(row.code, row.text) + "$")
            << row.text;
    }
}

void first_hook() { std::fputs("first hook\n", stderr); }
void second_hook() { std::fputs("second hook\n", stderr); }

// The quit key ends the process with status 0, after the hooks (last registered first); it
// writes nothing of its own.
TEST(PlatformExit, QuitRunsShutdownHooksLastFirstAndExitsZero) {
    EXPECT_EXIT(
        {
            plat::add_shutdown_hook(first_hook);
            plat::add_shutdown_hook(second_hook);
            plat::quit_process();
        },
        ::testing::ExitedWithCode(0), "^second hook\nfirst hook\n$");
}

// Time is the subject here: the counter counts nanoseconds across a sleep of 5 ms. Only what
// must have passed at least is checked, which a busy processor cannot break.
TEST(PlatformClock, CounterStartsNearZeroAndAdvances) {
    int64_t a = plat::perf_counter();
    plat::sleep_ms(5);
    int64_t b = plat::perf_counter();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, int64_t(600) * plat::perf_frequency());  // a test program runs for minutes at most
    EXPECT_GE(b - a, int64_t(5000000));
}

// The millisecond clock counts from the process's start, as the counter does: it reads the
// counter's whole milliseconds between the two readings around it.
TEST(PlatformClock, MillisecondClockCountsFromTheProcessStart) {
    const int64_t before = plat::perf_counter();
    const uint32_t ms = plat::time_ms();
    const int64_t after = plat::perf_counter();
    EXPECT_GE(int64_t(ms), before / 1000000);
    EXPECT_LE(int64_t(ms), after / 1000000);
}

TEST(PlatformTimer, WaitEndsAfterDeadlineAndDisarms) {
    plat::WaitableTimer timer;
    plat::wait_timer(&timer);  // not armed: returns at once
    plat::set_timer_relative(&timer, 20000000);
    int64_t deadline = plat::perf_counter() + 19000000;
    plat::wait_timer(&timer);
    EXPECT_GE(plat::perf_counter(), deadline);
    EXPECT_FALSE(timer.armed);
}

TEST(PlatformEvents, AutoResetIsTakenManualStays) {
    plat::Event* automatic = plat::create_event(false, true);
    plat::Event* manual = plat::create_event(true, true);
    EXPECT_TRUE(plat::wait_event(automatic, 0));
    EXPECT_FALSE(plat::wait_event(automatic, 0));
    EXPECT_TRUE(plat::wait_event(manual, 0));
    EXPECT_TRUE(plat::wait_event(manual, 0));
    plat::reset_event(manual);
    EXPECT_FALSE(plat::wait_event(manual, 10));
    plat::destroy_event(automatic);
    plat::destroy_event(manual);
}

TEST(PlatformEvents, WaitAnyReturnsTheSetEventOrTimeout) {
    plat::Event* events[3] = {plat::create_event(false, false), plat::create_event(false, false),
                              plat::create_event(true, false)};
    EXPECT_EQ(plat::wait_any_event(events, 3, 5), -1);
    plat::set_event(events[2]);
    EXPECT_EQ(plat::wait_any_event(events, 3, 0), 2);
    plat::reset_event(events[2]);
    plat::set_event(events[1]);
    EXPECT_EQ(plat::wait_any_event(events, 3, plat::WAIT_FOREVER), 1);
    for (plat::Event* e : events) plat::destroy_event(e);
}

struct ThreadProbe {
    std::atomic<int> runs{0};
    plat::Event* done = plat::create_event(false, false);
    ~ThreadProbe() { plat::destroy_event(done); }
};

unsigned probe_proc(void* arg) {
    auto* p = static_cast<ThreadProbe*>(arg);
    ++p->runs;
    plat::set_event(p->done);
    return 0;
}

TEST(PlatformThreads, SuspendedThreadRunsOnlyAfterResume) {
    ThreadProbe probe;
    plat::Thread* t = plat::create_thread(probe_proc, &probe, true);
    ASSERT_NE(t, nullptr);
    plat::set_thread_processor(t, 100000);  // no such processor: ignored
    EXPECT_FALSE(plat::wait_event(probe.done, 50));
    EXPECT_EQ(probe.runs.load(), 0);
    plat::resume_thread(t);
    EXPECT_TRUE(plat::wait_event(probe.done, 5000));
    EXPECT_EQ(probe.runs.load(), 1);
    plat::destroy_thread(t);
}

struct WaitProbe {
    plat::Event* events[2] = {plat::create_event(true, false), plat::create_event(false, false)};
    std::atomic<int> woke_for{-2};
};

unsigned wait_probe_proc(void* arg) {
    auto* p = static_cast<WaitProbe*>(arg);
    p->woke_for = plat::wait_any_event(p->events, 2, plat::WAIT_FOREVER);
    return 0;
}

TEST(PlatformEvents, SettingOneOfSeveralWakesTheThreadWaitingOnThem) {
    WaitProbe probe;
    plat::Thread* t = plat::create_thread(wait_probe_proc, &probe, false);
    ASSERT_NE(t, nullptr);
    plat::set_event(probe.events[1]);
    for (int waited = 0; probe.woke_for == -2 && waited < 5000; ++waited) plat::sleep_ms(1);
    EXPECT_EQ(probe.woke_for.load(), 1);
    EXPECT_FALSE(plat::wait_event(probe.events[1], 0)) << "the waiter took the auto-reset event";
    plat::destroy_thread(t);
    for (plat::Event* e : probe.events) plat::destroy_event(e);
}

bool task_exists(int tid) {
    struct stat st;
    return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &st) == 0;
}

cpu_set_t affinity_of(plat::Thread* t) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(plat::thread_system_id(t), sizeof set, &set);
    return set;
}

// A new thread may run on every processor, whatever its creator's placement; a processor
// that does not exist leaves it so. Destroyed before it was resumed, it ends without running.
TEST(PlatformThreads, NewThreadIsFreeOfItsCreatorsPlacementAndEndsWhenDropped) {
    const int processors = plat::processor_count();
    ASSERT_GE(processors, 1);
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    plat::set_thread_processor(nullptr, 0);
    ThreadProbe probe;
    plat::Thread* t = plat::create_thread(probe_proc, &probe, true);
    plat::release_thread_processor();
    ASSERT_NE(t, nullptr);
    cpu_set_t got = affinity_of(t);
    EXPECT_EQ(CPU_COUNT(&got), processors);
    plat::set_thread_processor(t, processors);  // no such processor
    got = affinity_of(t);
    EXPECT_EQ(CPU_COUNT(&got), processors);
    if (processors >= 2) {
        plat::set_thread_processor(t, 1);
        got = affinity_of(t);
        EXPECT_EQ(CPU_COUNT(&got), 1);
    }
    const int tid = plat::thread_system_id(t);
    EXPECT_TRUE(task_exists(tid));
    plat::destroy_thread(t);
    for (int waited = 0; task_exists(tid) && waited < 5000; ++waited) plat::sleep_ms(1);
    EXPECT_FALSE(task_exists(tid));
    EXPECT_EQ(probe.runs.load(), 0);
    cpu_set_t now;
    sched_getaffinity(0, sizeof now, &now);
    EXPECT_TRUE(CPU_EQUAL(&now, &all));
}

// Locked memory of this process in kB, from /proc.
long locked_kb() {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmLck: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    return kb;
}

// Lowers the soft lock limit to 1 MB, locks 4 MB, then 256 KB, and reports what each added.
void lock_under_a_low_limit() {
    rlimit low{};
    low.rlim_cur = low.rlim_max = 1u << 20;
    setrlimit(RLIMIT_MEMLOCK, &low);
    alignas(4096) static char small[256 << 10];
    alignas(4096) static char large[4 << 20];
    const long before = locked_kb();
    plat::lock_memory(large, sizeof large);
    const long after_large = locked_kb();
    plat::lock_memory(small, sizeof small);
    std::fprintf(stderr, "large %ld small %ld\n", after_large - before, locked_kb() - after_large);
    std::exit(0);
}

TEST(PlatformMemory, LocksStayWithinTheSoftLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' mlock locks nothing";
#endif
    // In a child: the limit stays lowered for the rest of its life.
    EXPECT_EXIT(lock_under_a_low_limit(), ::testing::ExitedWithCode(0), "large 0 small 256");
}

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps; empty if none does.
std::string mapping_flags(uintptr_t address) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return {};
    char line[512];
    bool inside = false;
    std::string flags;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = address >= from && address < to;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(f);
    return flags;
}

// Heap grown by blocks below the mapping bound since the last advice is asked for huge pages
// by the next; the heap below stays as it was.
TEST(PlatformMemory, HeapGrownSinceTheLastAdviceIsMarkedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' heap does not grow the break";
#endif
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", R_OK) != 0) GTEST_SKIP() << "no huge pages";
    plat::advise_heap_huge_pages();
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(std::malloc(100 * 1024));
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    ASSERT_GT(after - before, size_t(64) << 20) << "the blocks did not come from the heap";
    const uintptr_t middle = ((before + after) / 2) & ~((uintptr_t(2) << 20) - 1);
    EXPECT_EQ(mapping_flags(middle).find(" hg"), std::string::npos) << "advised before the call";
    plat::advise_heap_huge_pages();
    EXPECT_NE(mapping_flags(middle).find(" hg"), std::string::npos) << mapping_flags(middle);
    for (void* b : blocks) std::free(b);
}

// A block of map_zeroed_block: zero, on a huge page's boundary; taking its pages keeps what
// it holds; zero_by_release clears exactly its range, whole pages and the parts at its ends.
TEST(PlatformMemory, MappedBlocksStartZeroAndReleaseClearsExactlyTheRange) {
    constexpr size_t bytes = (size_t(5) << 20) + 123;
    auto* block = static_cast<unsigned char*>(plat::map_zeroed_block(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t(2) << 20), 0u);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
    for (size_t k = 0; k < bytes; k += 997) block[k] = static_cast<unsigned char>(k % 251 + 1);
    plat::fault_in_block(block + 100, bytes - 100);
    for (size_t k = 0; k < bytes; k += 997) ASSERT_EQ(block[k], k % 251 + 1) << k;
    struct Range { size_t from, count; };
    // Within one page, across a page edge, and many pages with ragged ends.
    for (const Range& r : {Range{10, 50}, Range{4000, 200}, Range{1234, (size_t(3) << 20) + 4321}}) {
        std::memset(block, 0x5a, bytes);
        plat::zero_by_release(block + r.from, r.count);
        for (size_t k = 0; k < bytes; k += (k + 1 < r.from || k > r.from + r.count + 1) ? 509 : 1) {
            const bool inside = k >= r.from && k < r.from + r.count;
            ASSERT_EQ(block[k], inside ? 0 : 0x5a) << "range " << r.from << "+" << r.count << " byte " << k;
        }
    }
#if !defined(__SANITIZE_ADDRESS__)  // there the block comes from the sanitizer's heap
    // Nothing is left mapped past the block's last page.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    uintptr_t past = (reinterpret_cast<uintptr_t>(block) + bytes + page - 1) / page * page;
    EXPECT_EQ(mincore(reinterpret_cast<void*>(past), page, &resident), -1);
    EXPECT_EQ(errno, ENOMEM);
#endif
    plat::unmap_block(block, bytes);
}

// Taking the pages of a range writes nothing outside it, not even bytes of the page its start
// lies in: a write there could undo another thread's write. Here that page is read-only.
TEST(PlatformMemory, TakingPagesLeavesTheBytesBeforeTheRangeAlone) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* first = static_cast<unsigned char*>(mapped);
    first[2 * page] = 7;
    ASSERT_EQ(mprotect(first, page, PROT_READ), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::fault_in_block(first + 100, 3 * page - 100);
            std::_Exit(first[2 * page] == 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    munmap(mapped, 3 * page);
}

TEST(PlatformResources, UnknownResourceIsNotFound) {
    plat::ResourceBytes bytes;
    bytes.size = 7;
    EXPECT_FALSE(plat::find_resource("NO_SUCH", "WAVE", &bytes));
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.size, 0u);
}

TEST(PlatformInput, NoPadReadsCentredWithoutButtons) {
    plat::JoystickState js;
    js.x = 1;
    js.buttons = 0x3FF;
    if (!plat::read_joystick(&js)) {
        EXPECT_EQ(js.x, 32767u);
        EXPECT_EQ(js.y, 32767u);
        EXPECT_EQ(js.buttons, 0u);
    }
}

TEST(PlatformInput, KeysReadZeroWithoutFocusedWindow) {
    EXPECT_EQ(plat::get_async_key_state(plat::vk::fkey(10)), 0);
    EXPECT_EQ(plat::get_async_key_state(0), 0);
    EXPECT_EQ(plat::get_async_key_state(999), 0);
}

}  // namespace
