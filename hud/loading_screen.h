// The loading screen drawn by long builders on the main thread, and the music machine's
// splash drawn while its wavetables are generated.
//
// show_loading_screen redraws a full-screen progress picture when 100 ms have passed since the
// end of its last redraw, and presents it at once; progress_splash (1000) shows the splash, any
// other code the stage screen with that code. A picture equal to the one still on screen (the
// same code, level, modes and window, nothing presented since) is not drawn again: the call
// only restarts the interval. F10 held at a redraw ends the process with code 0, and each
// redraw, drawn or not, takes one pending window message. Recording off.
#pragma once

#include <cstdint>

// What the screens take from the program's shell: presenting a frame (SwapBuffers through the
// window's device context) and the modes the stage screen shows. The shell sets the whole
// table at start-up; unset, nothing is presented and the modes read as the title of a
// keyboard game.
struct LoadingScreenHooks {
    void (*present_frame)() = nullptr;
    bool (*title_mode)() = nullptr;
    bool (*gamepad_mode)() = nullptr;
};

extern LoadingScreenHooks loading_screen_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool loading_screen_hooks_complete(const LoadingScreenHooks& h) {
    static_assert(sizeof(LoadingScreenHooks) == 3 * sizeof(void (*)()), "a new member is checked here too");
    return h.present_frame && h.title_mode && h.gamepad_mode;
}

constexpr uint32_t loading_redraw_interval_ms = 100;

extern uint32_t loading_screen_last_ms;  // clock at the end of the last redraw
extern int32_t loading_screen_last_code;
extern int32_t loading_screen_redraws;   // redraws so far
extern int32_t loading_screen_repeats;   // redraws left out: their picture was still on screen
extern float loading_screen_pulse;       // 0..1, +0.01 per redraw

// Draws one progress frame for a stage code, at most every 100 ms.
void show_loading_screen(int32_t code);

// The two pictures, drawn at once into the current framebuffer without presenting.
void draw_loading_splash();
void draw_loading_stage_screen(int32_t code);

// One splash frame of the wavetable generation, before table `table`, when 100 ms have passed
// since the end of the last splash frame (or none was drawn since the reset): F10 held ends the
// process with code 0; then the banner, the count and the logo, presented at once.
void draw_wave_splash(int table);
// The splash's count "^^^generating waves <i>" (a static buffer) and the banner above it.
const char* format_wave_splash_count(int table);
extern const char* const WAVE_SPLASH_BANNER;

// The stage line "level %i - sec %i" (a static buffer).
const char* format_loading_stage_line(int32_t level_number, int32_t code);
// The controls help of a keyboard game (gamepad 0) or a gamepad game.
const char* loading_controls_text(uint8_t gamepad);
// The release notice of the splash.
const char* loading_release_notice();

// The code of the level being built, shown on the stage screen outside the title. World
// generation sets it when it picks a level code; empty until then.
void set_current_level_code_text(const char* code);
const char* current_level_code_text();

// The filled disc of the stage screen: the shape library's disc list once the start-up has
// built it; until then a unit disc of this file, compiled on first use.
int32_t loading_disc_list();

// Injection points for tests: the millisecond clock and the key reader.
using LoadingClock = uint32_t (*)();
using LoadingKeyReader = int16_t (*)(int vk);
extern LoadingClock loading_clock;
extern LoadingKeyReader loading_key_reader;
// Back to the state at program start (no redraw yet).
void reset_loading_screen();
