// The loading screen: the splash and the stage screen, throttled to one redraw per 100 ms of
// work, and left undrawn while the same picture is still on screen; and the wave splash, which
// shares its frame step and its throttle.
#include "hud/loading_screen.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/view_state.h"
#include "hud/help_texts.h"
#include "hud/screen_lists.h"
#include "hud/vector_font.h"
#include "models/progress_codes.h"
#include "models/shapes/logo_picture.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"
#include "world/world.h"

uint32_t loading_screen_last_ms = 0;
int32_t loading_screen_last_code = 0;
int32_t loading_screen_redraws = 0;
int32_t loading_screen_repeats = 0;
float loading_screen_pulse = 0.0f;
LoadingClock loading_clock = plat::time_ms;
LoadingKeyReader loading_key_reader = plat::get_async_key_state;

const char* const WAVE_SPLASH_BANNER =
    "drevix music machine^tuning the oscillators, one moment^drevix version 0.665";

LoadingScreenHooks loading_screen_hooks;

namespace {

const char release_notice[] =
    "quelb - a probabilistic maze game^free release , not for sale^every picture and sound is "
    "made by formulas^please wait while the worlds are grown";

bool has_drawn = false;
bool wave_splash_drawn = false;
uint32_t wave_splash_last_ms = 0;
char level_code_text[8] = {};
int32_t own_disc_list = 0;

int32_t text_length(const char* s) { return static_cast<int32_t>(std::strlen(s)); }

// A filled unit disc, 0.2 rad per step, for as long as the shape library has not built its
// own.
int32_t build_own_disc_list() {
    const int32_t id = static_cast<int32_t>(glGenLists(1));
    open_guarded_list(static_cast<uint32_t>(id));
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, 0.0f);
    for (float a = 0.0f; a < 6.283f; a += 0.2f) glVertex3f(std::cos(a), std::sin(a), 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glEnd();
    close_guarded_list();
    return id;
}

void draw_halo_line(const char* text, float fx, float fy, float r, float g, float b) {
    draw_halo_text(text, text_length(text), fx, fy, r, g, b);
}

bool in_title_mode() { return loading_screen_hooks.title_mode ? loading_screen_hooks.title_mode() : true; }
uint8_t gamepad_game() { return loading_screen_hooks.gamepad_mode && loading_screen_hooks.gamepad_mode() ? 1 : 0; }

void quit_on_f10() {
    if (loading_key_reader(plat::vk::fkey(10)) & 0x8000) plat::quit_process();
}

// One pending window message taken off the queue, not dispatched.
void take_one_message() {
    plat::WindowMessage message;
    plat::peek_message(&message, true);
}

// The step every progress frame shares: F10 held ends the process; then, drawing at once,
// lighting and depth test off, cleared to black, the picture, glFinish, one pending window
// message taken off the queue, presented, depth test back on.
template <typename DrawPicture>
void run_splash_frame(DrawPicture draw_picture) {
    quit_on_f10();
    if (!plat::has_gl_context() || !gl_calls_allowed()) return;
    plat::advise_heap_huge_pages();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_picture();
    glFinish();
    take_one_message();
    if (loading_screen_hooks.present_frame) loading_screen_hooks.present_frame();
    glEnable(GL_DEPTH_TEST);
}

// Everything the stage screen or the splash shows. A redraw whose picture equals the one still on
// screen (nothing presented since) would present the very same pixels, so it is left out.
struct ShownPicture {
    int32_t code, level_number;
    bool title, gamepad;
    char level_code[4];
    int32_t width, height, disc;
    int64_t swaps;  // plat::swap_count() once it was presented

    bool operator==(const ShownPicture&) const = default;
};

bool picture_on_screen = false;
ShownPicture shown_picture{};

ShownPicture picture_of(int32_t code) {
    ShownPicture p{};
    p.code = code;
    p.level_number = level;
    p.title = in_title_mode();
    p.gamepad = gamepad_game() != 0;
    std::memcpy(p.level_code, level_code_text, sizeof p.level_code);
    p.width = viewport_width;
    p.height = viewport_height;
    p.disc = disc_list[0];
    p.swaps = plat::swap_count();
    return p;
}

}  // namespace

const char* format_loading_stage_line(int32_t level_number, int32_t code) {
    static char line[64];
    std::snprintf(line, sizeof line, "level %i - sec %i", level_number, code);
    return line;
}

const char* loading_controls_text(uint8_t gamepad) {
    static char text[sizeof keyboard_directions_long > sizeof gamepad_directions ? sizeof keyboard_directions_long
                                                                                 : sizeof gamepad_directions];
    std::snprintf(text, sizeof text, "%s", gamepad == 0 ? keyboard_directions_long : gamepad_directions);
    return text;
}

const char* loading_release_notice() { return release_notice; }

void set_current_level_code_text(const char* code) {
    std::snprintf(level_code_text, sizeof level_code_text, "%s", code ? code : "");
}

const char* current_level_code_text() { return level_code_text; }

int32_t loading_disc_list() {
    if (disc_list[0] != 0) return disc_list[0];
    if (own_disc_list == 0 && plat::has_gl_context()) own_disc_list = build_own_disc_list();
    return own_disc_list;
}

void draw_loading_splash() {
    draw_halo_line(release_notice, 0.01f, 0.01f, 1.0f, 0.5f, 0.0f);
    draw_list_on_screen(0.4f, 0.5f, 1.0f, logo_list, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f);
}

void draw_loading_stage_screen(int32_t code) {
    draw_list_on_screen(75.0f, 75.0f, 1.0f, loading_disc_list(), 0.5f, 0.25f, 0.0f, 0.0f, 0.2f);
    draw_halo_line("calculating...", 0.4f, 0.2f, 1.0f, 1.0f, 1.0f);
    if (!in_title_mode()) {
        const int32_t n = static_cast<int32_t>(strnlen(level_code_text, 4));
        draw_halo_text(level_code_text, n, 0.47f, 0.285f, 1.0f, 0.0f, 0.0f);
    }
    draw_halo_line("this usually takes about 60 seconds", 0.25f, 0.4f, 1.0f, 0.5f, 0.0f);
    draw_halo_line(format_loading_stage_line(level, code), 0.25f, 0.5f, 1.0f, 1.0f, 0.0f);
    draw_halo_line(loading_controls_text(gamepad_game()), 0.05f, 0.55f, 1.0f, 1.0f, 1.0f);
}

void show_loading_screen(int32_t code) {
    const uint32_t now = loading_clock();
    // The interval runs from the end of the last redraw, so a redraw slower than the interval
    // still leaves the interval's work between two redraws. The unsigned difference keeps the
    // throttle right across the clock's wrap, and the first call draws whatever the clock reads.
    if (has_drawn && now - loading_screen_last_ms < loading_redraw_interval_ms) return;
    has_drawn = true;
    loading_screen_last_code = code;
    loading_screen_pulse += 0.01f;
    if (loading_screen_pulse > 1.0f) loading_screen_pulse = 0.0f;
    const ShownPicture picture = picture_of(code);
    if (picture_on_screen && picture == shown_picture) {
        quit_on_f10();
        take_one_message();
        ++loading_screen_repeats;
        loading_screen_last_ms = loading_clock();
        return;
    }
    ++loading_screen_redraws;
    run_splash_frame([code] {
        if (code == progress_splash)
            draw_loading_splash();
        else
            draw_loading_stage_screen(code);
    });
    shown_picture = picture_of(code);
    picture_on_screen = true;
    loading_screen_last_ms = loading_clock();
}

const char* format_wave_splash_count(int table) {
    static char text[64];
    std::snprintf(text, sizeof text, "^^^generating waves %i", table);
    return text;
}

void draw_wave_splash(int table) {
    // Throttled to 100 ms from the end of its last frame, as the loading screen: the tables
    // fill in parallel, a few milliseconds each, and a frame per table (cleared, finished and
    // presented) would cost the start-up more than the tables. F10 is read at every frame
    // drawn, so a held F10 still ends the start-up within 100 ms of table work.
    if (wave_splash_drawn && loading_clock() - wave_splash_last_ms < loading_redraw_interval_ms) return;
    wave_splash_drawn = true;
    picture_on_screen = false;
    run_splash_frame([table] {
        glColor3f(1.0f, 1.0f, 0.0f);
        const char* count = format_wave_splash_count(table);
        draw_screen_text(WAVE_SPLASH_BANNER, text_length(WAVE_SPLASH_BANNER), 0.01f, 0.01f,
                         font_outline_style);
        draw_screen_text(count, text_length(count), 0.01f, 0.01f, font_outline_style);
        draw_list_on_screen(0.4f, 0.5f, 1.0f, logo_list, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f);
    });
    wave_splash_last_ms = loading_clock();
}

void reset_loading_screen() {
    has_drawn = false;
    wave_splash_drawn = false;
    wave_splash_last_ms = 0;
    loading_screen_last_ms = 0;
    loading_screen_last_code = 0;
    loading_screen_redraws = 0;
    loading_screen_repeats = 0;
    picture_on_screen = false;
    loading_screen_pulse = 0.0f;
}
