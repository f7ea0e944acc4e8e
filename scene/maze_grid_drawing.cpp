/*
 * Draws the floor of a zone's maze grid and applies its traps to the player ship. draw_maze_grid
 * measures the arena into a cell frame and finds the ship's cell. It then walks every column and
 * row. Each cell ticks its animation counter and eases its colour toward a delayed screen
 * snapshot. It takes a brightness from its distance to the ship's cell and a detail level from its
 * distance to the eye, and passes these to draw_cell_state as a CellDraw. draw_cell_state picks
 * geometry by the cell's state and, on the two ring states, hurts the ship. Every display list
 * here is drawn inside a pushed matrix already moved and scaled to one cell.
 */
#include "scene/maze_grid_drawing.h"

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_emitters.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/floor_cells.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Frames between taking a snapshot and reading it. Frame 25 reads the ring entry for frame 15, and
// frames 0 to 10 all read entry 0.
constexpr uint32_t snapshot_delay = 10;
constexpr int32_t snapshot_side = 100;
constexpr int32_t trap_age_period = 50;
constexpr int32_t hurt_flash_frames = 15;
constexpr int32_t object_cell_group = 5;

struct GridFrame {
    float x_min, y_min, x_max, y_max, cw, ch;
    int32_t columns, rows;
};

// Takes the min and max of the corners, so the rect's corners may be stored either way round.
// Callers must first check that columns and rows are at least one, as draw_maze_grid does, because
// cw and ch divide by them. An arena from -500 to 500 with 20 columns gives cw = 50.
GridFrame measure_grid(const Zone& z) {
    const RectRecord& a = z.header.arena_rect;
    GridFrame g{};
    g.x_min = std::min(a.c0.x, a.c2.x);
    g.x_max = std::max(a.c0.x, a.c2.x);
    g.y_min = std::min(a.c0.y, a.c1.y);
    g.y_max = std::max(a.c0.y, a.c1.y);
    g.columns = z.maze_grid.width;
    g.rows = z.maze_grid.height;
    g.cw = (g.x_max - g.x_min) / static_cast<float>(g.columns);
    g.ch = (g.y_max - g.y_min) / static_cast<float>(g.rows);
    return g;
}

// The ship's cell when it is on the floor: inside the arena (borders included) and no higher
// than its radius above the zone's base. Every shown zone draws its grid: the ship is measured
// in this zone's frame.
bool find_ship_cell(const Zone& z, const GridFrame& g, const PlayerShip& ship, int32_t* cx, int32_t* cy) {
    const Vec2 at = get_ship_position_in_zone(ship.pose, z);
    const float x = at.x, y = at.y;
    // Borders count as inside. At x == x_max the cell index comes out as columns, and the clamp
    // below pulls it back: with 10 columns of 100, 1000 / 100 = 10 becomes 9.
    if (!(g.x_min <= x && x <= g.x_max && g.y_min <= y && y <= g.y_max)) return false;
    // A ship higher than its own radius above the zone's base counts as off the floor, so an
    // airborne ship triggers no cell.
    if (!(ship.pose.ship_height <= ship.pose.ship_radius + z.header.base_height)) return false;
    *cx = std::clamp(truncate_to_int32((x - g.x_min) / g.cw), 0, g.columns - 1);
    *cy = std::clamp(truncate_to_int32((y - g.y_min) / g.ch), 0, g.rows - 1);
    return true;
}

// A library object's width or height as a divisor: an empty object counts as one unit.
float nonzero_extent(float d) {
    const float e = std::fabs(d);
    return e > 0.0f ? e : 1.0f;
}

// Cells are stored column by column with a fixed stride of maze_grid_side, not the grid width, so
// x and y must stay below maze_grid_side. For example, x = 2, y = 3 reads index 2 * maze_grid_side
// + 3.
MazeGridCell& cell_at(Zone* z, int32_t x, int32_t y) { return z->maze_grid.cells[x * maze_grid_side + y]; }

// One trap hit. Health is clamped into 0 to health_max, and a negative maximum counts as 0. The
// loss flash is armed for hurt_flash_frames, and the gain flash timer is cleared.
void hurt_ship(PlayerShip* ship) {
    play_game_sound(SoundEffectId::hurt, 9, sfx_random_rate);
    ship->gauges.health = std::clamp(ship->gauges.health - maze_trap_damage, 0, std::max(ship->gauges.health_max, 0));
    ship->gauges.flash_timers[flash_health_loss] = frame_counter + hurt_flash_frames;
    ship->gauges.flash_timers[flash_health_gain] = 0;
}

void draw_trap_trail() {
    push_matrix();
    translate_matrix(0.0f, 0.0f, 15.0f);
    scale_matrix(2.0f, 2.0f, 1.0f);
    const float g = static_cast<float>(take_random_int()) * k_random_unit;
    set_gl_color(g, g, g);
    draw_object_trail(&model_library, 0, take_random_int());
    pop_matrix();
}

struct CellDraw {
    MazeGridCell* cell;
    float b;       // brightness
    int32_t level;
    int32_t n;     // drawn-cell count so far
    bool hurts;    // the ship's cell, on the ground, traps set
};

// Draws one cell inside the cell-sized matrix set up by draw_maze_grid. Buried cells never arrive
// here. Several branches translate or scale the current matrix without pushing it, and the
// caller's pop undoes this.
void draw_cell_state(const CellDraw& d, PlayerShip* ship) {
    MazeGridCell& c = *d.cell;
    const float R = c.colour[0], G = c.colour[1], B = c.colour[2];
    const float unit_seed = static_cast<float>(c.seed) * k_random_unit;
    // Adding n staggers the rings' phases: at frame 120, the fifth drawn cell has age 125 % 50 =
    // 25.
    const int32_t age = static_cast<int32_t>((frame_counter + static_cast<uint32_t>(d.n)) % trap_age_period);
    switch (c.state) {
        case maze_cell_plain: {
            set_gl_color(d.b * R, d.b * G, d.b * B);
            call_display_list(unit_quad_list_b[0]);
            translate_matrix(0.0f, 0.0f, 1.5f);
            float k = static_cast<float>(take_random_int()) * k_random_unit * 0.2f + 0.8f;
            if (c.under_maze) k *= 0.5f;
            set_gl_color(k * R, k * G, k * B);
            push_matrix();
            if (c.under_maze) {
                scale_matrix(1.0f, 1.0f, 5.0f);
            } else {
                // anim_counter grows by one a frame up to anim_limit and restarts at 0 while the
                // ship stands on the cell, so the lines rise from height 20 toward 20 + 80 *
                // unit_seed. A zero anim_limit gives NaN or infinity, which the next line turns
                // into 0.
                float ratio = static_cast<float>(c.anim_counter) / static_cast<float>(c.anim_limit);
                if (!std::isfinite(ratio)) ratio = 0.0f;
                scale_matrix(1.0f, 1.0f, ratio * unit_seed * 80.0f + 20.0f);
            }
            // The lists are laid out ten per detail level, so level 3 with seed 27 reads entry 37.
            call_display_list(random_line_lists[d.level * 10 + c.seed % 10]);
            const float g = unit_seed * 0.4f;
            set_gl_color(g, g, g);
            call_display_list(streak_quad_lists[d.level * 10 + c.seed % 10]);
            pop_matrix();
            break;
        }
        case maze_cell_open: {
            const int32_t r = take_random_int();
            if (r % 100 == 0) set_gl_color(1.0f, 1.0f, 1.0f);
            else set_gl_color(d.b * R, d.b * G, d.b * B);
            const int32_t bar = textured_bar_lists[c.seed % 10];
            call_display_list(bar);
            call_display_list(bar);
            push_matrix();
            translate_matrix(0.0f, 0.0f, -2.0f);
            scale_matrix(1.15f, 1.15f, 1.0f);
            call_display_list(bar);
            translate_matrix(0.0f, 0.0f, -2.0f);
            const float q = 0.9f + unit_seed * 0.25f;
            scale_matrix(q, q, 1.0f);
            call_display_list(textured_bar_lists[(c.seed + 2) % 10]);
            pop_matrix();
            break;
        }
        case maze_cell_mark_a: {
            const int32_t i = c.seed % library_group_objects;
            set_gl_color(0.4f * d.b, 0.2f * d.b, 0.0f);
            call_display_list(unit_quad_list_b[0]);
            const RectRecord& r = model_library.object_bounds[object_cell_group * library_group_objects + i];
            scale_matrix(1.0f / nonzero_extent(r.c2.x - r.c0.x), 1.0f / nonzero_extent(r.c0.y - r.c1.y), 1.0f);
            translate_matrix(0.0f, 0.0f, 3.0f);
            call_display_list(model_library.object_list_ids[object_cell_group][i]);
            break;
        }
        case maze_cell_mark_b: {
            const float blue[3] = {0.0f, 0.0f, 1.0f};
            // mark_b and mark_c differ in colour, ring shape, and the order of hit and trail. The
            // hit repeats on every frame the ship stays on the cell.
            draw_ring_puff(blue, age, d.n);
            if (d.hurts) {
                hurt_ship(ship);
                draw_trap_trail();
            }
            break;
        }
        case maze_cell_mark_c: {
            const float red[3] = {0.8f, 0.0f, 0.0f};
            draw_ring_column(red, age, d.n);
            if (d.hurts) {
                draw_trap_trail();
                hurt_ship(ship);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void draw_maze_grid(Zone* z, uint8_t traps) {
    if (z->maze_grid.width < 1 || z->maze_grid.height < 1) return;
    const GridFrame g = measure_grid(*z);
    PlayerShip& ship = world.ship;
    int32_t sx = 0, sy = 0;
    bool on_floor = find_ship_cell(*z, g, ship, &sx, &sy);
    const bool ground = ship.support.ground_height <= 1.0f;
    if (on_floor && traps) {
        MazeGridCell& c = cell_at(z, sx, sy);
        // While the ship stands here with traps set, this cell's rise animation restarts each
        // frame.
        c.anim_counter = 0;
        const int32_t zone_index = z->header.zone_index;
        const bool ship_zone = zone_index >= 0 && zone_index < zone_count && world.zone_states[zone_index].holds_player;
        if (c.no_floor && ground && ship_zone) {
            play_game_sound(SoundEffectId::launch, 10, sfx_random_rate);
            emit_floor_cell_particle(z, 50);
            // The launch can move the ship, so its cell is found again. The brightness and trap
            // tests below then use the new position.
            on_floor = find_ship_cell(*z, g, ship, &sx, &sy);
        }
    }
    const float r = std::max(g.cw, g.ch) / 2.0f;
    // Clamped at 0 before the ring modulo, so early frames never index with a negative number.
    const int64_t snapshot_frame = std::max<int64_t>(static_cast<int64_t>(frame_counter) - snapshot_delay, 0);
    const unsigned char* snapshot = model_library.snapshot_ring[snapshot_frame % k_snapshot_ring_size];
    const float* tint = z->header.floor_tint;  // no level build sets it: it keeps its default, black
    int32_t n = 0;
    for (int32_t x = 0; x < g.columns; ++x)
        for (int32_t y = 0; y < g.rows; ++y) {
            MazeGridCell& c = cell_at(z, x, y);
            c.anim_counter = std::clamp(c.anim_counter + 1, 0, std::max(c.anim_limit, 0));
            if (c.state == maze_cell_buried) continue;
            // n counts cells before the frustum test, so a cell's ring phase does not change as
            // the view turns.
            ++n;
            float b = 0.5f;
            if (on_floor) {
                const float dx = static_cast<float>(x - sx), dy = static_cast<float>(y - sy);
                const float d = std::sqrt(dx * dx + dy * dy);
                // Within four cells of the ship, brightness falls linearly: distance 0 gives 1.0,
                // distance 2 gives 0.75, and distance 4 or more keeps 0.5.
                if (d < 4.0f) b = std::clamp((1.0f - d * 0.25f) * 0.5f + 0.5f, 0.0f, 1.0f);
            }
            const float cx = g.x_min + static_cast<float>(x) * g.cw + g.cw / 2.0f;
            const float cy = g.y_min + static_cast<float>(y) * g.ch + g.ch / 2.0f;
            float p[3] = {cx, cy, -20.0f + z->header.base_height};
            if (!test_sphere_in_frustum(&world, p, r)) continue;
            float e[3] = {cx, cy, -20.0f + z->header.base_height};
            const float distance = get_eye_distance(&world, e);
            // Detail level is 0 within 2000 units of the eye, then rises one step per 500 units,
            // capped at 7. A distance of 3300 gives trunc(1300 * 0.002) = 2.
            const int32_t level = std::clamp(truncate_to_int32(std::max(0.0f, distance - 2000.0f) * 0.002f), 0, 7);
            push_matrix();
            translate_matrix(cx, cy, -14.0f);
            scale_matrix(g.cw, g.ch, 1.0f);
            float pixel[3] = {0.0f, 0.0f, 0.0f};
            if (snapshot) {
                // Snapshot pixel for the cell's corner: with 20 columns, column 7 reads px =
                // trunc(5 * 7) = 35, and each pixel is three bytes.
                const int32_t px = truncate_to_int32(static_cast<float>(snapshot_side) / static_cast<float>(g.columns) *
                                                     static_cast<float>(x));
                const int32_t py = truncate_to_int32(static_cast<float>(snapshot_side) / static_cast<float>(g.rows) *
                                                     static_cast<float>(y));
                const unsigned char* s = snapshot + (px * snapshot_side + py) * 3;
                for (int k = 0; k < 3; ++k) pixel[k] = static_cast<float>(s[k]) / 255.0f;
            }
            // Each frame keeps half the old colour and adds a quarter each of pixel and tint, so a
            // steady pixel P with tint T settles the colour at (P + T) / 2.
            for (int k = 0; k < 3; ++k) c.colour[k] = (2.0f * c.colour[k] + pixel[k] + tint[k]) / 4.0f;
            const bool ship_cell = on_floor && x == sx && y == sy;
            draw_cell_state(CellDraw{&c, b, level, n, ship_cell && ground && traps != 0}, &ship);
            pop_matrix();
        }
}
