// The textured sphere section: a textured unit-sphere shell pierced by a lattice of windows
// whose pattern follows a phase value, optionally with a small library object on each window.
#pragma once

#include <cstdint>
#include <vector>

#include "math/rect.h"

// Draws into whatever list the caller is compiling (or records, with deferred_draw_mode set).
// phase_value a gives the phase a / 32767 x 6.283. list_ids and bounds hold at least 150
// entries each (the objects and their bounding rectangles, read together); only the width and
// height of a rectangle are used. Draws: two, plus six per placed object. Must be called
// outside glBegin; leaves the current colour, normal and texture coordinates as they were and
// the bound 2D texture's wrap modes at GL_REPEAT. Begin/end, vertices, normals, texture
// coordinates and texture parameters go to GL directly, and only on the GL thread.
void draw_textured_sphere_section(int32_t phase_value, const int32_t* list_ids,
                                  const RectRecord* bounds, uint8_t decorate);

// The windows of one phase value in drawing order, worked out once (no draws, no GL) for
// sections drawn many times at that phase.
struct SphereSectionWindows {
    struct Cell {
        int32_t band, segment;
        int32_t index;    // the cell's running number x 4, which picks its object
        float grey;       // its colour
        float half_edge;  // its placed object's half size
    };
    std::vector<Cell> cells;
};
void plan_sphere_section_windows(int32_t phase_value, SphereSectionWindows* out);
// The section of planned windows: the same calls and draws as from the phase value.
void draw_textured_sphere_section(const SphereSectionWindows& windows, const int32_t* list_ids,
                                  const RectRecord* bounds, uint8_t decorate);
// The draws of that section alone, without drawing it: what a list compiled later must find.
void take_textured_sphere_section_draws(const SphereSectionWindows& windows, uint8_t decorate);
