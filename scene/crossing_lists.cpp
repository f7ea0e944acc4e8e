// Crossing lists: posts at the corners, pedestals, a floor coloured from the zone's colour
// grid, floor layers, a stippled fence and a roof.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/composites/composite_draw.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"

namespace {

void draw_pedestal(Vec3 centre, float radius, float z) {
    push_matrix();
    translate_matrix(centre.x, centre.y, z);
    // Only x and y are scaled by the radius, so the pedestal covers the crossing without growing
    // taller.
    scale_matrix(radius, radius, 1.0f);
    const float grey[3] = {0.8f, 0.8f, 0.8f};
    // A random variant is drawn in light grey, then a black disc is drawn 3 units below it in the
    // same frame.
    draw_mirrored_object(&model_library, take_random_int(), 0, true, grey, 1.0f);
    set_gl_color(0.0f, 0.0f, 0.0f);
    translate_matrix(0.0f, 0.0f, -3.0f);
    call_display_list(disc_list[0]);
    pop_matrix();
}

void draw_floor_layers(const MazeSettings& s, const Vec2* corners, float h0) {
    const auto layer = [&](uint32_t texture, float z, Vec3 colour) {
        emit_quad(texture, at_height(corners[0], z), at_height(corners[1], z), at_height(corners[2], z),
                  at_height(corners[3], z), colour, 1.0f);
    };
    if (s.deck_kind == 1) {
        // Kind 1 gets five random-grey layers one unit apart, from h0 + 2 to h0 + 6. Any other
        // kind gets one layer in the crossing floor colour.
        for (int32_t k = 0; k < 5; ++k) {
            Vec2 pair;
            const float g = make_random_signed_value(&pair, 0.5f, false);
            layer(static_cast<uint32_t>(model_library.texture_ids[random_cells_slot]), h0 + 2.0f + static_cast<float>(k),
                  Vec3{g, g, g});
        }
    } else {
        layer(static_cast<uint32_t>(model_library.texture_ids[noise_lattice_slot]), h0 + 2.0f, s.crossing_floor_colour);
    }
}

void draw_fence(const MazeGraph& maze, const MazeSettings& s, const Crossing& c, int32_t n, float h0) {
    const int32_t r1 = take_random_int(), r2 = take_random_int();
    // Two draws set the stipple pattern, held between 1 and 65530 so it fits the 16-bit GLushort
    // and is never zero.
    const int32_t pattern = std::clamp(r1 + r2 - 20, 1, 65530);
    glLineStipple(1, static_cast<GLushort>(pattern));
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    const bool dark_steps = s.end_fringe_flag || s.wall_posts_flag || s.wall_cap_flag;
    const float t = s.deck_height;
    const auto edge_point = [&](int32_t k, float x) {
        // This is the point at fraction x along edge k; the modulo wraps the last edge back to
        // corner 0.
        const Vec2 a = c.corners[k], b = c.corners[(k + 1) % n];
        return add_vec2(a, scale_vec2(sub_vec2(b, a), x));
    };
    const auto line = [&](int32_t k, float x, bool dark) {
        // Each rung joins the same fraction on two neighbouring edges. It is drawn twice, at deck
        // height t and at h0 + 5.
        const Vec2 p = edge_point(k, x), q = edge_point(k + 1, x);
        // Lit rungs shade between the grid colours at corners k and k + 1.
        const float* cp = arena_grid_colour(maze, c.corners[k]);
        const float* cq = arena_grid_colour(maze, c.corners[(k + 1) % n]);
        for (float z : {t, h0 + 5.0f}) {
            if (dark) set_gl_color(0.0f, 0.0f, 0.0f);
            else set_gl_color(cp[0], cp[1], cp[2]);
            glVertex3f(p.x, p.y, z);
            if (!dark) set_gl_color(cq[0], cq[1], cq[2]);
            glVertex3f(q.x, q.y, z);
        }
    };
    float x = 0.0f;
    // This gives 101 rungs, with x stepping by 0.01 from 0 to about 1.
    for (int32_t step = 0; step <= 100; ++step, x += 0.01f) {
        // With any of the three flags set, every odd rung is black.
        const bool dark = dark_steps && step % 2 == 1;
        line(0, x, dark);
        // A quad crossing gets a second set of rungs between edges 2 and 3; a triangle gets only
        // the one set.
        if (n == 4) line(2, x, dark);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

}  // namespace

void build_crossing_lists(MazeGraph* maze) {
    const MazeSettings& s = maze->settings;
    const float t = s.deck_height, w = maze->half_width;
    const float h0 = height_offset_minus_5, h5 = height_offset_plus_5;
    // One family of branching lists serves every crossing in this build.
    const int32_t family = take_random_int() % 5;
    for (int32_t ci = 0; ci < maze->crossing_count; ++ci) {
        Crossing& c = maze->crossings[ci];
        const int32_t n = c.three_corners ? 3 : 4;
        open_maze_list(&c.list_id);
        c.drawn = 1;
        c.state = 1;
        for (int32_t k = 0; k < n; ++k) {
            push_matrix();
            // Posts stand at half deck height. They are scaled sqrt(w) across and t in height, so
            // w = 100 gives 10.
            translate_matrix(c.corners[k].x, c.corners[k].y, t / 2.0f);
            scale_matrix(std::sqrt(w), std::sqrt(w), t);
            // Each post is one of 30 lists from the shared family.
            call_display_list(model_library.branching_list_ids[1][family][take_random_int() % 30]);
            pop_matrix();
        }
        Vec3 centre;
        float radius;
        // The corners are taken at z 0 so the bounding sphere is flat; its centre and radius place
        // the pedestals.
        const Vec3 c0 = at_height(c.corners[0], 0.0f), c1 = at_height(c.corners[1], 0.0f),
                   c2 = at_height(c.corners[2], 0.0f);
        if (n == 3) compute_triangle_bounding_sphere(c0, c1, c2, &radius, &centre);
        else compute_quad_bounding_sphere(c0, c1, c2, at_height(c.corners[3], 0.0f), &radius, &centre);
        draw_pedestal(centre, radius, h5);
        // A second pedestal goes at deck height under the same three flags that darken the fence
        // rungs.
        if (s.end_fringe_flag || s.wall_posts_flag || s.wall_cap_flag) draw_pedestal(centre, radius, h0 + t);
        glBegin(n == 3 ? GL_TRIANGLES : GL_QUADS);
        for (int32_t k = 0; k < n; ++k) grid_vertex(*maze, c.corners[k], h0);
        glEnd();
        // Only quad crossings get the floor layers.
        if (n == 4 && s.floor_quad_chance_flag) draw_floor_layers(s, c.corners, h0);
        draw_fence(*maze, s, c, n, h0);
        if (s.wall_posts_flag) {
            glBegin(GL_QUADS);
            // The roof sits 10 below deck height. std::min repeats the last corner for triangles
            // (0, 1, 2, 2), so GL_QUADS still gets four vertices.
            for (int32_t k = 0; k < 4; ++k) grid_vertex(*maze, c.corners[std::min(k, n - 1)], t - 10.0f);
            glEnd();
        }
        close_maze_list();
    }
}
