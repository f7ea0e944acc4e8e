/*
 * Draws scenery from fixed walks through the seeded table, so positions, tints and turns repeat on
 * every frame. walk_cells gives each object three table cells on a diagonal, and u turns them into
 * fractions that place it in the arena and set its tint and turn. The doodle scatters share
 * draw_doodle. The tethered scatter draws all 160 objects first and keeps their positions, then
 * emits every strand in one TetherLines batch. Most entry points time themselves under a PartClock
 * of part_scatters, and only draw_band_ring takes numbers from the random stream.
 */
#include "objects/scene_scatters.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "objects/library_extents.h"
#include "objects/part_clock.h"

namespace {

constexpr int32_t shrub_key = 4325;
constexpr int32_t tether_key = 87623;
constexpr int32_t swaying_doodles = 1000;
constexpr int32_t tethered_count = 160;
constexpr int32_t tether_strands = 5;
constexpr int32_t colour_cells = 100 * 100;
constexpr int32_t floor_side = 8;
constexpr float floor_tile_step = 2000.0f;

// A cell value as a fraction of 32767: 32767 gives 1.0 and 16383 about 0.5.
float u(int32_t v) { return float(v) / 32767.0f; }

int32_t cell(int32_t row, int32_t column) {
    return seeded_cell(model_library.seeded_table, uint32_t(row), uint32_t(column));
}

// Object i of the seeded walk from key base k: three table cells on a diagonal.
struct WalkCells {
    int32_t w1, w2, w3;
};
WalkCells walk_cells(int32_t k, int32_t i) {
    // Rows wrap modulo 10 and columns modulo 1000. For example, key 4325 and i 0 give r 6 and c
    // 331, so the cells are (6,331), (7,332) and (8,333).
    const int32_t r = (k + 1 + i) % 10;
    const int32_t c = (k + i + r) % 1000;
    return {cell(r, c), cell((r + 1) % 10, (c + 1) % 1000), cell((r + 2) % 10, (c + 2) % 1000)};
}

// The arena point at fractions (p, q).
void arena_point(const RectRecord& a, float p, float q, float* x, float* y) {
    *x = a.c0.x + rect_width(a) * p;
    *y = a.c3.y + rect_height(a) * q;
}

// One doodle at walk cells w: coloured t x colour, stood up (or down), turned by t.
void draw_doodle(const float colour[3], const RectRecord& arena, const WalkCells& w, int32_t i, bool flip,
                 float height) {
    // One fraction sets both tint and turn: t 0.5 gives half the colour and a 180-degree turn.
    const float t = u(w.w3);
    float x, y;
    arena_point(arena, u(w.w1), u(w.w2), &x, &y);
    push_matrix();
    set_gl_color(t * colour[0], t * colour[1], t * colour[2]);
    translate_matrix(x, y, 0.0f);
    rotate_matrix(flip ? -90.0f : 90.0f, 1.0f, 0.0f, 0.0f);
    rotate_matrix(360.0f * t, 0.0f, 1.0f, 0.0f);
    scale_matrix(0.3f, height, 0.3f);
    // Picks one of the 20 doodle lists from the position cells and the index.
    call_display_list(doodle_lists[(w.w1 + w.w2 + i) % 20]);
    pop_matrix();
}

// The tether strands of one call, in zone coordinates: a LineBuffer job of GL_LINES while
// recording, GL lines at once otherwise.
struct TetherLines {
    bool recording = deferred_draw_mode != 0;
    // The two flags never both hold. When neither holds (not recording and GL calls not allowed),
    // strands are dropped.
    bool at_once = deferred_draw_mode == 0 && gl_calls_allowed();
    TetherLines() {
        if (recording) open_render_job();
        else if (at_once) glBegin(GL_LINES);
    }
    void strand(float x, float y, float dx, float dy, float dz, const float far_colour[3]) {
        if (recording) {
            // Each strand runs from black at the ground point to far_colour at its far end.
            append_line_buffer_point(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
            append_line_buffer_point(x + dx, y + dy, dz, far_colour[0], far_colour[1], far_colour[2]);
        } else if (at_once) {
            glColor3f(0.0f, 0.0f, 0.0f);
            glVertex3f(x, y, 0.0f);
            glColor3f(far_colour[0], far_colour[1], far_colour[2]);
            glVertex3f(x + dx, y + dy, dz);
        }
    }
    ~TetherLines() {
        // Closing the batch here means every strand of the scatter falls inside one job or one
        // glBegin/glEnd pair.
        if (recording) close_render_job(job_lines, 0, 0);
        else if (at_once) glEnd();
    }
};

// The tethered scatter: group 5 objects in t x colour, or (with a colour table) group 6
// impostors in table colours.
void scatter_tethered(const float colour[3], const float (*table)[3], const RectRecord& arena) {
    const PartClock clock(part_scatters);
    const int32_t group = table ? 6 : 5;
    // Positions are kept for the second pass, because the matrix and display-list calls of the
    // first pass may not run inside glBegin/glEnd.
    struct Placed {
        float x, y, z, t;
        int32_t seed_key;
    } placed[tethered_count];
    for (int32_t i = 0; i < tethered_count; ++i) {
        const WalkCells w = walk_cells(tether_key, i);
        // A second seeded value drives the height and the colour-table index. u(d) 0.5 gives z =
        // 30 + 62.5 = 92.5.
        const int32_t d = seeded_entry(model_library.seeded_table, uint32_t(w.w3));
        const int32_t index = (w.w1 + w.w2 + i) % library_group_objects;
        const float t = u(w.w3);
        Placed& p = placed[i];
        arena_point(arena, u(w.w1), u(w.w2), &p.x, &p.y);
        p.z = 30.0f + 125.0f * u(d);
        p.t = t;
        float width, height;
        // The flat library index, group row times library_group_objects plus index, gives the
        // extents that scale_to_size works from.
        library_object_extents(group * library_group_objects + index, &width, &height);
        if (table) {
            // Brings the seeded value inside the 10,000-cell table.
            const float* k = table[d % colour_cells];
            set_gl_color(k[0], k[1], k[2]);
        } else {
            set_gl_color(t * colour[0], t * colour[1], t * colour[2]);
        }
        push_matrix();
        translate_matrix(p.x, p.y, p.z);
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
        rotate_matrix(360.0f * t, 0.0f, 1.0f, 0.0f);
        scale_matrix(scale_to_size(50.0f, width), scale_to_size(50.0f, height), 1.0f);
        // Impostors are looked up by the flat index in row 0; objects by group row and index.
        call_display_list(table ? model_library.impostor_list_ids[0][group * library_group_objects + index]
                                : model_library.object_list_ids[group][index]);
        pop_matrix();
    }
    // Opened only once every object is drawn.
    TetherLines lines;
    for (const Placed& p : placed) {
        for (int32_t j = 0; j < tether_strands; ++j) {
            // f depends only on j, so every object gets the same five strand directions and
            // lengths; strands differ only in position, height and the t tint.
            const int32_t f = cell(j, j);
            const float g = 10.0f * u(f);
            float far[3];
            const float* k = table ? table[seeded_entry(model_library.seeded_table, uint32_t(f)) % colour_cells] : colour;
            for (int32_t c = 0; c < 3; ++c) far[c] = p.t * k[c];
            // Odd f leans the strand toward +x,+y and ends g above the object's height; even f
            // leans it toward -x,-y and ends g below.
            if (f & 1) lines.strand(p.x, p.y, g, g, g + p.z, far);
            else lines.strand(p.x, p.y, -g, -g, -g + p.z, far);
        }
    }
}

}  // namespace

void scatter_doodle_shrubs(const float colour[3], int32_t count, const RectRecord& arena, bool tall, bool flip) {
    const PartClock clock(part_scatters);
    // Uses the same walk key as scatter_swaying_doodles, so both place their first doodles at the
    // same points.
    for (int32_t i = 0; i < count; ++i) {
        const WalkCells w = walk_cells(shrub_key, i);
        // Tall heights run from 0.3 (u 0) to 1.2 (u 1); short ones are always 0.3.
        const float h = tall ? 0.3f * (1.0f + 3.0f * u(cell(w.w1 % 10, w.w2 % 1000))) : 0.3f;
        draw_doodle(colour, arena, w, i, flip, h);
    }
}

void scatter_swaying_doodles(const float colour[3], const RectRecord& arena) {
    const PartClock clock(part_scatters);
    for (int32_t i = 0; i < swaying_doodles; ++i) {
        const WalkCells w = walk_cells(shrub_key, i);
        // 6.283 stands for a full turn, so sway is |sin| of the cell's phase plus the third
        // animation phase. Heights range 0.3 to 1.8.
        const float sway = std::fabs(std::sin(6.283f * u(cell(w.w1 % 10, w.w2 % 1000)) + 6.283f * animation_phase[2]));
        draw_doodle(colour, arena, w, i, false, 0.3f * (1.0f + 5.0f * sway));
    }
}

void scatter_tethered_objects(const float colour[3], const RectRecord& arena) {
    scatter_tethered(colour, nullptr, arena);
}

void scatter_tethered_impostors(const float (*colour_table)[3], const RectRecord& arena) {
    scatter_tethered(nullptr, colour_table, arena);
}

void draw_band_ring(const float position[2], const float scale[3], const float colour[3], int32_t step,
                    int32_t period) {
    // A zero period gives p 0: no turn and no swell. Otherwise c makes one full turn per period,
    // and d peaks at p 0.25 and p 0.75.
    const float p = period == 0 ? 0.0f : float(step) / float(period);
    const float c = 360.0f * p;
    const float d = std::fabs(std::sin(6.283f * p));
    for (int32_t i = 0; i < 10; ++i) {
        // A fresh random brightness for each strip, so unlike the seeded scatters the ring changes
        // from frame to frame.
        const float b = 0.7f + take_random_signed(0.3f);
        set_gl_color(b * colour[0], b * colour[1], b * colour[2]);
        push_matrix();
        translate_matrix(position[0], position[1], 100.0f);
        // Ten strips 36 degrees apart, all turned together by c.
        rotate_matrix(36.0f * float(i) + c, 0.0f, 0.0f, 1.0f);
        rotate_matrix(90.0f, 0.0f, 1.0f, 0.0f);
        translate_matrix(0.0f, 100.0f, 0.0f);
        scale_matrix(d + scale[0], d + scale[1], scale[2]);
        call_display_list(band_strip_list[0]);
        pop_matrix();
    }
}

void draw_floor_at_height(const float position[2]) {
    const PartClock clock(part_scatters);
    push_matrix();
    // Sits 2.5 above the floor offset under the point.
    translate_matrix(position[0], position[1], height_offset_minus_5 + 2.5f);
    draw_floor_tiles();
    pop_matrix();
}

void draw_floor_tiles() {
    for (int32_t a = 0; a < floor_side; ++a) {
        for (int32_t b = 0; b < floor_side; ++b) {
            const float x = floor_tile_step * float(a), y = floor_tile_step * float(b);
            // Translating and then undoing leaves the matrix as it was, so tiles cover 0..14000 in
            // x and y from the current origin.
            translate_matrix(x, y, 0.0f);
            // Tile (0,0) uses entry 234 modulo the group size, and each step in a moves 8 entries
            // on.
            call_display_list(model_library.object_list_ids[4][(234 + 8 * a + b) % library_group_objects]);
            translate_matrix(-x, -y, 0.0f);
        }
    }
}
