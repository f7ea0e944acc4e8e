// The maze list build on a fixed maze: the draws of every step, the lists each makes, the
// Items it places, and the whole build through its mode-0 entry.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "platform/platform.h"
#include "scene/maze_build_steps.h"
#include "scene/scene_test_support.h"
#include "support/fatal_exit_line.h"

namespace {

using namespace scenetest;

struct StepCounts {
    int64_t draws;
    int32_t lists;  // display lists the step compiled
    int32_t items;  // Items it appended
};

// Lists stored in the maze's records (bridges, crossings, hub outlines).
int32_t count_maze_lists(const MazeGraph& g) {
    int32_t n = 0;
    for (int32_t i = 0; i < g.line_count; ++i)
        for (int32_t id : g.bridges[i].list_ids) n += id != -1 && glIsList(static_cast<GLuint>(id));
    for (int32_t c = 0; c < g.crossing_count; ++c) n += g.crossings[c].list_id != -1;
    for (int32_t h = 0; h < g.hub_count; ++h)
        for (int32_t id : g.hub_outlines[h].list_ids) n += id != 0 && glIsList(static_cast<GLuint>(id));
    return n;
}

int32_t count_cached_lists(int32_t group) {
    int32_t n = 0;
    for (int32_t i = 0; i < cached_list_items; ++i) n += cached_list_table[group * cached_list_group_size + i].flags[0];
    return n;
}

StepCounts run_step(MazeGraph* g, void (*step)(MazeGraph*)) {
    const int32_t lists = count_maze_lists(*g) + count_cached_lists(0);
    const int32_t items = test_zone().item_count;
    const int64_t draws = count_draws([&] { step(g); });
    return StepCounts{draws, count_maze_lists(*g) + count_cached_lists(0) - lists, test_zone().item_count - items};
}

using MazeListBuild = MazeListTest;

// Position, object, seed, owner, colour, scale, flags and kind of every Item of zone 0.
uint64_t digest_items() {
    worldtest::Digest d;
    const Zone& z = test_zone();
    d.i32(z.item_count);
    for (int32_t k = 0; k < z.item_count; ++k) {
        const Item& it = z.items[k];
        for (float v : it.position) d.f32(v);
        for (float v : it.scale) d.f32(v);
        for (float v : it.colour) d.f32(v);
        d.f32(it.rotation_angle);
        d.i32(it.object_group), d.i32(it.object_index), d.i32(it.seed), d.i32(it.draw_kind);
        d.i32(it.use_colour), d.i32(it.draw_copy), d.i32(it.copy_composite), d.i32(it.rotate), d.i32(it.visible);
        d.i32(it.anim_step), d.i32(it.anim_period);
    }
    return d.h;
}

TEST_F(MazeListBuild, TheFixedMazeHasEveryKindOfElement) {
    auto g = build_test_maze();
    int32_t live_hubs = 0, lift_stops = 0, bent = 0, gated = 0, moving = 0, paired = 0;
    for (int32_t i = 0; i < g->hub_count; ++i) {
        live_hubs += g->hubs[i].live;
        lift_stops += g->hubs[i].lift_stop;
        bent += g->hubs[i].bent;
    }
    for (int32_t i = 0; i < g->line_count; ++i) {
        gated += g->bridges[i].gated;
        moving += g->bridges[i].gate_moves;
        paired += g->bridges[i].paired;
    }
    EXPECT_EQ(g->hub_count, 19);
    EXPECT_EQ(live_hubs, 16);
    EXPECT_EQ(lift_stops, 3);
    EXPECT_EQ(bent, 6);
    EXPECT_EQ(g->line_count, 17);
    EXPECT_EQ(g->crossing_count, 2);
    EXPECT_EQ(gated, 5);
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(paired, 2);
}

// Draws, lists and Items of each step, in build order, on the fixed maze.
TEST_F(MazeListBuild, EachStepTakesItsDrawsAndMakesItsLists) {
    auto g = build_test_maze();
    struct Step {
        const char* name;
        void (*run)(MazeGraph*);
        StepCounts expected;
    };
    const Step steps[] = {
        {"minimap", build_maze_minimap_list, {8570, 0, 0}},
        {"cached", build_cached_bridge_lists, {2286, 6, 0}},
        {"bodies", build_bridge_body_lists, {414, 14, 0}},
        {"pair connectors", build_pair_connector_lists, {4, 4, 0}},
        {"edges", build_bridge_edge_lists, {26832, 16, 0}},
        {"crossings", build_crossing_lists, {21, 2, 0}},
        {"details", build_bridge_detail_lists, {3772, 34, 0}},
        {"hub outlines", build_hub_outline_lists, {48744, 64, 283}},
        {"bridge items", place_bridge_items, {3505, 0, 1124}},
    };
    clear_bridge_corner_tables();
    for (const Step& step : steps) {
        const StepCounts c = run_step(g, step.run);
        EXPECT_EQ(c.draws, step.expected.draws) << step.name;
        EXPECT_EQ(c.lists, step.expected.lists) << step.name;
        EXPECT_EQ(c.items, step.expected.items) << step.name;
    }
    EXPECT_EQ(list_compile_guard, 0);
}

// The mode-0 entry runs the steps in that order: the same draws and Items, on every run.
TEST_F(MazeListBuild, TheWholeBuildRepeatsItsSteps) {
    uint64_t digests[2];
    for (uint64_t& digest : digests) {
        auto g = build_test_maze();
        const int64_t draws = count_draws([&] { draw_or_build_zone_maze(g, 0); });
        EXPECT_EQ(draws, 8570 + 2286 + 414 + 4 + 26832 + 21 + 3772 + 48744 + 3505);
        EXPECT_EQ(test_zone().item_count, 283 + 1124);
        digest = digest_items();
        delete_maze_graph_lists(g);
        delete_cached_lists();
    }
    EXPECT_EQ(digests[0], digests[1]);
}

// Without the bridge effects (odd levels) no cached list is made and none of their draws taken.
TEST_F(MazeListBuild, CachedListsOnlyWithTheBridgeEffects) {
    maze_extras_flag = 0;
    auto g = build_test_maze();
    const int64_t draws = count_draws([&] { draw_or_build_zone_maze(g, 0); });
    EXPECT_EQ(draws, 92007);  // the later steps see other draws, so their counts move
    for (int32_t i = 0; i < cached_list_items; ++i) EXPECT_EQ(cached_list_table[i].flags[0], 0);
}

// A minimap opened inside another list ends the process.
TEST_F(MazeListBuild, ListsInsideListsEndTheProcess) {
    auto g = build_test_maze();
    list_compile_guard = 1;
    EXPECT_FATAL_EXIT(build_maze_minimap_list(g), 9499, "display list opened inside another");
    EXPECT_FATAL_EXIT(build_bridge_edge_lists(g), 9499, "display list opened inside another");
    list_compile_guard = 0;
}

}  // namespace
