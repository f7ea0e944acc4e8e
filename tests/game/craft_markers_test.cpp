/*
 * Tests how craft are set up from zone templates, respawned, copied and sent events, and how
 * pickup markers are spaced, pooled and scattered. CraftTest gives each test a fresh craft record
 * with live random draws seeded the same way. MarkerDraws swaps the random stream to table mode
 * with chosen draws for as long as it lives. MarkerTest puts a bare zone into world slot 3 and
 * puts the old pointer back in TearDown. The tests depend on global state: world, random_stream
 * and crt_rand_state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/craft_spawn.h"
#include "game/pickup_markers.h"
#include "math/random_stream.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Table mode with the given next draws.
struct MarkerDraws {
    explicit MarkerDraws(const std::vector<int32_t>& values) {
        set_live_rand(false);
        set_random_cursor(0);
        // The values start at entry 1, and with the cursor at 0 the first draw returns values[0];
        // the seed checks below show this and leave the cursor at 1.
        for (size_t i = 0; i < values.size(); ++i) random_stream.random_table[i + 1] = values[i];
    }
    ~MarkerDraws() { set_live_rand(true); }
};

ZoneActor make_template(int32_t path_shape) {
    ZoneActor a{};
    a.kind = CraftKind::absorbable;
    a.appearance = CraftLook::branching;
    a.path_shape = path_shape;
    a.radius = 20.0f;
    a.height = 5.0f;
    a.position[0] = 11.0f;
    a.position[1] = -4.0f;
    a.health = a.health_max = 100;
    a.ring_reserved = 1;
    a.respawn_delay = 40;
    for (float& f : a.motion_factors) f = 1.0f;
    return a;
}

struct CraftTest : ::testing::Test {
    std::unique_ptr<Craft> craft = std::make_unique<Craft>();
    void SetUp() override {
        set_live_rand(true);
        crt_srand(3);
        init_craft_record(craft.get());
    }
};

TEST_F(CraftTest, FromTemplateClampsTheSeedAndCopies) {
    // Each pair is a drawn value and the seed expected from it: 0 and -3 become 1, 50000 becomes
    // 32767 and 9 stays, so the seed is held to [1, 32767].
    for (const auto& c : {std::pair{0, 1}, std::pair{-3, 1}, std::pair{50000, 32767}, std::pair{9, 9}}) {
        MarkerDraws draws({c.first});
        init_craft_from_template(craft.get(), make_template(0));
        EXPECT_EQ(craft->seed, c.second);
        EXPECT_EQ(get_random_cursor(), 1u);  // shape 0: no path draws
    }
    EXPECT_EQ(craft->kind, CraftKind::absorbable);
    EXPECT_EQ(craft->craft_appearance, 7);
    EXPECT_EQ(craft->pooled, 1);
    EXPECT_EQ(craft->position.x, 11.0f);
    EXPECT_EQ(craft->heading.x, 1.0f);
    EXPECT_EQ(craft->bridge_index, -1);
    EXPECT_EQ(craft->max_health, 100);
    EXPECT_EQ(craft->respawn_delay, 40);
    EXPECT_EQ(craft->following_path, 0);
}

TEST_F(CraftTest, PathShapes) {
    struct Case {
        int32_t shape, keys;
        uint8_t turns;
    };
    // Each case gives a shape, its expected key count and whether the path turns the craft: shapes
    // 6 and 0 get no path at all.
    for (const Case& c : {Case{1, 100, 1}, Case{2, 100, 0}, Case{3, 50, 0}, Case{5, 100, 1}, Case{6, 0, 0}, Case{0, 0, 0}}) {
        init_craft_from_template(craft.get(), make_template(c.shape));
        EXPECT_EQ(craft->path.key_count, c.keys) << c.shape;
        EXPECT_EQ(craft->following_path, c.keys > 0);
        EXPECT_EQ(craft->path_moves_craft, c.keys > 0);
        EXPECT_EQ(craft->path_turns_craft, c.turns);
        if (c.keys > 0) {
            EXPECT_EQ(craft->path.loop, 1);  // an empty path keeps the flag it had
        }
        EXPECT_EQ(craft->path.values[1].i, -1);  // no current event
    }
    // Shape 4 spans its zone: total time 2 x sqrt(the arena's larger side).
    auto zone = std::make_unique<Zone>();
    // The larger side is 6400, and 2 × sqrt(6400) = 160 is the time of the last of the 500 keys.
    make_rect(&zone->header.arena_rect, 0.0f, 0.0f, 6400.0f, 100.0f);
    ZoneActor a = make_template(4);
    a.zone = zone.get();
    init_craft_from_template(craft.get(), a);
    EXPECT_EQ(craft->path.key_count, 500);
    EXPECT_EQ(craft->path.keys[499].time, 160.0f);
}

TEST_F(CraftTest, RespawnLeavesPooledAndDyingCraftAlone) {
    init_craft_from_template(craft.get(), make_template(0));
    craft->dead = 1;
    craft->health = 0;
    RectRecord rect;
    make_rect(&rect, -100.0f, -100.0f, 100.0f, 100.0f);
    // The first call is blocked by pooling and the second by a death still animating. After both
    // flags are cleared, the call with true brings the craft back with full health at the given
    // height. The rect spans ±100 and the radius is 20, so the position must lie within 80 of the
    // centre.
    respawn_craft(craft.get(), false, rect, Vec2{5.0f, 6.0f}, 3.0f);
    EXPECT_EQ(craft->dead, 1);  // pooled
    craft->pooled = 0;
    craft->death_animating = 1;
    respawn_craft(craft.get(), false, rect, Vec2{5.0f, 6.0f}, 3.0f);
    EXPECT_EQ(craft->dead, 1);
    craft->death_animating = 0;
    respawn_craft(craft.get(), true, rect, Vec2{5.0f, 6.0f}, 3.0f);
    EXPECT_EQ(craft->dead, 0);
    EXPECT_EQ(craft->health, 100);
    EXPECT_EQ(craft->height, 3.0f);
    EXPECT_EQ(craft->fan_steps, 10);
    EXPECT_LE(std::fabs(craft->position.x), 80.0f);  // at least one radius inside
    EXPECT_LE(std::fabs(craft->position.y), 80.0f);
}

TEST_F(CraftTest, CopyKeepsTheDestinationsPathPlace) {
    auto other = std::make_unique<Craft>();
    init_craft_record(other.get());
    init_craft_from_template(other.get(), make_template(2));
    other->path.current_key = 17;
    other->path.finished = 1;
    craft->path.loop = 0;
    craft->path.current_key = 3;
    craft->path.values[1].i = 9;
    // The keys come from the source, but the current key, loop flag and current event stay the
    // destination's, and finished is not taken from the source's 1.
    copy_craft(craft.get(), *other);
    EXPECT_EQ(craft->path.key_count, 100);
    EXPECT_EQ(craft->path.current_key, 3);
    EXPECT_EQ(craft->path.loop, 0);
    EXPECT_EQ(craft->path.finished, 0);
    EXPECT_EQ(craft->path.values[1].i, 9);
    EXPECT_EQ(craft->kind, CraftKind::absorbable);
}

TEST_F(CraftTest, TheEighthPendingEventIsDropped) {
    CraftEvent e{};
    for (int32_t i = 0; i < 8; ++i) {
        e.kind = 100 + i;
        queue_craft_event(craft.get(), e);
    }
    // Events fill slots in queue order; once every slot is live, further ones are dropped.
    for (int32_t i = 0; i < craft_event_capacity; ++i) {
        EXPECT_EQ(craft->events[i].kind, 100 + i);
        EXPECT_EQ(craft->events[i].live, 1);
    }
    // A slot marked done is reused by the next event queued.
    craft->events[4].done = 1;
    e.kind = 55;
    queue_craft_event(craft.get(), e);
    EXPECT_EQ(craft->events[4].kind, 55);
}

// Markers in zone 3 of the World, a bare zone with an empty maze and no landscape.
struct MarkerTest : ::testing::Test {
    std::unique_ptr<Zone> zone = std::make_unique<Zone>();
    Zone* saved = nullptr;
    void SetUp() override {
        set_live_rand(true);
        crt_srand(8);
        init_marker_pool(&zone->marker_pool);
        init_zone_header(&zone->header);
        // Later checks expect every marker within 400 of the centre on each axis.
        make_square_around(&zone->header.arena_rect, Vec2{}, 400.0f);
        zone->header.base_height = 2.0f;
        saved = world.zone_slots[3];
        world.zone_slots[3] = zone.get();
    }
    void TearDown() override { world.zone_slots[3] = saved; }
    PickupMarkerPool& pool() { return zone->marker_pool; }
};

TEST_F(MarkerTest, SpacingIsTwiceBothRadii) {
    spawn_marker_at(&pool(), Vec2{0.0f, 0.0f}, 5, 300, 3);
    spawn_marker_at(&pool(), Vec2{0.0f, 0.0f}, 5, 300, 3);
    EXPECT_EQ(pool().live_count, 1);
    // The spacing is 2 × (20 + 20) = 80 between centres, so 79.9 is rejected and 80 is accepted.
    spawn_marker_at(&pool(), Vec2{79.9f, 0.0f}, 4, 0, 3);
    EXPECT_EQ(pool().live_count, 1);
    spawn_marker_at(&pool(), Vec2{80.0f, 0.0f}, 4, 0, 3);
    EXPECT_EQ(pool().live_count, 2);
    const PickupMarker& m = pool().slots[0];
    EXPECT_EQ(m.kind, 5);
    EXPECT_EQ(m.value, 300);
    EXPECT_EQ(m.base_height, 2.0f);
    EXPECT_EQ(m.scale, 0.8f);
    EXPECT_EQ(m.radius, 20.0f);
    EXPECT_EQ(m.anim_limit, 360);
    EXPECT_EQ(m.fade, 0.0f);
    // A collected marker no longer blocks its place, but its slot is not handed out again.
    pool().slots[0].alive = 0;
    spawn_marker_at(&pool(), Vec2{0.0f, 0.0f}, 1, 0, 3);
    // live_count counts every slot handed out, dead or alive, so the new marker takes slot 2 and
    // the count reaches 3.
    EXPECT_EQ(pool().live_count, 3);
    EXPECT_EQ(pool().slots[2].kind, 1);
}

TEST_F(MarkerTest, ThePoolHandsOutAHundredAndFiftySlots) {
    // Grid points 80 apart exactly meet the spacing, so only the pool's cap can turn any of the
    // 160 away.
    for (int32_t i = 0; i < 160; ++i) spawn_marker_at(&pool(), Vec2{-380.0f + (i % 10) * 80.0f, -380.0f + (i / 10) * 80.0f}, 2, 0, 3);
    EXPECT_EQ(pool().live_count, 150);
    EXPECT_EQ(pool().free_position, 150);
    for (PickupMarker& m : pool().slots) m.alive = 0;
    // Slots are not reused once handed out, even when every marker is dead.
    spawn_marker_at(&pool(), Vec2{0.0f, 0.0f}, 2, 0, 3);
    EXPECT_EQ(pool().live_count, 150);
}

TEST_F(MarkerTest, CounterMarkersOnTheGroundDrawTheirKind) {
    zone->header.has_landscape = 1;
    const RectRecord none{};
    // Up to 40 markers are placed, each with a kind from 1 to 3.
    spawn_counter_markers(&pool(), 40, 3, false, none);
    EXPECT_GT(pool().live_count, 0);
    EXPECT_LE(pool().live_count, 40);
    for (int32_t i = 0; i < pool().live_count; ++i) {
        const PickupMarker& m = pool().slots[i];
        EXPECT_GE(m.kind, 1);
        EXPECT_LE(m.kind, 3);
        EXPECT_LE(std::fabs(m.position[0]), 400.0f);
        EXPECT_EQ(m.ground_height, 0.0f);  // no landscape built
    }
}

TEST_F(MarkerTest, BombMarkersOfAMazeZoneNeedTheMaze) {
    zone->header.has_landscape = 1;
    zone->header.landscape_variant = 0;  // not the second build: maze spawn points
    init_maze_graph_records(&zone->maze);
    const RectRecord region{};
    // The state is kept so the draws can be counted: five tries with one draw each, and nothing
    // drawn for the empty maze.
    const uint32_t from = crt_rand_state;
    spawn_bomb_markers(&pool(), 5, 3, true, region);
    EXPECT_EQ(pool().live_count, 0);
    uint32_t s = from;
    s = s * 214013u + 2531011u;  // each try: its seed, then an empty maze draws nothing
    for (int i = 1; i < 5; ++i) s = s * 214013u + 2531011u;
    EXPECT_EQ(crt_rand_state, s);
}

}  // namespace
