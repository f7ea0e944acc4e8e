// The textured sphere section, on a fixed 46 x 46 sphere grid.
#include "models/shapes/textured_sphere.h"
#include "math/rect.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/sphere_grid.h"

namespace {

// Each window's object is chosen as its cell index modulo this count, and that choice indexes
// list_ids and bounds together.
constexpr int32_t placed_objects = library_group_objects;

// The fixed grid with each point's texture coordinates (factor 1) and normal.
struct SectionGrid {
    SphereGrid grid;
    std::vector<Vec2> texcoords;
    std::vector<Vec3> normals;
};

// Built once on the first call and shared by planning and drawing, so a plan's band and segment
// numbers always name the same corners when drawn. Each normal is its grid point scaled to unit
// length.
const SectionGrid& section_grid() {
    static const SectionGrid section = [] {
        SectionGrid s;
        s.grid = make_sphere_grid(0.068293475f, 0.13658695f, 6.419587f);
        const int32_t count = static_cast<int32_t>(s.grid.points.size());
        s.texcoords.resize(static_cast<size_t>(count));
        s.normals.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const Vec3 p = s.grid.points[static_cast<size_t>(i)];
            compute_sphere_texcoords(p, 1.0f, &s.texcoords[static_cast<size_t>(i)].x,
                                     &s.texcoords[static_cast<size_t>(i)].y);
            Vec3 n = p;
            normalize_vec3(&n);
            s.normals[static_cast<size_t>(i)] = n;
        }
        return s;
    }();
    return section;
}

// Window value of a candidate cell from its corner 0 and the phase: below 0.5 it is a hole.
float compute_window_value(Vec3 c0, float phase) {
    // Each of the three terms is an absolute sine or cosine, so their mean lies in 0..1. Only
    // corner 0 and the phase decide whether a cell is a window.
    return (std::fabs(std::sin(std::cos(6.283f * c0.z + phase) + (phase * phase + 6.283f * c0.y))) +
            std::fabs(std::sin(phase - 6.283f * c0.x)) + std::fabs(std::cos(phase - 6.283f * c0.z))) *
           0.33333334f;
}

// q x 2.4 / extent in double; a rectangle without extent gives no size.
float fit_scale(float half_edge, float extent) {
    // A zero extent returns 0 instead of dividing by zero, which flattens the object along that
    // axis.
    if (extent == 0.0f) return 0.0f;
    // For example, q = 0.05 and extent 2 give 0.05 x 2.4 / 2 = 0.06.
    return static_cast<float>(static_cast<double>(half_edge) * 2.4 / static_cast<double>(extent));
}

// A placed object's normal: six draws.
Vec3 take_window_normal() {
    // take_textured_sphere_section_draws calls this same function, so both paths consume the
    // stream in the same order and amounts.
    Vec2 rxy;
    make_random_vec2(&rxy, 1.0f, true);
    Vec3 normal{rxy.x, rxy.y, take_random_signed(1.0f)};
    normalize_vec3(&normal);
    return normal;
}

// The texture offsets of a section: two draws.
Vec2 take_section_offsets() {
    // ds is drawn before dt. The replay in take_textured_sphere_section_draws depends on that
    // order.
    const float ds = take_random_unit() * 0.5f;
    const float dt = take_random_unit() * 0.5f;
    return Vec2{ds, dt};
}

// Places object i on the window of cell (b, l), its half edge q.
void place_window_object(const SphereGrid& grid, int32_t b, int32_t l, float q, int32_t i,
                         const int32_t* list_ids, const RectRecord* bounds, bool direct) {
    const Vec3 c0 = grid.corner(b, l, 0), c1 = grid.corner(b, l, 1), c2 = grid.corner(b, l, 2),
               c3 = grid.corner(b, l, 3);
    // In direct mode the caller's quad batch is closed here and reopened at the end, because
    // matrix changes and list calls are not allowed between glBegin and glEnd.
    if (direct) glEnd();
    const Vec3 centre{(c0.x + c1.x + c2.x + c3.x) * 0.25f, (2.0f * c0.y + 2.0f * c3.y) * 0.25f,
                      (c0.z + c1.z + c2.z + c3.z) * 0.25f};
    Vec3 n = centre;
    normalize_vec3(&n);
    // The object sits 0.01 outward along the centre's normal, just off the surface.
    const Vec3 d{n.x * 0.01f, n.y * 0.01f, n.z * 0.01f};
    const Vec3 p{centre.x + d.x, centre.y + d.y, centre.z + d.z};
    Vec3 axis{d.y, -d.x, 0.0f};
    normalize_vec3(&axis);
    const float a1 = std::acos(d.z), a2 = std::acos(-d.z);
    // acos(-x) = pi - acos(x), so a2 >= a1 exactly when d.z >= 0. In that case a1 is used;
    // otherwise the angle is a full turn minus a1.
    const float angle = a2 >= a1 ? a1 : k_full_turn - a1;
    const RectRecord& r = bounds[i];
    // The object's rectangle is scaled to 2.4 half edges. For example, q = 0.05 on a rectangle 2
    // wide gives a width of 0.24.
    const float sx = fit_scale(q, rect_width(r));
    const float sy = fit_scale(q, rect_height(r));
    push_matrix();
    translate_matrix(p.x, p.y, p.z);
    rotate_matrix(angle * k_radians_to_degrees, axis.x, axis.y, axis.z);
    scale_matrix(sx, sy, 1.0f);
    // The normal is drawn even when it is not sent, so the draws stay the same in both modes.
    const Vec3 normal = take_window_normal();
    if (direct) glNormal3f(normal.x, normal.y, normal.z);
    call_display_list(list_ids[i]);
    pop_matrix();
    if (direct) glBegin(GL_QUADS);
}

}  // namespace

void plan_sphere_section_windows(int32_t phase_value, SphereSectionWindows* out) {
    const SphereGrid& grid = section_grid().grid;
    // unit_from_draw maps the phase value to a unit value, and the phase spans one turn.
    const float phase = unit_from_draw(phase_value) * 6.283f;
    out->cells.clear();
    // m counts every cell visited, including skipped ones, so an index depends only on the cell's
    // position. For example, cell (0, 1) gets m = 4.
    int32_t m = 0;  // grows by 4 for every cell
    for (int32_t b = 0; b < grid.bands; ++b) {
        for (int32_t l = 0; l < grid.segments; ++l, m += 4) {
            // Only odd segments of even bands can become windows.
            if ((l & 1) == 0 || (b & 1) != 0) continue;
            const Vec3 c0 = grid.corner(b, l, 0), c1 = grid.corner(b, l, 1), c2 = grid.corner(b, l, 2);
            // q is half the length of the edge from corner 1 to corner 2.
            const float ex = c1.x - c2.x, ey = c1.y - c2.y, ez = c1.z - c2.z;
            const float q = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
            // A cell below 0.5 is a hole: it gets no quad and no object.
            if (compute_window_value(c0, phase) < 0.5f) continue;
            // The grey is half the distance of corner 0 from the origin.
            const float g = 0.5f * std::sqrt(c0.x * c0.x + c0.z * c0.z + c0.y * c0.y);
            out->cells.push_back(SphereSectionWindows::Cell{b, l, m, g, q});
        }
    }
}

void draw_textured_sphere_section(const SphereSectionWindows& windows, const int32_t* list_ids,
                                  const RectRecord* bounds, uint8_t decorate) {
    const SectionGrid& section = section_grid();
    const SphereGrid& grid = section.grid;
    // When GL calls are not allowed, no begin/end, vertex or texture calls are made. Colours,
    // draws and object placement still happen.
    const bool direct = gl_calls_allowed();
    if (direct) {
        // Saving the current bit restores the caller's colour, normal and texture coordinates at
        // the end. Repeat wrapping is set because the offsets push coordinates past 1.
        glPushAttrib(GL_CURRENT_BIT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    // The offsets are taken before any object normal, matching the replay's order.
    const Vec2 offsets = take_section_offsets();
    const float ds = offsets.x, dt = offsets.y;
    // Quadrant offsets of the four corners.
    constexpr float offset_s[4] = {0.0f, 0.5f, 0.5f, 0.0f};
    // Corner k is shifted into its own quadrant of the texture. For example, corner 2 gets +0.5 in
    // both s and t.
    constexpr float offset_t[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    if (direct) glBegin(GL_QUADS);
    for (const SphereSectionWindows::Cell& cell : windows.cells) {
        set_gl_color(cell.grey, cell.grey, cell.grey);
        if (direct) {
            for (int32_t k = 0; k < 4; ++k) {
                const size_t i = grid.corner_index(cell.band, cell.segment, k);
                const Vec2 st = section.texcoords[i];
                glTexCoord2d((st.x + ds) + offset_s[k], (st.y + dt) + offset_t[k]);
                glNormal3f(section.normals[i].x, section.normals[i].y, section.normals[i].z);
                glVertex3f(grid.points[i].x, grid.points[i].y, grid.points[i].z);
            }
        }
        if (decorate)
            place_window_object(grid, cell.band, cell.segment, cell.half_edge, cell.index % placed_objects, list_ids,
                                bounds, direct);
    }
    if (direct) {
        glEnd();
        glPopAttrib();
    }
}

// Plans the windows for one phase and draws them immediately.
void draw_textured_sphere_section(int32_t phase_value, const int32_t* list_ids, const RectRecord* bounds,
                                  uint8_t decorate) {
    SphereSectionWindows windows;
    plan_sphere_section_windows(phase_value, &windows);
    draw_textured_sphere_section(windows, list_ids, bounds, decorate);
}

void take_textured_sphere_section_draws(const SphereSectionWindows& windows, uint8_t decorate) {
    // Consumes the same draws as drawing: two for the offsets, then six per planned cell, but only
    // when decorate is set.
    take_section_offsets();
    if (!decorate) return;
    for (size_t c = 0; c < windows.cells.size(); ++c) take_window_normal();
}
