/*
 * Draws a zone's pickup markers and the landscape cells marked in play. Each live marker is culled
 * by the frustum and by an 8,000 eye-distance cut. It then advances its animation counter and
 * draws by kind. Upgrades draw a coloured stack with a random brightness, bombs a black wave part,
 * and health markers a green lattice. The bomb and health drawings use a detail level taken from
 * distance. Each used marked cell picks one of twenty lattice tiles from its column and row, and
 * draws it three cells wide at a random grey.
 */
#include "scene/marker_drawing.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "objects/part_clock.h"
#include "objects/pickup_marker_parts.h"
#include "view/culling.h"
#include "world/landscape.h"
#include "world/pickup_marker.h"
#include "world/world.h"

namespace {

constexpr float marker_cut_distance = 8000.0f;
// The level is the truncated distance times this step. For example, an eye distance of 4,500 gives
// level 3.
constexpr float marker_level_step = 0.00066666666f;  // one level per 1,500 units
constexpr int32_t marked_tile_first = 1040;          // twenty lattice tiles from here
constexpr int32_t marked_tile_patterns = 20;

struct UpgradeColour {
    PickupKind kind;
    float colour[3];
};
// Searched by kind at draw time. A kind missing from this table draws no stack.
constexpr UpgradeColour upgrade_colours[] = {
    {pickup_upgrade_1, {0.8f, 0.0f, 0.0f}},
    {pickup_upgrade_2, {0.0f, 0.8f, 0.0f}},
    {pickup_upgrade_3, {0.0f, 0.0f, 0.8f}},
};

// Reads the three-dimensional lattice_walk_lists as one flat array, so a single index reaches any
// entry.
int32_t lattice_walk_entry(int32_t flat) {
    const int32_t* lists = &model_library.lattice_walk_lists[0][0][0];
    return lists[flat];
}

}  // namespace

int32_t choose_pickup_marker_level(int32_t kind, float distance) {
    const int32_t level = truncate_to_int32(distance * marker_level_step);
    // Bombs never go below level 3. A bomb at distance 1,000 computes level 0 and is raised to 3,
    // while a health marker there stays at 0.
    return kind == pickup_bomb ? std::clamp(level, 3, 9) : std::clamp(level, 0, 7);
}

void draw_pickup_markers(PickupMarkerPool* pool) {
    // Lighting is switched off once around the whole pool and switched back on after the last
    // slot.
    disable_lighting_guarded();
    for (int32_t slot = 0; slot < marker_pool_capacity; ++slot)
        if (pool->slots[slot].alive) draw_pickup_marker(pool, slot);
    enable_lighting_guarded();
}

void draw_pickup_marker(PickupMarkerPool* pool, int32_t slot) {
    PickupMarker& m = pool->slots[slot];
    const PartClock clock(part_pickups, &m);
    float p[3] = {m.position[0], m.position[1], m.base_height};
    float q[3] = {p[0], p[1], p[2]};
    if (!test_sphere_in_frustum(&world, q, m.radius)) return;
    float e[3] = {p[0], p[1], p[2]};
    const float d = get_eye_distance(&world, e);
    // The negated test also rejects a NaN distance, since any comparison with NaN is false.
    if (!(d <= marker_cut_distance)) return;
    select_modelview_matrix();
    m.anim_counter = static_cast<int16_t>(m.anim_counter + 1);
    // The counter runs up to anim_limit and then wraps. With a limit of 10 it takes the values 0
    // to 10.
    if (m.anim_counter > m.anim_limit) m.anim_counter = 0;
    const int32_t level = choose_pickup_marker_level(m.kind, d);
    switch (static_cast<PickupKind>(m.kind)) {
        case pickup_upgrade_1:
        case pickup_upgrade_2:
        case pickup_upgrade_3: {
            const int32_t r = take_random_int();
            // A fresh draw is made on every call, so the brightness changes from frame to frame.
            const float brightness = static_cast<float>(r) * k_random_unit * 0.5f + 0.5f;
            for (const UpgradeColour& u : upgrade_colours)
                if (u.kind == m.kind) draw_marker_stack(p[0], p[1], m.ground_height, u.colour, brightness, m.anim_counter);
            break;
        }
        case pickup_bomb: {
            const float black[3] = {0.0f, 0.0f, 0.0f}, size[3] = {20.0f, 20.0f, 20.0f};
            draw_wave_marker_part(p[0], p[1], m.ground_height, black, size, level, m.seed);
            break;
        }
        case pickup_health: {
            const float green[3] = {0.0f, 1.0f, 0.0f};
            draw_marker_lattice(p[0], p[1], m.ground_height, level, m.seed, green);
            break;
        }
    }
}

void draw_marked_landscape_cells(Landscape* l) {
    const RectRecord& r = l->rect;
    const float x0 = std::min(r.c0.x, r.c2.x), y0 = std::min(r.c0.y, r.c1.y);
    const float w = rect_width(r) / static_cast<float>(landscape_side);
    const float h = rect_height(r) / static_cast<float>(landscape_side);
    for (const MarkedCell& cell : l->marked_cell_ring) {
        if (cell.used != 1) continue;
        // Indexes past the grid are held to the last row or column, so such a cell draws at the
        // edge.
        const int32_t c = std::min<int32_t>(cell.i, landscape_side - 1);
        const int32_t row = std::min<int32_t>(cell.j, landscape_side - 1);
        // For example, c = 12 and row = 3 give (1 + 2 + 3 + 3) % 20 = 9, which selects tile 1049.
        const int32_t pattern = (c % 11 + c % 5 + row % 13 + row % 7) % marked_tile_patterns;
        push_matrix();
        // The grey is a random unit plus 0.2, capped at 1.
        const float g = std::min(static_cast<float>(take_random_int()) * k_random_unit + 0.2f, 1.0f);
        set_gl_color(g, g, g);
        translate_matrix(x0 + static_cast<float>(c) * w, y0 + static_cast<float>(row) * h, 10.0f);
        // The tile is scaled to three cells in each direction from the cell's lower corner, 30
        // high.
        scale_matrix(3.0f * w, 3.0f * h, 30.0f);
        call_display_list(lattice_walk_entry(marked_tile_first + pattern));
        pop_matrix();
    }
}
