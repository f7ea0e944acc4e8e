// The OS layer: what the game expects of its host, on SDL2, POSIX and the standard library.
// Game code includes this header (and sound_device.h), never SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/exit_codes.h"

namespace plat {

// ---- Process exit -------------------------------------------------------

// Ends the process for an unrecoverable condition: writes "quelb: exit <code>: <text>" (the
// place's row) to standard error, stops the registered shutdown hooks (the audio thread and
// device), then exits with status code mod 256, or 255 when that is 0 for a nonzero code.
[[noreturn]] void fatal_exit(ExitPlace place);
// Ends the process after the shutdown hooks with the quit message's code: status 0 and
// nothing written for 0 (the quit key); any other code as fatal_exit with its own text.
// Either way the process ends within seconds: shutdown hooks that have not returned after
// shutdown_limit_seconds are cut short with a line that says so and the same status. A
// failure inside this thread's own shutdown ends it at once with the first status.
[[noreturn]] void quit_process(int code = 0);
constexpr unsigned shutdown_limit_seconds = 10;
// Status that fatal_exit uses for a code.
int exit_status_for(int code);
// Runs before the process ends (last registered runs first). At most 16.
void add_shutdown_hook(void (*hook)());
// The program's first step: from then on every failure ends through fatal_exit on whatever
// thread it happens (the platform's, std::threads, OpenMP's team): a refused allocation that
// nothing catches (memory_refused), any other exception nothing catches, and a library's own
// call of exit() (libgomp's when it makes no thread, Xlib's when the display goes).
void install_failure_handlers();
// Puts the guard of a library's exit() before the exit handlers registered since (the GL
// driver's, loaded with the context, would otherwise take down state the frame still uses).
// Does nothing before install_failure_handlers.
void keep_library_exit_guard_first();

// ---- Clocks and timer ----------------------------------------------------

// Performance counter: nanoseconds since process start (frequency 1e9).
int64_t perf_counter();
inline int64_t perf_frequency() { return 1000000000; }
// 32-bit millisecond clock, from process start as the counter; it wraps after 49.7 days.
uint32_t time_ms();
void sleep_ms(uint32_t ms);

// Auto-reset waitable timer as an absolute deadline on the monotonic clock.
struct WaitableTimer {
    int64_t deadline_ns = 0;
    bool armed = false;
};
// Arms the timer to fire `ns` nanoseconds from now.
void set_timer_relative(WaitableTimer* timer, int64_t ns);
// Blocks until the armed deadline has passed, then disarms. Returns at once when not armed.
void wait_timer(WaitableTimer* timer);

// ---- Threads, events, critical sections ------------------------------------

using ThreadProc = unsigned (*)(void* arg);
struct Thread;
// Starts a thread (1 MiB stack at least) free of its creator's placement and priority: it may
// run on every processor the process had at start, at normal priority. With `suspended` it
// waits for resume_thread.
Thread* create_thread(ThreadProc proc, void* arg, bool suspended);
// Fault for tests: while set, create_thread makes no thread and returns null, and
// start_std_thread (platform/std_thread.h) ends the process at its place.
extern bool refuse_thread_creation;
void resume_thread(Thread* thread);
// Frees the record. A thread still running goes on (and frees its part when it returns); a
// thread never resumed ends without running.
void destroy_thread(Thread* thread);
// The system's id of the thread (its task in /proc); null: the calling thread.
int thread_system_id(const Thread* thread);
// Names the thread for debuggers and /proc (at most 15 characters kept); null: the calling thread.
void set_thread_name(Thread* thread, const char* name);
// Processors the process had at start; processor n below is the n-th of them.
int processor_count();
// Places the thread on one processor (null: the calling thread). Best effort: a processor
// that does not exist is skipped and the thread stays where it may run; failures are ignored.
void set_thread_processor(Thread* thread, int processor);
// -2..2, best effort (null: the calling thread). 2 asks for real-time round-robin scheduling,
// else the lowest niceness allowed; 0 and 1 are the normal policy; -1 and -2 lower the thread.
void set_thread_priority(Thread* thread, int priority);
// Lets the calling thread run on every processor again (threads that inherited a placement).
void release_thread_processor();
// Starts the pool of the parallel loops now, so that its threads keep the whole process's
// processors when the calling thread is then placed on one.
void start_parallel_pool();

// Events wake only the threads that wait on them; each has a lock of its own, held only for a
// moment by any call.
struct Event;
Event* create_event(bool manual_reset, bool initially_set);
// Frees an event nobody waits on.
void destroy_event(Event* event);
void set_event(Event* event);
void reset_event(Event* event);
constexpr uint32_t WAIT_FOREVER = 0xFFFFFFFFu;
// True when the event was set within the timeout (0 = test only). Auto-reset events are taken.
bool wait_event(Event* event, uint32_t timeout_ms);
// Waits until any of `count` events is set; returns its index, or -1 on timeout.
int wait_any_event(Event* const* events, int count, uint32_t timeout_ms);

// Recursive lock with try-enter.
struct CriticalSection {
    std::recursive_mutex mutex;
};
inline void enter(CriticalSection* cs) { cs->mutex.lock(); }
inline void leave(CriticalSection* cs) { cs->mutex.unlock(); }
inline bool try_enter(CriticalSection* cs) { return cs->mutex.try_lock(); }

// ---- Memory locks ---------------------------------------------------------

// Best effort; failures are ignored.
void lock_memory(const void* address, size_t bytes);
void unlock_memory(const void* address, size_t bytes);
// Hands the pages of freed heap memory back to the system.
void release_free_memory();
// Asks for huge pages under the heap grown since the last call: where the system gives them
// on request, a page fault (costly here) then takes 2 MB at once. Main thread, before work
// that grows the heap by much: display-list compiles, texture uploads, redraws of the loading
// screen.
void advise_heap_huge_pages();
// While one is alive, blocks up to a few MB come from the heap instead of mappings of their
// own: for runs of display-list compiles, where the GL driver takes and frees a 1 MB scratch
// block per list. Main thread; they nest.
struct HeapScratchBlocks {
    HeapScratchBlocks();
    ~HeapScratchBlocks();
    HeapScratchBlocks(const HeapScratchBlocks&) = delete;
    HeapScratchBlocks& operator=(const HeapScratchBlocks&) = delete;
};

// A zero-filled block of its own mapping, for the level's large records (zones, landscapes).
// Its pages are huge pages where the system gives them: a fault here is costly, and a huge page
// takes one fault where 512 small ones would. Null when it cannot be had.
void* map_zeroed_block(size_t bytes);
void unmap_block(void* block, size_t bytes);
// Takes the pages of [address, address + bytes) within a block of map_zeroed_block now, from
// all the processors at once, instead of one fault at a time on first use. Only the range's
// own bytes are touched, each written back as it was (a page that starts before it is left).
void fault_in_block(void* address, size_t bytes);
// Zero-fills [address, address + bytes) of private anonymous memory (a block of
// map_zeroed_block) by handing its whole pages back: they read as zero and cost nothing until
// written again, and pages never taken are not taken now.
void zero_by_release(void* address, size_t bytes);
// Leaves [address, address + bytes) in small pages: for parts that are written sparsely, whose
// untouched pages should cost no memory.
void keep_small_pages(void* address, size_t bytes);

// ---- Embedded resources ----------------------------------------------------

struct EmbeddedResource {
    const char* name;
    const char* type;
    const unsigned char* begin;
    const unsigned char* end;
};
struct ResourceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};
// Finds an embedded resource by name and type; false when there is none.
bool find_resource(const char* name, const char* type, ResourceBytes* out);

// ---- Window, GL context, messages -----------------------------------------

// Opaque handles standing in for the window and its device context.
struct Window;
using WindowHandle = Window*;

// Creates the one main window, hidden. `fullscreen` asks for desktop full screen with the
// cursor hidden; where that fails a framed window is made. Null on failure.
WindowHandle create_window(const char* caption, bool fullscreen);
// Creates the main window, hidden and framed, at `width` x `height` for pictures of a set size
// (benchmarks); not resizable, no high-DPI backing. Null on failure. What the display gave is
// window_client_size once a GL context is made.
WindowHandle create_sized_window(const char* caption, int width, int height);
// Whether the window was made in full-screen form.
bool window_is_fullscreen(WindowHandle window);
// Makes the GL context (RGBA 8888, depth 24, stencil 8, double buffer, compatibility
// profile, swap interval 0) current on the calling thread. False on failure.
bool create_gl_context(WindowHandle window);
bool has_gl_context();
// Shows the window maximised and queues one size message.
void show_window_maximised(WindowHandle window);
void swap_buffers(WindowHandle window);
// Frames presented by swap_buffers so far.
int64_t swap_count();
void* gl_proc_address(const char* name);
void window_client_size(WindowHandle window, int* width, int* height);
void destroy_window(WindowHandle window);

enum class MessageKind : int { None = 0, Size, Close, Destroy, Quit, Paint };
struct WindowMessage {
    MessageKind kind = MessageKind::None;
    int width = 0, height = 0;  // Size
    int code = 0;               // Quit
};
// Pumps SDL's events, then takes (or with remove=false only looks at) the oldest queued
// window message. False when none is queued. Main thread: elsewhere it takes nothing.
bool peek_message(WindowMessage* out, bool remove);
// Queues a quit message with `code`.
void post_quit_message(int code);
// Pumps SDL's events so that key and pad state are current. Only the main thread (the one that
// made the first window) pumps: SDL processes events on that thread alone. A pump asked for on
// another thread does nothing, and says so on standard error once for each such thread.
void pump_events();

// The window that has input focus, or null (GetForegroundWindow). Off the main thread, as the
// main thread last saw it.
WindowHandle foreground_window();

// ---- Keyboard ---------------------------------------------------------------

// GetAsyncKeyState by Windows virtual-key code: bit 0x8000 when held, bit 1 when pressed
// since the previous query of that key (a tap pressed and released between two queries also
// reads as held once). On the main thread it pumps pending events first; another thread (the
// lift's keys on the scene worker) reads the keys as the main thread's last pump left them.
// Zero while the window lacks input focus. Letter keys go by what the keyboard's layout types
// ('A'..'Z'), every other key by its place (the digit row is '0'..'9' whatever it types).
int16_t get_async_key_state(int vk);
// Forgets the presses not yet read, so that none reaches a reader of another game; held keys
// stay held. On the main thread it pumps pending events first.
void drop_key_taps();

namespace vk {
constexpr int BACK = 0x08, TAB = 0x09, RETURN = 0x0D, SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12,
              PAUSE = 0x13, ESCAPE = 0x1B, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23,
              HOME = 0x24, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, INSERT = 0x2D,
              DELETE_ = 0x2E, NUMPAD0 = 0x60, MULTIPLY = 0x6A, ADD = 0x6B, SEPARATOR = 0x6C,
              SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F, F1 = 0x70, LSHIFT = 0xA0,
              RSHIFT = 0xA1, LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4, RMENU = 0xA5,
              OEM_1 = 0xBA, OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD, OEM_PERIOD = 0xBE,
              OEM_2 = 0xBF, OEM_3 = 0xC0, OEM_4 = 0xDB, OEM_5 = 0xDC, OEM_6 = 0xDD, OEM_7 = 0xDE;
// F1..F24 = F1 + n - 1; NUMPAD0..NUMPAD9 = NUMPAD0 + n; '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr int fkey(int n) { return F1 + n - 1; }
}  // namespace vk

// ---- Gamepad ------------------------------------------------------------------

// The ten-button joystick record: axes 0..65535 centred at 32767; bit n-1 of `buttons` is
// button n (1 west, 2 south, 3 east, 4 north, 5 left shoulder, 6 right shoulder, 7 left
// trigger, 8 right trigger, 9 back, 10 start). No pad reads centred with no buttons.
struct JoystickState {
    uint32_t x = 32767;
    uint32_t y = 32767;
    uint32_t buttons = 0;
};
// Polls the first game controller. False (and a centred record) when there is none.
bool read_joystick(JoystickState* out);

// ---- Input seam ------------------------------------------------------------------

// The key and pad calls every game input goes through: the platform's own unless a test puts
// its own in their place.
struct InputReaders {
    int16_t (*key_state)(int vk) = get_async_key_state;
    bool (*joystick)(JoystickState* out) = read_joystick;
    void (*drop_taps)() = drop_key_taps;
};
extern InputReaders input_readers;

}  // namespace plat
