// The main window, its GL context, the message queue, keys and the gamepad, on SDL2.
#include "platform/platform.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/key_latches.h"
#include "platform/pushed_events.h"

namespace plat {

struct Window {
    SDL_Window* sdl = nullptr;
    bool fullscreen = false;
};

namespace {

SDL_GLContext gl_context = nullptr;
Window* main_window = nullptr;
std::deque<WindowMessage> message_queue;
// SDL processes events only on the thread that set up video, the main thread: it alone pumps,
// keeps the message queue and reads the window's focus; other threads read the keys and the
// focus as its last pump left them.
pthread_t events_thread;
std::atomic<bool> video_ready{false};

KeyLatches keyboard;
std::mutex keyboard_lock;  // the main thread's pump writes the keys while a worker reads them
std::atomic<bool> window_in_front{false};  // as the main thread last saw it
std::atomic<bool> front_forced{false};

SDL_GameController* pad = nullptr;

// A software GL renderer counts the processors it may use, and starts its threads, when the
// GL library is loaded and a context made; both inherit the calling thread's placement. The
// window and its context are therefore made on every processor, and the caller's placement
// is put back afterwards.
struct WithEveryProcessor {
    cpu_set_t placement;
    bool placed;
    WithEveryProcessor() : placed(pthread_getaffinity_np(pthread_self(), sizeof placement, &placement) == 0) {
        release_thread_processor();
    }
    ~WithEveryProcessor() {
        if (placed) (void)pthread_setaffinity_np(pthread_self(), sizeof placement, &placement);
    }
};

bool on_events_thread() {
    return !video_ready.load(std::memory_order_acquire) || pthread_equal(pthread_self(), events_thread);
}

// Says once for each thread that tries, on standard error, that it may not pump.
void refuse_pump() {
    thread_local bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "quelb: events pumped off the main thread: refused\n");
    std::fflush(stderr);
}

bool init_video() {
    if (video_ready.load(std::memory_order_acquire)) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Where no display answers, SDL falls back to drivers that show nothing: a window there
    // would leave the game running unseen, with no key to end it.
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* unseen : {"offscreen", "dummy", "evdev"}) {
        if (driver && SDL_strcmp(driver, unseen) == 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
    }
    // A missing controller subsystem only means no pad. The pad reads the same with the window
    // behind: SDL would otherwise drop its presses and pushes there, and a button held or a
    // stick pushed as the window comes back would read as released.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    events_thread = pthread_self();
    video_ready.store(true, std::memory_order_release);
    return true;
}

int vk_for_scancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return vk::fkey(1 + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return vk::fkey(13 + (sc - SDL_SCANCODE_F13));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return vk::NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_KP_0: return vk::NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return vk::ADD;
    case SDL_SCANCODE_KP_MINUS: return vk::SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return vk::DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return vk::DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return vk::RETURN;
    case SDL_SCANCODE_BACKSPACE: return vk::BACK;
    case SDL_SCANCODE_TAB: return vk::TAB;
    case SDL_SCANCODE_RETURN: return vk::RETURN;
    case SDL_SCANCODE_PAUSE: return vk::PAUSE;
    case SDL_SCANCODE_ESCAPE: return vk::ESCAPE;
    case SDL_SCANCODE_SPACE: return vk::SPACE;
    case SDL_SCANCODE_PAGEUP: return vk::PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return vk::NEXT;
    case SDL_SCANCODE_END: return vk::END;
    case SDL_SCANCODE_HOME: return vk::HOME;
    case SDL_SCANCODE_LEFT: return vk::LEFT;
    case SDL_SCANCODE_UP: return vk::UP;
    case SDL_SCANCODE_RIGHT: return vk::RIGHT;
    case SDL_SCANCODE_DOWN: return vk::DOWN;
    case SDL_SCANCODE_INSERT: return vk::INSERT;
    case SDL_SCANCODE_DELETE: return vk::DELETE_;
    case SDL_SCANCODE_LSHIFT: return vk::LSHIFT;
    case SDL_SCANCODE_RSHIFT: return vk::RSHIFT;
    case SDL_SCANCODE_LCTRL: return vk::LCONTROL;
    case SDL_SCANCODE_RCTRL: return vk::RCONTROL;
    case SDL_SCANCODE_LALT: return vk::LMENU;
    case SDL_SCANCODE_RALT: return vk::RMENU;
    case SDL_SCANCODE_SEMICOLON: return vk::OEM_1;
    case SDL_SCANCODE_EQUALS: return vk::OEM_PLUS;
    case SDL_SCANCODE_COMMA: return vk::OEM_COMMA;
    case SDL_SCANCODE_MINUS: return vk::OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return vk::OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return vk::OEM_2;
    case SDL_SCANCODE_GRAVE: return vk::OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return vk::OEM_4;
    case SDL_SCANCODE_BACKSLASH: return vk::OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return vk::OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return vk::OEM_7;
    default: return 0;
    }
}

// Letters by what the layout types, as the virtual keys of letters follow the layout; every
// other key by its place (the digit row is the digits whatever it types unshifted). A letter's
// place that types another character keeps no letter: the layout has moved the letter to a key
// that types it. Where it types no Latin character at all (layouts of other scripts), the
// letters stay where a US keyboard has them.
int vk_for_key(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    const bool letter_place = key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z;
    if (letter_place && key.sym > 0 && key.sym < 0x80) return 0;
    return vk_for_scancode(key.scancode);
}

void on_key(const SDL_KeyboardEvent& e, bool down) {
    if (e.repeat) return;
    if (int code = vk_for_key(e.keysym)) {
        const std::lock_guard<std::mutex> hold(keyboard_lock);
        note_key(&keyboard, code, down);
    }
}

void queue_size_message(Window* window) {
    if (!window) return;
    WindowMessage m;
    m.kind = MessageKind::Size;
    SDL_GL_GetDrawableSize(window->sdl, &m.width, &m.height);
    message_queue.push_back(m);
}

void open_first_pad() {
    if (pad) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) && (pad = SDL_GameControllerOpen(i))) return;
    }
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: on_key(e.key, true); break;
    case SDL_KEYUP: on_key(e.key, false); break;
    case SDL_QUIT: message_queue.push_back({MessageKind::Close, 0, 0, 0}); break;
    case SDL_CONTROLLERDEVICEADDED: open_first_pad(); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
            open_first_pad();
        }
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: queue_size_message(main_window); break;
        case SDL_WINDOWEVENT_MINIMIZED: message_queue.push_back({MessageKind::Size, 0, 0, 0}); break;
        case SDL_WINDOWEVENT_CLOSE: message_queue.push_back({MessageKind::Close, 0, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED: message_queue.push_back({MessageKind::Paint, 0, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            const std::lock_guard<std::mutex> hold(keyboard_lock);
            release_keys(&keyboard);
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
}

// The GL attributes of every window's context.
void set_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

}  // namespace

WindowHandle create_window(const char* caption, bool fullscreen) {
    if (!init_video()) return nullptr;
    const WithEveryProcessor unplaced;
    set_gl_attributes();
    Uint32 base = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    auto* w = new Window;
    if (fullscreen) {
        // Sized to the desktop as well, so that it covers the screen where no window manager
        // carries out the full-screen request.
        SDL_DisplayMode desktop;
        int dw = 1024, dh = 768;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            dw = desktop.w;
            dh = desktop.h;
        }
        w->sdl = SDL_CreateWindow(caption, 0, 0, dw, dh, base | SDL_WINDOW_FULLSCREEN_DESKTOP);
        w->fullscreen = w->sdl != nullptr;
    }
    if (!w->sdl) {
        w->sdl = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768,
                                  base | SDL_WINDOW_RESIZABLE);
    }
    if (!w->sdl) {
        delete w;
        return nullptr;
    }
    if (w->fullscreen) SDL_ShowCursor(SDL_DISABLE);
    if (!main_window) main_window = w;
    open_first_pad();
    return w;
}

WindowHandle create_sized_window(const char* caption, int width, int height) {
    if (width < 1 || height < 1 || !init_video()) return nullptr;
    const WithEveryProcessor unplaced;
    set_gl_attributes();
    // Without high-DPI backing the drawable has the window's size.
    auto* w = new Window;
    w->sdl = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w->sdl) {
        delete w;
        return nullptr;
    }
    if (!main_window) main_window = w;
    return w;
}

bool window_is_fullscreen(WindowHandle window) { return window && window->fullscreen; }

bool create_gl_context(WindowHandle window) {
    if (!window) return false;
    const WithEveryProcessor unplaced;
    SDL_GLContext ctx = SDL_GL_CreateContext(window->sdl);
    const bool current = ctx && SDL_GL_MakeCurrent(window->sdl, ctx) == 0;
    if (!current) {
        if (ctx) SDL_GL_DeleteContext(ctx);
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    gl_context = ctx;
    keep_library_exit_guard_first();
    return true;
}

bool has_gl_context() { return gl_context != nullptr; }

void show_window_maximised(WindowHandle window) {
    if (!window) return;
    if (!window->fullscreen) SDL_MaximizeWindow(window->sdl);
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    // Drop the resize notices of showing: one size message stands for them.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    queue_size_message(window);
}

namespace {
int64_t swaps_done = 0;
}

void swap_buffers(WindowHandle window) {
    if (!window || !gl_context) return;
    SDL_GL_SwapWindow(window->sdl);
    ++swaps_done;
}

int64_t swap_count() { return swaps_done; }

void* gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

void window_client_size(WindowHandle window, int* width, int* height) {
    *width = *height = 0;
    if (window) SDL_GL_GetDrawableSize(window->sdl, width, height);
}

void destroy_window(WindowHandle window) {
    if (!window) return;
    if (window == main_window) {
        if (gl_context) SDL_GL_DeleteContext(gl_context);
        gl_context = nullptr;
        main_window = nullptr;
        message_queue.push_back({MessageKind::Destroy, 0, 0, 0});
    }
    SDL_DestroyWindow(window->sdl);
    delete window;
}

namespace {

// The focus as SDL has it; the main thread only.
bool read_focus() {
    const bool front = main_window && (front_forced.load(std::memory_order_relaxed) ||
                                       (SDL_GetWindowFlags(main_window->sdl) & SDL_WINDOW_INPUT_FOCUS));
    window_in_front.store(front, std::memory_order_relaxed);
    return front;
}

}  // namespace

void pump_events() {
    if (!video_ready.load(std::memory_order_acquire)) return;
    if (!on_events_thread()) {
        refuse_pump();
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    read_focus();
}

bool peek_message(WindowMessage* out, bool remove) {
    // The queue is the main thread's.
    if (!on_events_thread()) {
        refuse_pump();
        return false;
    }
    pump_events();
    if (message_queue.empty()) return false;
    *out = message_queue.front();
    if (remove) message_queue.pop_front();
    return true;
}

void post_quit_message(int code) { message_queue.push_back({MessageKind::Quit, 0, 0, code}); }

WindowHandle foreground_window() {
    Window* window = main_window;
    if (!window) return nullptr;
    const bool front = on_events_thread() ? read_focus() : window_in_front.load(std::memory_order_relaxed);
    return front ? window : nullptr;
}

InputReaders input_readers;

int16_t get_async_key_state(int code) {
    if (code <= 0 || code > 255) return 0;
    if (on_events_thread()) pump_events();
    if (!foreground_window()) return 0;
    const std::lock_guard<std::mutex> hold(keyboard_lock);
    return read_key(&keyboard, code);
}

void drop_key_taps() {
    if (on_events_thread()) pump_events();
    const std::lock_guard<std::mutex> hold(keyboard_lock);
    drop_taps(&keyboard);
}

void force_window_focus(bool front) {
    front_forced.store(front, std::memory_order_relaxed);
    if (on_events_thread()) read_focus();
}

void set_window_size(WindowHandle window, int width, int height) {
    if (window && on_events_thread()) SDL_SetWindowSize(window->sdl, width, height);
}

bool read_joystick(JoystickState* out) {
    *out = JoystickState{};
    if (!pad || !SDL_GameControllerGetAttached(pad)) return false;
    auto axis = [](Sint16 v) -> uint32_t {
        return v < 0 ? uint32_t(32767 + (int(v) * 32767) / 32768) : uint32_t(32767 + (int(v) * 32768) / 32767);
    };
    out->x = axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    out->y = axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    // The d-pad steers like the stick when the stick rests.
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) out->x = 0;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) out->x = 65535;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) out->y = 0;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) out->y = 65535;
    static const SDL_GameControllerButton face[6] = {
        SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    for (int i = 0; i < 6; ++i) {
        if (SDL_GameControllerGetButton(pad, face[i])) out->buttons |= 1u << i;
    }
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16384) out->buttons |= 1u << 6;
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16384) out->buttons |= 1u << 7;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK)) out->buttons |= 1u << 8;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START)) out->buttons |= 1u << 9;
    return true;
}

}  // namespace plat
