// Blended-effect requests: drawers queue an EffectSlot during the first scene pass, and the
// blended-effect pass draws every queued slot once, after all zones are recorded.
#pragma once

#include <cstdint>

#include "models/textures/level_texture.h"

// Kinds of EffectSlot, by what the blended-effect pass (draw_blended_effects) draws.
enum class EffectSlotKind : int32_t {
    seeded_quad = 0,   // a textured quad with a seeded window of the texture
    textured_list = 1, // a display list under texture generation with level texture B
    shaded_quad = 2,   // a textured quad under the level's fragment-program variant
    detail_list = 3,   // a display list under the detail texture (no drawer queues it)
};

// The most slots one frame queues; a request beyond it is dropped, as a full particle pool
// drops a spawn.
constexpr int32_t effect_slot_limit = 510;

// Writes the slot at the table's count and counts it: corners (kinds 0, 2: four corners;
// kinds 1, 3: position then scale), colour, alpha, live 1, the seed, and the GL name: own_name
// when use_own_name is set, else level texture A or B by texture_select mod 2. Returns the
// slot's index, or -1 (nothing written) when the frame already holds effect_slot_limit.
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed);

// The game frame's reset, before the scene passes: no slot is queued.
void clear_effect_slots(LevelTexture* table);
