/*
 * The spoke fan drawer has an empty body and draws nothing.
 */
#include "hud/pending_particles.h"

void draw_spoke_fan(const float*, float, const float*, uint8_t, uint8_t, const float*, int32_t, float, int32_t,
                    int32_t, int32_t) {}
