// The spoke fan as the heading-emblem drawer gives it; declared here until that drawer is
// merged (hud/heading_emblem.h).
#pragma once

#include <cstdint>

void draw_spoke_fan(const float centre[2], float distance, const float scale[3], uint8_t jitter, uint8_t bands,
                    const float colour[3], int32_t, float height, int32_t progress, int32_t total, int32_t count);
