// The game frame on the main thread: GL state and the frame light, the level textures, the
// banners and the freeze, the frustum and the view-ray pick, the zones to show, the ship's
// zone test, the two recorded scene passes, the HUD, the snapshot, the camera hold, the fall
// reset and the level completion.
#pragma once

#include <cstdint>

struct World;

// The steps of the frame on the main thread, in order, as the step clock sees them end.
enum GameFrameStep : int32_t {
    frame_step_begin,         // the frame is entered
    frame_step_setup,         // GL state, light, level textures, banners, frustum, zone tests
    frame_step_pass_1,        // pass 1 recorded and replayed
    frame_step_overlay,       // the ring particles and the player overlay
    frame_step_pass_2,        // pass 2 recorded and replayed
    frame_step_hud_sprites,   // the tinted HUD sprites
    frame_step_zone_objects,  // the zone object lists
    frame_step_goal_marker,   // the goal marker
    frame_step_hud,           // compass, gauges, texts, banners
    frame_step_text_items,    // the scrolling text items
    frame_step_snapshot,      // the snapshot read-back
    frame_step_end,           // camera hold, fall reset, level completion
    game_frame_step_count
};

// The worker hand-offs live in the shell: it sets the whole table at start-up. Unset, the
// workers are not woken and a scene pass records nothing.
struct GameFrameHooks {
    void (*start_workers)() = nullptr;               // wakes the simulation and half workers
    void (*run_scene_pass)(int32_t pass) = nullptr;  // one recorded pass, replayed on this thread
};
extern GameFrameHooks game_frame_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool game_frame_hooks_complete(const GameFrameHooks& h) {
    static_assert(sizeof(GameFrameHooks) == 2 * sizeof(void (*)()), "a new member is checked here too");
    return h.start_workers && h.run_scene_pass;
}

// Called when a GameFrameStep has ended: a benchmark's clock, set by no one in the program.
extern void (*game_frame_step_probe)(int32_t step);

// Frames the welcome and the game-over banners run.
constexpr uint32_t banner_frames = 45;

// The game frame proper; main thread, GL current, called once per frame in the game state.
void run_game_frame(World* w);

// Steps of the frame that tests reach on their own.
// The state the frame's drawing starts from: depth test and fog on, lighting, blending and the
// alpha test off, the stippled stencil mask, and the frame light.
void set_up_frame_drawing(World* w);
// The banner timers and ship_frozen; false when the game-over banner has run out (restart
// requested, nothing more is drawn this frame).
bool update_banners(World* w);
// Goal mode: the drawn flag of each active zone by its sphere against the frustum.
void mark_goal_mode_zones(World* w);
// Gravity and the infection mode's ceiling on the ship's vertical speed and height.
void apply_gravity_and_ceiling(World* w);
// The camera hold by a bridge (goal mode) and its end.
void update_bridge_camera_hold(World* w);
// A ship fallen 200 below the lowest zone goes back to zone 0's centre.
void reset_fallen_ship(World* w);
// The grey of a gauge's disc from its gain and loss flash timers.
float gauge_grey(uint32_t gain_frame, uint32_t loss_frame);
// The HUD of the World: compass and upgrade panel (goal mode), the health, bombs and wind
// gauges, the infection count (infection mode), the level code and number, the banners and
// the pause line.
void draw_hud(World* w);
// The texts of the HUD: the level number's first digit, and the banner lines.
char level_number_digit(int32_t level_number);
