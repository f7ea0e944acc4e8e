// What the model library's builders call in the program above them (the loading screen, the
// lift drawers, the music machine, the window). The shell sets the whole table at start-up; a
// call through an unset member does nothing.
#pragma once

#include <cstdint>

struct ModelLibrary;

struct ModelHooks {
    // One progress frame of the loading screen for a stage code (models/progress_codes.h).
    void (*show_progress)(int32_t code) = nullptr;
    // The lift bodies' 20 x 8 lists (the object renderers draw them); unset, none is built.
    void (*compile_lift_lists)(ModelLibrary* lib) = nullptr;
    // A sound effect on deck A: effect id, volume step 0..10.
    void (*play_sound_effect)(int32_t id, int32_t volume_step) = nullptr;
    // The impostor bake's wait screen: "please wait" and the logo in the current colour.
    void (*draw_wait_text)() = nullptr;
    // Swaps the window's buffers.
    void (*present_frame)() = nullptr;
};

extern ModelHooks model_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool model_hooks_complete(const ModelHooks& h) {
    static_assert(sizeof(ModelHooks) == 5 * sizeof(void (*)()), "a new member is checked here too");
    return h.show_progress && h.compile_lift_lists && h.play_sound_effect && h.draw_wait_text && h.present_frame;
}

// The effect played when the object groups are built: the music machine's launch effect.
constexpr int32_t library_built_sound = 15;
constexpr int32_t full_volume_step = 10;
