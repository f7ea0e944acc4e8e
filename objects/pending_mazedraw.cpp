/*
 * Empty definitions of the maze, item, grid and marker entry points: none of them draws or records
 * anything. queue_effect_entry returns -1, which callers read as a full table, and
 * draw_marks_with_key returns false, as if no mark carried the key.
 */
#include "objects/pending_mazedraw.h"

int32_t queue_effect_entry(LevelTexture*, int32_t, const float*, const float*, float, uint8_t, const float*,
                           const float*, int32_t, uint8_t, int32_t, int32_t, int32_t, int32_t) {
    return -1;
}
bool draw_marks_with_key(MarkRing*, int32_t, int32_t) { return false; }
void draw_bridge_damage_effects(Bridge*, int32_t, const float (*)[3], Vec2, Vec2, Vec2, Vec2, uint8_t) {}
void draw_hub_feature(Outline*, uint8_t, int32_t, int32_t, int32_t, int16_t, int16_t, int16_t, int32_t, uint8_t,
                      uint8_t, int32_t, uint8_t, uint8_t) {}
void draw_marker_stack(const float*, float, const float*, float, int32_t) {}
void draw_wave_marker_part(const float*, float, const float*, const float*, int32_t, int32_t) {}
void draw_marker_lattice(const float*, float, int32_t, int32_t, const float*) {}
void draw_ring_puff(const float*, int32_t, int32_t) {}
void draw_ring_column(const float*, int32_t, int32_t) {}
void call_composite_list(const ModelLibrary*, int32_t, int32_t, int32_t, uint8_t, const float*, float) {}
