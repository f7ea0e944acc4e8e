// Maze dressing: bridges tied to hubs, ribbons, gates, pairing, bends and the exits.
#include <gtest/gtest.h>

#include <cmath>

#include "math/draw_counting_support.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "world/maze_dressing.h"
#include "world/world_test_support.h"

namespace {

using namespace worldtest;

// Stores a line pair directly (no hubs): A from a0 to a1, B from b0 to b1.
void put_pair(MazeGraph* g, Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
    // The next free index serves both line lists, and both counts are set together so the A and B
    // lists stay the same length; each line is stored live with its direction as end minus start.
    const int32_t k = g->line_count;
    g->lines_a[k] = OutlineSegment{a0, a1, sub_vec2(a1, a0), 1};
    g->lines_b[k] = OutlineSegment{b0, b1, sub_vec2(b1, b0), 1};
    g->line_count = g->line_count_b = k + 1;
}

// A horizontal bridge of length `length` along y, half-width 25.
void put_bridge(MazeGraph* g, float x, float y, float length) {
    put_pair(g, Vec2{x, y + 25}, Vec2{x + length, y + 25}, Vec2{x, y - 25}, Vec2{x + length, y - 25});
}

// Two hubs of radius 80, 600 apart, linked by one bridge of half-width 25; components are labelled
// and bridge lines derived so dressing finds one line pair tied to both hubs.
std::unique_ptr<MazeGraph> two_hub_maze() {
    auto g = empty_maze();
    add_hub(g.get(), Vec2{0, 0}, 80.0f);
    add_hub(g.get(), Vec2{600, 0}, 80.0f);
    link_hubs(g.get(), 0, 1, 25.0f);
    label_hub_components(g.get());
    update_bridge_lines(g.get());
    return g;
}

using DressingDraws = LiveDrawsTest;

TEST_F(DressingDraws, DeadPairStillGetsItsRibbons) {
    auto g = empty_maze();
    put_bridge(g.get(), 0, 0, 300);
    // Both lines dead: the bridge must still be recorded, with live 0, and still get its ribbons.
    g->lines_a[0].live = g->lines_b[0].live = 0;
    restart_count(3);
    dress_maze_bridges(g.get());
    EXPECT_EQ(draws(), 2);  // the discarded draw and the ribbons' seed
    const Bridge& b = g->bridges[0];
    EXPECT_EQ(b.live, 0);
    ASSERT_EQ(b.effect_count, 2);
    EXPECT_EQ(b.effects[0].kind, damage_edge_ribbon);
    EXPECT_EQ(b.effects[0].seed, b.effects[1].seed);
    // The ribbon spans the whole 300-long line and sits on the A line at y 25.
    EXPECT_EQ(b.effects[0].scale.x, 300.0f);
    EXPECT_EQ(b.effects[0].position.y, 25.0f);
    EXPECT_EQ(g->live_bridge_count, 0);
    EXPECT_EQ(g->bridge_count, 1);
}

TEST_F(DressingDraws, GateDrawsOnlyWithGatesOn) {
    struct Case {
        uint8_t gates_on;
        float gate_chance;
        float length_b;
        int64_t draws;
    };
    const Case cases[] = {
        {0, 1.0f, 300.0f, 2},  // no gate draw at all
        {1, 0.0f, 300.0f, 3},  // one chance draw, no gate
        {1, 1.0f, 450.0f, 2},  // lines 150 apart in length: never a gate
    };
    // Each case counts draws afresh, so the expected totals cover only this dressing: two base
    // draws, plus one gate-chance draw only when gates are on and the lines are close enough in
    // length.
    for (const Case& c : cases) {
        auto g = empty_maze();
        put_pair(g.get(), Vec2{0, 25}, Vec2{300, 25}, Vec2{0, -25}, Vec2{c.length_b, -25});
        g->settings.gates_on = c.gates_on;
        g->settings.gate_chance = c.gate_chance;
        restart_count(3);
        dress_maze_bridges(g.get());
        EXPECT_EQ(draws(), c.draws) << int(c.gates_on) << " " << c.gate_chance;
        EXPECT_EQ(g->bridges[0].gated, 0);
        EXPECT_EQ(g->bridges[0].live, 1);
    }
}

struct GateKinds : MathDrawsFixture {};

TEST_F(GateKinds, StandingAndMovingGates) {
    struct Case {
        int32_t d2, d3;
        int32_t kind;
    };
    // A moving-chance draw of 32767 gives a standing gate (kind 1) and no kind draw; a draw of 0
    // gives a moving gate, and the next draw picks kind 2 on 0 and kind 3 on 32767.
    for (const Case& c : {Case{32767, -1, 1}, Case{0, 0, 2}, Case{0, 32767, 3}}) {
        auto g = empty_maze();
        put_bridge(g.get(), 100, 40, 300);
        g->settings.gates_on = 1;
        g->settings.gate_chance = 0.5f;
        g->settings.gate_moving_chance = 0.5f;
        g->settings.deck_height = 100.0f;
        g->settings.bridge_half_width = 25.0f;
        g->settings.wall_cap_flag = 1;
        // discard, ribbon seed, gate chance, moving chance, [kind 2 chance], effect seed
        if (c.d3 < 0) queue_draws({0, 0, 0, c.d2, 777});
        else queue_draws({0, 0, 0, c.d2, c.d3, 777});
        dress_maze_bridges(g.get());
        const Bridge& b = g->bridges[0];
        // The standing case queues five draws and the moving cases six, and each must use all that
        // were queued.
        EXPECT_EQ(draws_taken(), c.d3 < 0 ? 5u : 6u);
        EXPECT_EQ(b.gated, 1);
        EXPECT_EQ(b.gate_kind, c.kind);
        EXPECT_EQ(b.gate_moves, c.kind != 1);
        EXPECT_EQ(b.firm_floor, c.kind == 1);
        EXPECT_EQ(b.conveyor, c.kind != 1);
        if (c.kind != 1) {
            // A moving gate travels along x only, the direction in which this bridge runs.
            EXPECT_FLOAT_EQ(b.gate_travel.x, 125.0f);
            EXPECT_FLOAT_EQ(b.gate_travel.y, 0.0f);
        }
        ASSERT_EQ(b.effect_count, 3);
        const DamageEffect& e = b.effects[2];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.seed, 777);
        // The gate effect sits at the bridge's midpoint, (100 + 300 / 2, 40), with scale.x 50 for
        // twice the half-width of 25 and scale.z 300 for the length.
        EXPECT_EQ(e.position.x, 250.0f);
        EXPECT_EQ(e.position.y, 40.0f);
        EXPECT_EQ(e.scale.x, 50.0f);
        EXPECT_EQ(e.scale.y, 200.0f);
        EXPECT_EQ(e.scale.z, 300.0f);
        EXPECT_GT(e.angle, 0.0f);
    }
}

TEST(MazeDressing, BridgeTiedToBothHubs) {
    auto g = two_hub_maze();
    g->settings.deck_height = 100.0f;
    dress_maze_bridges(g.get());
    ASSERT_EQ(g->bridge_count, 1);
    const Bridge& b = g->bridges[0];
    EXPECT_EQ(b.live, 1);
    EXPECT_EQ(b.both_ends, 1);
    EXPECT_EQ(b.ends_free, 0);
    EXPECT_EQ(b.first_hub, -1);
    EXPECT_EQ(b.hub_a, 0);
    EXPECT_EQ(b.hub_b, 1);
    EXPECT_EQ(b.same_direction, 1);
    // The midpoint lies halfway between the hub centres at 0 and 600.
    EXPECT_NEAR(b.midpoint.x, 300.0f, 0.01f);
    EXPECT_GE(b.bound_radius, 225.0f);
    // Both hubs list the bridge once: hub 0 counts it, and hub 1 has it in its first slot.
    EXPECT_EQ(g->hubs[0].bridge_total, 1);
    EXPECT_EQ(g->hubs[1].bridge_ids[0], 0);
    EXPECT_EQ(g->hubs[0].bound_radius, 100.0f);
    EXPECT_EQ(g->live_bridge_count, 1);
}

TEST(MazeDressing, SideBySidePairing) {
    struct Case {
        float gap;
        float second_length;
        bool paired;
    };
    // Two 300-long bridges 150 apart pair; 90 apart is too close, and a 360-long second bridge
    // differs too much in length.
    for (const Case& c : {Case{150, 300, true}, Case{90, 300, false}, Case{150, 360, false}}) {
        auto g = empty_maze();
        put_bridge(g.get(), 0, 0, 300);
        put_bridge(g.get(), 0, c.gap, c.second_length);  // A lines c.gap apart
        dress_maze_bridges(g.get());
        EXPECT_EQ(g->bridges[0].paired, c.paired) << c.gap << " " << c.second_length;
        EXPECT_EQ(g->bridges[1].paired, c.paired);
    }
}

TEST_F(DressingDraws, Bends) {
    auto g = empty_maze();
    for (int k = 0; k < 4; ++k) add_hub(g.get(), Vec2{static_cast<float>(k) * 1000.0f, 0}, 80.0f);
    // Hub 0: two bridges, one from the left and one to the right; hub 1: three; hub 2: a lift stop.
    put_pair(g.get(), Vec2{-500, 25}, Vec2{-78, 25}, Vec2{-500, -25}, Vec2{-78, -25});
    // Hub 0's two bridges end at x -78 and 78, just inside its radius of 80, one on each side.
    put_pair(g.get(), Vec2{78, 25}, Vec2{500, 25}, Vec2{78, -25}, Vec2{500, -25});
    g->hubs[0].bridge_total = 2;
    g->hubs[0].bridge_ids[0] = 0, g->hubs[0].bridge_ids[1] = 1;
    g->hubs[1].bridge_total = 3;
    g->hubs[2].lift_stop = 1;
    g->hubs[3].live = 0;
    // Hub 1 claims three bridges, so it must not be bent; only a hub with exactly two bridges,
    // such as hub 0, is expected to bend.
    bend_hub(g.get(), 1);
    EXPECT_EQ(g->hubs[1].bent, 0);
    bend_hub(g.get(), 0);
    const Outline& o = g->hub_outlines[0];
    EXPECT_EQ(g->hubs[0].bent, 1);
    EXPECT_EQ(o.bent, 1);
    EXPECT_EQ(o.round, 0);
    EXPECT_EQ(o.segment_count, 2);
    EXPECT_EQ(o.sides, 2);
    EXPECT_EQ(o.show_top, 0);
    EXPECT_EQ(o.top_rim, 1);
    // The rim joins the near ends of the two bridges' matching lines.
    EXPECT_EQ(o.segments[0].start.x, -78.0f);
    EXPECT_EQ(o.segments[0].end.x, 78.0f);
    EXPECT_EQ(o.segments[0].start.y, o.segments[0].end.y);
    restart_count(3);
    bend_random_hubs(g.get());
    // One draw for each hub that may bend: the lift stop (hub 2) and the dead hub (hub 3) take
    // none.
    EXPECT_EQ(draws(), 2);  // hubs 0 and 1; neither the lift stop nor the dead hub
}

TEST(MazeDressingDeathTest, AttachmentExits) {
    // The threadsafe style runs each death statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int code;
        const char* text;
        void (*arrange)(MazeGraph*);
    };
    const Case cases[] = {
        {101025, "third hub on one bridge", [](MazeGraph* g) { add_hub(g, Vec2{0, 0}, 80.0f); }},
        {237712, "bridge listed twice at one hub", [](MazeGraph* g) { g->hubs[0].bridge_total = 1; }},
        {335511, "bridge list of a hub full", [](MazeGraph* g) {
             // Ten slots filled with ids 1 to 10 leave no room for bridge 0, so dressing must exit
             // with the full-list code.
             g->hubs[0].bridge_total = 10;
             for (int16_t k = 0; k < 10; ++k) g->hubs[0].bridge_ids[k] = static_cast<int16_t>(k + 1);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh maze, since each arrange step changes the maze it is given.
        auto g = two_hub_maze();
        c.arrange(g.get());
        EXPECT_FATAL_EXIT(dress_maze_bridges(g.get()), c.code, c.text);
    }
}

}  // namespace
