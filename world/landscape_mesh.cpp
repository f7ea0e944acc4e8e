// The tile meshes: a quad per cell with ground at a corner, its normal, a shaded colour per
// vertex, and line segments where the ground bends. Tiles are independent and built in
// parallel; the four draws per quad (whose values are not used) are taken afterwards.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "gl/meshes.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "world/landscape.h"

namespace {

// Multiplies the row-major 3 x 3 in m.m by v: component r is the dot of (a[3r], a[3r+1], a[3r+2])
// with v.
Vec3 apply(const Matrix3& m, Vec3 v) {
    const float* a = m.m;
    return Vec3{a[0] * v.x + a[1] * v.y + a[2] * v.z, a[3] * v.x + a[4] * v.y + a[5] * v.z,
                a[6] * v.x + a[7] * v.y + a[8] * v.z};
}

// Turns v by angle about axis through build_axis_angle_matrix3 and apply, building a new matrix on
// every call.
Vec3 rotate_about(Vec3 axis, float angle, Vec3 v) {
    Matrix3 m;
    build_axis_angle_matrix3(&m, axis, angle);
    return apply(m, v);
}

Vec3 cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The negated test sends NaN as well as negatives to 0; anything above 1 becomes 1.
float clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

double clamp01d(double v) {
    if (!(v >= 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

float times_double(float v, double k) { return static_cast<float>(static_cast<double>(v) * k); }

constexpr double k31415 = 31.414999961853027;
constexpr double k106811 = 106.8109998703003;
constexpr double k75396 = 7.539599990844726;
constexpr double k144509 = 14.450899982452391;

// |sinf(u2 u1 a) + sinf(a a a) + cosf(u2 u2) + cosf(u1 u1)| - 0.7.
double wave_term(float u1, float u2, float a) {
    // Each of the four terms lies in -1..1 before the absolute value, so the result lies in -0.7
    // .. 3.3.
    return static_cast<double>(std::fabs(std::sin(u2 * u1 * a) + std::sin(a * a * a) + std::cos(u2 * u2) +
                                         std::cos(u1 * u1))) -
           0.7;
}

// Read-only state shared by every tile build; build_landscape_meshes fills it once and each
// parallel call receives it by const reference.
struct MeshContext {
    const Landscape* l;
    LandscapeMeshStyle style;
    const SeededTable* table;
    Vec3 diagonal;  // (1, 1, 1) normalised
    // x0 and y3 are the rect's low corner; dx_span and dy_span are signed, wx and wy their
    // absolute sizes.
    float x0, y3, dx_span, dy_span, wx, wy;
};

// Cell i lies at i / 1024 of the signed span from x0, so i = 512 lands halfway and i = 1024 lands
// on c2.x.
float cell_x(const MeshContext& c, int32_t i) { return c.dx_span * (static_cast<float>(i) / 1024.0f) + c.x0; }
float cell_y(const MeshContext& c, int32_t j) { return c.dy_span * (static_cast<float>(j) / 1024.0f) + c.y3; }

// The shaded colour (c1, c2, c3) of a cell before lighting.
Vec3 shade_cell(const MeshContext& c, int32_t i, int32_t j, float h, Vec3 n) {
    // h is clamped to 0..1, so theta runs from 0 to 6.283 and r turns about the normalised
    // diagonal by that much.
    const float theta = clamp01(h) * 6.283f;
    Matrix3 r;
    build_axis_angle_matrix3(&r, c.diagonal, theta);
    const float fi = static_cast<float>(i) / 1024.0f, fj = static_cast<float>(j) / 1024.0f;
    // Style 0 starts its bases from the x axis and other styles from the cell normal; w2 and w3
    // are w1 turned once and twice more by r.
    const Vec3 w1 = apply(r, c.style.shading_style == 0 ? Vec3{1.0f, 0.0f, 0.0f} : n);
    const Vec3 w2 = apply(r, w1);
    const Vec3 w3 = apply(r, w2);
    Vec3 lv;
    // Each channel is the light vector's dot with one basis, times the raw height h, clamped to
    // 0..1; a height of 0 gives black in every style.
    switch (c.style.shading_style) {
        case 0:
            lv = rotate_about(Vec3{0.0f, 0.0f, 1.0f}, std::cos(theta) * fi * 6.283f, c.diagonal);
            return Vec3{clamp01(dot3(lv, w1) * h), clamp01(dot3(lv, w2) * h), clamp01(dot3(lv, w3) * h)};
        case 1:
            lv = rotate_about(Vec3{0.0f, 0.0f, 1.0f}, fi * 6.283f, c.diagonal);
            lv = rotate_about(Vec3{0.0f, 1.0f, 0.0f}, fj * 6.283f, lv);
            return Vec3{clamp01(dot3(lv, w1) * h), clamp01(dot3(lv, w2) * h), clamp01(dot3(lv, w3) * h)};
        // Here the first two channels come out equal, the product of two dots times h, and only
        // the third differs.
        default: {
            lv = rotate_about(n, fi * 6.283f, c.diagonal);
            const float turn = static_cast<float>(std::fabs(std::sin(static_cast<double>(fj * 50.264f))));
            lv = rotate_about(n, turn, lv);
            const float c12 = clamp01(dot3(lv, w2) * dot3(lv, w1) * h);
            return Vec3{c12, c12, clamp01(dot3(lv, w3) * h)};
        }
    }
}

// Example nz = 0.9: style 0 gives 0.656 and style 1 gives 0.81; other styles take sin(nz x 6.283),
// which is at or below 0 for nz from 0.5 up and clamps to 0, while nz = 0.25 gives about 1.
float light_factor(int32_t style, float nz) {
    const float f = clamp01(nz);
    float v;
    if (style == 0)
        v = f * f * f * f;
    else if (style == 1)
        v = f * f;
    else
        v = std::sin(f * 6.283f);
    return clamp01(v);
}

// Decides whether a quad gets a line segment. dot compares two unit normals and is at most about
// 1, so a threshold of 0.95 plus a clamped term above 0.05 passes every cell, while a term of 0
// needs the normals to part below dot 0.95.
bool line_at(const MeshContext& c, int32_t i, int32_t j, float h, Vec3 n, Vec3 nr, float dot) {
    const float x = cell_x(c, i), y = cell_y(c, j), a = h * 6.283f;
    switch (c.l->colour_pattern) {
        case 0: {
            // p and q are the cell position turned by the height angle a; ta and tb are two wave
            // terms and the smaller one sets the threshold.
            const float p = x * std::sin(a) + y * std::cos(a);
            const float q = x * std::cos(a) - y * std::sin(a);
            const float g = std::cos(times_double(p / c.wy, k31415));
            const double ta = static_cast<double>(std::fabs(std::sin(g + (q / c.wx) * 50.264f + times_double(h, k106811)))) - 0.7;
            const double tb = wave_term(times_double(q / c.wx, k75396), times_double(p / c.wy, k144509), a);
            return static_cast<double>(dot) < clamp01d(ta < tb ? ta : tb) + 0.95;
        }
        case 1: {
            const float g = std::cos(times_double(y / c.wy, k31415));
            const double arg =
                static_cast<double>(std::fabs(std::sin(g + (x / c.wx) * 50.264f + times_double(h, k106811)))) - 0.7;
            // A NaN tangent takes the highest threshold, 1.95, which every dot passes.
            const float t = std::tan(static_cast<float>(arg));
            const double tt = std::isnan(t) ? 1.0 : clamp01d(t);
            return static_cast<double>(dot) < tt + 0.95;
        }
        case 2: {
            const double t = wave_term(times_double(x / c.wx, k75396), times_double(y / c.wy, k144509), a);
            return static_cast<double>(dot) < clamp01d(t) + 0.95;
        }
        default: {
            // The square roots of the indices pick a second height to mix in, e.g. i = 100, j = 50
            // read cell (10, 7).
            const int32_t si = static_cast<int32_t>(std::sqrt(static_cast<float>(i)));
            const int32_t sj = static_cast<int32_t>(std::sqrt(static_cast<float>(j)));
            const float s1 = std::sin(h), s2 = std::sin(c.l->heights[landscape_index(si, sj)]), s3 = std::sin(std::fabs(dot));
            // Three rotations of the sines are crossed with the previous normal; sines of their
            // lengths form ev, which falls back to the x axis when too short to normalise.
            const Vec3 s[3] = {{s1, s2, s3}, {s2, s3, s1}, {s3, s1, s2}};
            double e[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 x3 = cross(s[k], nr);
                const float len = std::sqrt(x3.x * x3.x + x3.y * x3.y + x3.z * x3.z);
                e[k] = std::sin(static_cast<double>(len * 6.283f) * 3.333);
            }
            Vec3 ev{static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])};
            const float len = length3(ev);
            if (len < 1e-5f)
                ev = Vec3{1.0f, 0.0f, 0.0f};
            else
                ev = Vec3{ev.x / len, ev.y / len, ev.z / len};
            // Unlike the other cases there is no 0.95 threshold: a line goes where the normal's
            // component along ev exceeds 0.666 in either direction.
            return std::fabs(static_cast<double>(dot3(n, ev))) > 0.666;
        }
    }
}

// With c in 0..1 and b at most 1 the byte stays in 0..254: c = 1, b = 1 gives 254.9, truncated to
// 254; c = 0.5, b = 0.85 gives 108.
uint8_t colour_byte(float c, float b) {
    return static_cast<uint8_t>(truncate_to_int32(static_cast<double>(c) * static_cast<double>(b) * 254.9));
}

// One tile; returns its quad count, or -1 for a degenerate normal.
int64_t build_tile(const MeshContext& c, Landscape* l, int32_t ti, int32_t tj) {
    // The tile's buffers are indexed ti * row + tj; each call writes only these and at most one
    // mesh_table slot, so parallel tiles never write the same memory. n counts vertices, four per
    // quad.
    const int32_t t = ti * landscape_tile_row + tj;
    const bool relief = l->relief != 0;
    int16_t* vertices = l->tile_vertices[0][t];
    int8_t* normals = l->tile_normals[0][t];
    uint8_t* colours = l->tile_colours[0][t];
    uint32_t* lines = l->tile_line_indices[0][t];
    const float scale = c.style.scale;
    uint32_t n = 0;
    int32_t line_count = 0;
    int64_t quads = 0;
    Vec3 nr{};
    const int32_t i0 = ti * landscape_tile_side, j0 = tj * landscape_tile_side;
    for (int32_t i = i0; i < i0 + landscape_tile_side; ++i) {
        // The last row and column have no neighbour at +1, so they start no quad.
        if (i == landscape_side - 1) continue;
        for (int32_t j = j0; j < j0 + landscape_tile_side; ++j) {
            if (j == landscape_side - 1) continue;
            const int32_t corner[4] = {landscape_index(i, j), landscape_index(i, j + 1), landscape_index(i + 1, j + 1),
                                       landscape_index(i + 1, j)};  // c00, c01, c11, c10
            bool any = false;
            for (int32_t k : corner) any = any || (l->cells[k].flags & cell_ground);
            // A quad is built when any one of its four corners has ground.
            if (!any) continue;
            const float xa = cell_x(c, i), xb = cell_x(c, i + 1), ya = cell_y(c, j), yb = cell_y(c, j + 1);
            const float h00 = l->heights[corner[0]] * scale, h11 = l->heights[corner[2]] * scale,
                        h10 = l->heights[corner[3]] * scale;
            // e1 has no y part, so the cross product's z is (xb - xa)(yb - ya): with a 1024-unit
            // span each way every cell is 1 x 1 and z = 1. Only a zero span makes it vanish, which
            // ends the whole build fatally.
            const Vec3 e1{xb - xa, ya - ya, h10 - h00}, e2{xb - xa, yb - ya, h11 - h00};
            Vec3 nv = cross(e1, e2);
            const float len = length3(nv);
            // The negated comparison also rejects a NaN length; -1 stops the tile at once and
            // reaches the caller.
            if (!(static_cast<double>(len) >= 1e-5)) return -1;
            normalize_vec3(&nv);
            // A rect whose spans have opposite signs gives a downward z; flipping keeps normals
            // pointing up, as light_factor would otherwise clamp nz to 0.
            if (nv.z <= 0.0f) nv = Vec3{-nv.x, -nv.y, -nv.z};

            // Shading takes the unscaled height, while the normal above was built from scaled
            // heights.
            const float h = l->heights[corner[0]];
            Vec3 col = shade_cell(c, i, j, h, nv);
            const float f = light_factor(c.style.shading_style, nv.z);
            col = Vec3{col.x * f, col.y * f, col.z * f};
            // double_lighting applies the factor a second time, e.g. f = 0.5 leaves a quarter of
            // the colour.
            if (c.style.double_lighting) col = Vec3{col.x * f, col.y * f, col.z * f};
            col = Vec3{clamp01(col.x), clamp01(col.y), clamp01(col.z)};

            // nr carries the previous quad's normal; at the start of each row and throughout the
            // first row it is reset to this normal, so dot is about 1 there and never compares
            // with a cell outside the run.
            if (i == i0 || j == j0) nr = nv;
            const float dot = (nv.z * nr.z + nv.y * nr.y) + nv.x * nr.x;
            if (line_at(c, i, j, h, nv, nr, dot)) {
                // The pair names the quad's first two vertices, so the line runs along its c00 to
                // c01 edge; it is recorded with or without relief.
                lines[line_count++] = n;
                lines[line_count++] = n + 1;
            }
            // Without relief no vertex data is written, yet n still advances, so line indices and
            // counts come out the same either way.
            if (relief) {
                const int32_t ci[4] = {i, i, i + 1, i + 1}, cj[4] = {j, j + 1, j + 1, j};
                const int32_t ti_tj = ti + tj;
                // Keys mix cell and tile indices so each corner's brightness draw is fixed by
                // position, not by thread order; for i = 5, j = 7 in tile (0, 0) they are 12, 22,
                // 26 and 24.
                const int32_t keys[4] = {i + j + ti_tj, 3 * (i + ti) + j + tj, 3 * (j + tj) + i + ti,
                                         2 * (i + j + ti_tj)};
                for (int k = 0; k < 4; ++k) {
                    int16_t* v = vertices + 3 * (n + k);
                    v[0] = static_cast<int16_t>(truncate_to_int32(cell_x(c, ci[k])));
                    v[1] = static_cast<int16_t>(truncate_to_int32(cell_y(c, cj[k])));
                    // Raw heights scale to int16 by 32767, so 0..1 fills the positive range;
                    // normals scale by 127 into int8.
                    v[2] = static_cast<int16_t>(truncate_to_int32(l->heights[corner[k]] * 32767.0f));
                    int8_t* nn = normals + 3 * (n + k);
                    nn[0] = static_cast<int8_t>(truncate_to_int32(nv.x * 127.0f));
                    nn[1] = static_cast<int8_t>(truncate_to_int32(nv.y * 127.0f));
                    nn[2] = static_cast<int8_t>(truncate_to_int32(nv.z * 127.0f));
                    const float u = unit_from_draw(seeded_entry(*c.table, static_cast<uint32_t>(keys[k])));
                    // For u in 0..1 the brightness b runs from 0.7 to 1.0.
                    const float b = static_cast<float>(0.7 + 0.3 * static_cast<double>(u));
                    uint8_t* cc = colours + 4 * (n + k);
                    cc[0] = colour_byte(col.x, b);
                    cc[1] = colour_byte(col.y, b);
                    cc[2] = colour_byte(col.z, b);
                    cc[3] = 255;
                }
            }
            n += 4;
            ++quads;
            nr = nv;
        }
    }
    // Written for every tile, even one with no quads.
    l->tile_line_index_counts[0][t] = line_count;
    const int32_t base = c.style.mesh_base;
    // A record is published only for relief tiles that produced quads and a non-negative
    // mesh_base; its slot base + tj * row + ti swaps the roles ti and tj have in t.
    if (relief && n > 0 && base >= 0) {
        MeshRecord& m = mesh_table[base + tj * landscape_tile_row + ti];
        m.key = c.style.zone_index;
        m.zone_index = c.style.zone_index;
        m.vertex_counts[0] = n;
        m.index_counts[0] = static_cast<uint32_t>(line_count);
        m.positions[0] = vertices;
        m.colors[0] = colours;
        m.normals[0] = normals;
        m.indices[0] = lines;
        m.buffer_index = 0;
        m.in_use = 1;
        m.has_colors = 1;
        m.has_normals = 1;
        m.client_arrays = 1;
        m.culled = 0;
        // The centre sits halfway across the tile's eighth of each absolute width, measured from
        // the low corner, at the style's base height.
        m.centre[0] = c.x0 + (static_cast<float>(ti) * 0.125f) * c.wx + c.wx * 0.0625f;
        m.centre[1] = c.y3 + (static_cast<float>(tj) * 0.125f) * c.wy + c.wy * 0.0625f;
        m.centre[2] = c.style.base_height;
        const float q = (c.wx > c.wy ? c.wx : c.wy) * 0.125f;
        // Example wx = wy = 1024: q = 128, half the diagonal of a q square is about 90.5, and 0.8
        // of it gives a radius of about 72.4.
        m.radius = static_cast<float>(0.8 * static_cast<double>(0.5f * std::sqrt(2.0f * (q * q))));
        m.extent[0] = c.wx;
        m.extent[1] = c.wy;
        m.extent[2] = 1.0f;
    }
    return quads;
}

}  // namespace

int64_t build_landscape_meshes(Landscape* l, const LandscapeMeshStyle& style) {
    MeshContext c{};
    c.l = l;
    c.style = style;
    c.table = &model_library.seeded_table;
    c.diagonal = Vec3{1.0f, 1.0f, 1.0f};
    normalize_vec3(&c.diagonal);
    const RectRecord& r = l->rect;
    c.x0 = r.c0.x;
    c.y3 = r.c3.y;
    // Signed spans run from c0 to c2 across and from c3 to c0 down, so cell (0, 0) sits at (c0.x,
    // c3.y).
    c.dx_span = r.c2.x - r.c0.x;
    c.dy_span = r.c0.y - r.c3.y;
    c.wx = std::fabs(c.dx_span);
    c.wy = std::fabs(c.dy_span);
    // All progress is shown before the parallel loop, once plus once per tile, on the calling
    // thread.
    show_model_progress(progress_meshes);
    for (int32_t t = 0; t < landscape_tile_count; ++t) show_model_progress(progress_mesh_tile);
    int64_t quads[landscape_tile_count];
    // Tiles may fail concurrently, so the flag is atomic; the fatal exit waits until every tile
    // has finished.
    std::atomic<bool> degenerate{false};
#pragma omp parallel for schedule(dynamic)
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        // Each tile writes only its own quads[t]; tile t has row t / row and column t % row.
        quads[t] = build_tile(c, l, t / landscape_tile_row, t % landscape_tile_row);
        if (quads[t] < 0) degenerate = true;
    }
    if (degenerate) plat::fatal_exit(plat::ExitPlace::landscape_normal_zero);
    int64_t total = 0;
    for (int64_t q : quads) total += q;
    // The stream advances by four per quad only after all tiles are built, so its position depends
    // on the total alone, not on tile scheduling.
    skip_random_ints(4 * static_cast<uint64_t>(total));
    return total;
}
