/*
 * Uses effect_count as a per-frame cursor into the LevelTexture's fixed slot table. Each request
 * fills the slot at the cursor and moves the cursor on, and the reset returns it to zero so the
 * next frame overwrites from slot 0.
 */
#include "objects/effect_slots.h"

#include <cstring>

int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed) {
    const int32_t index = table->effect_count;
    if (index < 0 || index >= effect_slot_limit) return -1;
    EffectSlot& s = table->effect_slot_table[index];
    std::memcpy(s.corners, corners, sizeof s.corners);
    std::memcpy(s.colour, colour, sizeof s.colour);
    s.alpha = alpha;
    s.live = 1;
    // texture_select -3 gives -3 % 2 = -1, not 1, so negative odd values pick texture A.
    s.gl_name = use_own_name ? own_name : (texture_select % 2 == 1 ? table->texture_name_b : table->texture_name_a);
    s.seed = seed;
    s.kind = kind;
    table->effect_count = index + 1;
    return index;
}

void clear_effect_slots(LevelTexture* table) { table->effect_count = 0; }
