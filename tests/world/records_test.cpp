// Record constructors: their draw counts, initial values and small operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "world/maze_graph.h"
#include "world/platform_record.h"
#include "world/wall.h"
#include "world/world_test_support.h"

namespace {

using worldtest::LiveDrawsTest;

using RecordDraws = LiveDrawsTest;

// Each record is heap-allocated and reached through a void* thunk, so one table can drive
// constructors of different types and compare their draw counts.
TEST_F(RecordDraws, ConstructorsTakeTheirDraws) {
    auto settings = std::make_unique<MazeSettings>();
    auto hub = std::make_unique<Hub>();
    auto bridge = std::make_unique<Bridge>();
    auto wall = std::make_unique<Wall>();
    auto platform = std::make_unique<Platform>();
    auto outline = std::make_unique<Outline>();
    struct Case {
        const char* name;
        void (*make)(void*);
        void* record;
        int64_t draws;
    };
    const Case cases[] = {
        {"settings", [](void* r) { init_maze_settings(static_cast<MazeSettings*>(r)); }, settings.get(), 1},
        {"hub", [](void* r) { init_hub(static_cast<Hub*>(r)); }, hub.get(), 1},
        {"bridge", [](void* r) { init_bridge(static_cast<Bridge*>(r)); }, bridge.get(), 26},
        {"wall", [](void* r) { init_wall(static_cast<Wall*>(r)); }, wall.get(), 3},
        {"platform", [](void* r) { init_platform(static_cast<Platform*>(r)); }, platform.get(), 2},
        {"outline", [](void* r) { init_outline(static_cast<Outline*>(r)); }, outline.get(), 1},
    };
    for (const Case& c : cases) {
        // Restarting before each constructor makes draws() count that one call only.
        restart_count(99);
        c.make(c.record);
        EXPECT_EQ(draws(), c.draws) << c.name;
    }
}

TEST_F(RecordDraws, MazeGraphConstruction) {
    auto g = std::make_unique<MazeGraph>();
    // The first id handed out, read before construction; the checks below need ids to run on from
    // this counter without gaps.
    const int32_t first_id = object_id_counter + 1;
    init_maze_graph_records(g.get());
    // Every record in the graph is built by this one call, and its total draws are pinned here.
    EXPECT_EQ(draws(), 104201);
    EXPECT_EQ(g->zone_index, -1);
    EXPECT_EQ(g->maze_list, -1);
    // 100 hub outlines take consecutive ids, the 4000 bridges the next ones.
    for (int32_t i = 0; i < hub_slot_capacity; ++i) ASSERT_EQ(g->hub_outlines[i].id, first_id + i);
    for (int32_t k = 0; k < bridge_capacity; ++k) ASSERT_EQ(g->bridges[k].id, first_id + hub_slot_capacity + k);
    const Bridge& b = g->bridges[17];
    EXPECT_EQ(b.hit_points, 500);
    EXPECT_EQ(b.max_hit_points, 500);
    EXPECT_EQ(b.hub_a, -1);
    EXPECT_EQ(b.ends_free, 1);
    EXPECT_GE(b.seed, 1);
    // Every list id starts at -1, so no bridge list counts as built.
    for (int32_t id : b.list_ids) EXPECT_EQ(id, -1);
    // The last crossing and the last line slot are checked too, so the whole arrays are
    // initialised and not just their fronts.
    EXPECT_EQ(g->crossings[2999].list_id, -1);
    EXPECT_EQ(g->hubs[5].radius, 50.0f);
    EXPECT_EQ(g->lines_a[3999].live, 1);
}

TEST_F(RecordDraws, SettingsInitialValuesAndUntouchedFields) {
    // Fields are preset to values the constructor does not use, to show which ones it overwrites.
    MazeSettings s;
    s.bridge_half_width = 7.0f;
    s.hub_rim_on = 3;
    s.hub_rim_chance = 0.9f;
    s.gates_on = 1;
    init_maze_settings(&s);
    EXPECT_EQ(s.edge_item_size, 50.0f);
    EXPECT_EQ(s.deck_height, 50.0f);
    EXPECT_EQ(s.edge_item_class, 808);
    EXPECT_EQ(s.second_item_class, 808);
    EXPECT_EQ(s.scatter_second_object, 1);
    EXPECT_EQ(s.bridge_decor_every, 1);
    EXPECT_EQ(s.hub_helix_every, 1);
    EXPECT_EQ(s.hub_marker_chance, 0.33f);
    EXPECT_EQ(s.gate_kind2_chance, 0.33f);
    // Reset to 0 even though it was set to 1 above.
    EXPECT_EQ(s.gates_on, 0);
    EXPECT_EQ(s.hub_grey[0], s.hub_grey[2]);
    // Not initialised: they keep what they held.
    EXPECT_EQ(s.bridge_half_width, 7.0f);
    EXPECT_EQ(s.hub_rim_on, 3);
    EXPECT_EQ(s.hub_rim_chance, 0.9f);
}

TEST_F(RecordDraws, BridgeResetKeepsCameraHoldAndDrawingFields) {
    auto b = std::make_unique<Bridge>();
    // Both groups are set to non-default values, so the checks below tell kept fields from reset
    // ones.
    b->hold_camera = 1;
    b->lit = 1;
    b->view_picked = 1;
    b->lod_class = 3;
    b->culled = 1;
    b->hit_points = 7;
    b->list_ids[4] = 12;
    b->partner = 9;
    b->effects[3].active = 1;
    b->effects[3].kind = damage_edge_ribbon;
    b->effect_count = 4;
    b->midpoint = Vec2{5.0f, 6.0f};
    init_bridge(b.get());
    EXPECT_EQ(draws(), 26);
    // Not reset: they keep what they held.
    EXPECT_EQ(b->hold_camera, 1);
    EXPECT_EQ(b->lit, 1);
    EXPECT_EQ(b->view_picked, 1);
    EXPECT_EQ(b->lod_class, 3);
    EXPECT_EQ(b->culled, 1);
    // Reset.
    EXPECT_EQ(b->hit_points, 500);
    EXPECT_EQ(b->list_ids[4], -1);
    EXPECT_EQ(b->partner, -1);
    EXPECT_EQ(b->effects[3].active, 0);
    EXPECT_EQ(b->effects[3].kind, 0);
    EXPECT_EQ(b->effect_count, 0);
    EXPECT_EQ(b->midpoint.x, 0.0f);
    EXPECT_EQ(b->first_hub, -1);
    EXPECT_EQ(b->bound_radius, 1.0f);
    // One seed per effect in slot order, then the bridge's clamped seed.
    restart_count(31);
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < damage_effect_capacity + 1; ++k) expected.push_back(take_random_int());
    restart_count(31);
    init_bridge(b.get());
    for (int32_t k = 0; k < damage_effect_capacity; ++k) ASSERT_EQ(b->effects[k].seed, expected[k]) << k;
    // The draw after the effect seeds becomes the bridge seed, clamped into 1..32767.
    EXPECT_EQ(b->seed, std::clamp(expected[damage_effect_capacity], 1, 32767));
}

TEST_F(RecordDraws, WallCodeFollowsItsSeed) {
    for (int k = 0; k < 25; ++k) {
        Wall w;
        init_wall(&w);
        // The first code digit is seed % 3 + 1; for example, seed 7 gives 2. Every digit lies in
        // 1..3.
        EXPECT_EQ(w.code[0], w.seed % 3 + 1);
        for (int32_t c : w.code) EXPECT_TRUE(c >= 1 && c <= 3);
        EXPECT_EQ(w.segment_count, 0);
    }
    // Twenty-five walls at three draws each gives 75.
    EXPECT_EQ(draws(), 75);
}

// Plain test with no live-draw fixture, since pruning is only checked here for the kinds it
// leaves. Kind 0 is removed by moving the last active effect into its slot and shrinking the
// count. The moved effect is not re-examined, so {0, 1, 0} leaves {0, 1}, while {0, 0, 1} loses
// both zeros.
TEST(DamageEffects, PruneRemovesHitMarksOnly) {
    struct Case {
        std::vector<int32_t> kinds;
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 1}},  // the first hit takes the last one's place and is not looked at again
        {{0, 0, 1}, {1}},
        {{4, 4, 2}, {4, 4, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Bridge b{};
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            b.effects[i].active = 1;
            b.effects[i].kind = c.kinds[i];
        }
        b.effect_count = static_cast<int32_t>(c.kinds.size());
        prune_damage_effects(&b);
        ASSERT_EQ(b.effect_count, static_cast<int32_t>(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(b.effects[i].kind, c.left[i]) << i;
    }
}

// Slots still at -1 are skipped. The order is the minimap list, the maze list, then bridges from
// last to first (each in list order), hub outlines from last to first, and crossings.
TEST(MazeGraphLists, TeardownOrderAndMissingLists) {
    auto g = worldtest::make_maze_graph();
    std::vector<int32_t> ids(maze_graph_list_capacity);
    g->maze_minimap_list = 11;
    EXPECT_EQ(collect_maze_graph_lists(*g, ids.data()), 1);  // never built: only the minimap list
    EXPECT_EQ(ids[0], 11);
    g->maze_list = 12;
    g->bridges[3].list_ids[0] = 13;
    g->bridges[3].list_ids[6] = 14;
    g->bridges[900].list_ids[2] = 15;
    g->hub_outlines[99].list_ids[5] = 16;
    g->hub_outlines[0].list_ids[0] = 17;
    g->crossings[2].list_id = 18;
    ASSERT_EQ(collect_maze_graph_lists(*g, ids.data()), 8);
    const std::vector<int32_t> order(ids.begin(), ids.begin() + 8);
    // Bridge 900's list comes before bridge 3's two lists, and hub outline 99's list before hub
    // outline 0's.
    EXPECT_EQ(order, (std::vector<int32_t>{11, 12, 15, 13, 14, 16, 17, 18}));
}

using PlatformDraws = LiveDrawsTest;

TEST_F(PlatformDraws, FreshSlot) {
    // The values below are what a fresh slot holds: no type, no island or zone, and no appendage.
    auto p = std::make_unique<Platform>();
    init_platform(p.get());
    EXPECT_EQ(p->type, PlatformType::none);
    EXPECT_EQ(p->island_index, -1);
    EXPECT_EQ(p->zone_index, -1);
    EXPECT_EQ(p->anim_length, 10);
    EXPECT_EQ(p->appendage, nullptr);
}

TEST_F(PlatformDraws, AppendageParts) {
    auto p = std::make_unique<Platform>();
    init_platform(p.get());
    make_rect_outline(&p->outline, Vec2{0, 0}, Vec2{100, 0}, 20.0f, 0);
    int32_t seen_counts = 0;
    for (int round = 0; round < 40; ++round) {
        // Forty attach/free rounds; each round frees the appendage, so the next attach is not a
        // second one.
        attach_platform_appendage(p.get());
        const PlatformAppendage& a = *p->appendage;
        EXPECT_TRUE(a.part_count >= 3 && a.part_count <= 12);
        EXPECT_TRUE(a.launch_period == 5 || a.launch_period == 10 || a.launch_period == 15);
        EXPECT_EQ(a.hits_left, 50);
        EXPECT_EQ(a.hits_max, 50);
        for (int32_t i = 0; i < a.part_count; ++i) {
            bool on_start = false;
            for (int32_t s = 0; s < 4; ++s)
                on_start |= a.part_anchor[i][0] == p->outline.segments[s].start.x &&
                            a.part_anchor[i][1] == p->outline.segments[s].start.y;
            EXPECT_TRUE(on_start);
            EXPECT_EQ(a.part_anchor[i][2], 20.0f);
            EXPECT_EQ(a.part_scale[i][0], p->outline.radius);
        }
        // Slots past part_count stay zeroed.
        for (int32_t i = a.part_count; i < appendage_part_capacity; ++i) EXPECT_EQ(a.parts[i].triples[0][2], 0);
        // A bitmask of the part counts seen; more than three distinct counts must turn up.
        seen_counts |= 1 << a.part_count;
        free_platform_appendage(p.get());
    }
    EXPECT_GT(__builtin_popcount(seen_counts), 3);
}

TEST_F(PlatformDraws, AppendageDrawCount) {
    auto p = std::make_unique<Platform>();
    init_platform(p.get());
    make_rect_outline(&p->outline, Vec2{0, 0}, Vec2{100, 0}, 20.0f, 0);
    restart_count(5);
    attach_platform_appendage(p.get());
    // launch period, part count, then eight pose draws and a segment draw per part
    EXPECT_EQ(draws(), 2 + 9 * p->appendage->part_count);
    free_platform_appendage(p.get());
}

// Plain test: these checks depend only on the outline's segments and on whether an appendage is
// already attached, not on draw counts.
TEST(PlatformDeathTest, AppendageFailures) {
    auto p = std::make_unique<Platform>();
    init_platform(p.get());
    // An outline with no segments gives the appendage nowhere to anchor.
    EXPECT_FATAL_EXIT(attach_platform_appendage(p.get()), 2323663, "appendage for an outline without segments");
    make_rect_outline(&p->outline, Vec2{0, 0}, Vec2{100, 0}, 20.0f, 0);
    EXPECT_FATAL_EXIT(
        {
            attach_platform_appendage(p.get());
            attach_platform_appendage(p.get());
        },
        64739, "platform appendage attached twice");
}

}  // namespace
