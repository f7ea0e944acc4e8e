// The heading emblem (a small mirrored emblem turned to a heading, now and then sending a ring
// of particles out) and the spoke fan (bands or parabolas round a centre that turn and shrink
// as a progress runs to its total). Both draw through the GL command layer.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

// Emblem draws since the last particle ring; shared by every caller, never reset.
extern int32_t emblem_ring_counter;

// Draws the library's emblem object at the current matrix origin (the caller translates to
// the object); `position` places only the particle ring. progress == total gives an emblem of
// size 0; a total of 0 reads as a ratio of 0. The unnamed float is not read. The line width is
// set to 2 only when drawing at once.
void draw_heading_emblem(Vec2 position, Vec2 heading, float, int32_t total, int32_t progress,
                         float ring_size, float ring_height, const float ring_colour[3], int32_t zone,
                         uint8_t relative, const float origin[2]);

// n spokes round the centre: band strips (bands set) or parabolas, turned by 90 x (1 - d / e)
// and as long. Two draws per spoke, three with jitter. The unnamed int is not read; a total
// of 0 reads as a ratio of 0.
void draw_spoke_fan(const float centre[2], float distance, const float scale[3], uint8_t jitter, uint8_t bands,
                    const float colour[3], int32_t, float height, int32_t progress, int32_t total, int32_t count);
