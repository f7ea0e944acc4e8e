// Maze queries on and off a small built maze.
#include <gtest/gtest.h>

#include "world/maze_dressing.h"
#include "world/maze_queries.h"
#include "world/world_test_support.h"

namespace {

using namespace worldtest;

// Two hubs of radius 80 at (0, 0) and (600, 0) joined by a bridge of half-width 25.
std::unique_ptr<MazeGraph> small_maze() {
    auto g = make_maze_graph();
    prepare_maze_for_layout(g.get(), 3125.0f, 80.0f, 25.0f, 100.0f);
    add_hub(g.get(), Vec2{0, 0}, 80.0f);
    add_hub(g.get(), Vec2{600, 0}, 80.0f);
    link_hubs(g.get(), 0, 1, 25.0f);
    update_bridge_lines(g.get());
    label_hub_components(g.get());
    g->hubs[0].lift_stop = 0;  // keep both hubs ordinary floor
    dress_maze_bridges(g.get());
    return g;
}

TEST(MazeQueries, PointOnBridge) {
    auto g = small_maze();
    struct Case {
        Vec2 p;
        bool on;
    };
    const Case cases[] = {
        {{300, 0}, true},       {{300, 24.9f}, true}, {{300, 25.0f}, true},  // on the side line counts
        {{300, 25.5f}, false},  {{300, -30}, false},  {{-300, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(test_point_on_bridge(*g, c.p, 0), c.on) << c.p.x << "," << c.p.y;
    // The end edges close the quad.
    const float end_x = g->lines_a[0].start.x;
    EXPECT_TRUE(test_point_on_bridge(*g, Vec2{end_x, 0}, 0));
    EXPECT_FALSE(test_point_on_bridge(*g, Vec2{end_x + 1.0f, 0}, 0));
    g->bridges[0].live = 0;
    EXPECT_TRUE(test_point_on_bridge(*g, Vec2{300, 0}, 0));  // ignores the live flag
}

TEST(MazeQueries, PointOnMaze) {
    auto g = small_maze();
    EXPECT_TRUE(test_point_on_maze(*g, Vec2{300, 0}, 10.0f));
    EXPECT_FALSE(test_point_on_maze(*g, Vec2{300, 20}, 10.0f));  // within r of an edge line
    EXPECT_TRUE(test_point_on_maze(*g, Vec2{0, 30}, 10.0f));     // inside a hub: 30 < 80 - 20
    EXPECT_FALSE(test_point_on_maze(*g, Vec2{0, 65}, 10.0f));
    EXPECT_FALSE(test_point_on_maze(*g, Vec2{300, 300}, 10.0f));
    g->hubs[0].lift_stop = 1;
    EXPECT_FALSE(test_point_on_maze(*g, Vec2{0, 30}, 10.0f));
}

TEST(MazeQueries, CircleHitsMaze) {
    auto g = small_maze();
    EXPECT_FALSE(test_circle_hits_maze(*g, Vec2{0, 0}, 50.0f, true));  // does not reach the rim
    EXPECT_TRUE(test_circle_hits_maze(*g, Vec2{0, 0}, 85.0f, true));
    EXPECT_TRUE(test_circle_hits_maze(*g, Vec2{300, 0}, 25.0f, true));  // touches both edges
    EXPECT_FALSE(test_circle_hits_maze(*g, Vec2{300, 0}, 24.0f, true));
    EXPECT_FALSE(test_circle_hits_maze(*g, Vec2{-300, 300}, 10.0f, true));
    g->hubs[0].lift_stop = 1;
    // Reaches hub 0's rim but not the bridge.
    EXPECT_FALSE(test_circle_hits_maze(*g, Vec2{-10, 0}, 75.0f, false));
    EXPECT_TRUE(test_circle_hits_maze(*g, Vec2{-10, 0}, 75.0f, true));
    g->crossings[0] = Crossing{-1, 1, 1, {{1000, 1000}, {1010, 1000}, {1005, 1010}, {}}, 0, 0};
    g->crossing_count = 1;
    EXPECT_TRUE(test_circle_hits_maze(*g, Vec2{1005, 990}, 10.0f, true));
}

using SpawnDraws = LiveDrawsTest;

TEST_F(SpawnDraws, BridgesOnEvenTriesHubsOnOdd) {
    auto g = small_maze();
    Vec2 p;
    int32_t owner, index;
    uint8_t on_bridge, on_hub;
    restart_count(9);
    EXPECT_FALSE(pick_maze_spawn_point(*g, 1, &p, 5.0f, true, true, false, &owner, &on_bridge, &on_hub, &index));
    EXPECT_EQ(draws(), 0);  // try 1 is odd: bridges only take even tries
    EXPECT_EQ(on_bridge, 0);
    bool found = false;
    for (int k = 0; k < 50 && !found; ++k)
        found = pick_maze_spawn_point(*g, 2, &p, 5.0f, true, true, false, &owner, &on_bridge, &on_hub, &index);
    ASSERT_TRUE(found);
    EXPECT_EQ(on_bridge, 1);
    EXPECT_EQ(owner, g->bridges[0].id);
    EXPECT_TRUE(test_point_on_bridge(*g, p, 0));
    restart_count(9);
    found = pick_maze_spawn_point(*g, 1, &p, 5.0f, true, true, true, &owner, &on_bridge, &on_hub, &index);
    EXPECT_GE(draws(), 1);  // try 1 looks at a hub
    if (found) {
        EXPECT_EQ(on_hub, 1);
        EXPECT_EQ(owner, g->hub_outlines[index].id);
        EXPECT_LT(measure_distance2(p, g->hubs[index].centre), 80.0f - 10.5f);
    }
}

TEST_F(SpawnDraws, EmptyMazeAnswersFalseWithoutDrawing) {
    auto g = make_maze_graph();
    Vec2 p{5, 5};
    int32_t owner = 7, index = 7;
    uint8_t on_bridge = 1, on_hub = 1;
    restart_count(9);
    EXPECT_FALSE(test_point_on_maze(*g, Vec2{}, 1.0f));
    EXPECT_FALSE(test_circle_hits_maze(*g, Vec2{}, 1.0f, true));
    EXPECT_FALSE(pick_maze_spawn_point(*g, 100, &p, 5.0f, false, true, true, &owner, &on_bridge, &on_hub, &index));
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(on_bridge, 0);
    EXPECT_EQ(on_hub, 0);
    EXPECT_EQ(index, 0);
}

TEST(MazeQueries, OutlineAgainstMaze) {
    auto g = small_maze();
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    // A small square wholly inside hub 0's circle: reported by the circle test only.
    make_rect_outline(o.get(), Vec2{-10, 0}, Vec2{10, 0}, 10.0f, 0);
    EXPECT_TRUE(test_outline_against_maze(*g, *o, false, false));
    EXPECT_FALSE(test_outline_against_maze(*g, *o, true, true));
    // Across a bridge edge line: a segment crossing.
    make_rect_outline(o.get(), Vec2{300, 0}, Vec2{300, 100}, 10.0f, 0);
    EXPECT_TRUE(test_outline_against_maze(*g, *o, true, true));
    // Wholly on the bridge: only the bridge-area test sees it.
    make_rect_outline(o.get(), Vec2{290, 0}, Vec2{310, 0}, 5.0f, 0);
    EXPECT_FALSE(test_outline_against_maze(*g, *o, true, true));
    EXPECT_TRUE(test_outline_against_maze(*g, *o, true, false));
    // Far away.
    make_rect_outline(o.get(), Vec2{1500, 1500}, Vec2{1600, 1500}, 10.0f, 0);
    EXPECT_FALSE(test_outline_against_maze(*g, *o, false, false));
}

}  // namespace
