// Bridge edge lists: the walls along both edges, a doodle post at the start, the floor quad
// coloured from the zone's colour grid, end frames and fringe strokes; and the four floor
// corners of each bridge for the detail lists.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"

namespace {

// The post stands at p, 10 below zero, and is turned upright by the -90 rotation about x. It is
// then turned about y by the angle between the x axis and a's direction.
void draw_doodle_post(const OutlineSegment& a, Vec2 p, int32_t seed) {
    compile_grey_enable(1);
    push_matrix();
    translate_matrix(p.x, p.y, -10.0f);
    rotate_matrix(-90.0f, 1.0f, 0.0f, 0.0f);
    Vec2 u = a.direction;
    // The normalised copy leaves a.direction untouched, so the length below still reads the full
    // edge.
    normalize_vec2(&u);
    rotate_matrix(measure_angle_between2(Vec2{1.0f, 0.0f}, u) * k_radians_to_degrees, 0.0f, 1.0f, 0.0f);
    // Depth grows with the log of the edge length. For example, length 1000 gives 0.1 * ln(1001) ≈
    // 0.69.
    scale_matrix(0.3f, 1.25f, 0.1f * std::log(std::sqrt(measure_length2(a.direction)) + 1.0f));
    Vec3 grey;
    make_random_grey(&grey, 0.1f, 0.5f);
    set_colour(grey);
    // seed % 20 picks one of 20 doodle lists.
    call_display_list(doodle_lists[seed % 20]);
    pop_matrix();
    compile_grey_enable(0);
}

// The bridge's floor corners: line A's ends and line B's ends, B0 the one nearer A's start.
struct FloorCorners {
    Vec2 as, ae, b0, b1;
};

FloorCorners floor_corners(const OutlineSegment& a, const OutlineSegment& b) {
    // A tie counts as the start being nearer, so b.start becomes b0.
    const bool start_nearer = !(measure_distance2(b.end, a.start) < measure_distance2(b.start, a.start));
    return FloorCorners{a.start, a.end, start_nearer ? b.start : b.end, start_nearer ? b.end : b.start};
}

void draw_floor_and_frames(const MazeGraph& maze, const MazeSettings& s, const FloorCorners& f, float h0) {
    glLineWidth(1.0f);
    glBegin(GL_QUADS);
    // When floor_quad_chance_flag is clear the floor is always drawn and no random int is taken.
    // When it is set, the floor is drawn about a third of the time.
    const bool floor = !s.floor_quad_chance_flag || unit_from_draw(take_random_int()) < 0.33f;
    if (floor) {
        // The floor goes as, b0, b1, ae, round the loop. grid_vertex colours each corner from the
        // zone grid.
        grid_vertex(maze, f.as, h0);
        grid_vertex(maze, f.b0, h0);
        grid_vertex(maze, f.b1, h0);
        grid_vertex(maze, f.ae, h0);
    }
    if (s.edge_strips) {
        Vec2 n;
        compute_edge_normal_towards(f.as, f.ae, f.b0, &n);
        const Vec2 n3 = scale_vec2(n, 3.0f);
        // For example, deck height 100 gives a frame top of 15.
        const float top = 1.5f * std::sqrt(s.deck_height);
        const auto frame = [&](Vec2 p, Vec2 q) {
            // Each frame runs from black at z 0 to light grey at the top. The comma sets the
            // colour before each vertex.
            set_colour(black3), glVertex3f(p.x, p.y, 0.0f);
            set_gl_color(0.8f, 0.8f, 0.8f), glVertex3f(p.x, p.y, top);
            glVertex3f(q.x, q.y, top);
            set_colour(black3), glVertex3f(q.x, q.y, 0.0f);
        };
        frame(sub_vec2(f.as, n3), sub_vec2(f.ae, n3));
        // Edge B's frame is walked b1 to b0, so both frames follow the loop order as, ae, b1, b0.
        // Each frame stands 3 units outside its edge.
        frame(add_vec2(f.b1, n3), add_vec2(f.b0, n3));
    }
    // The floor and both frames are each four vertices, so they share one GL_QUADS block.
    glEnd();
}

// Two rows at the bridge's start: one across the start edge, strokes into the bridge for twice
// its half-width; one from the middle of the start edge, strokes along the whole bridge.
void draw_start_rows(const MazeGraph& maze, const FloorCorners& f, float z, float step, bool ramp, Vec3 colour) {
    const float longer = std::max(measure_distance2(f.as, f.ae), measure_distance2(f.b1, f.b0));
    // `along` points from the middle of the start edge (as, b0) to the middle of the end edge (ae,
    // b1).
    Vec2 along = sub_vec2(midpoint2(f.ae, f.b1), midpoint2(f.as, f.b0));
    normalize_vec2(&along);
    draw_fringe_strokes_ramped(f.as, f.b0, along, z, 2.0f * maze.half_width, step, 20.0f, ramp, colour);
    draw_fringe_strokes_ramped(midpoint2(f.as, f.b0), f.b0, along, z, longer, step, 20.0f, ramp, colour);
}

void draw_side_rows(const FloorCorners& f, float z, float length, float step, float jitter) {
    Vec2 na, nb;
    compute_edge_normal_towards(f.as, f.ae, f.b0, &na);
    compute_edge_normal_towards(f.b0, f.b1, f.as, &nb);
    // The inward normals are negated, so both side rows stroke outward from their edge.
    draw_fringe_strokes_ramped(f.as, f.ae, Vec2{-na.x, -na.y}, z, length, step, jitter, false, black3);
    draw_fringe_strokes_ramped(f.b0, f.b1, Vec2{-nb.x, -nb.y}, z, length, step, jitter, false, black3);
}

}  // namespace

void build_bridge_edge_lists(MazeGraph* maze) {
    const MazeSettings& s = maze->settings;
    const float h0 = height_offset_minus_5, t = s.deck_height;
    for (int32_t i = 0; i < maze->line_count; ++i) {
        OutlineSegment& a = maze->lines_a[i];
        OutlineSegment& b = maze->lines_b[i];
        Bridge& br = maze->bridges[i];
        if (!a.live) continue;
        // A bridge with a moving gate gets no edge list; -1 marks it.
        if (br.gate_moves) {
            br.list_ids[edge_list] = -1;
            continue;
        }
        open_maze_list(&br.list_ids[edge_list]);
        br.drawable = 1;
        if (!br.gated) {
            // A cap implies posts.
            const bool cap = s.bridge_decor || s.wall_cap_flag;
            const bool posts = cap || s.wall_posts_flag;
            if (maze->walls_a) draw_bridge_wall_strip(maze->lines_a, i, s.layered_walls, cap, posts, t, black3, black3);
            if (maze->walls_b) draw_bridge_wall_strip(maze->lines_b, i, s.layered_walls, cap, posts, t, black3, black3);
        }
        // When b runs opposite to a, b's end is the one beside a's start.
        const Vec2 post = br.same_direction ? midpoint2(a.start, b.start) : midpoint2(a.start, b.end);
        draw_doodle_post(a, post, br.seed);
        const FloorCorners f = floor_corners(a, b);
        draw_floor_and_frames(*maze, s, f, h0);
        // The corners are stored 2 above the floor, in the order as, ae, b1, b0, for
        // build_bridge_detail_lists. Gated bridges store them too.
        bridge_corner_tables[0][i] = at_height(f.as, h0 + 2.0f);
        bridge_corner_tables[1][i] = at_height(f.ae, h0 + 2.0f);
        bridge_corner_tables[2][i] = at_height(f.b1, h0 + 2.0f);
        bridge_corner_tables[3][i] = at_height(f.b0, h0 + 2.0f);
        if (s.end_fringe_flag && !s.floor_quad_chance_flag) draw_start_rows(*maze, f, h0 + 3.0f, 5.0f, false, black3);
        // With bridge decor and no posts, only every read_decor_period(s)-th bridge gets the
        // raised rows. For example, period 4 gives i = 0, 4, 8 and so on.
        if (s.wall_posts_flag || (s.bridge_decor && i % read_decor_period(s) == 0)) {
            const Vec3 colour = s.bridge_decor ? take_random_grid_colour(*maze) : black3;
            draw_start_rows(*maze, f, h0 + t + 3.0f, 10.0f, true, colour);
        }
        // The low side rows are always drawn; a second, finer-jittered pair goes at deck height
        // when there are posts or a cap.
        draw_side_rows(f, h0 + 3.0f, 15.0f, 3.0f, 20.0f);
        if (s.wall_posts_flag || s.wall_cap_flag) draw_side_rows(f, h0 + t + 3.0f, 15.0f, 5.0f, 5.0f);
        close_maze_list();
    }
}
