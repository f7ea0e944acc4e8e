// The consumer side of the GL command layer: the replay of the RenderQueue on the main
// thread while the scene worker records, the executor of one op, and the per-frame reset.
#pragma once

#include <cstdint>

#include "gl/render_queue.h"

namespace plat {
struct Event;
}

// Carries out one op. While replaying the side-table records come from the replay indexes
// and value/param/extra from the entry at replay_position; at once (deferred_draw_mode
// clear) quad is the caller's QuadCommand and value/param come from the scratch entry at
// queue_length. At once the ops that need a pass end the process (333, 444, 555).
void execute_render_op(int16_t op, const QuadCommand* quad, uint8_t arg);

// Main thread, with deferred_draw_mode set and the pass indexes at 0: follows the recording
// thread through the queue and returns once `done` is set and every recorded op has been
// replayed; then draws the array ops left pending.
void replay_render_queue_until(plat::Event* done);
// The same with the event named by set_scene_done_event (the scene worker's done event).
void replay_render_queue();
// Main thread, with deferred_draw_mode set, after a finished recording: replays the queue from
// its first entry, leaving out the entries and the array ops whose byte is set in
// `entries_left_out` and `array_ops_left_out` (their side-table records passed over; a null
// mask leaves out nothing). A picture of a pass without some of its drawers.
// An observer (when given) is called before and after each entry replayed, as an audit counts
// what each entry draws.
using ReplayObserver = void (*)(uint32_t index, const RenderOp& entry, bool after);
void replay_recorded_queue(const uint8_t* entries_left_out, const uint8_t* array_ops_left_out,
                           ReplayObserver observer = nullptr);
void set_scene_done_event(plat::Event* done);

// Main thread, once per game frame before the first pass, with the camera's view loaded:
// empties the LineBuffer and the render jobs, makes the base shader program current and
// gives the eye to the programs with the vertex shader, in the view's clip coordinates.
// Exits 3451234 (base mode outside 0..3) and 555212 (shader states still pushed).
void begin_render_frame();

// ---- What the replay calls in the program above it ---------------------------------------
// The shell sets the whole table at start-up; a call through an unset member does nothing
// (apply_lighting still pushes GL_LIGHTING_BIT, which its pop_attrib undoes).
struct ReplayHooks {
    // Sets up the GL lights of a recorded preset (execute = 1).
    void (*execute_lighting_preset)(const LightSetup& setup) = nullptr;
    // Draws the collected batches of the ambient particle pool.
    void (*draw_ambient_batches)() = nullptr;
    // Reads the camera eye position for the eye uniforms; (0, 0, 0) while unset.
    void (*read_eye_position)(float out[3]) = nullptr;
};

extern ReplayHooks replay_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool replay_hooks_complete(const ReplayHooks& h) {
    static_assert(sizeof(ReplayHooks) == 3 * sizeof(void (*)()), "a new member is checked here too");
    return h.execute_lighting_preset && h.draw_ambient_batches && h.read_eye_position;
}

// Texture on and off: GL_TEXTURE_2D together with the "texEnable" uniform (main thread).
void gl_texture_on();
void gl_texture_off();
