/*
 * Empty bodies for the platform drawer's calls: nothing is drawn, no mark matches, and slot 0 is
 * reported.
 */
#include "objects/pending_platforms.h"

void draw_cell_grid(uint32_t, int32_t, int32_t, int32_t) {}

bool draw_marks_with_key(MarkRing*, int32_t, int32_t) { return false; }

int32_t queue_effect_entry(LevelTexture*, int32_t, const float*, const float*, float, bool, int32_t, int32_t,
                           int32_t) {
    return 0;
}
