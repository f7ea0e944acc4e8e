// The per-frame maze draw, recorded on the built test maze: revival of a destroyed bridge in
// a drawn zone, the one-frame view pick, the distance cuts and detail levels, the effect
// decoration of the infection mode, and the empty maze.
#include <gtest/gtest.h>

#include <memory>

#include "scene/drawing_support.h"
#include "scene/maze_build_steps.h"
#include "scene/scene_test_support.h"
#include "scene/zone_maze_build.h"

namespace {

// A maze with nothing in it records the two shader pushes and pops and nothing else.
class EmptyMaze : public drawtest::RecordedPass {};

TEST_F(EmptyMaze, RecordsOnlyItsShaderStates) {
    auto maze = std::make_unique<MazeGraph>();
    maze->zone_index = 9;
    draw_or_build_zone_maze(maze.get(), 1);
    ASSERT_EQ(queue_length.load(), 4u);
    const RenderOp* recorded = render_queue;
    const uint8_t expected[4] = {apply_shader, apply_shader, apply_shader, pop_to_base_shader};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(recorded[k].op, expected[k]) << k;
    EXPECT_EQ(shader_state_list[0].prog_value, zone_shader_table[9].maze_prog);
    EXPECT_EQ(shader_state_list[1].prog_value, 1);
    EXPECT_EQ(shader_stack_depth, 0);
}

// The test maze with its lists built, then drawn in recorded passes from an eye above it.
class MazeDraw : public scenetest::MazeListTest {
protected:
    MazeGraph* g = nullptr;
    void SetUp() override {
        MazeListTest::SetUp();
        if (HasFatalFailure()) return;
        g = scenetest::build_test_maze();
        draw_or_build_zone_maze(g, 0);
        game_mode = GameMode::goal;
        frame_counter = 1000;
        world.culling_off = 1;
        for (float& v : world.draw_origin) v = 0.0f;
        drawtest::set_eye(0.0f, 0.0f, 2000.0f);
        begin_pass();
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        world.culling_off = 0;
        game_mode = GameMode::goal;
        MazeListTest::TearDown();
    }
    void begin_pass() {
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        load_identity_current_matrix();
        deferred_draw_mode = 1;
    }
    void draw_frame() {
        begin_pass();
        draw_or_build_zone_maze(g, 1);
        EXPECT_EQ(shader_stack_depth, 0);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
    // A live, drawable, ungated bridge with an edge list.
    int32_t pick_bridge() const {
        for (int32_t i = 0; i < g->bridge_count; ++i) {
            const Bridge& b = g->bridges[i];
            if (b.live && b.drawable && !b.gated && b.list_ids[edge_list] > 0 && b.bound_radius < 800.0f) return i;
        }
        return -1;
    }
    // A live hub that is not a lift stop.
    int32_t pick_hub() const {
        for (int32_t k = 0; k < g->hub_count; ++k)
            if (g->hubs[k].live && !g->hubs[k].lift_stop) return k;
        return -1;
    }
};

TEST_F(MazeDraw, ADestroyedBridgeComesBackTheFrameAfterItsReviveFrame) {
    const int32_t i = pick_bridge();
    ASSERT_GE(i, 0);
    Bridge& b = g->bridges[i];
    const int32_t edge = b.list_ids[edge_list];
    b.destroyed = 1;
    b.live = 0;
    b.drawable = 0;
    b.lit = 0;
    b.hit_points = -40;
    g->lines_a[i].live = g->lines_b[i].live = 0;
    b.revive_frame = 1500;
    struct Step {
        uint32_t frame;
        bool standing;
    };
    const Step steps[] = {{1200, false}, {1500, false}, {1501, true}};
    for (const Step& s : steps) {
        frame_counter = s.frame;
        const int32_t lights_before = 0;
        draw_frame();
        EXPECT_EQ(b.destroyed, s.standing ? 0 : 1) << s.frame;
        EXPECT_EQ(b.live, s.standing ? 1 : 0) << s.frame;
        EXPECT_EQ(b.drawable, s.standing ? 1 : 0) << s.frame;
        EXPECT_EQ(g->lines_a[i].live, s.standing ? 1 : 0) << s.frame;
        EXPECT_EQ(g->lines_b[i].live, s.standing ? 1 : 0) << s.frame;
        EXPECT_EQ(b.hit_points, s.standing ? b.max_hit_points : -40) << s.frame;
        EXPECT_EQ(b.lit, s.standing ? 1 : 0) << s.frame;
        EXPECT_EQ(drawtest::count_calls(edge), s.standing ? 1 : 0) << s.frame;
        // The revived bridge is lit: its light is recorded and restored around its lists.
        EXPECT_EQ(drawtest::count_ops(apply_lighting) > lights_before, s.standing) << s.frame;
    }
    EXPECT_EQ(drawtest::count_ops(apply_lighting), drawtest::count_ops(pop_attrib));
}

TEST_F(MazeDraw, AViewPickedBridgeSkipsExactlyOneFrame) {
    const int32_t i = pick_bridge();
    ASSERT_GE(i, 0);
    const int32_t edge = g->bridges[i].list_ids[edge_list];
    draw_frame();
    EXPECT_EQ(drawtest::count_calls(edge), 1);
    g->bridges[i].view_picked = 1;
    draw_frame();
    EXPECT_EQ(drawtest::count_calls(edge), 0);
    EXPECT_EQ(g->bridges[i].view_picked, 0);
    draw_frame();
    EXPECT_EQ(drawtest::count_calls(edge), 1);
}

TEST_F(MazeDraw, DistanceCutsAndDetailLevels) {
    const int32_t i = pick_bridge();
    ASSERT_GE(i, 0);
    Bridge& b = g->bridges[i];
    const Vec2 m = b.midpoint;
    struct Case {
        float height;  // of the eye above the bridge's midpoint
        int32_t lod_class;
        bool drawn;
    };
    // Class = (distance - 2,000) / 1,000, clamped to 0..7; small bridges stop at 20,000.
    const Case cases[] = {{100.0f, 0, true}, {3500.0f, 1, true}, {8500.0f, 6, true}, {9500.0f, 7, true},
                          {19999.0f, 7, true}, {20001.0f, 7, false}};
    for (const Case& c : cases) {
        drawtest::set_eye(m.x, m.y, b.height + c.height);
        draw_frame();
        EXPECT_EQ(b.lod_class, c.lod_class) << c.height;
        EXPECT_EQ(b.culled, c.drawn ? 0 : 1) << c.height;
        EXPECT_EQ(drawtest::count_calls(b.list_ids[edge_list]), c.drawn ? 1 : 0) << c.height;
        if (b.list_ids[detail_list] > 0) {
            EXPECT_EQ(drawtest::count_calls(b.list_ids[detail_list]), c.drawn && c.lod_class < 7 ? 1 : 0) << c.height;
        }
        if (b.list_ids[distant_list] > 0 && b.list_ids[detail_list] > 0) {
            EXPECT_EQ(drawtest::count_calls(b.list_ids[distant_list]), c.drawn && c.lod_class == 7 ? 1 : 0) << c.height;
        }
    }
}

TEST_F(MazeDraw, OutOfViewBridgesRecordNoLists) {
    world.culling_off = 0;
    drawtest::open_frustum();
    frustum_planes[0][3] = -1e7f;  // nothing passes
    draw_frame();
    for (int32_t i = 0; i < g->bridge_count; ++i) {
        const Bridge& b = g->bridges[i];
        if (!b.live || !b.drawable) continue;
        EXPECT_EQ(b.culled, 1) << i;
        EXPECT_EQ(drawtest::count_calls(b.list_ids[edge_list]), 0) << i;
    }
    for (int32_t j = 0; j < g->hub_count; ++j)
        if (g->hubs[j].live && g->hubs[j].marks_flag) {
            EXPECT_EQ(g->hubs[j].culled, 1) << j;
        }
}

TEST_F(MazeDraw, EffectDecorationOnlyInTheInfectionModeWithTheEffectsFlag) {
    struct Case {
        int16_t mode;
        uint8_t effects;
        bool decks, cached;
    };
    const Case cases[] = {{0, 0, false, false}, {0, 1, false, true}, {1, 0, false, false}, {1, 1, true, true}};
    for (const Case& c : cases) {
        game_mode = static_cast<GameMode>(c.mode);
        maze_extras_flag = c.effects;
        draw_frame();
        const int32_t quads = drawtest::count_ops(draw_quad);
        EXPECT_EQ(quads > 0, c.decks) << c.mode << int(c.effects);
        EXPECT_EQ(quads % 6, 0) << c.mode << int(c.effects);  // six deck layers a bridge
        int32_t cached = 0;
        for (int32_t i = 0; i < g->bridge_count; ++i) {
            const CachedListEntry& e = cached_list_table[i];
            if (e.flags[0]) cached += drawtest::count_calls(e.ids[0]);
        }
        EXPECT_EQ(cached > 0, c.cached) << c.mode << int(c.effects);
        EXPECT_EQ(drawtest::count_ops(enable_cap), drawtest::count_ops(disable_cap));
    }
}

// A hub's marks and lists are culled by a sphere at the hub's height with its bound radius,
// both set by the dressing: a plane just inside that radius keeps them, one just beyond culls.
TEST_F(MazeDraw, AHubIsCulledAtItsHeightWithItsBoundRadius) {
    const int32_t j = pick_hub();
    ASSERT_GE(j, 0);
    Hub& hub = g->hubs[j];
    ASSERT_GT(hub.bound_radius, 50.0f);  // max(radius, deck height), wider than a bare 50
    const int32_t near_id = g->hub_outlines[j].list_ids[outline_second_body_list];
    struct Case {
        int32_t axis;  // the plane's normal: 0 x, 2 z
        float height;  // the hub's
        float gap;     // of the sphere's centre behind the plane, beyond the bound radius
        bool culled;
    };
    const Case cases[] = {{0, 0.0f, -1.0f, false}, {0, 0.0f, 1.0f, true}, {2, 1000.0f, -1.0f, false},
                          {2, 1000.0f, 1.0f, true}};
    world.culling_off = 0;
    for (const Case& c : cases) {
        hub.height = c.height;
        const float at[3] = {hub.centre.x, hub.centre.y, hub.height};
        drawtest::open_frustum();
        frustum_planes[0][0] = frustum_planes[0][1] = frustum_planes[0][2] = 0.0f;
        frustum_planes[0][c.axis] = 1.0f;
        frustum_planes[0][3] = -at[c.axis] - (hub.bound_radius + c.gap);
        draw_frame();
        EXPECT_EQ(hub.culled, c.culled ? 1 : 0) << c.axis << " " << c.gap;
        if (near_id > 0) {
            EXPECT_EQ(drawtest::count_calls(near_id), c.culled ? 0 : 1) << c.axis << " " << c.gap;
        }
    }
}

TEST_F(MazeDraw, HubsComeBackAndPendingCrossingsAppear) {
    const int32_t j = pick_hub();
    ASSERT_GE(j, 0);
    Hub& hub = g->hubs[j];
    hub.live = 0;
    hub.down = 1;
    hub.revive_frame = 2000;
    g->hub_outlines[j].blocked = 1;
    g->hub_outlines[j].block_kind = 2;
    Crossing& x = g->crossings[0];
    ASSERT_GT(x.list_id, 0);
    x.drawn = 0;
    x.pending = 1;
    x.reveal_frame = 2000;
    frame_counter = 2000;
    draw_frame();
    EXPECT_EQ(hub.live, 0);
    EXPECT_EQ(drawtest::count_calls(x.list_id), 0);
    frame_counter = 2001;
    draw_frame();
    EXPECT_EQ(hub.live, 1);
    EXPECT_EQ(hub.revived, 1);
    EXPECT_EQ(hub.blocked, 1);
    EXPECT_EQ(x.pending, 0);
    EXPECT_EQ(x.state, 1);
    EXPECT_EQ(drawtest::count_calls(x.list_id), 1);
    const int32_t near_id = g->hub_outlines[j].list_ids[outline_second_body_list];
    if (near_id > 0) {
        EXPECT_EQ(drawtest::count_calls(near_id), 1);
    }
}

}  // namespace
