// The rules platforms play while they are drawn, on a hand-made zone: the ship pushed off
// repelling pads and code boxes, the end of a cleared state, the two pulses, and the ground an
// island marks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/platform_rules.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone_test_support.h"

namespace {

using T = PlatformType;

// Platform 0 of a bare zone in world slot 0: a hexagon of radius 120 round (100, 50) in zone 0;
// the ship of radius 20 grounded in zone 0.
struct PlatformRules : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    PlayerShip ship{};
    uint32_t saved_frame = 0;
    Zone* saved_slots[zone_count] = {};

    void SetUp() override {
        saved_frame = frame_counter;
        frame_counter = 1000;
        for (int32_t k = 0; k < zone_count; ++k) saved_slots[k] = world.zone_slots[k];
        world.zone_slots[0] = zone.get();
        ship.pose.ship_zone = 0;
        ship.pose.ship_radius = 20.0f;
        ship.pose.airborne = 0;
        zone->craft_count = 0;
    }
    void TearDown() override {
        frame_counter = saved_frame;
        for (int32_t k = 0; k < zone_count; ++k) world.zone_slots[k] = saved_slots[k];
    }
    Platform& make(int32_t slot, T type) {
        Platform& p = zone->platforms[slot];
        init_platform(&p);
        make_polygon_outline(&p.outline, Vec2{100.0f, 50.0f}, 6, 120.0f, 0);
        p.type = type;
        p.zone_index = 0;
        zone->platform_count = std::max(zone->platform_count, slot + 1);
        return p;
    }
    Craft& add_craft(Vec2 at) {
        Craft& c = zone->craft[zone->craft_count++];
        init_craft_record(&c);
        c.kind = CraftKind::platform_ring;
        c.position = at;
        c.radius = 10.0f;
        c.health = c.max_health = 100;
        c.zone = zone.get();
        return c;
    }
};

TEST_F(PlatformRules, TheShipIsPushedToTheRimOfRepellingPadsAndCodeBoxes) {
    struct Case {
        T type;
        uint8_t emitter;
        float x, y;
        int32_t ship_zone;
        uint8_t airborne;
        float to_x, to_y;
    };
    const float reach = 120.0f + 2.0f * 20.0f;
    const float diagonal = reach / std::sqrt(2.0f);
    const Case cases[] = {
        // Exactly on the centre: along (1, 1).
        {T::emitter_pad, 1, 100, 50, 0, 0, 100 + diagonal, 50 + diagonal},
        {T::emitter_pad, 1, 130, 50, 0, 0, 100 + reach, 50},
        {T::guarded_pad, 0, 100, 20, 0, 0, 100, 50 - reach},
        // Not repelling, airborne, another zone, outside: not moved.
        {T::emitter_pad, 0, 130, 50, 0, 0, 130, 50},
        {T::emitter_pad, 1, 130, 50, 0, 1, 130, 50},
        {T::emitter_pad, 1, 130, 50, 3, 0, 130, 50},
        {T::emitter_pad, 1, 221, 50, 0, 0, 221, 50},
        // The inner push of the double box: any zone, airborne or not, inside half the radius.
        {T::code_box, 0, 150, 50, 3, 1, 100 + reach, 50},
        {T::code_box, 0, 161, 50, 0, 0, 161, 50},
    };
    for (const Case& c : cases) {
        Platform& p = make(0, c.type);
        p.emitter = c.emitter;
        ship.pose.ship_position = Vec2{c.x, c.y};
        ship.pose.ship_zone = c.ship_zone;
        ship.pose.airborne = c.airborne;
        push_ship_off_platform(&ship, p);
        EXPECT_NEAR(ship.pose.ship_position.x, c.to_x, 1e-3f) << int(c.type) << " from " << c.x << "," << c.y;
        EXPECT_NEAR(ship.pose.ship_position.y, c.to_y, 1e-3f) << int(c.type) << " from " << c.x << "," << c.y;
    }
}

// Every drawn zone's platforms push while the ship is held local to its own zone: the ship is
// measured in the platform's zone's frame and moves by the push in its own. A ship in another
// zone at the same local place is left alone.
TEST_F(PlatformRules, PushesMeasureTheShipInThePlatformsZone) {
    const std::unique_ptr<Zone> other = zonetest::make_bare_zone();
    const zonetest::ZonesApart zones(zone.get(), 0, other.get(), 1);
    const float reach = 120.0f + 2.0f * 20.0f;
    const struct {
        const char* name;
        T type;
        int32_t ship_zone;
        uint8_t in_zone_frame;
        Vec2 from, to;
    } rows[] = {
        {"pad, local to its zone", T::guarded_pad, 0, 1, {130, 50}, {100 + reach, 50}},
        {"pad, world, inside it", T::guarded_pad, 0, 0, {1130, 2050}, {1100 + reach, 2050}},
        {"pad, world, at its local place", T::guarded_pad, 0, 0, {130, 50}, {130, 50}},
        {"box, local to its zone", T::code_box, 0, 1, {150, 50}, {100 + reach, 50}},
        {"box, local to another zone, the same place", T::code_box, 1, 1, {150, 50}, {150, 50}},
        {"box, local to another zone, inside it", T::code_box, 1, 1, {150 - 6250, 50}, {100 + reach - 6250, 50}},
        {"box, world, inside it", T::code_box, 1, 0, {1150, 2050}, {1100 + reach, 2050}},
        {"box, world, at its local place", T::code_box, 1, 0, {150, 50}, {150, 50}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        make(0, row.type);
        ship.pose.ship_zone = row.ship_zone;
        ship.pose.in_zone_frame = row.in_zone_frame;
        ship.pose.ship_position = row.from;
        push_ship_off_platform(&ship, zone->platforms[0]);
        EXPECT_NEAR(ship.pose.ship_position.x, row.to.x, 1e-3f);
        EXPECT_NEAR(ship.pose.ship_position.y, row.to.y, 1e-3f);
    }
}

// A repelling platform stays cleared until its end frame has passed (frame 1000 here); only the
// platforms that the main pass draws are stepped.
TEST_F(PlatformRules, ClearedRepellingPlatformsExpireAfterTheirEndFrame) {
    struct Case {
        T type;
        uint8_t emitter;
        int32_t end_frame;
        uint8_t cleared_after;
    };
    const Case cases[] = {{T::emitter_pad, 1, 1000, 1},
                          {T::emitter_pad, 1, 999, 0},
                          {T::emitter_pad, 0, 999, 1},
                          {T::emitter_pad, 1, 1001, 1},
                          {T::sphere_pad, 1, 10, 0},
                          {T::empty, 1, 10, 1}};
    for (const Case& c : cases) {
        Platform& p = make(0, c.type);
        p.emitter = c.emitter;
        p.cleared = p.triggered = 1;
        p.effect_end_frame = c.end_frame;
        end_expired_platform_clears(zone.get());
        EXPECT_EQ(p.cleared, c.cleared_after) << int(c.type) << " " << c.end_frame;
        EXPECT_EQ(p.triggered, c.cleared_after) << int(c.type) << " " << c.end_frame;
    }
    // A re-rolled zone draws only the platforms past its kept ones.
    for (int32_t slot : {0, 1}) {
        Platform& p = make(slot, T::emitter_pad);
        p.emitter = p.cleared = 1;
        p.effect_end_frame = 10;
    }
    zone->rerolled = 1;
    zone->kept_platform_count = 1;
    end_expired_platform_clears(zone.get());
    EXPECT_EQ(zone->platforms[0].cleared, 1) << "kept: not drawn";
    EXPECT_EQ(zone->platforms[1].cleared, 0);
}

// A pulse's frame holds (emitter pad) or kills (sphere pad) the craft on its circle, and the
// pulse ends when its counter reaches its length.
TEST_F(PlatformRules, PulsesHoldOrKillCraftAndEndAtTheirLength) {
    struct Case {
        void (*pulse)(Zone*, Platform*, Vec2, float);
        bool kills;
    };
    for (const Case& c : {Case{run_holding_pulse, false}, Case{run_killing_pulse, true}}) {
        zone->craft_count = 0;
        Craft& inside = add_craft(Vec2{150, 50});   // wholly inside the circle of 100 round (100, 50)
        Craft& touching = add_craft(Vec2{205, 50});  // touching its rim
        Craft& outside = add_craft(Vec2{215, 50});
        Platform& p = make(0, c.kills ? T::sphere_pad : T::emitter_pad);
        p.animating = 1;
        p.anim_step = 0;
        p.anim_length = 3;
        for (int32_t expected : {1, 2, 0}) {
            c.pulse(zone.get(), &p, Vec2{100, 50}, 100.0f);
            EXPECT_EQ(p.anim_step, expected);
        }
        EXPECT_EQ(p.animating, 0);
        EXPECT_EQ(inside.dead, c.kills ? 1 : 0);
        EXPECT_EQ(inside.held, c.kills ? 0 : 1);
        EXPECT_EQ(touching.dead, 0);
        EXPECT_EQ(touching.held, c.kills ? 0 : 1);
        EXPECT_EQ(outside.dead + outside.held, 0);
    }
}

TEST_F(PlatformRules, GroundUnderAPointIsMarkedOnce) {
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    const uint32_t cursor = land->marked_cursor;
    const Vec2 point{400, 60};
    mark_ground_under(land.get(), point);
    int32_t i = 0, j = 0;
    get_landscape_cell_coords(*land, point, &i, &j);
    EXPECT_NE(land->cells[landscape_index(i, j)].flags & cell_marked, 0);
    EXPECT_EQ(land->marked_cursor, cursor + 1);
    mark_ground_under(land.get(), point);
    EXPECT_EQ(land->marked_cursor, cursor + 1) << "a marked cell is not marked twice";
    mark_ground_under(land.get(), Vec2{-400, 60});
    EXPECT_EQ(land->marked_cursor, cursor + 2);
}

}  // namespace
