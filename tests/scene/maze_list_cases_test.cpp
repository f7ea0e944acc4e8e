// Edge cases of the maze list build on small hand-made mazes: bodies, pair connectors, cached
// lists, edges, crossings, details, hub lists and the Items along the bridges.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "models/model_library.h"
#include "platform/platform.h"
#include "scene/maze_build_steps.h"
#include "scene/scene_test_support.h"
#include "support/fatal_exit_line.h"

namespace {

using namespace scenetest;

struct Span2 {
    Vec2 p, q;
};

// Bridges along the given centre lines, 2w wide (line A on the left), arena 6000 wide, every
// switch of the renderer off.
std::unique_ptr<MazeGraph> make_line_maze(std::initializer_list<Span2> spans, float w = 25.0f) {
    auto g = worldtest::make_maze_graph();
    g->zone_index = 0;
    g->half_width = w;
    g->settings.bridge_half_width = w;
    g->settings.deck_height = 100.0f;
    g->settings.hub_helix_top = 250.0f;
    g->settings.edge_item_size = 40.0f;
    g->walls_a = g->walls_b = 1;
    make_square_around(&g->arena, Vec2{}, 3000.0f);
    for (const Span2& s : spans) {
        const int32_t i = g->line_count++;
        Vec2 u = sub_vec2(s.q, s.p);
        normalize_vec2(&u);
        const Vec2 n{-u.y * w, u.x * w};
        g->lines_a[i] = OutlineSegment{add_vec2(s.p, n), add_vec2(s.q, n), sub_vec2(s.q, s.p), 1};
        g->lines_b[i] = OutlineSegment{sub_vec2(s.p, n), sub_vec2(s.q, n), sub_vec2(s.q, s.p), 1};
        Bridge& b = g->bridges[i];
        b.live = 1;
        b.same_direction = 1;
        b.seed = 1000 + 77 * i;
    }
    g->line_count_b = g->bridge_count = g->line_count;
    return g;
}

class MazeListCases : public MazeListTest {
protected:
    void SetUp() override {
        MazeListTest::SetUp();
        reset_test_zone(2);
        set_live_rand(true);
        crt_srand(4242);
    }
};

TEST_F(MazeListCases, BodyKindsAreDrawnInBothPassesAndTheFarOneIsKept) {
    auto g = make_line_maze({{{0, 0}, {600, 0}}});
    g->settings.bridge_decor = 1;
    crt_srand(42);
    const int32_t near_kind = crt_rand() % 6 + 1, far_kind = crt_rand() % 6 + 1;
    crt_srand(42);
    EXPECT_EQ(count_draws([&] { build_bridge_body_lists(g.get()); }), 2);
    EXPECT_EQ(g->bridges[0].decor_kind, far_kind);
    EXPECT_NE(g->bridges[0].list_ids[near_list], -1);
    EXPECT_NE(g->bridges[0].list_ids[far_list], -1);
    (void)near_kind;
    // A fixed kind takes no draw; without bodies nothing is compiled.
    auto fixed = make_line_maze({{{0, 0}, {600, 0}}});
    fixed->settings.bridge_decor = 1;
    fixed->settings.bridge_decor_kind = 4;
    EXPECT_EQ(count_draws([&] { build_bridge_body_lists(fixed.get()); }), 0);
    EXPECT_EQ(fixed->bridges[0].decor_kind, 4);
    auto none = make_line_maze({{{0, 0}, {600, 0}}});
    build_bridge_body_lists(none.get());
    EXPECT_EQ(none->bridges[0].list_ids[near_list], -1);
}

TEST_F(MazeListCases, PairedBridgesGetConnectorsOnlyWhileTheirPartnerStands) {
    for (bool partner_live : {true, false}) {
        auto g = make_line_maze({{{0, 0}, {300, 0}}, {{0, 200}, {300, 200}}});
        g->settings.bridge_decor = 1;
        g->settings.bridge_decor_every = 5;
        for (int32_t i = 0; i < 2; ++i) {
            g->bridges[i].paired = 1;
            g->bridges[i].partner = static_cast<int16_t>(1 - i);
        }
        g->bridges[1].live = partner_live;
        // Paired bridges are kind 6: the kind draw of each pass, and 25 diamond tiles of eight
        // draws in the near pass.
        EXPECT_EQ(count_draws([&] { build_bridge_body_lists(g.get()); }), 2 * (2 + 200));
        EXPECT_EQ(g->bridges[0].decor_kind, 6);
        // Each connector list takes one draw, its primary colour.
        EXPECT_EQ(count_draws([&] { build_pair_connector_lists(g.get()); }), partner_live ? 4 : 0);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(g->bridges[i].list_ids[pair_near_list] != -1, partner_live) << i;
            EXPECT_EQ(g->bridges[i].list_ids[pair_far_list] != -1, partner_live) << i;
        }
        if (partner_live) {
            EXPECT_NEAR(g->bridges[0].pair_centre.z, 270.0f, 1e-3f);  // the connector's top
            EXPECT_GT(g->bridges[0].pair_radius, 150.0f);
        }
    }
}

TEST_F(MazeListCases, ACachedListOfAShortBridgeStaysEmpty) {
    // P and Q 0.5 apart: trunc(sqrt(0.5) x 1.333) = 0 steps.
    auto g = make_line_maze({{{0, 0}, {500, 0}}, {{0, 100}, {0.5f, 100}}, {{0, 300}, {400, 300}}});
    g->lines_a[0].live = 0;
    // Bridge 2: 26 steps of 400 / 26, each a height, a grey, an angle, four corner heights and
    // a colour; every even step a standing card of four more.
    EXPECT_EQ(count_draws([&] { build_cached_bridge_lists(g.get()); }), 26 * 12 + 13 * 4);
    EXPECT_EQ(cached_list_table[1].flags[0], 1);
    EXPECT_EQ(cached_list_table[2].flags[0], 1);
    EXPECT_EQ(cached_list_table[0].flags[0], 0);  // every third bridge has no cached list
}

TEST_F(MazeListCases, GatesAndEdgeLists) {
    auto g = make_line_maze({{{0, 0}, {500, 0}}, {{0, 300}, {500, 300}}, {{0, 600}, {500, 600}}});
    g->settings.bridge_decor = 1;  // walls with a cap and posts
    g->bridges[1].gated = 1;
    g->bridges[2].gated = g->bridges[2].gate_moves = 1;
    g->bridges[2].gate_kind = 2;
    const int64_t draws = count_draws([&] { build_bridge_edge_lists(g.get()); });
    EXPECT_NE(g->bridges[0].list_ids[edge_list], -1);
    EXPECT_NE(g->bridges[1].list_ids[edge_list], -1);
    EXPECT_EQ(g->bridges[2].list_ids[edge_list], -1);
    EXPECT_EQ(g->bridges[2].drawable, 0);
    EXPECT_EQ(g->bridges[1].drawable, 1);
    // The ungated bridge adds its wall posts: trunc(500 / (3 sqrt 500)) = 7 on each edge.
    auto ungated = make_line_maze({{{0, 300}, {500, 300}}});
    ungated->settings.bridge_decor = 1;
    auto gated = make_line_maze({{{0, 300}, {500, 300}}});
    gated->settings.bridge_decor = 1;
    gated->bridges[0].gated = 1;
    const uint32_t state = crt_rand_state;
    const int64_t with_walls = count_draws([&] { build_bridge_edge_lists(ungated.get()); });
    crt_srand(state);
    const int64_t without_walls = count_draws([&] { build_bridge_edge_lists(gated.get()); });
    EXPECT_EQ(with_walls - without_walls, 2 * 7 * 8);
    EXPECT_GT(draws, 0);
    // The corner tables hold line A's ends and line B's, at the floor height + 2.
    EXPECT_EQ(bridge_corner_tables[0][0].x, 0.0f);
    EXPECT_EQ(bridge_corner_tables[0][0].y, 325.0f);
    EXPECT_EQ(bridge_corner_tables[2][0].x, 500.0f);
    EXPECT_EQ(bridge_corner_tables[2][0].y, 275.0f);
    EXPECT_EQ(bridge_corner_tables[3][0].z, -3.0f);
}

TEST_F(MazeListCases, GridCellsOfArenaPoints) {
    auto g = make_line_maze({});
    const float* grid = g->zone_colour_grid[0];
    const auto cell = [&](Vec2 p) { return static_cast<int32_t>((arena_grid_colour(*g, p) - grid) / 3); };
    EXPECT_EQ(cell(Vec2{-6000.0f, -6000.0f}), 0);
    EXPECT_EQ(cell(Vec2{6000.0f, 6000.0f}), 9999);  // the far border is cell 99, never 100
    EXPECT_EQ(cell(Vec2{0.0f, 6000.0f}), 5099);  // row from x, column from y
    EXPECT_EQ(cell(Vec2{1e9f, -1e9f}), 9900);
}

TEST_F(MazeListCases, CrossingLists) {
    auto g = make_line_maze({});
    EXPECT_EQ(count_draws([&] { build_crossing_lists(g.get()); }), 1);  // the post family only
    add_test_crossings(g.get());
    g->settings.floor_quad_chance_flag = 1;  // floor layers, five greys in deck mode 1
    g->settings.deck_kind = 1;
    // One family draw; per quadrilateral four posts, a pedestal, five layers and the stipple;
    // per triangle three posts, a pedestal and the stipple: no floor layers.
    EXPECT_EQ(count_draws([&] { build_crossing_lists(g.get()); }), 1 + (4 + 1 + 5 + 2) + (3 + 1 + 2));
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_NE(g->crossings[c].list_id, -1);
        EXPECT_EQ(g->crossings[c].drawn, 1);
        EXPECT_EQ(g->crossings[c].state, 1);
    }
    g->settings.wall_posts_flag = 1;  // a second pedestal
    EXPECT_EQ(count_draws([&] { build_crossing_lists(g.get()); }), 1 + (12 + 1) + (6 + 1));
}

TEST_F(MazeListCases, DetailListsFollowTheGatesAndFlags) {
    auto g = make_line_maze({{{0, 0}, {500, 0}}, {{0, 300}, {500, 300}}, {{0, 600}, {500, 600}}});
    g->settings.decor_chance = 0.0f;
    g->bridges[1].gated = g->bridges[1].gate_moves = 1;
    g->bridges[1].gate_kind = 3;
    g->bridges[2].gated = g->bridges[2].gate_moves = 1;
    g->bridges[2].gate_kind = 2;
    clear_bridge_corner_tables();
    build_bridge_edge_lists(g.get());
    for (int32_t i = 1; i < 3; ++i) {  // the corners of the bridges without edge lists
        bridge_corner_tables[0][i] = at_height(g->lines_a[i].start, -3.0f);
        bridge_corner_tables[1][i] = at_height(g->lines_a[i].end, -3.0f);
        bridge_corner_tables[2][i] = at_height(g->lines_b[i].end, -3.0f);
        bridge_corner_tables[3][i] = at_height(g->lines_b[i].start, -3.0f);
    }
    // Bridge 0 has neither gate nor deck flags: no draws, both lists -1. Bridge 1 (gate 3):
    // two rolls, the texture draw, then panels and gate panels, eight inner slices of eight
    // jitter draws each in the detail list and one in the distant list. Bridge 2 (gate 2,
    // no chance of panels): the three draws only.
    EXPECT_EQ(count_draws([&] { build_bridge_detail_lists(g.get()); }), (3 + 2 * 64 + 2 * 8) + 3);
    EXPECT_EQ(g->bridges[0].list_ids[detail_list], -1);
    EXPECT_EQ(g->bridges[0].list_ids[distant_list], -1);
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_NE(g->bridges[i].list_ids[detail_list], -1);
        EXPECT_NE(g->bridges[i].list_ids[distant_list], -1);
    }
}

TEST_F(MazeListCases, HubListsMarkLiveHubs) {
    auto g = make_line_maze({});
    for (int32_t i = 0; i < 3; ++i) {
        make_polygon_outline(&g->hub_outlines[i], Vec2{400.0f * static_cast<float>(i), 0.0f}, 15, 80.0f, 0);
        g->hubs[i].centre = g->hub_outlines[i].centre;
        g->hubs[i].live = i != 1;
    }
    g->hub_count = 3;
    g->hubs[2].lift_stop = 1;
    build_hub_outline_lists(g.get());
    EXPECT_EQ(g->hubs[0].marks_flag, 1);
    EXPECT_EQ(g->hubs[1].marks_flag, 0);
    EXPECT_EQ(g->hubs[2].marks_flag, 1);
    EXPECT_NE(g->hub_outlines[0].list_ids[outline_body_list], 0);
    EXPECT_NE(g->hub_outlines[0].list_ids[outline_second_body_list], 0);
    EXPECT_NE(g->hub_outlines[2].list_ids[outline_band_list], 0);  // a lift stop's band
    EXPECT_EQ(g->hub_outlines[1].list_ids[outline_body_list], 0);
    // A live hub both lifting and bent has its own exit code.
    g->hubs[0].bent = g->hubs[0].lift_stop = 1;
    EXPECT_FATAL_EXIT(build_hub_outline_lists(g.get()), 48611, "hub both a lift stop and bent");
}

// What a hub's body lists are built with, by the hub's lift stop and bent bytes.
struct BodyCall {
    int32_t hub;
    bool tall_sides, centre_object, second_list, edge_lines;
};
std::vector<BodyCall> body_calls;
const MazeGraph* body_maze = nullptr;

void record_body_call(Outline* o, bool, bool, const float*, bool tall_sides, bool centre_object, bool second_list,
                      bool edge_lines) {
    body_calls.push_back(
        BodyCall{static_cast<int32_t>(o - body_maze->hub_outlines), tall_sides, centre_object, second_list, edge_lines});
}

TEST_F(MazeListCases, HubBodyListsFollowLiftStopAndBent) {
    struct Row {
        uint8_t lift_stop, bent;
        bool tall_sides, centre_object, edge_lines, band;
    };
    constexpr Row rows[] = {
        {0, 0, true, true, true, false},    // plain hub
        {1, 0, false, true, false, true},   // lift stop: its band, no tall sides or edge lines
        {0, 1, true, false, false, false},  // bent: tall sides only
    };
    auto g = make_line_maze({});
    for (int32_t i = 0; i < 3; ++i) {
        make_polygon_outline(&g->hub_outlines[i], Vec2{400.0f * static_cast<float>(i), 0.0f}, 15, 80.0f, 0);
        g->hubs[i].centre = g->hub_outlines[i].centre;
        g->hubs[i].live = 1;
        g->hubs[i].lift_stop = rows[i].lift_stop;
        g->hubs[i].bent = rows[i].bent;
    }
    g->hub_count = 3;
    body_calls.clear();
    body_maze = g.get();
    world_hooks.draw_platform_body = record_body_call;
    build_hub_outline_lists(g.get());
    ASSERT_EQ(body_calls.size(), 6u);
    for (int32_t i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(g->hub_outlines[i].list_ids[outline_band_list] != 0, r.band) << i;
        for (int32_t k = 0; k < 2; ++k) {
            const BodyCall& c = body_calls[2 * i + k];
            EXPECT_EQ(c.hub, i);
            EXPECT_EQ(c.second_list, k == 0) << i << " the near (second) list first";
            EXPECT_EQ(c.tall_sides, r.tall_sides) << i;
            EXPECT_EQ(c.centre_object, r.centre_object) << i;
            EXPECT_EQ(c.edge_lines, r.edge_lines) << i;
        }
    }
}

// Library bounds of 100 x 50 for the groups the Items use.
struct FixedBounds {
    RectRecord saved[library_object_slots];
    FixedBounds() {
        for (int k = 0; k < library_object_slots; ++k) {
            saved[k] = model_library.object_bounds[k];
            make_rect(&model_library.object_bounds[k], -50.0f, -25.0f, 50.0f, 25.0f);
        }
    }
    ~FixedBounds() {
        for (int k = 0; k < library_object_slots; ++k) model_library.object_bounds[k] = saved[k];
    }
};

TEST_F(MazeListCases, ItemRowsAlongAnEdge) {
    const FixedBounds bounds;
    auto g = make_line_maze({});
    OutlineSegment edge{Vec2{0.0f, 0.0f}, Vec2{35.0f, 0.0f}, Vec2{}, 1};
    const Zone& z = test_zone();
    // 3.5 spacings: three Items at 0.5, 1.5 and 2.5 spacings, half a unit away from q.
    EXPECT_EQ(count_draws([&] {
                  scatter_items_along_edge(g.get(), 10.0f, 40.0f, 77, &edge, Vec2{0.0f, 20.0f}, false, false, Vec3{}, 3,
                                           false, false, false);
              }),
              3 * 2);
    ASSERT_EQ(z.item_count, 3);
    for (int32_t k = 0; k < 3; ++k) {
        const Item& it = z.items[k];
        EXPECT_FLOAT_EQ(it.position[0], 5.0f + 10.0f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(it.position[1], -0.5f);
        EXPECT_FLOAT_EQ(it.position[2], -5.0f + 20.0f);
        EXPECT_FLOAT_EQ(it.copy_offset[1], -20.0f);  // across the line from q's side
        EXPECT_EQ(it.object_group, 1);
        EXPECT_EQ(it.use_colour, 0);
        EXPECT_EQ(it.colour[0] + it.colour[1] + it.colour[2], 0.0f);
        EXPECT_EQ(it.anim_period, 0);
        EXPECT_EQ(it.id, 77);
        EXPECT_EQ(it.draw_kind, 3);
        EXPECT_EQ(it.grid_cell, 9999);
        EXPECT_EQ(it.rotate, 1);
        EXPECT_EQ(it.visible, 1);
        EXPECT_FLOAT_EQ(it.scale[0], 0.1f);
        EXPECT_FLOAT_EQ(it.scale[1], 0.8f);
        EXPECT_NEAR(it.rotation_angle, 89.99734f, 1e-4f);  // a quarter turn of 1.57075: stood up, along +x
    }
    EXPECT_FLOAT_EQ(edge.direction.x, 35.0f);
    // q on the other side: the opposite offset, positions half a unit to the other side; coloured
    // and of random height: group 3, an animation phase, heights h/2..h, grounded at -5.
    scatter_items_along_edge(g.get(), 10.0f, 40.0f, 77, &edge, Vec2{0.0f, -20.0f}, true, true, Vec3{1, 0, 0}, 3,
                             true, true, true);
    ASSERT_EQ(z.item_count, 6);
    for (int32_t k = 3; k < 6; ++k) {
        const Item& it = z.items[k];
        EXPECT_FLOAT_EQ(it.position[1], 0.5f);
        EXPECT_FLOAT_EQ(it.copy_offset[1], 20.0f);
        EXPECT_FLOAT_EQ(it.position[2], -5.0f);
        EXPECT_EQ(it.object_group, 3);
        EXPECT_EQ(it.anim_period, 50);
        EXPECT_LT(it.anim_step, 50);
        EXPECT_GE(it.scale[1] * 50.0f, 20.0f);
        EXPECT_LE(it.scale[1] * 50.0f, 40.0f);
        EXPECT_EQ(it.draw_copy + it.copy_composite, 2);
    }
    // Random height without grounding: the reference point at -5 + h' / 2.
    scatter_items_along_edge(g.get(), 10.0f, 40.0f, 77, &edge, Vec2{0.0f, 20.0f}, false, false, Vec3{}, 3, true,
                             false, false);
    for (int32_t k = 6; k < 9; ++k)
        EXPECT_NEAR(z.items[k].position[2], -5.0f + z.items[k].scale[1] * 50.0f / 2.0f, 1e-4f);
    // A zero-length edge: no Items, the four draws of a random normal.
    OutlineSegment dot{Vec2{5.0f, 5.0f}, Vec2{5.0f, 5.0f}, Vec2{}, 1};
    EXPECT_EQ(count_draws([&] {
                  scatter_items_along_edge(g.get(), 10.0f, 40.0f, 77, &dot, Vec2{0.0f, 20.0f}, false, false, Vec3{}, 3,
                                           false, false, false);
              }),
              4);
    EXPECT_EQ(z.item_count, 9);
}

TEST_F(MazeListCases, AFullItemStoreTakesTheSameDraws) {
    const FixedBounds bounds;
    int64_t draws[2];
    int32_t stored[2];
    for (int full = 0; full < 2; ++full) {
        auto g = make_line_maze({{{0, 0}, {500, 0}}, {{0, 300}, {400, 300}}});
        g->settings.edge_items = g->settings.edge_item_flag = g->settings.long_item_flag = 1;
        g->settings.wall_cap_flag = g->settings.edge_strips = 1;
        test_zone().item_count = full ? item_capacity : 10;
        crt_srand(7);
        draws[full] = count_draws([&] { place_bridge_items(g.get()); });
        stored[full] = test_zone().item_count - (full ? item_capacity : 10);
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_GT(stored[0], 0);
    EXPECT_EQ(stored[1], 0);
    EXPECT_EQ(test_zone().item_count, item_capacity);
}

}  // namespace
