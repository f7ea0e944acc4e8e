#include "objects/pending_zonepass.h"

#include "models/textures/level_texture.h"

void draw_platform(Platform*) {}

// The slot is written so that the effect pass has something to draw; the owner's version
// replaces this one.
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed) {
    if (table->effect_count >= effect_slot_capacity - 2) return -1;
    const int32_t n = table->effect_count;
    EffectSlot& s = table->effect_slot_table[n];
    for (int k = 0; k < 12; ++k) s.corners[k] = corners[k];
    for (int k = 0; k < 3; ++k) s.colour[k] = colour[k];
    s.alpha = alpha;
    s.live = 1;
    s.gl_name = use_own_name ? own_name : texture_select % 2 == 0 ? table->texture_name_a : table->texture_name_b;
    s.seed = seed;
    s.kind = kind;
    table->effect_count = n + 1;
    return n;
}
