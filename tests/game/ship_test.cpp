// The player ship: its status operations, mark ring, motion, contacts, lifts, zone test and
// the player's step, on hand-made zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <algorithm>
#include <set>
#include <vector>

#include "audio/deck.h"
#include "game/craft_kinds.h"
#include "game/lifts.h"
#include "game/mark_ring.h"
#include "game/player_contacts.h"
#include "game/player_ship.h"
#include "game/player_step.h"
#include "game/ship_actions.h"
#include "game/ship_motion.h"
#include "game/ship_zone.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "objects/lift_star.h"
#include "platform/platform.h"
#include "platform/sound_device.h"
#include "support/view_setting.h"
#include "support/sound_played.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone_test_support.h"

namespace {

// Checks the player ship's rules on small zones built in memory: pickups and damage on the gauges,
// the hurt sound's channel use, the craft-kind table, the per-zone mark ring, wall and platform
// motion, contact reactions, lifts, the zone test and the whole player step. Each fixture saves
// the globals it touches, such as world zone slots, zone states, lifts, input readers and the
// sound device, in SetUp, and puts them back in TearDown, so the tests do not depend on their
// order. craft_of_kind and fresh_ship build the shared inputs, and the expected numbers throughout
// assume a ship radius of 20. test_ship_zones has to run before a player step so the ship has a
// zone, which several tests assert before going on.
Craft craft_of_kind(int32_t kind, int32_t appearance = 0) {
    Craft c{};
    c.kind = static_cast<CraftKind>(kind);
    c.craft_appearance = appearance;
    return c;
}

// The 20 passed here matches the radius the expected numbers below work from: 1.1 radii is 22,
// three radii is 60, and the radius cubed is 8000.
PlayerShip fresh_ship() {
    PlayerShip s;
    init_player_ship(&s);
    set_player_ship_start(&s, Vec2{1, 0}, Vec2{}, Vec2{}, Vec2{}, 20.0f, true);
    return s;
}

// Fixes frame_counter at 200 and clears deck A's per-frame effect record before and after each
// test, so sfx_played counts only the sounds that test triggers.
struct StatusTest : ::testing::Test {
    void SetUp() override {
        frame_counter = 200;
        clear_sfx_frame(&deck_a);
    }
    void TearDown() override { clear_sfx_frame(&deck_a); }
};

TEST_F(StatusTest, UpgradePickupsCycleTheirLevel) {
    PlayerShip s = fresh_ship();
    const int32_t expected[] = {1, 2, 0, 1};
    // Pickup kinds 1 to 3 map to upgrade rows 0 to 2, and column 2 holds the level. Four pickups
    // of one kind give 1, 2, 0, 1, so the level wraps from 2 back to 0.
    for (int32_t kind = 1; kind <= 3; ++kind) {
        for (int32_t level : expected) {
            // Cleared on every pickup so each upgrade sound is counted once, on its own.
            clear_sfx_frame(&deck_a);
            apply_pickup_to_player(&s, kind, 0);
            EXPECT_EQ(s.gauges.upgrades[kind - 1][2], level) << kind;
            EXPECT_EQ(sfx_played(SoundEffectId::upgrade_pickup), 1);
        }
    }
}

TEST_F(StatusTest, BombAndHealthPickupsClampAndFlash) {
    PlayerShip s = fresh_ship();
    // Bombs already at 50 stay at 50, yet the pickup still starts the gain flash and plays the
    // bomb sound.
    s.gauges.bombs = 50;
    apply_pickup_to_player(&s, 4, 0);
    EXPECT_EQ(s.gauges.bombs, 50);
    EXPECT_EQ(s.gauges.flash_timers[flash_bombs_gain], 215u);
    EXPECT_EQ(sfx_played(SoundEffectId::bomb_pickup), 1);
    // 99990 + 400 would be 100390; the result is capped at 100000.
    s.gauges.health = 99990;
    apply_pickup_to_player(&s, 5, 400);
    EXPECT_EQ(s.gauges.health, 100000);
    EXPECT_EQ(s.gauges.flash_timers[flash_health_gain], 215u);
    EXPECT_EQ(sfx_played(SoundEffectId::health_pickup), 1);
    // Value 0 is a gain: no hurt sound.
    clear_sfx_frame(&deck_a);
    // A zero change counts as a gain, so it clears a loss flash that was already running (set to 7
    // here).
    s.gauges.flash_timers[flash_health_loss] = 7;
    add_player_health(&s, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::hurt), 0);
    EXPECT_EQ(s.gauges.flash_timers[flash_health_loss], 0u);
    // A real loss plays the hurt sound, starts the loss flash and clears the gain flash left by
    // the health pickup above.
    add_player_health(&s, -5);
    EXPECT_EQ(sfx_played(SoundEffectId::hurt), 1);
    EXPECT_EQ(s.gauges.flash_timers[flash_health_loss], 215u);
    EXPECT_EQ(s.gauges.flash_timers[flash_health_gain], 0u);
    // Unknown kinds do nothing.
    const int32_t health = s.gauges.health, bombs = s.gauges.bombs;
    // Kind 9 changes no gauge; the loop below also checks that no upgrade level moved.
    apply_pickup_to_player(&s, 9, 100);
    EXPECT_EQ(s.gauges.health, health);
    EXPECT_EQ(s.gauges.bombs, bombs);
    for (const auto& triple : s.gauges.upgrades) EXPECT_EQ(triple[2], 0);
    // Wind is held in the range 0 to 100000 at both ends.
    add_wind_energy(&s, -50000);
    EXPECT_EQ(s.gauges.wind, 0);
    add_wind_energy(&s, 200000);
    EXPECT_EQ(s.gauges.wind, 100000);
}

TEST_F(StatusTest, CraftHitsAndTouchesCostByKind) {
    // One row per craft: kind and appearance, whether it comes in as a beam hit
    // (apply_craft_hit_to_player) or a touch (apply_damage_event_to_player), then the gauges
    // expected afterwards and whether the fan effect turned on. The rows that cost nothing show a
    // fresh ship's 10000 health, 10 bombs and 40000 wind. For example, kind 5 costs 500 health
    // with appearance 14 and nothing with appearance 3. Kind 6 takes one bomb and 50 wind but no
    // health.
    struct Case {
        int32_t kind, appearance;
        bool beam;
        int32_t health, bombs, wind;
        bool fan;
    } cases[] = {
        {2, 0, true, 9950, 10, 40000, true},   {3, 0, true, 9950, 10, 40000, true},
        {4, 0, true, 9950, 10, 40000, true},   {1, 0, true, 10000, 10, 40000, false},
        {4, 0, false, 9985, 10, 40000, true},  {5, 14, false, 9500, 10, 40000, true},
        {5, 3, false, 10000, 10, 40000, false}, {6, 0, false, 10000, 9, 39950, true},
        {7, 0, false, 9850, 10, 40000, true},  {8, 0, false, 10000, 10, 40000, false},
    };
    for (const Case& c : cases) {
        // A fresh ship for each row, so costs do not add up across rows.
        PlayerShip s = fresh_ship();
        const Craft craft = craft_of_kind(c.kind, c.appearance);
        if (c.beam) apply_craft_hit_to_player(&s, &craft);
        else apply_damage_event_to_player(&s, &craft);
        EXPECT_EQ(s.gauges.health, c.health) << c.kind << " " << c.beam;
        EXPECT_EQ(s.gauges.bombs, c.bombs) << c.kind;
        EXPECT_EQ(s.gauges.wind, c.wind) << c.kind;
        EXPECT_EQ(s.gauges.fan_effect_active, c.fan ? 1 : 0) << c.kind;
    }
    // Health 30 and a beam: 0, not -20. A kind-6 touch at 0 bombs and 20 wind leaves 0 and 0.
    PlayerShip s = fresh_ship();
    s.gauges.health = 30;
    const Craft beam = craft_of_kind(2);
    apply_craft_hit_to_player(&s, &beam);
    EXPECT_EQ(s.gauges.health, 0);
    // Kind 6 would take a bomb and 50 wind; starting from 0 and 20, both gauges stop at 0.
    s.gauges.bombs = 0, s.gauges.wind = 20;
    const Craft six = craft_of_kind(6);
    apply_damage_event_to_player(&s, &six);
    EXPECT_EQ(s.gauges.bombs, 0);
    EXPECT_EQ(s.gauges.wind, 0);
}

// Deck A's effect channels on the offline sound device, every id a long sample.
struct HurtSoundTest : StatusTest {
    // The saved_ fields hold the sound globals that SetUp replaces, so TearDown can restore them
    // whatever state an earlier test left.
    plat::SoundDevice* device = nullptr;
    plat::SoundDevice* saved_device = nullptr;
    plat::SoundBuffer* saved_channels[SFX_CHANNELS] = {};
    SampleSlot saved_slots[SFX_IDS] = {};
    SfxSchedule saved_schedule{};
    decltype(Deck::random_cursor) saved_cursor = 0;
    // 200000 samples of a constant value, long enough that every copy is still playing after
    // several 150 ms frames.
    std::vector<int16_t> sample = std::vector<int16_t>(200000, 1000);

    // Everything is saved before any global is replaced. The channels then get fresh buffers on
    // the offline device, and every effect slot points at the same long sample.
    void SetUp() override {
        StatusTest::SetUp();
        saved_device = sound_device;
        std::memcpy(saved_channels, sfx_channels, sizeof sfx_channels);
        std::memcpy(saved_slots, sfx_slot, sizeof sfx_slot);
        saved_schedule = deck_a.sfx_schedule;
        saved_cursor = deck_a.random_cursor;
        plat::OfflineSoundOptions options;
        options.start_ns = 10'000'000'000LL;
        device = plat::open_offline_sound_device(&options);
        ASSERT_NE(device, nullptr);
        sound_device = device;
        for (plat::SoundBuffer*& c : sfx_channels) c = plat::create_sound_buffer(device, SFX_CHANNEL_BYTES);
        // The slot length is in bytes: two per int16_t sample, so 400000.
        for (SampleSlot& slot : sfx_slot) slot = SampleSlot{sample.data(), int32_t(sample.size() * 2)};
        // Starts from an empty schedule so no channel owner from another test counts as a hurt
        // copy.
        init_sfx_schedule(&deck_a.sfx_schedule);
    }
    void TearDown() override {
        plat::close_sound_device(device);
        sound_device = saved_device;
        std::memcpy(sfx_channels, saved_channels, sizeof sfx_channels);
        std::memcpy(sfx_slot, saved_slots, sizeof sfx_slot);
        deck_a.sfx_schedule = saved_schedule;
        deck_a.random_cursor = saved_cursor;
        StatusTest::TearDown();
    }
    // The next game frame, 150 ms on (past the hurt sound's 100 ms).
    void next_frame() {
        clear_sfx_frame(&deck_a);
        // 150 ms at 44100 Hz is 6615 sample frames. Stepping the device this far lets the hurt
        // sound's 100 ms spacing pass between calls.
        plat::step_sound_device(device, 150 * 44100 / 1000, nullptr);
    }
    // Counts channels that are both playing and owned by the hurt effect. A finished channel, or
    // one playing another effect, does not count.
    int hurt_copies() const {
        int n = 0;
        for (int c = 0; c < SFX_CHANNELS; ++c)
            n += plat::get_sound_status(sfx_channels[c]) == plat::SOUND_STATUS_PLAYING &&
                 deck_a.sfx_schedule.channel_owner[c] == int32_t(SoundEffectId::hurt);
        return n;
    }
};

// The hurt sound plays at a lower random rate and, while four copies still play, is dropped
// rather than restarting the oldest: a ship hurt every frame does not stutter it.
TEST_F(HurtSoundTest, RandomRateAndNoStealing) {
    // Shared by both cases; the health-loss case ignores it.
    const Craft beam = craft_of_kind(2);
    const struct Case {
        const char* name;
        void (*hurt)(PlayerShip*, const Craft*);
    } cases[] = {
        {"health loss", [](PlayerShip* s, const Craft*) { add_player_health(s, -5); }},
        {"beam hit", [](PlayerShip* s, const Craft* c) { apply_craft_hit_to_player(s, c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stops every buffer and resets the schedule, so the second case starts with all
        // channels free.
        for (plat::SoundBuffer* b : sfx_channels) plat::stop_sound_buffer(b);
        init_sfx_schedule(&deck_a.sfx_schedule);
        PlayerShip s = fresh_ship();
        // Four hurts on four frames fill channels 0 to 3 in order, each at a rate below the 44100
        // Hz base.
        for (int i = 0; i < 4; ++i) {
            next_frame();
            c.hurt(&s, &beam);
            EXPECT_LT(plat::get_sound_frequency(sfx_channels[i]), 44100u) << i;
        }
        ASSERT_EQ(hurt_copies(), 4);
        // The fifth hurt comes while all four copies still play.
        next_frame();
        const uint32_t last_start = deck_a.sfx_schedule.last_start_ms[int32_t(SoundEffectId::hurt)];
        c.hurt(&s, &beam);
        // The effect still counts as played this frame, but no copy is added and last_start_ms for
        // hurt is unchanged, so no channel was restarted.
        EXPECT_EQ(sfx_played(SoundEffectId::hurt), 1);
        EXPECT_EQ(hurt_copies(), 4);
        EXPECT_EQ(deck_a.sfx_schedule.last_start_ms[int32_t(SoundEffectId::hurt)], last_start);
        uint32_t oldest = 0;
        // Channel 0 holds the oldest copy; a position past 0 shows it was not sent back to its
        // start.
        plat::get_sound_position(sfx_channels[0], &oldest, nullptr);
        EXPECT_GT(oldest, 0u) << "the oldest copy plays on";
    }
}

// Every kind a zone places has one row, in the kinds' order; an empty slot and the player's
// stand-in have none.
TEST(CraftKindRows, OneRowForEachPlacedKind) {
    // The expected rows, in the table's order.
    const CraftKind placed[] = {CraftKind::wanderer, CraftKind::beamer,    CraftKind::absorbable,
                                CraftKind::chaser,   CraftKind::fleer,     CraftKind::attractor,
                                CraftKind::platform_ring, CraftKind::shot};
    ASSERT_EQ(std::size(craft_kind_rows), std::size(placed));
    for (size_t i = 0; i < std::size(placed); ++i) {
        EXPECT_EQ(craft_kind_rows[i].kind, placed[i]) << i;
        // The lookup returns the address of the table row itself, so the two pointers compare
        // equal.
        EXPECT_EQ(find_craft_kind_rules(placed[i]), &craft_kind_rows[i]) << i;
    }
    EXPECT_EQ(find_craft_kind_rules(CraftKind::none), nullptr);
    EXPECT_EQ(find_craft_kind_rules(CraftKind::player_slot), nullptr);
}

// ---- Mark ring ----------------------------------------------------------------------------

struct MarkRingTest : ::testing::Test {
    // The ring is allocated on the heap, and construct_mark_rings runs on it in SetUp before any
    // mark is added.
    std::unique_ptr<MarkRing> ring = std::make_unique<MarkRing>();
    Zone* zone = nullptr;
    std::unique_ptr<Zone> owned = zonetest::make_bare_zone();
    void SetUp() override {
        construct_mark_rings(ring.get());
        // zone_index 3 puts every mark these tests add into row 3 of the ring.
        owned->header.zone_index = 3;
        zone = owned.get();
    }
    // Builds a mark for the owned zone; free marks use key -1.
    MarkEntry mark(bool keyed, int32_t key) {
        MarkEntry m{};
        m.keyed = keyed;
        m.key = key;
        m.zone = zone;
        return m;
    }
    // Counts slots in row 3 that are both in use and keyed, which is what keyed_counts should
    // agree with.
    int32_t keyed_slots() const {
        int32_t n = 0;
        for (const MarkEntry& e : ring->entries[3]) n += e.in_use && e.keyed;
        return n;
    }
};

TEST_F(MarkRingTest, FreeMarksFillInOrderAndWrap) {
    // 401 marks on a 400-slot row: the last one wraps onto slot 0.
    for (int32_t i = 0; i < 401; ++i) {
        MarkEntry m = mark(false, -1);
        m.seed = i;
        ASSERT_TRUE(add_mark_to_ring(ring.get(), m));
    }
    // Slot 0 now holds seed 400, slot 399 still holds 399, and the cursor sits just past the
    // wrapped write, at 1.
    EXPECT_EQ(ring->entries[3][0].seed, 400);
    EXPECT_EQ(ring->entries[3][399].seed, 399);
    EXPECT_EQ(ring->next_slots[3], 1);
}

TEST_F(MarkRingTest, KeyedMarksAreProtectedUntilTwoHundred) {
    // Keys 0 to 6 repeat, so several marks share a key; the count still reaches 200.
    for (int32_t i = 0; i < 200; ++i) add_mark_to_ring(ring.get(), mark(true, i % 7));
    EXPECT_EQ(ring->keyed_counts[3], 200);
    for (int32_t i = 0; i < 200; ++i) add_mark_to_ring(ring.get(), mark(false, -1));
    // Ring full: 200 keyed then 200 free from slot 0; the cursor back at 0.
    EXPECT_EQ(ring->next_slots[3], 0);
    // A keyed mark now skips nothing out of use and replaces the keyed mark at the cursor.
    ASSERT_TRUE(add_mark_to_ring(ring.get(), mark(true, 99)));
    // The count stays at 200 because the keyed mark at slot 0 was released as the new one took its
    // place. The key index still has one entry per keyed slot.
    EXPECT_EQ(ring->keyed_counts[3], 200);
    EXPECT_EQ(ring->entries[3][0].key, 99);
    EXPECT_EQ(static_cast<int32_t>(ring->key_indexes[3].size()), 200);
    EXPECT_EQ(keyed_slots(), 200);
    // A free mark never replaces a keyed one: it takes the first free slot after the cursor.
    ASSERT_TRUE(add_mark_to_ring(ring.get(), mark(false, -1)));
    // Slots 1 to 199 are keyed, so the first free slot after cursor 1 is slot 200.
    EXPECT_EQ(ring->entries[3][200].key, -1);
    EXPECT_EQ(keyed_slots(), 200);
}

TEST_F(MarkRingTest, OutOfUseSlotIsTakenBeforeAKeyedOneAndFullKeyedRingDropsFreeMarks) {
    for (int32_t i = 0; i < 200; ++i) add_mark_to_ring(ring.get(), mark(true, 5));
    // Rewinds the cursor so the next add looks at slot 0 first.
    ring->next_slots[3] = 0;
    // Setting in_use directly does not go through release, so keyed_counts stays at 200 even
    // though slot 1 is empty.
    ring->entries[3][1].in_use = 0;  // slot 1 left out of use; slot 0 keyed
    // Keyed count 200 with slot 0 keyed: released and taken at once.
    ASSERT_TRUE(add_mark_to_ring(ring.get(), mark(true, 6)));
    EXPECT_EQ(ring->keyed_counts[3], 200);
    // Slot 1 is out of use: taken, the count becomes 201.
    ASSERT_TRUE(add_mark_to_ring(ring.get(), mark(true, 6)));
    // Slot 1 was empty and needed no release, so the count goes past 200, to 201, and the cursor
    // moves to 2.
    EXPECT_EQ(ring->keyed_counts[3], 201);
    EXPECT_EQ(ring->next_slots[3], 2);
    // Every slot keyed: a free mark goes round once and is dropped.
    for (MarkEntry& e : ring->entries[3]) e.in_use = e.keyed = 1;
    EXPECT_FALSE(add_mark_to_ring(ring.get(), mark(false, -1)));
}

TEST_F(MarkRingTest, ReleaseRemovesOneIndexEntryOfSharedKey) {
    // Three marks with key 42 land in slots 0, 1 and 2.
    for (int32_t i = 0; i < 3; ++i) add_mark_to_ring(ring.get(), mark(true, 42));
    release_ring_mark(ring.get(), 1, 3);
    // The index keeps one entry per marked slot, so releasing slot 1 of row 3 removes only that
    // entry and leaves the other two for key 42.
    EXPECT_EQ(ring->key_indexes[3].count(42), 2u);
    EXPECT_EQ(ring->keyed_counts[3], 2);
    for (const auto& [key, slot] : ring->key_indexes[3]) EXPECT_NE(slot, 1);
    // Reset clears both the cursor and the key index of each row.
    reset_mark_rings(ring.get());
    EXPECT_EQ(ring->next_slots[3], 0);
    EXPECT_TRUE(ring->key_indexes[3].empty());
}

// ---- Motion -------------------------------------------------------------------------------

struct MotionTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    PlayerShip ship = fresh_ship();
    void SetUp() override {
        // Live random numbers, zone 2 and a ship at the base height of 0, so wall reach depends
        // only on the heights the tests set.
        set_live_rand(true);
        zone->header.zone_index = 2;
        zone->header.base_height = 0.0f;
        ship.pose.ship_height = 0.0f;
    }
    // A coded wall along x = 100 from y = -200 to 200.
    void add_wall(int32_t code0) {
        Wall& w = zone->walls[zone->wall_count++];
        w.open = 0;
        w.segment_count = 1;
        w.code[0] = code0, w.code[1] = 1, w.code[2] = 1;
        w.segments[0].start = Vec2{100.0f, -200.0f};
        w.segments[0].end = Vec2{100.0f, 200.0f};
        refresh_segment_direction(&w.segments[0]);
        w.segments[0].live = 1;
        build_broadphase_grid(zone.get());
    }
};

TEST_F(MotionTest, FreeFlightDampsLogarithmically) {
    ship.pose.ship_velocity.x = 2.0f, ship.pose.ship_velocity.y = 0.0f;
    integrate_player_ship_velocity(&ship);
    // 2 / (ln 3 + 1) is about 0.953, and 0.6 of that, about 0.572, is the step taken; hence the
    // 0.57 check.
    const float v = 2.0f / (std::log(3.0f) + 1.0f);
    EXPECT_FLOAT_EQ(ship.pose.ship_velocity.x, v);
    EXPECT_FLOAT_EQ(ship.pose.ship_position.x, v * 0.6f);
    EXPECT_NEAR(ship.pose.ship_position.x, 0.57f, 0.01f);
    // The impulse joins and is cleared; a velocity beyond radius cubed is cut to it first.
    ship.pose.ship_velocity.x = 1e6f;
    ship.pose.ship_impulse.y = 3.0f;
    integrate_player_ship_velocity(&ship);
    EXPECT_EQ(ship.pose.ship_impulse.y, 0.0f);
    // 1e6 is first cut to 8000 (20 cubed); with the impulse of 3 on y the length is hypot(8000,
    // 3), and x is damped by ln(length + 1) + 1.
    const float l = std::hypot(8000.0f, 3.0f);
    EXPECT_FLOAT_EQ(ship.pose.ship_velocity.x, 8000.0f / (std::log(l + 1.0f) + 1.0f));
}

TEST_F(MotionTest, AWallStopsTheLeadingPointOnItsLineAndRecordsTheContact) {
    add_wall(1);
    // The ship stands at x = 50, so its leading point, 22 ahead, is at 72, and the wall at x = 100
    // is 28 away.
    ship.pose.ship_position.x = 50.0f, ship.pose.ship_position.y = 10.0f;
    Vec2 move{100.0f, 0.0f};
    move_player_ship_with_walls(&ship, zone.get(), &move);
    // Leading point 1.1 radii ahead lands on x = 100.
    EXPECT_FLOAT_EQ(50.0f + move.x + 22.0f, 100.0f);
    EXPECT_FLOAT_EQ(move.y, 0.0f);
    // The contact is recorded with wall 0, segment 0 and zone 2, for resolve_player_contacts to
    // act on later.
    EXPECT_EQ(ship.support.wall_contact_pending, 1);
    EXPECT_EQ(ship.support.contact_wall, 0);
    EXPECT_EQ(ship.support.contact_wall_segment, 0);
    EXPECT_EQ(ship.support.contact_zone, 2);
}

TEST_F(MotionTest, TinyMovesAndHighShipsPassOpenOrOutOfReachWalls) {
    add_wall(1);
    ship.pose.ship_position.x = 70.0f;
    Vec2 tiny{0.00005f, 0.0f};
    move_player_ship_with_walls(&ship, zone.get(), &tiny);
    // The move comes back exactly as given.
    EXPECT_EQ(tiny.x, 0.00005f);
    // Higher than the radius above the base: over the wall.
    ship.pose.ship_height = 25.0f;
    Vec2 move{100.0f, 0.0f};
    move_player_ship_with_walls(&ship, zone.get(), &move);
    EXPECT_EQ(move.x, 100.0f);
    // An opened wall stops nothing.
    ship.pose.ship_height = 0.0f;
    zone->walls[0].open = 1;
    move_player_ship_with_walls(&ship, zone.get(), &move);
    EXPECT_EQ(move.x, 100.0f);
    // None of the three moves left a wall contact pending.
    EXPECT_EQ(ship.support.wall_contact_pending, 0);
}

TEST_F(MotionTest, PlatformWallsReachUpToTheirHeightPlusTheRadius) {
    Platform& p = zone->platforms[zone->platform_count++];
    make_rect_outline(&p.outline, Vec2{100.0f, -200.0f}, Vec2{100.0f, 200.0f}, 2.0f, 2);
    p.collision_off = 0;
    build_broadphase_grid(zone.get());
    struct Case {
        float wall_height, ship_height;
        bool stops;
    } cases[] = {{0.0f, 10.0f, true}, {0.0f, 25.0f, false}, {100.0f, 110.0f, true}, {100.0f, 125.0f, false}};
    for (const Case& c : cases) {
        p.wall_height = c.wall_height;
        ship.pose.ship_height = c.ship_height;
        ship.pose.ship_position.x = 50.0f, ship.pose.ship_position.y = 0.0f;
        // Cleared for each case so the check sees only this move's contact.
        ship.support.platform_contact_pending = 0;
        Vec2 move{150.0f, 0.0f};
        move_player_ship_with_walls(&ship, zone.get(), &move);
        EXPECT_EQ(move.x < 150.0f, c.stops) << c.wall_height << " " << c.ship_height;
        EXPECT_EQ(ship.support.platform_contact_pending, c.stops ? 1 : 0);
    }
}

TEST_F(MotionTest, RideEndsSupportedWithTheLastStepAsVelocity) {
    const float from[3] = {0, 0, 0}, to[3] = {60, 0, 30};
    start_ride_path(&ship.pose.path, from, to, Vec2{0, 1});
    ship.pose.riding = 1;
    ship.support.supported = 0;
    int steps = 0;
    while (ship.pose.riding && steps < 100) follow_player_ship_path(&ship), ++steps;
    EXPECT_EQ(ship.pose.riding, 0);
    EXPECT_EQ(ship.support.supported, 1);
    EXPECT_FLOAT_EQ(ship.pose.ship_position.x, 60.0f);
    EXPECT_FLOAT_EQ(ship.pose.ship_height, 30.0f);
    EXPECT_GT(ship.pose.ship_velocity.x, 0.0f);
    // The last step's velocity is positive and below 60 × 0.6 / 10 × 1.01, about 3.64.
    EXPECT_LT(ship.pose.ship_velocity.x, 60.0f * 0.6f / 10.0f * 1.01f);
}

// ---- Contacts -----------------------------------------------------------------------------

struct ContactTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    Zone* saved_slot = nullptr;
    // A reference into world.ship: the contact names zone 4 by index, so the zone must sit in
    // world.zone_slots[4], and the ship being resolved is the world's own ship.
    PlayerShip& ship = world.ship;
    void SetUp() override {
        set_live_rand(true);
        saved_slot = world.zone_slots[4];
        world.zone_slots[4] = zone.get();
        zone->header.zone_index = 4;
        ship = fresh_ship();
        // Frame 1000 and level 4 are the bases of the end frames checked below.
        frame_counter = 1000;
        level = 4;
        clear_sfx_frame(&deck_a);
    }
    void TearDown() override {
        world.zone_slots[4] = saved_slot;
        level = 0;
        clear_sfx_frame(&deck_a);
    }
    // Each call adds a 100 by 100 charge strip spanning x from 100 to 200, with the given reaction
    // as its contact kind. The returned reference points into the zone's platform array.
    Platform& add_platform(int32_t reaction) {
        Platform& p = zone->platforms[zone->platform_count++];
        make_rect_outline(&p.outline, Vec2{100.0f, -50.0f}, Vec2{200.0f, 50.0f}, 50.0f, 4);
        p.contact_kind = reaction;
        p.type = PlatformType::charge_strip;
        return p;
    }
    // Sets the same pending-contact fields that motion would set, then resolves them.
    void touch_platform(int32_t index) {
        ship.support.platform_contact_pending = 1;
        ship.support.contact_platform = index;
        ship.support.contact_zone = 4;
        resolve_player_contacts(&ship);
    }
};

TEST_F(ContactTest, CodedWallOpensOnlyForTheMatchingCode) {
    Wall& w = zone->walls[0];
    zone->wall_count = 1;
    // Code (2, 1, 1) does not match a fresh ship, whose upgrade levels are all 0.
    w.code[0] = 2, w.code[1] = 1, w.code[2] = 1;
    ship.support.wall_contact_pending = 1, ship.support.contact_wall = 0, ship.support.contact_zone = 4;
    resolve_player_contacts(&ship);
    EXPECT_EQ(w.open, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::code_match), 0);
    // The pending contact is cleared even when nothing matched.
    EXPECT_EQ(ship.support.wall_contact_pending, 0);
    ship.gauges.upgrades[0][2] = 1;  // code (2, 1, 1)
    ship.support.wall_contact_pending = 1, ship.support.contact_wall = 0, ship.support.contact_zone = 4;
    resolve_player_contacts(&ship);
    EXPECT_EQ(w.open, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::code_match), 1);
}

TEST_F(ContactTest, BurstPushesOnceAndPowerLastsByLevel) {
    Platform& p = add_platform(12);
    // Left of the strip, which starts at x = 100.
    ship.pose.ship_position.x = 50.0f, ship.pose.ship_position.y = 0.0f;
    touch_platform(0);
    EXPECT_EQ(p.triggered, 1);
    EXPECT_EQ(p.cleared, 1);
    EXPECT_EQ(p.anim_length, 100);
    EXPECT_EQ(p.effect_end_frame, 1500);
    // The push is 500 along -x, away from the strip.
    EXPECT_FLOAT_EQ(ship.pose.ship_impulse.x, -500.0f);
    EXPECT_EQ(sfx_played(SoundEffectId::burst), 1);
    // Used: nothing more.
    ship.pose.ship_impulse.x = 0.0f;
    // The strip is already cleared, so a second touch adds no push.
    touch_platform(0);
    EXPECT_FLOAT_EQ(ship.pose.ship_impulse.x, 0.0f);
    Platform& q = add_platform(15);
    touch_platform(1);
    EXPECT_EQ(ship.gauges.powered, 1);
    EXPECT_EQ(ship.gauges.powered_end_frame, 1300u);  // (4 + 8) x 25 frames at level 4
    // 1000 + (4 × 5 + 100) × 2 = 1240 at level 4.
    EXPECT_EQ(q.effect_end_frame, 1000 + (4 * 5 + 100) * 2);
    Platform& r = add_platform(13);
    ship.pose.ship_impulse.x = 0.0f;
    touch_platform(2);
    // Reaction 13 sets a 15-frame animation and gives no push.
    EXPECT_EQ(r.anim_length, 15);
    EXPECT_FLOAT_EQ(ship.pose.ship_impulse.x, 0.0f);
}

TEST_F(ContactTest, CodedPlatformWithTheWrongCodeDoesNothing) {
    Platform& p = add_platform(12);
    p.coded = 1;
    // Code (3, 3, 3); the ship's levels of 0 give (1, 1, 1).
    p.code[0] = p.code[1] = p.code[2] = 3;
    touch_platform(0);
    EXPECT_EQ(p.triggered, 0);
    EXPECT_FLOAT_EQ(ship.pose.ship_impulse.x, 0.0f);
    // As with walls, the pending contact is cleared even on a mismatch.
    EXPECT_EQ(ship.support.platform_contact_pending, 0);
    // All levels at 2 give code (3, 3, 3), which matches.
    for (auto& t : ship.gauges.upgrades) t[2] = 2;
    touch_platform(0);
    EXPECT_EQ(p.triggered, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::code_match), 1);
    // Each code digit stays within 1 to 3 after the platform triggers.
    for (int32_t v : p.code) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 3);
    }
}

TEST_F(ContactTest, TeleportWithoutATargetOnlySounds) {
    add_platform(10);
    ship.pose.ship_position.x = 7.0f;
    // Reaction 10 with no target platform: only the sound plays and the ship stays at x = 7.
    touch_platform(0);
    EXPECT_EQ(sfx_played(SoundEffectId::teleport), 1);
    EXPECT_FLOAT_EQ(ship.pose.ship_position.x, 7.0f);
    // A live type-3 platform takes the ship beside it.
    Platform& t = add_platform(14);
    t.type = PlatformType::window_pad;
    clear_sfx_frame(&deck_a);
    // Platform 0 is touched again; the ship now moves, which the sound-only case above did not do.
    touch_platform(0);
    EXPECT_NE(ship.pose.ship_position.x, 7.0f);
}

// ---- Lifts --------------------------------------------------------------------------------

struct LiftTest : ::testing::Test {
    // The lift's stops are in zones 2 and 5; SetUp empties every other zone slot, and TearDown
    // restores all slots from saved.
    std::unique_ptr<Zone> zones[2] = {zonetest::make_bare_zone(), zonetest::make_bare_zone()};
    Zone* saved[zone_count] = {};
    Lift lift{};
    std::set<int> held;
    plat::InputReaders saved_inputs;
    uint8_t saved_culling_off = 0;
    // The key reader is a plain function pointer with no capture, so it finds the running fixture
    // through this static.
    static LiftTest* current;
    // A held key reads with the high bit set (0x8000), any other key as 0.
    static int16_t keys(int vk) { return current->held.count(vk) ? int16_t(0x8000) : 0; }

    void SetUp() override {
        current = this;
        saved_inputs = plat::input_readers;
        plat::input_readers.key_state = keys;
        for (int32_t k = 0; k < zone_count; ++k) saved[k] = world.zone_slots[k], world.zone_slots[k] = nullptr;
        world.zone_slots[2] = zones[0].get();
        world.zone_slots[5] = zones[1].get();
        init_lift(&lift);
        lift.in_use = 1;
        lift.current_stop = 2;
        // Stops 2 and 5 are valid with radius 100, at x = 20 and x = 50; the ship starts at 20, on
        // stop 2.
        for (int32_t s : {2, 5}) {
            lift.stops[s].valid = 1;
            lift.stops[s].radius = 100.0f;
            lift.stops[s].point[0] = static_cast<float>(s) * 10.0f;
        }
        world.ship = fresh_ship();
        world.ship.pose.ship_position.x = 20.0f;
        deck_a.change_pending = 0;
        // The music position the change is measured from: step 37, 5 steps into its pattern, in a
        // song of length 4.
        deck_a.position.step_count = 37, deck_a.position.step_in_pattern = 5, deck_a.song_length = 4;
        deck_a.retrigger_gate = 1, deck_a.position.sixteenth_count = 100;
        clear_sfx_frame(&deck_a);
        // Deferred drawing with a reset pass makes draws land in render_queue, where the tests
        // count and inspect them.
        deferred_draw_mode = 1;
        reset_render_pass();
        saved_culling_off = world.culling_off;
        world.culling_off = 1;  // the frustum an earlier frame left would cull the lift
    }
    void TearDown() override {
        world.culling_off = saved_culling_off;
        deferred_draw_mode = 0;
        reset_render_pass();
        plat::input_readers = saved_inputs;
        for (int32_t k = 0; k < zone_count; ++k) world.zone_slots[k] = saved[k];
        deck_a.change_pending = 0;
        deck_a.retrigger_gate = 0;
    }
};
LiftTest* LiftTest::current = nullptr;

TEST_F(LiftTest, UpRidesToTheNextValidStopWithTheShipAndQueuesTheChange) {
    held = {'U'};
    step_lift(&lift);
    EXPECT_EQ(lift.current_stop, 5);
    EXPECT_EQ(lift.target_stop, 5);
    EXPECT_EQ(lift.moving, 1);
    EXPECT_EQ(world.ship.pose.riding, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::ride), 1);
    EXPECT_EQ(deck_a.change_pending.load(), 1);
    // 37 - 5 = 32 is where the current pattern began; the change starts 15 steps after that, at
    // 47, and ends 16 steps later, at 63.
    EXPECT_EQ(deck_a.position.change_start_step, 37 - 5 + 15);
    EXPECT_EQ(deck_a.position.change_end_step, 37 - 5 + 15 + 16);
    EXPECT_EQ(deck_a.change_normal_speed, 1);
    EXPECT_EQ(deck_a.change_alternate_speeds, 0);
    EXPECT_EQ(deck_a.change_window, 1);
    EXPECT_EQ(deck_a.position.retrigger_step, 116);
    // The ride runs to its end: the lift rests at stop 5, the ship stands on it.
    held.clear();
    // Up to 40 frames, stepping the lift's update and draw together with the ship's path until
    // both stop.
    for (int f = 0; f < 40 && (lift.moving || world.ship.pose.riding); ++f) {
        update_and_draw_lift(&lift);
        follow_player_ship_path(&world.ship);
    }
    EXPECT_EQ(lift.moving, 0);
    EXPECT_EQ(world.ship.pose.riding, 0);
    EXPECT_EQ(world.ship.support.supported, 1);
    // 50 is stop 5's x.
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, 50.0f);
    // The drawing done by update_and_draw_lift left entries in the queue.
    EXPECT_GT(queue_length.load(), 0u);
}

TEST_F(LiftTest, TheStepRecordsNothingAndTheDrawerDrawsWhereTheStepLeftTheLift) {
    held = {'U'};
    step_lift(&lift);
    // The second call with U still held advances the ride, so the path time is past 0.
    step_lift(&lift);  // a frame of the ride
    EXPECT_EQ(queue_length.load(), 0u) << "the step draws nothing";
    const float time = lift.path.time;
    ASSERT_GT(time, 0.0f);
    // This object holds a view with everything in sight while it is in scope.
    const viewtest::ViewSetting everything_in_view;
    load_identity_current_matrix();
    draw_lift(lift);
    EXPECT_EQ(lift.path.time, time) << "the drawer advances nothing";
    // The draw should place the lift at zone 5's origin plus the path's x. matrix[12] is the x
    // translation of a 4 by 4 column-major matrix.
    const float x = zones[1]->header.origin[0] + lift.path.position.x;
    bool at_path_point = false;
    for (uint32_t k = 0; k < queue_length.load(); ++k)
        at_path_point |= render_queue[k].op == call_list && render_queue[k].matrix[12] == x;
    EXPECT_TRUE(at_path_point) << "the body at the ride's point";
}

TEST_F(LiftTest, DownAndTheEndsOfTheStopsDoNothing) {
    held = {'D'};
    // Stop 2 has no valid stop below.
    step_lift(&lift);
    EXPECT_EQ(lift.moving, 0);
    EXPECT_EQ(deck_a.change_pending.load(), 0);
    EXPECT_EQ(sfx_played(SoundEffectId::ride), 0);
    // At 5 (the top) U does nothing; D rides to 2 with the alternate speeds.
    lift.current_stop = 5;
    world.ship.pose.ship_position.x = 50.0f;
    held = {'U'};
    step_lift(&lift);
    EXPECT_EQ(lift.moving, 0);
    held = {'D'};
    step_lift(&lift);
    EXPECT_EQ(lift.current_stop, 2);
    EXPECT_EQ(deck_a.change_alternate_speeds, 1);
    EXPECT_EQ(deck_a.change_normal_speed, 0);
}

TEST_F(LiftTest, SecondRideLeavesThePendingChangeAndEmptySongSpansNoSteps) {
    // A song of length 0 gives an end step equal to the start step.
    deck_a.song_length = 0;
    send_lift_up(&lift, 2);
    EXPECT_EQ(deck_a.position.change_end_step, deck_a.position.change_start_step);
    const int32_t start = deck_a.position.change_start_step;
    // A later music position and a second ride while the first change is still pending.
    deck_a.position.step_count = 90;
    send_lift_down(&lift, 5);
    // The start step is unchanged, and so is the normal-speed flag from the up ride, so the
    // pending change is kept rather than replaced.
    EXPECT_EQ(deck_a.position.change_start_step, start);
    EXPECT_EQ(deck_a.change_normal_speed, 1);
}

TEST_F(LiftTest, AShipOffTheStopCallsNothingAndSendToStopTakesNoShip) {
    // 200 is 180 from stop 2, beyond its radius of 100.
    world.ship.pose.ship_position.x = 200.0f;
    held = {'U'};
    step_lift(&lift);
    EXPECT_EQ(lift.moving, 0);
    world.ship.pose.ship_position.x = 20.0f;
    world.ship.pose.ship_height = 15.0f;  // 10 or more above the stop
    step_lift(&lift);
    EXPECT_EQ(lift.moving, 0);
    // Moves the lift with no ship on board and no music change.
    send_lift_to_stop(&lift, 5);
    EXPECT_EQ(lift.current_stop, 5);
    EXPECT_EQ(world.ship.pose.riding, 0);
    EXPECT_EQ(deck_a.change_pending.load(), 0);
    send_lift_to_stop(&lift, 7);  // not valid
    EXPECT_EQ(lift.current_stop, 5);
}

// The lifts of every shown zone step while the ship is held local to its own zone: the ship is
// measured in the stop's zone's frame. A ship in another zone at the same local place calls no
// lift.
TEST_F(LiftTest, TheShipIsMeasuredInTheStopsZone) {
    // The lift waits at stop 2 (zone 2), (20, 0) local to it; zone 5 is the other zone.
    const zonetest::ZonesApart apart(zones[0].get(), 2, zones[1].get(), 5);
    held = {'U'};
    // Each row places the ship through hold_ship; at_point says whether it should count as
    // standing at stop 2 in zone 2's frame.
    for (const zonetest::ShipFrameCase& row : apart.cases(Vec2{20.0f, 0.0f})) {
        SCOPED_TRACE(row.name);
        // Reset on every row so each row starts from a lift at rest, a ship not riding and no
        // pending change.
        lift.current_stop = 2;
        lift.moving = 0;
        world.ship.pose.riding = 0;
        deck_a.change_pending = 0;
        zonetest::hold_ship(row);
        step_lift(&lift);
        EXPECT_EQ(lift.moving, row.at_point ? 1 : 0);
        EXPECT_EQ(world.ship.pose.riding, row.at_point ? 1 : 0);
    }
}

// ---- Zone test ----------------------------------------------------------------------------

struct ZoneTestTest : ::testing::Test {
    std::unique_ptr<Zone> zones[2] = {zonetest::make_bare_zone(), zonetest::make_bare_zone()};
    Zone* saved[zone_count] = {};
    ZoneState saved_states[zone_count];
    // A heap copy of every lift; SetUp marks each world lift out of use and TearDown copies them
    // all back.
    std::unique_ptr<Lift[]> saved_lifts = std::make_unique<Lift[]>(lift_capacity);
    int32_t saved_lift_count = 0;
    void SetUp() override {
        std::copy(world.lifts, world.lifts + lift_capacity, saved_lifts.get());
        saved_lift_count = world.lift_count;
        for (Lift& l : world.lifts) l.in_use = 0;
        game_mode = GameMode::goal;
        // Every zone slot is emptied and made inactive first, so only zones 3 and 6 take part.
        for (int32_t k = 0; k < zone_count; ++k) {
            saved[k] = world.zone_slots[k], world.zone_slots[k] = nullptr;
            saved_states[k] = world.zone_states[k];
            world.zone_states[k].active = 0;
        }
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t k = 3 + 3 * i;  // zones 3 and 6
            Zone* z = zones[i].get();
            z->header.zone_index = k;
            z->header.base_height = 0.0f;
            // A height span of 600 over base 0 sets the top the zone test measures against.
            z->header.height_scale = 600.0f;
            z->craft_count = 0;
            world.zone_slots[k] = z;
            world.zone_states[k].active = 1;
            world.zone_states[k].base_height = 0.0f;
            world.zone_states[k].arena_rect = z->header.arena_rect;
        }
        world.ship = fresh_ship();
        world.ship.pose.ship_height = 100.0f;
        world.ship.pose.vertical_speed = -7.0f;
        // -1 matches no zone, so the first zone the ship enters counts as a change for the lifts.
        world.last_lift_zone = -1;
        world.lift_count = 0;
    }
    void TearDown() override {
        for (int32_t k = 0; k < zone_count; ++k) world.zone_slots[k] = saved[k], world.zone_states[k] = saved_states[k];
        std::copy(saved_lifts.get(), saved_lifts.get() + lift_capacity, world.lifts);
        world.lift_count = saved_lift_count;
    }
};

TEST_F(ZoneTestTest, TheLastZoneInRangeTakesTheShipAndSpeedIsKept) {
    // Both zones reach the ship at the origin; zone 6, tested after zone 3, takes it.
    test_ship_zones(&world);
    EXPECT_EQ(world.ship_outside_zones, 0);
    EXPECT_EQ(world.ship.pose.ship_zone, 6);
    EXPECT_EQ(world.zone_states[6].holds_player, 1);
    EXPECT_EQ(world.zone_states[3].holds_player, 0);
    EXPECT_FLOAT_EQ(world.ship.pose.vertical_speed, -7.0f);
    EXPECT_EQ(world.ship.pose.in_zone_frame, 0);
    // Taking the ship leaves its world position and falling speed as they were.
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, 0.0f);
}

TEST_F(ZoneTestTest, ShipsAboveTheTopBelowTheBaseOrOutOfReachAreNotTaken) {
    struct Case {
        float x, height, speed;
        bool taken;
    } cases[] = {
        {0.0f, 578.0f, 0.0f, true},     // exactly at base + span - 1.1 r
        {0.0f, 578.5f, 0.0f, false},    // above the top
        {0.0f, -10.0f, -1.0f, false},   // below the base, not landing
        {3125.0f + 59.0f, 100.0f, 0.0f, true},   // within 3 r of the arena
        {3125.0f + 61.0f, 100.0f, 0.0f, false},  // beyond
    };
    for (const Case& c : cases) {
        world.ship.pose.ship_position.x = c.x;
        world.ship.pose.ship_height = c.height;
        world.ship.pose.vertical_speed = c.speed;
        test_ship_zones(&world);
        EXPECT_EQ(world.ship_outside_zones == 0, c.taken) << c.x << " " << c.height;
        // The zone test does not change vertical speed in any case.
        EXPECT_FLOAT_EQ(world.ship.pose.vertical_speed, c.speed);
    }
}

TEST_F(ZoneTestTest, LiftsFollowOnlyWhenTheZoneChanges) {
    world.lift_count = 2;
    for (int32_t i = 0; i < 2; ++i) {
        init_lift(&world.lifts[i]);
        world.lifts[i].in_use = 1;
        for (int32_t s : {3, 6}) world.lifts[i].stops[s].valid = 1;
        // Lift 0 waits at zone 3, lift 1 at zone 6.
        world.lifts[i].current_stop = i == 0 ? 3 : 6;
    }
    test_ship_zones(&world);
    // Entering zone 6 sends lift 0 there; lift 1 is already there and does not move.
    EXPECT_EQ(world.last_lift_zone, 6);
    EXPECT_EQ(world.lifts[0].current_stop, 6);
    EXPECT_EQ(world.lifts[0].moving, 1);
    EXPECT_EQ(world.lifts[1].moving, 0);  // already there
    world.lifts[0].moving = 0;
    world.lifts[0].current_stop = 3;
    test_ship_zones(&world);  // same zone: nothing sent
    // The zone did not change, so lift 0, put back at 3 by hand, is not sent again.
    EXPECT_EQ(world.lifts[0].current_stop, 3);
}

TEST_F(ZoneTestTest, InfectionModeTestsOnlyPlacedZones) {
    game_mode = GameMode::infection;
    world.zone_states[3].shown = 1;
    world.zone_states[6].shown = 0;
    test_ship_zones(&world);
    // Only zone 3 is shown, so it takes the ship even though zone 6 would win in goal mode.
    EXPECT_EQ(world.ship.pose.ship_zone, 3);
    game_mode = GameMode::goal;
}

// Each zone's vertical tests measure the ship in that zone's frame, in reach or not: a deck of
// zone 3 far away in the world makes no contact with a ship over zone 6's island (its speed, which
// the tests pass from zone to zone, stays falling), while the same deck under the ship lands it.
// The ship falls below both bases, so only a landing or an island top takes it.
TEST_F(ZoneTestTest, EachZoneMeetsTheShipInItsOwnFrame) {
    game_mode = GameMode::infection;
    Zone& decked = *zones[0];  // zone 3: a hub's deck at -60 + 50, at its local origin
    Zone& islanded = *zones[1];  // zone 6: an island of top 20 under the world's origin
    for (int32_t k : {3, 6}) world.zone_states[k].shown = 1;
    // A base of -60 and a deck height of 50 put the deck at -10, the height the ship falls at
    // below.
    decked.header.base_height = world.zone_states[3].base_height = -60.0f;
    decked.maze.settings.deck_height = 50.0f;
    // Hubs at (0, 0) and (400, 0), with a firm floor on hub 0, under the ship when zone 3's origin
    // is 0.
    zonetest::lay_two_hub_maze(&decked, Vec2{0.0f, 0.0f}, Vec2{400.0f, 0.0f});
    decked.maze.hubs[0].firm_floor = 1;
    build_broadphase_grid(&decked);
    // A landscape without ground: only the maze carries the ship there.
    const zonetest::LandscapePtr ground = zonetest::make_landscape(decked);
    decked.landscape = ground.get();
    const zonetest::LandscapePtr land = zonetest::make_landscape(islanded);
    islanded.landscape = land.get();
    int32_t i, j;
    // Zone 6's cell at the origin is set to island 1, with a top of 20.
    get_landscape_cell_coords(*land, Vec2{0.0f, 0.0f}, &i, &j);
    land->island_ids[landscape_index(i, j)] = 1;
    land->islands[1].top_height = 20.0f;
    const struct {
        const char* what;
        float deck_origin_x;
        int32_t zone;
    } rows[] = {{"the deck far away", 12500.0f, 6}, {"the deck under the ship", 0.0f, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Only zone 3's origin moves between rows; the ship always starts at the world origin.
        decked.header.origin[0] = row.deck_origin_x;
        world.ship.pose.ship_position = Vec2{0.0f, 0.0f};
        world.ship.pose.ship_height = -10.0f;
        world.ship.pose.vertical_speed = -1.0f;
        test_ship_zones(&world);
        EXPECT_EQ(world.ship_outside_zones, 0);
        EXPECT_EQ(world.ship.pose.ship_zone, row.zone);
        EXPECT_FLOAT_EQ(world.ship.pose.vertical_speed, -1.0f);
        EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, 0.0f);
    }
    // Cleared before the LandscapePtr objects go out of scope, so the zones, which outlive this
    // test body, hold no pointers to freed landscapes.
    decked.landscape = islanded.landscape = nullptr;
    game_mode = GameMode::goal;
}

// ---- The player's step --------------------------------------------------------------------

struct PlayerStepTest : ZoneTestTest {
    // The player step tests run in zone 6.
    Zone& zone() { return *zones[1]; }
    void SetUp() override {
        ZoneTestTest::SetUp();
        zone().maze.settings.deck_height = 50.0f;
        world.ship.pose.ship_radius = 20.0f;
        world.ship_frozen = 0;
    }
    // Slot `i`: a live craft whose running beam crosses the ship at the zone's origin.
    Craft& add_beam_through_ship(int32_t i) {
        Craft& beam = zone().craft[i];
        beam = Craft{};
        beam.kind = CraftKind::absorbable;
        beam.position = Vec2{-100.0f, 5.0f};
        beam.action_active = 1;
        beam.action_vector = Vec2{150.0f, 0.0f};
        beam.radius = 10.0f;
        beam.health = 10;  // alive through the craft step
        return beam;
    }
};

TEST_F(PlayerStepTest, SettlingLandsOnGroundDeckAndIslands) {
    struct Case {
        float z, v;
        bool supported, on_maze;
        int32_t bridge;
        bool deck;
        float expected_height, expected_speed;
    } cases[] = {
        {0.5f, -1.0f, true, false, -1, false, 0.0f, 0.0f},      // falling onto flat ground
        {50.05f, -1.0f, true, true, 0, true, 50.0f, 0.0f},      // onto the deck of a bridge
        {50.05f, -1.0f, true, true, 0, false, 50.05f, -1.0f},  // a bridge without deck: no deck landing
        {30.05f, 0.0f, true, true, 0, true, 30.0f, 0.0f},       // speed 0 rises: deck underside at D - r
        {-22.05f, 0.0f, true, false, -1, false, -22.0f, 0.0f},  // and ground underside at -1.1 r
    };
    for (const Case& c : cases) {
        PlayerShip& s = world.ship;
        s.pose.ship_height = c.z;
        s.pose.vertical_speed = c.v;
        s.support.supported = c.supported;
        s.support.on_bridge_or_hub = c.on_maze;
        s.support.bridge_index = c.bridge;
        s.support.hub_index = -1;
        s.support.on_island = 0;
        zone().maze.bridges[0].firm_floor = c.deck;
        settle_ship_height(&s, zone(), c.z, 0.0f);
        EXPECT_FLOAT_EQ(s.pose.ship_height, c.expected_height) << c.z << " " << c.v;
        EXPECT_FLOAT_EQ(s.pose.vertical_speed, c.expected_speed) << c.z << " " << c.v;
    }
}

TEST_F(PlayerStepTest, RaisedIslandsAreLandedOnOnlyFromAbove) {
    // Allocated by hand and deleted at the end, after the zone's pointer to it is cleared.
    Landscape* l = new Landscape();
    zone().landscape = l;
    l->islands[1].top_height = 40.0f;
    l->islands[1].second_height = 60.0f;
    l->islands[1].raised = 1;
    PlayerShip& s = world.ship;
    s.support.on_island = 1, s.support.island_index = 1, s.support.supported = 0, s.support.on_bridge_or_hub = 0;
    // From above the top plus 5: landed at 65.
    s.pose.ship_height = 66.0f, s.pose.vertical_speed = -2.0f;
    settle_ship_height(&s, zone(), 66.0f, 0.0f);
    // 65 is the second height of 60 plus 5.
    EXPECT_FLOAT_EQ(s.pose.ship_height, 65.0f);
    // From below: passes up.
    s.pose.ship_height = 50.0f, s.pose.vertical_speed = -2.0f;
    settle_ship_height(&s, zone(), 50.0f, 0.0f);
    // Coming from below, the ship passes up and keeps its speed of -2.
    EXPECT_FLOAT_EQ(s.pose.vertical_speed, -2.0f);
    zone().landscape = nullptr;
    delete l;
}

TEST_F(PlayerStepTest, PickupsInReachAreTakenInSlotOrderAndHubsOpenByCode) {
    test_ship_zones(&world);
    ASSERT_EQ(world.ship.pose.ship_zone, 6);
    PickupMarkerPool& pool = zone().marker_pool;
    for (int32_t i = 0; i < 3; ++i) {
        PickupMarker& m = pool.slots[i];
        m.alive = 1;
        m.kind = pickup_health;
        m.value = 100 * (i + 1);
        m.radius = 20.0f;
        // Ship and marker radii add to 40, so markers at 40 are in reach and the one at 40.5 is
        // not.
        m.position[0] = i == 2 ? 40.5f : 40.0f;  // summed radii 40: the third is out of reach
    }
    world.ship.gauges.health = 1000;
    world.ship.pose.ship_height = 0.0f;
    world.ship.pose.vertical_speed = 0.0f;
    Hub& hub = zone().maze.hubs[0];
    zone().maze.hub_count = 1;
    hub.live = 1, hub.kind = 1, hub.coded = 1, hub.radius = 100.0f, hub.centre = Vec2{};
    hub.code[0] = 1, hub.code[1] = 2, hub.code[2] = 3;
    // Levels 0, 1 and 2 give code (1, 2, 3), which matches the hub.
    world.ship.gauges.upgrades[0][2] = 0, world.ship.gauges.upgrades[1][2] = 1, world.ship.gauges.upgrades[2][2] = 2;
    step_player_ship_in_zone(&world, &zone());
    // 1000 + 100 + 200: the first two markers, taken in slot order.
    EXPECT_EQ(world.ship.gauges.health, 1300);
    EXPECT_EQ(pool.slots[0].alive, 0);
    EXPECT_EQ(pool.slots[1].alive, 0);
    EXPECT_EQ(pool.slots[2].alive, 1);
    EXPECT_EQ(hub.live, 0);
    EXPECT_EQ(hub.rim_open, 1);
    // The proxy slot is left dead and the live count as it was.
    EXPECT_EQ(zone().craft_count, 0);
    EXPECT_EQ(zone().craft[0].dead, 1);
    EXPECT_EQ(zone().craft[0].kind, CraftKind::player_slot);
}

TEST_F(PlayerStepTest, BeamsAndTouchesOfLiveCraftHurt) {
    test_ship_zones(&world);
    zone().craft_count = 2;
    add_beam_through_ship(0);
    Craft& touch = zone().craft[1];
    touch = Craft{};
    touch.kind = CraftKind::platform_ring;
    // At x = 30 with radius 10 the ring's edge is at 20, touching the ship's radius of 20.
    touch.position = Vec2{30.0f, 0.0f};
    touch.radius = 10.0f;
    touch.health = 10;
    world.ship.gauges.health = 1000;
    world.ship.pose.ship_height = 0.0f;
    step_player_ship_in_zone(&world, &zone());
    // Both live craft cost the ship once each in this step: 50 for the beam and 150 for the touch.
    EXPECT_EQ(world.ship.gauges.health, 1000 - 50 - 150);
    EXPECT_EQ(world.ship.gauges.fan_effect_active, 1);
}

// A beam of duration 10 through the ship. The goal mode draws only the zones it shows: with the
// ship's zone out of the view none of its craft is drawn, so the zone's step counts their
// actions, and the beam hurts the ship on 11 steps and ends. A drawn zone leaves the count to
// the craft drawer (not run here): the beam runs on. Either way the zone steps once a frame.
TEST_F(PlayerStepTest, ABeamInAZoneThatIsNotDrawnEndsAfterItsDuration) {
    const struct {
        const char* name;
        GameMode mode;
        uint8_t shown;
        int32_t hurting_steps;  // of the twelve; the beam ends on the last of them when fewer
    } rows[] = {{"goal mode, not shown", GameMode::goal, 0, 11}, {"infection mode, shown", GameMode::infection, 1, 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        game_mode = row.mode;
        // Both zones are shown for the zone test, so zone 6 takes the ship; then zone 6's shown
        // flag is set for the row.
        world.zone_states[3].shown = 0;
        world.zone_states[6].shown = 1;
        world.ship.pose.ship_position = Vec2{};
        world.ship.pose.ship_height = 0.0f;
        world.ship.pose.vertical_speed = 0.0f;
        test_ship_zones(&world);
        ASSERT_EQ(world.ship.pose.ship_zone, 6);
        world.zone_states[6].shown = row.shown;
        zone().craft_count = 1;
        Craft& beam = add_beam_through_ship(0);
        // Mode 1 with duration 10 and timer 0 makes the beam's end depend on how many action steps
        // are counted.
        beam.action_mode = 1;
        beam.action_duration = 10;
        beam.action_timer = 0;
        world.ship.gauges.health = 10000;
        const int32_t steps_before = zone().craft_step_count;
        for (int32_t step = 1; step <= 12; ++step) {
            step_player_on_scene_worker(&world);
            // In the goal row the beam is active on steps 1 to 10 and off from step 11. In the
            // infection row it stays on through all 12.
            EXPECT_EQ(beam.action_active, step < row.hurting_steps || row.hurting_steps == 12 ? 1 : 0) << "step " << step;
        }
        // 50 health for each step on which the beam hurt the ship.
        EXPECT_EQ(world.ship.gauges.health, 10000 - row.hurting_steps * 50);
        // The zone steps its craft once per call in both rows.
        EXPECT_EQ(zone().craft_step_count - steps_before, 12);
    }
    game_mode = GameMode::goal;
}

// A ship at rest on landscape ground is driven backwards at turbo: each frame the input adds
// the backward push and turbo scales the whole push by 10 (the level-0 factor). Held through
// a frozen spell (a banner or the pause) with up thrust at its end, or with a smoothed tilt
// axis a little longer than 1, the thawed step must leave the ship's state finite.
TEST_F(PlayerStepTest, TurboFromRestKeepsTheShipFinite) {
    struct Case {
        const char* name;
        int frozen_frames;
        float tilt_z, tilt_angle;
        uint8_t has_landscape;  // 0: not near ground, so the tilt sets the drag
    } cases[] = {
        {"frozen banner", 45, 1.0f, 0.0f, 1},
        {"long tilt axis", 0, 1.01f, 1.0f, 0},
    };
    zonetest::LandscapePtr ground = zonetest::make_landscape(zone());
    zone().landscape = ground.get();
    for (const Case& c : cases) {
        zone().header.has_landscape = c.has_landscape;
        world.ship = fresh_ship();
        PlayerShip& s = world.ship;
        s.pose.ship_height = 0.0f;
        s.pose.vertical_speed = 0.0f;
        // The tilt axis lies along z, at length 1 or 1.01 depending on the case.
        s.pose.tilt_axis[0] = s.pose.tilt_axis[1] = 0.0f, s.pose.tilt_axis[2] = c.tilt_z;
        s.pose.tilt_angle = c.tilt_angle;
        world.ship_frozen = 0;
        test_ship_zones(&world);
        ASSERT_EQ(s.pose.ship_zone, 6);
        // One thawed step at rest lands the ship on the ground before turbo starts.
        step_player_on_scene_worker(&world);
        ASSERT_EQ(s.pose.airborne, 0);
        s.pose.turbo = 1;
        const auto push_back_at_turbo = [&s] {
            // Adds a push of 100 against the heading, then multiplies the whole impulse by 10, the
            // way the input does at turbo.
            s.pose.ship_impulse.x = (s.pose.ship_impulse.x - 100.0f * s.pose.ship_heading.x) * 10.0f;
            s.pose.ship_impulse.y = (s.pose.ship_impulse.y - 100.0f * s.pose.ship_heading.y) * 10.0f;
        };
        world.ship_frozen = 1;
        for (int frame = 0; frame < c.frozen_frames; ++frame) {
            push_back_at_turbo();
            // The last three frozen frames give an up speed of 40, as an up thrust would.
            if (frame >= c.frozen_frames - 3) s.pose.vertical_speed = 40.0f;
            test_ship_zones(&world);
            step_player_on_scene_worker(&world);
            // While frozen the ship does not move, however large the impulse grows.
            EXPECT_EQ(s.pose.ship_position.x, 0.0f) << c.name << " " << frame;
        }
        world.ship_frozen = 0;
        push_back_at_turbo();
        test_ship_zones(&world);
        step_player_on_scene_worker(&world);
        for (float v : {s.pose.ship_position.x, s.pose.ship_position.y, s.pose.ship_velocity.x, s.pose.ship_velocity.y,
                        s.pose.ship_impulse.x, s.pose.ship_impulse.y, s.pose.ship_height})
            EXPECT_TRUE(std::isfinite(v)) << c.name << " " << v;
        // Backwards, by at most the craft step's cap of five radii.
        EXPECT_LT(s.pose.ship_position.x, 0.0f) << c.name;
        // Five radii is 100, so the step moves the ship back by at most 100.
        EXPECT_GE(s.pose.ship_position.x, -5.0f * s.pose.ship_radius) << c.name;
    }
    zone().landscape = nullptr;
    zone().header.has_landscape = 1;
}

TEST_F(PlayerStepTest, OutsideTheZonesTheShipFliesFreely) {
    // Far from both zones, so the zone test leaves the ship outside.
    world.ship.pose.ship_position.x = 100000.0f;
    world.ship.pose.ship_velocity.x = 2.0f;
    test_ship_zones(&world);
    ASSERT_EQ(world.ship_outside_zones, 1);
    world.ship.support.ground_height = 33.0f;
    world.ship.pose.vertical_speed = -5.0f;
    const float h = world.ship.pose.ship_height;
    step_player_on_scene_worker(&world);
    // Outside the zones the ground height of 33 is cleared to 0, and the height falls by the speed
    // of 5.
    EXPECT_FLOAT_EQ(world.ship.support.ground_height, 0.0f);
    EXPECT_GT(world.ship.pose.ship_position.x, 100000.0f);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, h - 5.0f);
    EXPECT_EQ(world.ship.pose.airborne, 1);
    // Frozen: neither flight nor height.
    world.ship_frozen = 1;
    const float x = world.ship.pose.ship_position.x;
    step_player_on_scene_worker(&world);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, x);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, h - 5.0f);
    world.ship_frozen = 0;
    // A tiny vertical speed is dead-banded.
    world.ship.pose.vertical_speed = 0.05f;
    step_player_on_scene_worker(&world);
    // 0.05 is inside the dead band, so the speed becomes 0 and the ship is no longer airborne.
    EXPECT_EQ(world.ship.pose.vertical_speed, 0.0f);
    EXPECT_EQ(world.ship.pose.airborne, 0);
}

}  // namespace

namespace {

// ---- Actions ------------------------------------------------------------------------------

struct ActionTest : MotionTest {
    Zone* saved_slot = nullptr;
    ZoneState saved_state;
    void SetUp() override {
        MotionTest::SetUp();
        // Puts MotionTest's zone into world slot 2 as the active zone holding the ship, saving
        // whatever was there first.
        saved_slot = world.zone_slots[2];
        saved_state = world.zone_states[2];
        world.zone_slots[2] = zone.get();
        world.zone_states[2].active = 1;
        world.zone_states[2].holds_player = 1;
        world.ship_outside_zones = 0;
        world.camera_hold = 0;
        world.ship = fresh_ship();
        world.ship.pose.ship_zone = 2;
        // Ring row 2 starts empty, so marks_in_use counts only marks this test makes.
        reset_mark_rings(&world.mark_ring);
        game_mode = GameMode::goal;
        frame_counter = 50;
        clear_sfx_frame(&deck_a);
    }
    void TearDown() override {
        world.zone_slots[2] = saved_slot;
        world.zone_states[2] = saved_state;
        world.ship_outside_zones = 1;
        reset_mark_rings(&world.mark_ring);
        clear_sfx_frame(&deck_a);
    }
    // Counts in-use marks in ring row 2, the zone's row.
    int32_t marks_in_use() const {
        int32_t n = 0;
        for (const MarkEntry& e : world.mark_ring.entries[2]) n += e.in_use;
        return n;
    }
};

TEST_F(ActionTest, UpThrustNeedsMoreThanAHundredWind) {
    PlayerShip& s = world.ship;
    s.gauges.wind = 100;
    fire_up_thrust(&s);
    // Exactly 100 wind is not enough: the wind is kept and no speed is given.
    EXPECT_EQ(s.gauges.wind, 100);
    EXPECT_FLOAT_EQ(s.pose.vertical_speed, 0.0f);
    s.gauges.wind = 150;
    fire_up_thrust(&s);
    // 150 wind fires and spends all of it, not only 100.
    EXPECT_EQ(s.gauges.wind, 0);
    EXPECT_FLOAT_EQ(s.pose.vertical_speed, 40.0f);
    EXPECT_EQ(s.gauges.flash_timers[flash_wind_loss], 65u);
}

TEST_F(ActionTest, SuckSpendsItsLastWindThenStops) {
    PlayerShip& s = world.ship;
    s.gauges.wind = 5;
    apply_suck_wind(&world);
    // 5 wind is spent to 0, and the suck still turns on for this call.
    EXPECT_EQ(s.gauges.wind, 0);
    EXPECT_EQ(s.weapons.suck_active, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::wind), 1);
    clear_sfx_frame(&deck_a);
    s.weapons.suck_active = 0;
    // With no wind left the suck does not turn on and no sound plays.
    apply_suck_wind(&world);
    EXPECT_EQ(s.weapons.suck_active, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::wind), 0);
    // The goal mode's blow key sucks (sound 4).
    s.gauges.wind = 100;
    apply_blow_wind(&world);
    EXPECT_EQ(s.weapons.suck_active, 1);
    EXPECT_EQ(s.weapons.blow_active, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::blast), 1);
}

TEST_F(ActionTest, BombsNeedABombAZoneAndAFreeCamera) {
    PlayerShip& s = world.ship;
    s.gauges.bombs = 0;
    drop_bomb(&s);
    EXPECT_EQ(sfx_played(SoundEffectId::blast), 0);
    s.gauges.bombs = 2;
    world.camera_hold = 1;
    // A held camera refuses the drop and keeps both bombs.
    drop_bomb(&s);
    EXPECT_EQ(s.gauges.bombs, 2);
    world.camera_hold = 0;
    drop_bomb(&s);
    EXPECT_EQ(s.gauges.bombs, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::blast), 1);
}

TEST_F(ActionTest, TheLazerHitsAWallMarksItAndGrowsTheMarkOnTheNextHit) {
    add_wall(1);
    PlayerShip& s = world.ship;
    // The ship is at x = 50, and the wall at x = 100 is 50 ahead.
    s.pose.ship_position.x = 50.0f, s.pose.ship_position.y = 10.0f;
    fire_current_weapon(&world, true);
    EXPECT_EQ(s.weapons.lazer_hit, 1);
    EXPECT_EQ(s.weapons.lazer_active, 1);
    // The hit lies within 20.5 of 50, the distance from the ship's centre to the wall.
    EXPECT_NEAR(s.weapons.hit_distance, 50.0f, 20.5f);
    EXPECT_EQ(sfx_played(SoundEffectId::lazer_fire), 1);
    ASSERT_EQ(marks_in_use(), 1);
    const MarkEntry& m = world.mark_ring.entries[2][0];
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.keyed, 0);
    // The mark sits where the lazer hit the wall.
    EXPECT_FLOAT_EQ(m.position[0], 50.0f + s.weapons.hit_distance);
    EXPECT_EQ(s.weapons.previous_aim_valid, 1);
    EXPECT_FLOAT_EQ(s.weapons.previous_aim_vector.x, s.weapons.hit_distance);
    // A second hit reaches the same mark: no new mark is made, and the existing one moves on to
    // stage 31.
    fire_current_weapon(&world, false);
    EXPECT_EQ(marks_in_use(), 1);
    EXPECT_EQ(m.stage, 31);
    EXPECT_EQ(m.size_class, 0);
}

TEST_F(ActionTest, TheEmitterShootsAtMostEveryTwoFramesAndOnlyOnAPress) {
    zone->ring_pool_count = 2;
    // Two ring-pool slots, 5 and 6, for shots to take.
    zone->ring_pool[0] = 5, zone->ring_pool[1] = 6;
    zone->ring_pool_cursor = 0;
    PlayerShip& s = world.ship;
    s.weapons.ship_weapon = 1;
    int shots = 0;
    // Six frames with fire pressed each time give three shots, one every second frame.
    for (int f = 0; f < 6; ++f) {
        const uint32_t before = zone->ring_pool_cursor;
        fire_pressed = 1;
        fire_current_weapon(&world, true);
        shots += zone->ring_pool_cursor != before;
        frame_counter += 1;
    }
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(zone->craft[5].kind, CraftKind::shot);
    // The shot in slot 5 leaves with an impulse of 500 on x.
    EXPECT_FLOAT_EQ(zone->craft[5].impulse.x, 500.0f);
    fire_pressed = 0;
    // A call without a press, then a press two frames later through the other call form: neither
    // fires, and the aim is marked invalid.
    const uint32_t before = zone->ring_pool_cursor;
    fire_current_weapon(&world, true);
    frame_counter += 2;
    fire_pressed = 1;
    fire_current_weapon(&world, false);
    EXPECT_EQ(zone->ring_pool_cursor, before);
    EXPECT_EQ(s.weapons.previous_aim_valid, 0);
}

}  // namespace
