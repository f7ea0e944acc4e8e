// Drawers of this folder that the platform drawer calls and whose work lands separately:
// declared here with their final signatures, empty until then.
#pragma once

#include <cstdint>

struct LevelTexture;
struct MarkRing;

// The 10 x 10 code panel at the current matrix.
void draw_cell_grid(uint32_t seed, int32_t code1, int32_t code2, int32_t code3);
// Every mark of the zone that carries the key; true when one does.
bool draw_marks_with_key(MarkRing* ring, int32_t key, int32_t zone);
// Queues one blended effect of the frame; the slot written.
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed);
