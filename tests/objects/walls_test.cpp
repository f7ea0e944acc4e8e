// Walls: the coils' strands, colours and draws; open and closed walls; which zones draw their
// walls; and a picture of a wall (walls.png in the build folder).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/shapes/shape_library.h"
#include "recorded_draw_support.h"
#include "objects/zone_objects.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/wall.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Each strand has 628 line segments between its 629 vertices.
constexpr int32_t strand_vertices = 629;  // t = 0, 0.01, ... below 6.283

// Each test swaps in list numbers 700 to 703 for the tube, tiny grid, small square and nested
// squares lists, so recorded calls can be counted by value. The real lists are put back after.
class WallsTest : public gltest::GlTest {
protected:
    int32_t saved_lists[4];
    void SetUp() override {
        GlTest::SetUp();
        // If the GL setup failed, the lists are not touched.
        if (HasFatalFailure()) return;
        saved_lists[0] = tube_list[0], saved_lists[1] = grid_list_tiny[0];
        saved_lists[2] = small_square_list[0], saved_lists[3] = nested_squares_list[0];
        tube_list[0] = 700, grid_list_tiny[0] = 701, small_square_list[0] = 702, nested_squares_list[0] = 703;
        rdtest::reset_layer();
        // An orthographic view 2000 units each side of the origin.
        gltest::load_ortho_view(2000.0, 2000.0);
    }
    void TearDown() override {
        tube_list[0] = saved_lists[0], grid_list_tiny[0] = saved_lists[1];
        small_square_list[0] = saved_lists[2], nested_squares_list[0] = saved_lists[3];
        rdtest::reset_layer();
        GlTest::TearDown();
    }
    // Three segments with live flags 1, 0 and 1, and two posts at (0, 0) and (300, 200).
    static Wall make_wall(bool open) {
        Wall w{};
        w.open = open;
        w.height = 75.0f;
        w.seed = 321;
        w.code[0] = 1, w.code[1] = 2, w.code[2] = 3;
        w.segment_count = 3;
        w.segments[0] = OutlineSegment{{0, 0}, {300, 0}, {300, 0}, 1};
        w.segments[1] = OutlineSegment{{300, 0}, {300, 200}, {0, 200}, 0};  // dead
        w.segments[2] = OutlineSegment{{300, 200}, {0, 200}, {-300, 0}, 1};
        w.post_count = 2;
        w.posts[0] = Vec2{0, 0};
        w.posts[1] = Vec2{300, 200};
        return w;
    }
    // A polygon with n vertices counts as n - 2 triangles.
    static int32_t count_triangles(const std::vector<gltest::FeedbackPrimitive>& p) {
        int32_t n = 0;
        for (const auto& q : p)
            if (q.kind == GL_POLYGON) n += static_cast<int32_t>(q.vertices.size()) - 2;
        return n;
    }
    static int32_t count_kind(const std::vector<gltest::FeedbackPrimitive>& p, GLenum kind) {
        int32_t n = 0;
        for (const auto& q : p) n += q.kind == kind;
        return n;
    }
};

TEST_F(WallsTest, NoCoilsNoDrawsNoVertices) {
    // A negative coil count is treated like zero: no draws and no vertices.
    for (int32_t n : {0, -3}) {
        std::vector<gltest::FeedbackPrimitive> p;
        EXPECT_EQ(rdtest::count_draws([&] {
                      p = gltest::capture_feedback(
                          [&] { draw_line_loop_coils(Vec2{0, 0}, Vec2{100, 0}, 50.0f, n, 10.0f, Vec3{0, 0, 1}); });
                  }),
                  0);
        EXPECT_TRUE(p.empty());
    }
}

TEST_F(WallsTest, EachCoilIsFiveDimmerStrandsAndSixDraws) {
    struct Case {
        int32_t coils;
        Vec2 direction;
        int64_t draws;
    };
    const Case cases[] = {
        {1, {100, 0}, 6},
        {3, {0, 250}, 18},
        // A zero-length direction takes a random unit vector (four draws) for every vertex.
        {1, {0, 0}, 6 + 5 * strand_vertices * 4},
    };
    for (const Case& c : cases) {
        std::vector<gltest::FeedbackPrimitive> p;
        const int64_t draws = rdtest::count_draws([&] {
            p = gltest::capture_feedback(
                [&] { draw_line_loop_coils(Vec2{10, 20}, c.direction, 60.0f, c.coils, 10.0f, Vec3{0, 0, 1}); },
                1 << 23);
        });
        EXPECT_EQ(draws, c.draws);
        // Every strand adds one line primitive per segment, with five strands per coil.
        ASSERT_EQ(static_cast<int32_t>(p.size()), c.coils * 5 * (strand_vertices - 1));
        // Strand k of each coil is blue / (k + 1).
        for (int32_t s = 0; s < c.coils * 5; ++s) {
            // The first segment of strand s; its first vertex carries the strand's colour.
            const auto& first = p[static_cast<size_t>(s) * (strand_vertices - 1)];
            EXPECT_NEAR(first.vertices[0].rgba[2], 1.0f / float(s % 5 + 1), 1e-6f) << "strand " << s;
            EXPECT_EQ(first.vertices[0].rgba[0], 0.0f);
        }
        if (c.direction.x == 0.0f && c.direction.y == 0.0f) {
            // No length to run along: every vertex stays within the amplitude of the base
            // (window coordinates of the 64-pixel target over -2000..2000).
            const float per_unit = 32.0f / 2000.0f;
            for (const auto& line : p)
                for (const auto& v : line.vertices) {
                    EXPECT_NEAR(v.x, (10.0f + 2000.0f) * per_unit, 10.01f * per_unit);
                    EXPECT_NEAR(v.y, (20.0f + 2000.0f) * per_unit, 10.01f * per_unit);
                }
        }
    }
}

TEST_F(WallsTest, AnOpenWallKeepsItsPostsOnly) {
    for (bool open : {false, true}) {
        const Wall w = make_wall(open);
        std::vector<gltest::FeedbackPrimitive> p;
        const int64_t draws = rdtest::count_draws([&] {
            p = gltest::capture_feedback([&] { draw_wall(w); }, 1 << 23);
        });
        // A closed wall has two live segments with three coils each. Both walls add two more coils
        // for the posts, and each coil takes six draws.
        const int32_t fence_coils = open ? 0 : 2 * 3;
        EXPECT_EQ(draws, 6 * (fence_coils + 2)) << "open " << open;
        // Only a closed wall has bands: two bands on each live segment, two triangles each.
        EXPECT_EQ(count_triangles(p), open ? 0 : 2 * 2 * 2) << "foot and top bands, two triangles each";
        EXPECT_EQ(count_kind(p, GL_LINES), (fence_coils + 2) * 5 * (strand_vertices - 1));
        // List calls, recorded: a pole and a 100-cell panel per post.
        const std::vector<RenderOp> ops = rdtest::record_ops([&] {
            gltest::capture_feedback([&] { draw_wall(w); }, 1 << 23);
        });
        // Two poles (list 700) plus 100 panel cells for each of the two posts.
        EXPECT_EQ(rdtest::count_ops(ops, call_list, 700), 2);
        EXPECT_EQ(rdtest::count_ops(ops, call_list), 2 + 200);
        // Pole at the post, scaled by (h^0.25, h^0.25, h).
        for (const RenderOp& e : ops) {
            if (e.op != call_list || e.value != 700) continue;
            // The x scale is 75 to the power 0.25, about 2.94.
            EXPECT_NEAR(e.matrix[0], std::sqrt(std::sqrt(75.0f)), 1e-5f);
            EXPECT_FLOAT_EQ(e.matrix[10], 75.0f);
        }
        // The panel stands log(h / 2 + 1) + h above the post.
        const float panel_z = float(std::log(75.0 * 0.5 + 1.0) + 75.0);
        int32_t panel_cells = 0;
        // A panel cell counts if it lies within 40 of the panel height; the 200 expected are all
        // of them.
        for (const RenderOp& e : ops) panel_cells += e.op == call_list && e.value != 700 && std::fabs(e.matrix[14] - panel_z) < 40.0f;
        EXPECT_EQ(panel_cells, 200);
    }
}

TEST_F(WallsTest, ZonesThatAreActiveOrDrawnDrawTheirWalls) {
    struct Slot {
        int32_t index;
        uint8_t active, shown;
        bool allocated;
        float origin[3];
        bool drawn;
    };
    // Active only and shown only are drawn, neither is not, and an unallocated slot draws nothing
    // even when active and shown.
    const Slot slots[] = {
        {4, 1, 0, true, {1000, 0, 5}, true},
        {5, 0, 1, true, {0, 2000, -5}, true},
        {6, 0, 0, true, {500, 500, 0}, false},
        {7, 1, 1, false, {0, 0, 0}, false},
    };
    ZoneState saved_states[zone_count];
    Zone* saved_slots[zone_count];
    // The zone tables are global, so all of them are saved here and restored at the end.
    for (int32_t k = 0; k < zone_count; ++k) saved_states[k] = world.zone_states[k], saved_slots[k] = world.zone_slots[k];
    std::vector<std::unique_ptr<Zone>> zones;
    // Every zone is cleared first, so only the four slots below can draw.
    for (int32_t k = 0; k < zone_count; ++k) world.zone_states[k].active = world.zone_states[k].shown = 0, world.zone_slots[k] = nullptr;
    for (const Slot& s : slots) {
        world.zone_states[s.index].active = s.active;
        world.zone_states[s.index].shown = s.shown;
        if (!s.allocated) continue;
        zones.push_back(std::make_unique<Zone>());
        Zone* z = zones.back().get();
        for (int32_t k = 0; k < 3; ++k) z->header.origin[k] = s.origin[k];
        z->wall_count = 2;
        z->walls[0] = make_wall(true);
        z->walls[1] = make_wall(false);
        world.zone_slots[s.index] = z;
    }
    const std::vector<RenderOp> ops = rdtest::record_ops([] {
        gltest::capture_feedback([] { draw_zone_objects(&world); }, 1 << 24);
    });
    for (const Slot& s : slots) {
        int32_t poles = 0;
        for (const RenderOp& e : ops)
            poles += e.op == call_list && e.value == 700 && e.matrix[14] == s.origin[2] &&
                     ((e.matrix[12] == s.origin[0] && e.matrix[13] == s.origin[1]) ||
                      (e.matrix[12] == s.origin[0] + 300.0f && e.matrix[13] == s.origin[1] + 200.0f));
        // Each drawn zone has two walls with two posts each, so four poles.
        EXPECT_EQ(poles, s.drawn ? 2 * 2 : 0) << "slot " << s.index;
    }
    EXPECT_EQ(matrix_stack_depth, 0);
    for (int32_t k = 0; k < zone_count; ++k) world.zone_states[k] = saved_states[k], world.zone_slots[k] = saved_slots[k];
}

TEST_F(WallsTest, PictureOfAWall) {
    // The picture needs the real shape lists, not the numbers swapped in by SetUp.
    tube_list[0] = saved_lists[0], grid_list_tiny[0] = saved_lists[1];
    small_square_list[0] = saved_lists[2], nested_squares_list[0] = saved_lists[3];
    rdtest::ensure_shape_lists();
    constexpr int width = 400, height = 260;
    gltest::OffscreenTarget sheet;
    ASSERT_TRUE(gltest::create_offscreen_target(&sheet, width, height));
    gltest::bind_offscreen_target(sheet);
    glClearColor(0.55f, 0.6f, 0.65f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    rdtest::look_at(width, height, 120.0f, -230.0f, 110.0f, 150.0f, 100.0f, 50.0f);
    Wall w = make_wall(false);
    // Making the middle segment live fences all three sides in the picture.
    w.segments[1].live = 1;
    set_live_rand(true);
    crt_srand(77);
    draw_wall(w);
    Wall open = make_wall(true);
    open.posts[0] = Vec2{-120, 100};
    // An open wall with a single post, placed apart from the closed one.
    open.post_count = 1;
    draw_wall(open);
    glFinish();
    const rdtest::Pixels pixels = gltest::read_pixels_rgba(0, 0, width, height);
    // More than a thirtieth of the picture must be drawn.
    EXPECT_GT(rdtest::drawn_pixels(pixels), width * height / 30);
    EXPECT_TRUE(rdtest::write_picture("walls.png", width, height, pixels));
    gltest::destroy_offscreen_target(&sheet);
    // Rebinds the fixture's own target, so the base TearDown works on it.
    gltest::bind_offscreen_target(target);
}

}  // namespace
