// Lighting presets: the frame light over the ship (11), the maze bridges' light (5) and the
// bridge damage effects' lights (4), applied at once on the GL thread or recorded by the
// scene worker as a LightSetup and an apply_lighting op; and the level build's light set-up.
#pragma once

#include <cstdint>

struct World;
struct LightSetup;

// The preset the game frame applies to the whole frame: -1 before the first level build.
extern int32_t current_light_preset;

// Level build, main thread: light model, material and the eight lights to their defaults.
void init_lighting();
// Level build, right after init_lighting: the frame preset 11, every light off.
void reset_lighting();
// Material and light 0 (and lights 1, 2 by flag) to black, unit constant attenuation and an
// undirected spot; nothing is enabled or disabled.
void reset_basic_lights(World* w, bool light1, bool light2);
// The GL normal along the view (look-at minus eye, normalised).
void aim_normal_at_view();
// Records the preset (deferred_draw_mode set and execute clear) or applies it at once.
// Preset 11 moves the caller's centre to 333.3 above the ship; exit 1212 while the ship is
// held in zone-local coordinates.
void apply_lighting_preset(World* w, int32_t type, float centre[3], const float second_point[3], float radius,
                           int32_t seed, const float colour[3], uint8_t execute);
// The replay's executor of a recorded preset (the replay has pushed GL_LIGHTING_BIT).
void execute_recorded_light(const LightSetup& setup);
