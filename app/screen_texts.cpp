// The game frame's own texts: the scroll lines, the help overlay, the frames-per-second line.
#include "app/screen_texts.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame_state.h"
#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "hud/help_texts.h"
#include "hud/hud_overlays.h"
#include "hud/text_items.h"
#include "hud/vector_font.h"
#include "platform/platform.h"

int32_t fps_frame_count;
int32_t fps_value;
uint32_t fps_window_start;

namespace {

// Scroll line n is stored at index n - 1; the array has scroll_line_count (17) entries.
const char* const scroll_texts[scroll_line_count] = {
    "welcome to quelb version 1.0 , written and composed by one developer over many nights",
    "you can look at the scroll for hints and tips on how to play quelb... please be aware of the "
    "min system specs",
    "all graphics in this game have been made with mathematical processes and functions",
    "the song changing jukebox keys are right hand -plus and minus- this changes the drevix tune , "
    "for in game only",
    "new versions of quelb will be available online at the pages mentioned in the included quelb "
    "manual",
    "the calculating screen contains the basic directions on how to play the game",
    "you can achieve higher frame rates in this game by having the camera zoomed in closer",
    "it is possible within the fractilian landscape to travel in one direction and see all of the "
    "probabilistic maze",
    "quelb takes pretty much all of the juice from a quad core cpu. minimizing background task "
    "activity is faster",
    "the numeric keypad -plus- and -minus- keys are the secret juke box song selector. check out "
    "the drevix music machine sequences",
    "to get more wind you must suck in the blue topped flowers or the dust balls",
    "for more fun stuff check out some of my web pages",
    "the mazes were first drawn on squared paper , then the paper was given to a random number "
    "generator",
    "thanks to all of the dead scientists who indirectly participated in the making of this "
    "odditiy",
    "much of the graphics that you see are -orders of magnitute- more complex than a typical "
    "mandelbrot fractal iteration plot",
    "development will continue on quelb the video game through the year 2011",
    "if you can read this you have played for a long time. go outside and look at a real "
    "landscape",
};

const char welcome_lines[] = "welcome to quelb^freeware version^please see the attached manual for more instructions";

int32_t text_length(const char* s) { return static_cast<int32_t>(std::strlen(s)); }

// The help picture of the HUD overlays, under the welcome lines.
void draw_help_picture() { draw_text_picture(0.5f, 0.0f); }

}  // namespace

int scroll_line_due(int32_t count) {
    int32_t m = count % 31000;
    if (m <= 0 || m % 1000 != 0 || m / 1000 > 17) return 0;
    return m / 1000;
}

const char* scroll_line_text(int line) {
    if (line < 1 || line > scroll_line_count) return nullptr;
    return scroll_texts[line - 1];
}

const char* help_welcome_text() { return welcome_lines; }

const char* help_directions_text(uint8_t gamepad) {
    // The buffer is as large as the larger of the two direction texts. It is static, so each call
    // overwrites the text returned by the call before.
    static char text[sizeof keyboard_directions_short > sizeof gamepad_directions ? sizeof keyboard_directions_short
                                                                                  : sizeof gamepad_directions];
    std::snprintf(text, sizeof text, "%s", gamepad == 0 ? keyboard_directions_short : gamepad_directions);
    return text;
}

TextItem make_scroll_line_item(const char* text) {
    return make_screen_text_item(text, text_kind_flicker, 0.0f, 0.0f, 1.0f, 0.95f, 0.95f, 0.001f,
                                 -0.01f);
}

void add_due_scroll_line(int32_t scroll_frame_count) {
    const int line = scroll_line_due(scroll_frame_count);
    if (line != 0) add_scroll_line(scroll_line_text(line));
}

void add_scroll_line(const char* text) { add_text_item(make_scroll_line_item(text)); }

void draw_help_overlay() {
    // The welcome lines pulse between black and white with clock 1.
    const float c = std::fabs(std::sin(animation_phase[1] * 6.283f + 0.154932f));
    set_gl_color(c, c, c);
    disable_gl_cap(GL_DEPTH_TEST);
    disable_lighting_guarded();
    draw_screen_text(welcome_lines, text_length(welcome_lines), 0.01f, 0.01f, font_outline_style);
    draw_help_picture();
    // The directions' brightness runs from 0.5 to 1.5 with clock 0.
    const float c2 = std::fabs(std::sin(animation_phase[0] * 6.283f)) + 0.5f;
    set_gl_color(c2, c2, c2);
    const char* directions = help_directions_text(gamepad_mode);
    draw_screen_text(directions, text_length(directions), 0.17f, 0.6f, font_outline_style);
    // Lighting and the depth test come back in the reverse order of how they were turned off.
    enable_lighting_guarded();
    enable_gl_cap(GL_DEPTH_TEST);
}

void start_fps_window() {
    fps_frame_count = 0;
    fps_window_start = plat::time_ms();
}

void count_fps_frame(uint32_t now_ms) {
    fps_frame_count += 1;
    // The unsigned subtraction still gives the right time when the millisecond clock wraps. The
    // frame that closes the window is counted in it; for example, 16 frames over 1050 ms give an
    // fps of 16.
    if (now_ms - fps_window_start > 1000u) {
        fps_value = fps_frame_count;
        fps_window_start = now_ms;
        fps_frame_count = 0;
    }
}

const char* format_fps_line(int32_t value) {
    static char line[32];
    // A static buffer: each call overwrites the line returned by the call before.
    std::snprintf(line, sizeof line, "fps %i", value);
    return line;
}

void draw_fps_line() {
    // The frame is counted here, so only steps that draw the line are included in the fps.
    count_fps_frame(plat::time_ms());
    disable_gl_cap(GL_DEPTH_TEST);
    set_gl_color(0.8f, 0.8f, 0.8f);
    disable_lighting_guarded();
    const char* line = format_fps_line(fps_value);
    draw_screen_text(line, text_length(line), 0.01f, 0.01f, font_outline_style);
    enable_lighting_guarded();
    enable_gl_cap(GL_DEPTH_TEST);
}
