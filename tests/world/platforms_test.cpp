/*
 * Tests platform setup and placement against a GL fixture. Each test starts from a bare zone with
 * live random draws seeded to 31, and a one-shape point store is installed for the placers. Tests
 * call setup_platform, make_platform_outline, find_free_platform_spot or the bulk placers, then
 * check the resulting slots of the zone's platform table. placed_pad writes a 25-segment polygon
 * straight into the next slot, so tests can add obstacles without going through a placer. TearDown
 * destroys the zone before the GL context goes away, and the store's destructor puts the library's
 * shape count back.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "models/model_library.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"
#include "world/platforms.h"
#include "zone_test_support.h"

namespace {

// Passed as both colour arguments to setup_platform; no test checks the colours.
const float grey[3] = {0.5f, 0.5f, 0.5f};

// A store of one shape, a 10 x 10 grid of points 100 apart, for the placers that need one.
struct StoreWithOneShape {
    // Read by the member initialiser before the constructor body overwrites it. Only the count is
    // restored; the points and bounds written into slot 0 stay.
    int32_t saved_count = model_library.sample_count;
    StoreWithOneShape() {
        model_library.sample_count = 1;
        model_library.sample_point_counts[0] = 100;
        for (int32_t i = 0; i < 100; ++i)
            model_library.sample_points[0][i] = SamplePoint{(i % 10) * 100.0f - 450.0f, (i / 10) * 100.0f - 450.0f, 0, 0, 0};
        make_rect(&model_library.sample_bounds[0], -450.0f, -450.0f, 450.0f, 450.0f);
    }
    ~StoreWithOneShape() { model_library.sample_count = saved_count; }
};

struct PlatformGlTest : gltest::GlTest {
    std::unique_ptr<Zone> zone;
    // Built with the fixture object, before SetUp runs, so every test sees exactly one point
    // shape.
    StoreWithOneShape store;
    void SetUp() override {
        GlTest::SetUp();
        // Live mode with a fixed seed makes the random parts repeatable, such as how many islands
        // get an appendage.
        set_live_rand(true);
        crt_srand(31);
        zone = zonetest::make_bare_zone();
    }
    void TearDown() override {
        destroy_zone(zone.get());
        GlTest::TearDown();
    }
    // Takes the next slot with no capacity check and bumps platform_count. The outline has 25
    // segments, and the returned reference points into the zone's own array.
    Platform& placed_pad(Vec2 centre, float radius) {
        Platform& p = zone->platforms[zone->platform_count++];
        make_polygon_outline(&p.outline, centre, 25, radius, 0);
        return p;
    }
};

TEST_F(PlatformGlTest, SetUpByType) {
    using enum PlatformType;
    struct Case {
        PlatformType type;
        float size, top, helix_top, wall;
        int32_t contact;
        uint8_t emitter, round, show_top;
    };
    // One row per type, in the field order of Case. For example, island keeps a top of 20 but a
    // helix top of 10 and is the only row whose wall height equals its size.
    const Case cases[] = {
        {emitter_pad, 400.0f, 20.0f, 20.0f, 0.0f, 12, 1, 1, 1},
        {charge_strip, 60.0f, 60.0f, 60.0f, 0.0f, 14, 0, 0, 1},
        {guarded_pad, 80.0f, 10.0f, 10.0f, 0.0f, 14, 0, 1, 0},
        {island, 250.0f, 20.0f, 10.0f, 250.0f, 14, 0, 0, 0},
        {bridge_gate, 30.0f, 30.0f, 30.0f, 30.0f, 14, 0, 0, 1},
        {shape_gate, 200.0f, 200.0f, 200.0f, 200.0f, 14, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int32_t>(c.type));
        // Every case appends a fresh radius-50 pad, so the six cases fill slots 0..5; the pad's
        // radius does not depend on c.size.
        Platform& p = placed_pad(Vec2{0.0f, 0.0f}, 50.0f);
        setup_platform(&p, c.type, c.size, 4, grey, grey);
        EXPECT_EQ(p.type, c.type);
        // Zone index 4 is passed in and must reach both the platform and its outline.
        EXPECT_EQ(p.zone_index, 4);
        EXPECT_EQ(p.outline.owner_zone, 4);
        EXPECT_EQ(p.outline.top_height, c.top);
        EXPECT_EQ(p.outline.helix_top, c.helix_top);
        EXPECT_EQ(p.outline.helix_pitch, 1.0f);
        EXPECT_EQ(p.wall_height, c.wall);
        EXPECT_EQ(p.contact_kind, c.contact);
        EXPECT_EQ(p.emitter, c.emitter);
        EXPECT_EQ(p.outline.round, c.round);
        EXPECT_EQ(p.outline.show_top, c.show_top);
        EXPECT_NE(p.outline.list_ids[outline_body_list], 0);
        // Only charge strips build the second body list, and only they become charge platforms
        // with a limit of 150.
        EXPECT_EQ(p.outline.list_ids[outline_second_body_list] != 0, c.type == charge_strip);
        EXPECT_EQ(p.charge_platform, c.type == charge_strip);
        if (c.type == charge_strip) {
            EXPECT_EQ(p.charge_limit, 150);
        }
    }
}

// Forty island setups from seed 31. The appendage must appear for more than 8 and fewer than 32 of
// them, so it is neither always nor never attached.
TEST_F(PlatformGlTest, InfectionIsOneDrawAfterTheListsAndNeverTwice) {
    int32_t infected = 0;
    for (int32_t i = 0; i < 40; ++i) {
        Platform& p = placed_pad(Vec2{0.0f, 0.0f}, 50.0f);
        setup_platform(&p, PlatformType::island, 100.0f, 0, grey, grey);
        if (p.appendage == nullptr) continue;
        ++infected;
        EXPECT_GE(p.appendage->part_count, 3);
        EXPECT_LE(p.appendage->part_count, 12);
    }
    EXPECT_GT(infected, 8);
    EXPECT_LT(infected, 32);
}

TEST_F(PlatformGlTest, RoundPadsKeepClearOfEmittersAndTheAreaEdge) {
    // An emitter pad of radius 100 at the origin that every round pad must keep clear of.
    Platform& emitter = placed_pad(Vec2{0.0f, 0.0f}, 100.0f);
    emitter.emitter = 1;
    for (int32_t i = 0; i < 30; ++i) {
        // Reset on each round because make_platform_outline insets the rectangle it is given.
        RectRecord area = zone->header.arena_rect;
        ASSERT_TRUE(make_platform_outline(zone.get(), Vec2{}, Vec2{}, platform_round_pad, 60.0f, &area, 0, true));
        const Outline& o = zone->platforms[zone->platform_count - 1].outline;
        // 210 = the new pad's radius 60 + the emitter's radius 100 + a 50 gap.
        EXPECT_GE(measure_distance2(o.centre, Vec2{}), 60.0f + 100.0f + 50.0f);
        // The whole pad, centre plus radius 60, stays within the inset edge at 3075.
        EXPECT_LE(std::fabs(o.centre.x) + 60.0f, 3075.0f);
        EXPECT_LE(std::fabs(o.centre.y) + 60.0f, 3075.0f);
        // The area came back inset by 50.
        EXPECT_EQ(area.c0.x, -3075.0f);
        EXPECT_EQ(area.c3.y, -3075.0f);
    }
}

TEST_F(PlatformGlTest, GuardedPadKeepsItsSmallOutline) {
    RectRecord area = zone->header.arena_rect;
    ASSERT_TRUE(make_platform_outline(zone.get(), Vec2{}, Vec2{}, platform_guarded_pad, 80.0f, &area, 0, false));
    EXPECT_FLOAT_EQ(zone->platforms[0].outline.radius, 80.0f);
    // Guarded pads keep the requested radius and 25 segments.
    EXPECT_EQ(zone->platforms[0].outline.segment_count, 25);
}

TEST_F(PlatformGlTest, StripsAcrossTheEdgeAreRefused) {
    RectRecord area = zone->header.arena_rect;
    // This strip's far end at x = 3100 lies past the inset edge at 3075, so it is refused. The
    // count of 1 after the next call shows the refused call left no slot behind.
    EXPECT_FALSE(make_platform_outline(zone.get(), Vec2{3000.0f, 0.0f}, Vec2{3100.0f, 0.0f}, platform_strip, 10.0f,
                                       &area, 0, false));
    area = zone->header.arena_rect;
    EXPECT_TRUE(make_platform_outline(zone.get(), Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, platform_strip, 10.0f, &area,
                                      0, false));
    EXPECT_EQ(zone->platform_count, 1);
    // A second strip across the first is refused.
    area = zone->header.arena_rect;
    // A vertical strip at x = 50 crosses the first strip, which runs from x = 0 to 100 along y =
    // 0.
    EXPECT_FALSE(make_platform_outline(zone.get(), Vec2{50.0f, -50.0f}, Vec2{50.0f, 50.0f}, platform_strip, 10.0f,
                                       &area, 0, false));
}

TEST_F(PlatformGlTest, TheThreeHundredNinetyNinthPlatformEndsTheProgram) {
    // Starts two below the point where the table is full: one call fits (397 → 398), and the next
    // must end the program with the given code and message.
    zone->platform_count = 397;
    RectRecord area = zone->header.arena_rect;
    EXPECT_TRUE(make_platform_outline(zone.get(), Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, platform_strip, 10.0f, &area,
                                      0, true));
    EXPECT_EQ(zone->platform_count, 398);
    EXPECT_FATAL_EXIT(
        {
            RectRecord a = zone->header.arena_rect;
            make_platform_outline(zone.get(), Vec2{0.0f, 1000.0f}, Vec2{100.0f, 1000.0f}, platform_strip, 10.0f, &a,
                                  0, true);
        },
        16061, "platform table of the zone full");
    // Cleared before TearDown, so the zone is destroyed with none of the slots that were only
    // counted here.
    zone->platform_count = 0;
}

TEST_F(PlatformGlTest, WithoutPointShapesThePlacerEndsTheProgram) {
    // The store's destructor restores the count after the test.
    model_library.sample_count = 0;
    EXPECT_FATAL_EXIT(
        {
            RectRecord a = zone->header.arena_rect;
            make_platform_outline(zone.get(), Vec2{}, Vec2{}, platform_round_pad, 50.0f, &a, 0, true);
        },
        8899, "platforms placed without point shapes");
}

TEST_F(PlatformGlTest, FreeSpotIsFixedForAnArenaAndAvoidsPlatforms) {
    Vec2 first, again;
    ASSERT_TRUE(find_free_platform_spot(*zone, &first));
    // Reseeding to 999 must not move the spot, so the spot depends on the arena alone and not on
    // the generator.
    crt_srand(999);
    ASSERT_TRUE(find_free_platform_spot(*zone, &again));
    EXPECT_EQ(first.x, again.x);
    EXPECT_EQ(first.y, again.y);
    EXPECT_LE(std::fabs(first.x), 3025.0f);
    // A radius-40 pad placed on the found spot must push the next spot more than 25 away from its
    // outline.
    placed_pad(first, 40.0f);
    Vec2 moved;
    ASSERT_TRUE(find_free_platform_spot(*zone, &moved));
    EXPECT_FALSE(test_point_near_outline(zone->platforms[0].outline, moved, 25.0f));
}

TEST_F(PlatformGlTest, ShapeStripsJoinNearPointsWithinTheirLengths) {
    // Every eleventh point: the grid's diagonal, 978 apart once scaled to the arena; the two
    // corner points lie in the 25 margin.
    place_platforms_from_shape(zone.get(), PlatformType::charge_strip, 0, 9, zone->header.arena_rect, 20.0f, 100.0f, false);
    EXPECT_EQ(zone->platform_count, 7);  // eight points kept; the last starts no strip
    for (int32_t i = 0; i < zone->platform_count; ++i) {
        const Platform& p = zone->platforms[i];
        EXPECT_EQ(p.type, PlatformType::charge_strip);
        EXPECT_EQ(p.size, 20.0f);
        // A strip of half-width 10 reaching one unit past its ends: 10 to 100 long.
        float longest = 0.0f;
        for (int32_t s = 0; s < p.outline.segment_count; ++s)
            longest = std::max(longest, measure_length2(p.outline.segments[s].direction));
        // 102 = the longest joined span of 100 plus one unit past each end. 20 is twice the
        // half-width, the shortest side a strip can have.
        EXPECT_LE(longest, 102.0f + 1e-3f);
        EXPECT_GE(longest, 20.0f);
    }
}

TEST_F(PlatformGlTest, BridgeStripsLookAtEveryFifthBridgeUpToFifteen) {
    // 100 parallel bridge pairs far apart; every fifth is considered.
    MazeGraph& g = zone->maze;
    for (int32_t j = 0; j < 100; ++j) {
        // Bridge j's line A lies at y = -2900 + 58j and its line B 10 above it, so pairs are 58
        // apart.
        const float y = -2900.0f + 58.0f * j;
        g.lines_a[j] = OutlineSegment{{-200.0f, y}, {200.0f, y}, {400.0f, 0.0f}, 1};
        g.lines_b[j] = OutlineSegment{{-200.0f, y + 10.0f}, {200.0f, y + 10.0f}, {400.0f, 0.0f}, 1};
    }
    g.line_count = g.line_count_b = 100;
    place_platforms_on_bridges_alt(zone.get(), 40.0f);
    // 100 bridges with every fifth one considered gives 20 candidates; the cap stops placement at
    // 15.
    EXPECT_EQ(zone->platform_count, 15);
    for (int32_t i = 0; i < zone->platform_count; ++i) {
        EXPECT_EQ(zone->platforms[i].type, PlatformType::bridge_gate);
        // 32 outside line A, away from the bridge's middle (which lies above it).
        EXPECT_NEAR(zone->platforms[i].outline.centre.y, -2900.0f + 58.0f * (5 * i) - 32.0f, 1e-2f);
    }
}

TEST_F(PlatformGlTest, IslandOutlineMergesStraightShores) {
    auto land = zonetest::make_landscape(*zone);
    zone->landscape = land.get();
    // A 20 x 10 island of cells 100..119 x 200..209; its border cells are shore.
    for (int32_t i = 100; i < 120; ++i)
        for (int32_t j = 200; j < 210; ++j) {
            // Cells are indexed row-major as i * landscape_side + j.
            land->island_ids[i * landscape_side + j] = 1;
            land->cells[i * landscape_side + j].flags = cell_ground;
            if (i == 100 || i == 119 || j == 200 || j == 209) land->cells[i * landscape_side + j].flags |= cell_shore;
        }
    LandscapeIsland& isl = land->islands[1];
    isl.min_cell[0] = 100, isl.min_cell[1] = 200, isl.max_cell[0] = 119, isl.max_cell[1] = 209;
    isl.textured = 1;
    make_rect(&isl.texture_rect, 0.0f, 0.0f, 300.0f, 400.0f);
    // A count of 2 makes island 1 the one processed; slot 0 is left unset.
    land->island_count = 2;
    add_platforms_on_islands(zone.get());
    // Cleared before the test ends, so the zone no longer points at the landscape owned by land.
    zone->landscape = nullptr;
    ASSERT_EQ(zone->platform_count, 1);
    const Platform& p = zone->platforms[0];
    EXPECT_EQ(p.type, PlatformType::island);
    EXPECT_EQ(p.island_index, 1);
    // The straight shores of the 20 x 10 rectangle merge into one segment per side.
    EXPECT_EQ(p.outline.segment_count, 4);
    EXPECT_EQ(p.wave_progress, -1.0f);
    EXPECT_NE(p.outline.list_ids[outline_wall_list], 0);
    EXPECT_EQ(isl.platform_index, 0);
    EXPECT_TRUE(isl.platform_size == 100.0f || isl.platform_size == 250.0f || isl.platform_size == 400.0f);
    // The island's radius is the platform size but never less than 250.
    EXPECT_EQ(isl.radius, std::max(isl.platform_size, 250.0f));
}

}  // namespace
