// Landscape queries and the release of the landscape's GL objects.
#include "world/landscape_queries.h"
#include "math/rect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gl/gl_ext.h"
#include "gl/meshes.h"
#include "math/float_convert.h"
#include "math/random_stream.h"

namespace {

// Truncates a cell coordinate and clamps it to 0 .. landscape_side - 1, so a point past either
// edge reads the border cell.
int32_t clamp_cell(float v) {
    const int32_t k = truncate_to_int32(v);
    if (k < 0) return 0;  // INT_MIN for a value that does not convert
    return k > landscape_side - 1 ? landscape_side - 1 : k;
}


int32_t clamp_index(int32_t k) { return std::clamp(k, 0, landscape_side - 1); }

// The height of the cell under a point, columns by the reciprocal form.
float sample_cell_height(const Landscape& l, float x, float y, const RectRecord& rect, float scale, float offset) {
    // Columns here use the reciprocal form, so a point on a cell boundary can land one column
    // apart from lookup_landscape_column.
    const int32_t i = lookup_landscape_column_reciprocal(rect, x);
    const int32_t j = lookup_landscape_row(rect, y);
    return scale_landscape_cell_height(l, landscape_index(i, j), scale, offset);
}

}  // namespace

int32_t lookup_landscape_column(const RectRecord& rect, float x) {
    // Example: width 2048 and x = c0.x + 1000 give 1000 / 2048 x 1024 = 500.
    return clamp_cell((x - rect.c0.x) / rect_width(rect) * 1024.0f);
}

int32_t lookup_landscape_row(const RectRecord& rect, float y) {
    return clamp_cell((y - rect.c3.y) / rect_height(rect) * 1024.0f);
}

int32_t lookup_landscape_column_reciprocal(const RectRecord& rect, float x) {
    return clamp_cell((x - rect.c0.x) * (1.0f / rect_width(rect)) * 1024.0f);
}

float scale_landscape_cell_height(const Landscape& l, int32_t index, float scale, float offset) {
    if (!(l.cells[index].flags & cell_ground)) return 0.0f;
    const float h = scale * l.heights[index];
    // Example with scale 100: raw 0.6 and offset -50 give 60 - 50 = 10; raw 0.4 gives 40, below
    // 50, so 0; with offset +50 a raw 0.3 also gives 0 even though 30 + 50 is positive.
    if (h < std::fabs(offset)) return 0.0f;
    const float v = h + offset;
    return v < 0.0f ? 0.0f : v;
}

float get_landscape_cell_height_scaled(const Landscape& l, Vec2 p, const RectRecord& rect, float scale, float offset) {
    const int32_t k = landscape_index(lookup_landscape_column(rect, p.x), lookup_landscape_row(rect, p.y));
    return scale_landscape_cell_height(l, k, scale, offset);
}

float get_landscape_cell_raw_height(const Landscape& l, Vec2 p, const RectRecord& rect) {
    const int32_t k = landscape_index(lookup_landscape_column(rect, p.x), lookup_landscape_row(rect, p.y));
    if (!(l.cells[k].flags & cell_ground)) return 0.0f;
    const float h = l.heights[k];
    // Raw heights skip scale and offset; only negatives are raised to 0.
    return h >= 0.0f ? h : 0.0f;
}

float get_landscape_cell_height(const Landscape& l, Vec2 p) {
    // Uses the landscape's own rect, height_scale and height_offset.
    return get_landscape_cell_height_scaled(l, p, l.rect, l.height_scale, l.height_offset);
}

void get_landscape_cell_coords(const Landscape& l, Vec2 p, int32_t* i, int32_t* j) {
    *i = lookup_landscape_column(l.rect, p.x);
    *j = lookup_landscape_row(l.rect, p.y);
}

int16_t find_landscape_island_at(const Landscape& l, Vec2 p) {
    int32_t i, j;
    get_landscape_cell_coords(l, p, &i, &j);
    const int16_t id = l.island_ids[landscape_index(i, j)];
    // Zero, negative ids and ids at or above island_slot_capacity all read as no island.
    return id > 0 && id < island_slot_capacity ? id : 0;
}

bool test_landscape_cell_flattened(const Landscape& l, Vec2 p) {
    int32_t i, j;
    get_landscape_cell_coords(l, p, &i, &j);
    return (l.cells[landscape_index(i, j)].flags & cell_flattened) != 0;
}

bool test_landscape_marked_near(const Landscape& l, Vec2 p) {
    int32_t i, j;
    get_landscape_cell_coords(l, p, &i, &j);
    // The window is uneven about the cell, three before and two after; at an edge clamping
    // revisits cells, e.g. i = 0 visits columns 0, 0, 0, 0, 1, 2.
    for (int32_t a = i - 3; a < i + 3; ++a)
        for (int32_t b = j - 3; b < j + 3; ++b)
            if (l.cells[landscape_index(clamp_index(a), clamp_index(b))].flags & cell_marked) return true;
    return false;
}

void unmark_landscape_near(Landscape* l, Vec2 p) {
    int32_t i, j;
    get_landscape_cell_coords(*l, p, &i, &j);
    for (int32_t a = i - 3; a < i + 3; ++a)
        for (int32_t b = j - 3; b < j + 3; ++b) {
            // A draw is taken at every position, repeats included, so the stream always moves by
            // the same count and a clamped cell visited several times gets several chances to be
            // cleared.
            const float u = unit_from_draw(take_random_int());
            if (u < 0.5f) l->cells[landscape_index(clamp_index(a), clamp_index(b))].flags &= static_cast<uint8_t>(~cell_marked);
        }
}

float sample_landscape_height(const Landscape& l, Vec2 p, float r, const RectRecord& rect, float scale, float offset,
                              bool mean) {
    const float h0 = sample_cell_height(l, p.x, p.y, rect, scale, offset);
    const float h1 = sample_cell_height(l, p.x + r, p.y, rect, scale, offset);
    const float h2 = sample_cell_height(l, p.x - r, p.y, rect, scale, offset);
    const float h3 = sample_cell_height(l, p.x, p.y + r, rect, scale, offset);
    const float h4 = sample_cell_height(l, p.x, p.y - r, rect, scale, offset);
    // The mean divides by five through 0.2; the max form lets any raised neighbour within r lift
    // the result.
    if (mean) return (h4 + h3 + h2 + h1 + h0) * 0.2f;
    return std::max(std::max(std::max(h0, h1), std::max(h2, h3)), h4);
}

bool test_landscape_cell_blocks(const Landscape& l, int32_t index, bool ground_ignored, bool blocked_counts) {
    const uint8_t f = l.cells[index].flags;
    // Checked in order: blocked when counted, shore always, ground only on relief landscapes when
    // not ignored, then masked.
    if ((f & cell_blocked) && blocked_counts) return true;
    if (f & cell_shore) return true;
    if ((f & cell_ground) && !ground_ignored && l.relief) return true;
    return (f & cell_masked) != 0;
}

bool test_landscape_blocked(const Landscape& l, Vec2 p, float half, bool ground_ignored, bool blocked_counts) {
    const int32_t i0 = lookup_landscape_column(l.rect, p.x - half), i1 = lookup_landscape_column(l.rect, p.x + half);
    const int32_t j0 = lookup_landscape_row(l.rect, p.y - half), j1 = lookup_landscape_row(l.rect, p.y + half);
    // The ranges are half-open: the cell holding p.x + half is not tested, and a half so small
    // that both ends fall in one cell tests none and returns false.
    for (int32_t i = i0; i < i1; ++i)
        for (int32_t j = j0; j < j1; ++j)
            if (test_landscape_cell_blocks(l, landscape_index(i, j), ground_ignored, blocked_counts)) return true;
    return false;
}

float get_nearest_blocked_cell_distance(const Landscape& l, Vec2 p, bool ground_ignored, bool blocked_counts) {
    const RectRecord& r = l.rect;
    // The box reaches 60 units each way, clamped to the grid, with the same half-open bounds as
    // test_landscape_blocked.
    const int32_t i0 = lookup_landscape_column(r, p.x - 60.0f), i1 = lookup_landscape_column(r, p.x + 60.0f);
    const int32_t j0 = lookup_landscape_row(r, p.y - 60.0f), j1 = lookup_landscape_row(r, p.y + 60.0f);
    const float w = rect_width(r), h = rect_height(r);
    // best starts at 60, so cells nearer the box corners, up to about 84.9 away, never raise the
    // result above 60.
    float best = 60.0f;
    for (int32_t i = i0; i < i1; ++i)
        for (int32_t j = j0; j < j1; ++j) {
            if (!test_landscape_cell_blocks(l, landscape_index(i, j), ground_ignored, blocked_counts)) continue;
            // Cell i's low corner is at c0.x + i x w / 1024, and the distance is taken to that
            // corner.
            const float cx = r.c0.x + static_cast<float>(i) * w / 1024.0f;
            const float cy = r.c3.y + static_cast<float>(j) * h / 1024.0f;
            const float dx = p.x - cx, dy = p.y - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best) best = d;
        }
    return best;
}

Vec3 get_landscape_normal(const Landscape& l, Vec3* n, Vec2 p, float d, const RectRecord& rect, float scale) {
    // All four samples use offset -50; the height at p itself is never read.
    const float h1 = sample_cell_height(l, p.x + d, p.y, rect, scale, -50.0f);
    const float h2 = sample_cell_height(l, p.x, p.y + d, rect, scale, -50.0f);
    const float h3 = sample_cell_height(l, p.x - d, p.y, rect, scale, -50.0f);
    const float h4 = sample_cell_height(l, p.x, p.y - d, rect, scale, -50.0f);
    // Newell's normal of the polygon (x + d, y, h1), (x, y + d, h2), (x - d, y, h3), (x, y - d, h4).
    const float two_d = 2.0f * d;
    // Example d = 1 with h1 = 2 and h2 = h3 = h4 = 0: v = (-4, 0, 4), which normalises to about
    // (-0.707, 0, 0.707), tilting away from the higher side.
    Vec3 v{two_d * (h3 - h1), two_d * (h4 - h2), 4.0f * d * d};
    const float len = length3(v);
    // A zero d gives a zero vector and falls back to straight up.
    if (len >= 0.001f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    } else {
        v = Vec3{0.0f, 0.0f, 1.0f};
    }
    if (!(v.z > 0.0f)) v = Vec3{-v.x, -v.y, -v.z};
    *n = v;
    return v;
}

void get_landscape_orientation(const Landscape& l, Vec3* axis, float* angle, Vec2 p, float d, const RectRecord& rect,
                               float scale) {
    Vec3 n;
    get_landscape_normal(l, &n, p, d, rect, scale);
    const float ex = n.x, ey = n.y, ez = n.z - 1.0f;
    // A normal within 0.001 of +z needs no turn.
    if (std::sqrt(ex * ex + ey * ey + ez * ez) < 0.001f) {
        *axis = Vec3{0.0f, 0.0f, 1.0f};
        *angle = 0.0f;
        return;
    }
    *angle = std::acos(n.z);
    *axis = Vec3{-n.y, n.x, 0.0f};
    normalize_vec3(axis);
    if (std::fabs(2.0 * std::sin(static_cast<double>(*angle))) < 1e-10) {
        *axis = Vec3{1.0f, 0.0f, 0.0f};
        *angle = 0.0f;
    }
}

bool march_ray_to_landscape(const Landscape& l, Vec3 o, Vec3 v, Vec3* offset, float r, const RectRecord& rect,
                            float scale) {
    // dv comes out equal to v: end is formed first and o subtracted back.
    const Vec3 end{o.x + v.x, o.y + v.y, o.z + v.z};
    const Vec3 dv{end.x - o.x, end.y - o.y, end.z - o.z};
    Vec3 last{o.x + 0.05f * dv.x, o.y + 0.05f * dv.y, o.z + 0.05f * dv.z};
    // Samples start at t = 0.05 and step by 0.03 through a double, so the last tested sample is
    // near t = 0.98 and the end point t = 1 is never tested.
    float t = 0.05f;
    for (;;) {
        const Vec3 q{o.x + t * dv.x, o.y + t * dv.y, o.z + t * dv.z};
        // The ground test uses the max form of sample_landscape_height with radius r and offset
        // -50, so any raised cell within r of a sample stops the march.
        if (q.z <= -2.0f || sample_landscape_height(l, Vec2{q.x, q.y}, r, rect, scale, -50.0f, false) >= q.z) {
            *offset = Vec3{last.x - o.x, last.y - o.y, last.z - o.z};
            return true;
        }
        last = q;
        t = static_cast<float>(static_cast<double>(t) + 0.03);
        if (t >= 1.0f) {
            *offset = v;
            return false;
        }
    }
}

void free_landscape_gl(Landscape* l) {
    for (int32_t level = 0; level < landscape_lod_count; ++level) {
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            // The CPU arrays exist only at level 0, so they are released during the first pass
            // over the tiles.
            if (level == 0) {
                // Records still pointing at this landscape's arrays are emptied first.
                for (int32_t m = 0; m < mesh_table_capacity; ++m)
                    if (mesh_table[m].in_use && mesh_table[m].indices[0] == l->tile_line_indices[0][t] &&
                        l->tile_line_indices[0][t])
                        mesh_table[m].in_use = 0;
                // Each pointer is set to null after freeing, so a later call passes only nulls to
                // free; the null check above keeps records with no indices from matching an empty
                // slot.
                std::free(l->tile_vertices[0][t]);
                std::free(l->tile_normals[0][t]);
                std::free(l->tile_colours[0][t]);
                std::free(l->tile_line_indices[0][t]);
                l->tile_vertices[0][t] = nullptr;
                l->tile_normals[0][t] = nullptr;
                l->tile_colours[0][t] = nullptr;
                l->tile_line_indices[0][t] = nullptr;
            }
            if (l->tile_lists[level][t]) glDeleteLists(l->tile_lists[level][t], 1);
            // Lists b, c and d exist only for the first two levels.
            if (level < 2) {
                for (uint32_t* lists : {l->tile_lists_b[level], l->tile_lists_c[level], l->tile_lists_d[level]})
                    if (lists[t]) glDeleteLists(lists[t], 1);
            }
        }
    }
    for (int32_t m = 0; m < mesh_count && m < mesh_table_capacity; ++m) {
        MeshRecord& r = mesh_table[m];
        // Records with client arrays point at CPU memory and own no buffer objects; a missing
        // position buffer or an unloaded extension also skips the record.
        if (r.client_arrays || !r.position_buffer || !ext::glDeleteBuffersARB) continue;
        ext::glDeleteBuffersARB(1, &r.position_buffer);
        if (r.has_colors) ext::glDeleteBuffersARB(1, &r.color_buffer);
        if (r.has_normals) ext::glDeleteBuffersARB(1, &r.normal_buffer);
    }
    // The count drops to zero whether or not any buffers were deleted; records are not otherwise
    // cleared here.
    mesh_count = 0;
    for (int32_t k = island_slot_capacity - 1; k >= 0; --k) {
        LandscapeIsland& island = l->islands[k];
        for (int32_t p = 0; p < landscape_lod_count; ++p) {
            // An island with no list at a level skips its b list at that level too.
            if (!island.lists[p]) continue;
            glDeleteLists(island.lists[p], 1);
            if (island.lists_b[p]) glDeleteLists(island.lists_b[p], 1);
        }
        // The texture is deleted only for islands marked textured that hold a name.
        if (island.textured && island.texture) glDeleteTextures(1, &island.texture);
    }
}
