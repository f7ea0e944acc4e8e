/*
 * Runs the program's window and its paced main loop. create_main_window pins the main thread,
 * makes the window and calls on_window_create, which sets up the GL context, the subsystem hooks,
 * the resources and the audio decks. run_message_loop then takes at most one message per turn and
 * spaces the turns with a waitable timer set to frame_period_ns. Each turn calls on_window_tick,
 * which first matches the viewport to the drawable size and then runs the frame. The globals
 * app_hwnd and app_hdc_ref carry the window to the focus test and to every buffer swap.
 */
#include "app/app_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/workers.h"
#include "gl/view_state.h"

plat::WindowHandle app_hwnd = nullptr;
plat::WindowHandle* app_hdc_ref = nullptr;

namespace {
const char window_caption[] = "quelb 1.0 - a game by the quelb developers";
}

void swap_app_buffers() {
    // Does nothing until on_window_create has set the reference, so swaps made before then are
    // skipped.
    if (app_hdc_ref) plat::swap_buffers(*app_hdc_ref);
}

bool app_focus_forced = false;

// app_hwnd is still null while on_window_create is loading resources, so focus reads false then
// unless it is forced.
bool app_has_focus() { return app_focus_forced || (app_hwnd && plat::foreground_window() == app_hwnd); }

int AppWindow::on_window_create(plat::WindowHandle window) {
    // Ends the process on failure: every later step draws with the current context.
    if (!plat::create_gl_context(window)) plat::fatal_exit(plat::ExitPlace::no_gl_context);
    hdc = window;
    // Points at the member, so the AppWindow must outlive every swap; run_application's window
    // stays on its stack for the whole loop.
    app_hdc_ref = &hdc;
    set_subsystem_hooks();
    init_program_resources();
    app_hwnd = window;
    init_audio_decks();
    // create_main_window treats any value other than 1 as failure and destroys the window.
    return 1;
}

void AppWindow::on_window_size(plat::WindowHandle, int width, int height) {
    // Keeps the low 16 bits of each size; for example, 70000 becomes 4464.
    resize_viewport(width & 0xFFFF, height & 0xFFFF);
}

void AppWindow::on_window_tick(plat::WindowHandle window) {
    apply_drawable_size();
    run_frame(window);
}

void AppWindow::apply_drawable_size() {
    if (!hwnd || !plat::has_gl_context()) return;
    int width = 0, height = 0;
    plat::window_client_size(hwnd, &width, &height);
    // Skips only when both sides are below 1, as in a minimised 0 x 0 window; a 800 x 0 window
    // goes on.
    if (width < 1 && height < 1) return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The height is compared after the same 0-to-1 clamp resize_viewport applies, so a zero-height
    // window does not resize on every tick.
    if (viewport[2] != width || viewport[3] != (height == 0 ? 1 : height)) resize_viewport(width, height);
}

// Never 1, so a Close message never destroys the window.
int AppWindow::on_window_close(plat::WindowHandle) { return 0; }

void AppWindow::resize_viewport(int width, int height) {
    if (width < 1 && height < 1) return;
    // A zero height becomes 1.
    if (height == 0) height = 1;
    glDrawBuffer(GL_BACK);
    viewport_width = width;
    viewport_height = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Aspect 1 whatever the window's shape: the square frustum is stretched over it.
    gluPerspective(60.0, 1.0, 1.0, 40000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_DITHER);
    glEnable(GL_NORMALIZE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.1f);
    glColor4f(0, 0, 0, 1);
    keep_view_state();
    // The cells take the sizes from the view state recorded just above, replacing the requested
    // sizes stored earlier.
    viewport_width = view_viewport[2];
    viewport_height = view_viewport[3];
    // Smoothing is turned on only when a side is above 2300; nothing here turns it off for a later
    // smaller size.
    if (viewport_width > 2300 || viewport_height > 2300) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
    }
}

plat::WindowHandle create_main_window(AppWindow* window) {
    // The main thread keeps to processor 1, above normal priority; the parallel loops' pool
    // is made first so that it is not confined with it.
    plat::start_parallel_pool();
    plat::set_thread_processor(nullptr, main_thread_processor);
    plat::set_thread_priority(nullptr, 1);
    plat::WindowHandle handle = plat::create_window(window_caption, true);
    // A null return makes run_application end the process.
    if (!handle) return nullptr;
    if (window->on_window_create(handle) != 1) {
        plat::destroy_window(handle);
        return nullptr;
    }
    // hwnd is set only after a successful create, so apply_drawable_size returns early for any
    // tick run during on_window_create.
    window->hwnd = handle;
    return handle;
}

void dispatch_window_message(AppWindow* window, const plat::WindowMessage& message) {
    switch (message.kind) {
    case plat::MessageKind::Destroy: plat::post_quit_message(0); break;
    case plat::MessageKind::Size: window->on_window_size(window->hwnd, message.width, message.height); break;
    case plat::MessageKind::Close:
        // Only a yes lets the window close; the game never says yes.
        if (window->on_window_close(window->hwnd) == 1) plat::destroy_window(window->hwnd);
        break;
    default: break;
    }
}

int run_message_loop(AppWindow* window) {
    plat::WaitableTimer timer;
    bool first_turn = true;
    for (;;) {
        plat::WindowMessage message;
        bool quit = false;
        int quit_code = 0;
        // Takes at most one message per turn, so a backlog of messages drains at one per frame
        // period.
        if (plat::peek_message(&message, true)) {
            if (message.kind == plat::MessageKind::Quit) {
                quit = true;
                quit_code = message.code;
            } else {
                dispatch_window_message(window, message);
            }
        }
        // The first turn runs at once. Each later turn waits for the timer armed on the turn
        // before, so turns start about 66.7 ms apart (666666 x 100 ns), which is roughly 15 per
        // second.
        if (!first_turn) plat::wait_timer(&timer);
        first_turn = false;
        plat::set_timer_relative(&timer, frame_period_ns);
        window->on_window_tick(window->hwnd);
        // A Quit message still gets one more tick before its code is returned.
        if (quit) return quit_code;
    }
}

int run_application() {
    AppWindow window;
    // Without a window the game cannot run: say so rather than end as a success.
    if (!create_main_window(&window)) plat::fatal_exit(plat::ExitPlace::no_window);
    plat::show_window_maximised(window.hwnd);
    return run_message_loop(&window);
}
