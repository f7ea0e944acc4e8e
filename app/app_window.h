// The window object, the program's outer shell and its paced main loop.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct AppWindow {
    virtual int on_window_create(plat::WindowHandle hwnd);
    virtual void on_window_size(plat::WindowHandle hwnd, int width, int height);
    virtual void on_window_tick(plat::WindowHandle hwnd);
    virtual int on_window_close(plat::WindowHandle hwnd);
    virtual void run_frame(plat::WindowHandle hwnd);
    virtual void resize_viewport(int width, int height);
    // The window's drawable size becomes the viewport where the two differ (a minimised 0 x 0
    // aside): a size message that a loading screen, a fade or a bake took off the queue
    // undispatched is not lost. Each turn runs it before its title or game frame.
    void apply_drawable_size();
    virtual ~AppWindow() = default;

    plat::WindowHandle hwnd = nullptr;
    plat::WindowHandle hdc = nullptr;  // the drawing surface: the window itself here
};

// Program-wide cells of the shell, written on the main thread.
extern plat::WindowHandle app_hwnd;        // keys are read only while this window has focus
extern plat::WindowHandle* app_hdc_ref;    // every buffer swap goes through it

// The program entry: returns the quit message's code. Ends the process when no window can
// be made (no display).
int run_application();
plat::WindowHandle create_main_window(AppWindow* window);
// Routes one window message to the window's operations.
void dispatch_window_message(AppWindow* window, const plat::WindowMessage& message);
int run_message_loop(AppWindow* window);
// One tick of the frame pacing: the timer period in nanoseconds.
constexpr int64_t frame_period_ns = 666666 * int64_t(100);

// Swaps the window's buffers through app_hdc_ref.
void swap_app_buffers();
// Whether the program's window has input focus.
bool app_has_focus();
// Benchmarks and tests without a focused window: the window counts as in front.
extern bool app_focus_forced;

// Start-up and audio entry points the window's create operation runs. The subsystems' hooks
// into the shell (presenting a frame, the modes, the splash and fade frames) come first.
void set_subsystem_hooks();
void init_program_resources();
void init_audio_decks();
