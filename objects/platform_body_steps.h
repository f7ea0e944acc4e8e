// The build-mode steps of the platform body, shared by its three files.
#pragma once

#include <cstdint>

#include "math/vector_math.h"
#include "world/outline.h"

struct BodyBuild {
    Outline* outline;
    bool plain_floor;
    const float* colour;
    bool tall_bands;
    bool top_object;
    bool far;
    bool corner_lines;
    float step;       // angle step 6.283 / sides
    bool flat_pad;
    bool crown_active;
};

// A segment direction made unit; a degenerate one becomes a random unit direction.
Vec2 unit_direction_or_random(Vec2 direction);

void draw_body_pads(const BodyBuild& b);
void draw_body_floor_disc(const BodyBuild& b);
void draw_body_lid(const BodyBuild& b);
void draw_body_fence_ring(const BodyBuild& b);
void draw_body_ramps(const BodyBuild& b);
void draw_body_scatter(const BodyBuild& b);
void add_outline_items(const BodyBuild& b);
