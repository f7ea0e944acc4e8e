/*
 * The heading emblem drawer's body is empty; calls draw nothing.
 */
#include "hud/pending_overlay.h"

void draw_heading_emblem(const float*, const float*, float, int32_t, int32_t, float, float, const float*, int32_t,
                         uint8_t, const float*) {}
