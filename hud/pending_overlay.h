// Stand-in until the heading emblem is merged: the player overlay's suck and blow emblems.
#pragma once

#include <cstdint>

void draw_heading_emblem(const float position[2], const float heading[2], float, int32_t total, int32_t progress,
                         float ring_size, float ring_height, const float ring_colour[3], int32_t zone,
                         uint8_t relative, const float origin[2]);
