/*
 * Tests the zone-recipe and population code: difficulty values derived from the level, actor-count
 * picks, variant bounds, per-branch recipe constants, world-type globals, the infection target and
 * the actor templates. Many of the functions under test write program-wide state, so each fixture
 * saves what it touches in SetUp and restores it in TearDown. Several tests assert exact draw
 * counts through the draw counter or a FixedDraws table, so any change to how many random draws a
 * function takes breaks them even if the results stay the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gl/shader_state.h"
#include "world/zone_population.h"
#include "world/zone_recipes.h"
#include "zone_test_support.h"

namespace {

using worldtest::LiveDrawsTest;
using zonetest::FixedDraws;

// The program-wide settings a world type writes, kept and put back: later tests build
// landscapes with the flattening and shaders of a start-up.
struct WorldTypeGlobals {
    // Each default initializer reads its global when the object is built, so a freshly constructed
    // object is a snapshot of the current settings.
    GameMode mode = game_mode;
    CurrentShaderState shader_state = current_shader_state;
    ZoneShaderRow shader_rows[zone_count];
    int32_t clearings = flatten_clearing_count, lines = flatten_line_count;
    uint8_t extras = maze_extras_flag, bank = bridge_program_bank_flag;
    // The shader table is an array, so it cannot be captured by a member initializer and is copied
    // row by row here.
    WorldTypeGlobals() { std::copy(zone_shader_table, zone_shader_table + zone_count, shader_rows); }
    // Writes back every captured value, including the whole shader table, so a later test starts
    // from the same flattening and shader settings.
    void restore() const {
        game_mode = mode;
        current_shader_state = shader_state;
        std::copy(shader_rows, shader_rows + zone_count, zone_shader_table);
        flatten_clearing_count = clearings;
        flatten_line_count = lines;
        maze_extras_flag = extras;
        bridge_program_bank_flag = bank;
    }
};

// Keeps the level and the world-type globals across each test on top of the live-draw fixture.
struct RecipeTest : LiveDrawsTest {
    void SetUp() override {
        LiveDrawsTest::SetUp();
        saved_level_ = level;
        // Assigning a new snapshot after the base SetUp captures the state the base fixture left,
        // which is what TearDown puts back.
        saved_globals_ = WorldTypeGlobals{};
    }
    void TearDown() override {
        // Restores are done before the base TearDown so the base fixture sees the globals as it
        // left them.
        level = saved_level_;
        saved_globals_.restore();
        LiveDrawsTest::TearDown();
    }
    // Sets up a level the way a game start would: difficulty values first, then the world type,
    // then that type's settings. For example, level 1 gives world type 11 and level 0 gives world
    // type 10.
    void start_level(int32_t n) {
        level = n;
        write_difficulty_values(&world);
        world.world_type = 10 + n % 2;
        apply_world_type_settings(&world);
    }
    int32_t saved_level_ = 0;
    WorldTypeGlobals saved_globals_;
};

TEST_F(RecipeTest, DifficultyValuesFollowTheLevel) {
    struct Case {
        int32_t level, spread;
    };
    // The expected spreads fall by 8 per level, from 150 at level 0 to 142 at level 1 and 6 at
    // level 18, and stay at 0 from level 19 on. The other three checked values do not depend on
    // the level.
    for (const Case& c : {Case{0, 150}, Case{1, 142}, Case{18, 6}, Case{19, 0}, Case{100, 0}}) {
        level = c.level;
        write_difficulty_values(&world);
        EXPECT_EQ(world.difficulty_values[2], c.spread);
        EXPECT_EQ(world.difficulty_values[0], 50);
        EXPECT_EQ(world.difficulty_values[1], 25);
        EXPECT_EQ(world.difficulty_values[6], 2);
    }
}

TEST_F(RecipeTest, ActorCountIsTheBaseOrACandidateCutAt300) {
    struct Case {
        int32_t level, first, second, count;
    };
    // Draws are raw values on a 0..32767 scale. 10000 is about 0.305 of 32767, under 0.33, so the
    // base of 75 is kept, while 32767 keeps the candidate.
    const Case cases[] = {
        {0, 10, 32767, 85},   // candidate 75 + 10
        {0, 10, 10000, 75},   // second draw below 0.33: the base
        {0, 299, 32767, 224}, // 75 + 299 mod 150
        {19, 299, 32767, 300},  // 75 + 299, cut to 300
        {19, 0, 32767, 75},
    };
    for (const Case& c : cases) {
        level = c.level;
        write_difficulty_values(&world);
        // The FixedDraws lives for one iteration only, so its destructor restores the live-draw
        // mode before the next case.
        FixedDraws draws({c.first, c.second});
        EXPECT_EQ(pick_actor_count(&world), c.count) << c.level << " " << c.first;
        // Both draws are taken in every case, even when the base count is kept.
        EXPECT_EQ(draws.taken(), 2u);
    }
}

TEST_F(RecipeTest, ZeroBoundsTakeNoDraw) {
    ZoneParams p{};
    // Restarts the draw counter so that only the draws of the calls below are counted.
    restart_count(5);
    pick_zone_variants(&p, 0, 0, 0);
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(p.emitter_pad_count, 0);
    // With only the second bound non-zero, the call takes exactly one draw, and the result stays
    // below that bound.
    pick_zone_variants(&p, 0, 8, 0);
    EXPECT_EQ(draws(), 1);
    EXPECT_LT(p.emitter_pad_count, 8);
    EXPECT_EQ(p.sphere_pad_count, 0);
    EXPECT_EQ(p.shell_pad_count, 0);
}

// Each case names a level and a zone, with the draws, maze layout, hub count, landscape variant
// and height scale that branch must produce.
TEST_F(RecipeTest, EachBranchTakesItsDrawsAndSetsItsConstants) {
    struct Case {
        int32_t level, zone, draws, layout, hubs, landscape_variant;
        float height_scale;
    };
    const Case cases[] = {
        {0, 0, 15, 8, 25, 1, 600.0f}, {0, 2, 15, 6, 25, 1, 600.0f}, {0, 4, 15, 5, 25, 1, 600.0f},
        {0, 1, 18, 9, 25, 1, 550.0f}, {1, 0, 16, 12, 48, 1, 750.0f}, {1, 1, 16, 12, 48, 0, 750.0f},
        {1, 3, 16, 12, 48, 1, 750.0f}, {1, 7, 16, 12, 48, 0, 750.0f}, {1, 9, 16, 12, 48, 1, 750.0f},
    };
    for (const Case& c : cases) {
        // Labels failures as level * 100 + zone; for example, level 1 zone 7 shows as 107.
        SCOPED_TRACE(c.level * 100 + c.zone);
        start_level(c.level);
        // The zone is reset first because the reset takes its own draws; the counter is restarted
        // only afterwards, so the count covers only the fill.
        reset_zone_recipe(&world, c.zone);
        restart_count(99);
        const uint8_t variant = fill_zone_recipe(&world, c.zone);
        EXPECT_EQ(draws(), c.draws);
        const ZoneParams& p = world.zone_params[c.zone];
        EXPECT_EQ(variant, c.landscape_variant);
        EXPECT_EQ(p.maze_layout, c.layout);
        EXPECT_EQ(p.hub_count, c.hubs);
        EXPECT_EQ(p.height_scale, c.height_scale);
        EXPECT_EQ(p.has_landscape, 1);
        EXPECT_EQ(p.decoration_kind, 3);
        EXPECT_EQ(p.hub_mode, 3);
        EXPECT_EQ(p.maze_settings.hub_helix_top, c.height_scale);
        EXPECT_EQ(p.maze_settings.hub_radius, -1.0f);
        EXPECT_EQ(p.maze_settings.bridge_half_width, -1.0f);
        EXPECT_EQ(p.arena_rect.c0.x, 0.0f);
        EXPECT_EQ(p.arena_rect.c0.y, 0.0f);
        EXPECT_EQ(p.arena_rect.c3.x, 6250.0f);
        EXPECT_EQ(p.arena_rect.c3.y, -6250.0f);
        // On level 1, odd zones carry 150 actors of population kind 4, and even zones carry kind
        // 7.
        if (c.level == 1 && c.zone % 2 == 1) {
            EXPECT_EQ(p.actor_count, 150);
            EXPECT_EQ(p.population_kind, 4);
            EXPECT_EQ(p.maze_settings.crossing_floor_colour.x, 1.0f);
        }
        if (c.level == 1 && c.zone % 2 == 0) {
            EXPECT_EQ(p.population_kind, 7);
            EXPECT_EQ(p.maze_settings.crossing_floor_colour.z, 1.0f);
        }
        EXPECT_EQ(p.spawner_kind, c.level == 0 ? 8 : 0);
        EXPECT_EQ(p.maze_settings.deck_height, c.level == 0 ? 100.0f : 200.0f);
    }
}

TEST_F(RecipeTest, WorldTypeSettings) {
    // The bank flag is set to 1 before each start to show that both world types clear it.
    bridge_program_bank_flag = 1;
    start_level(0);
    EXPECT_EQ(game_mode, GameMode::infection);
    EXPECT_EQ(zone_shader_table[0].maze_prog, 4);
    EXPECT_EQ(zone_shader_table[1].maze_prog, 1);
    EXPECT_EQ(zone_shader_table[3].zone_prog, 10);
    EXPECT_EQ(current_shader_state.base_prog_value, 5);
    EXPECT_EQ(current_shader_state.effects_prog_value, 7);
    EXPECT_EQ(flatten_line_count, 18);
    EXPECT_EQ(maze_extras_flag, 1);
    EXPECT_EQ(bridge_program_bank_flag, 0);  // neither world type takes the second bank
    EXPECT_EQ(world.world_rectangle.c0.x, -400000.0f);
    // A second apply returns the world type's deck height: 100 for type 10 here and 200 for type
    // 11 below.
    EXPECT_EQ(apply_world_type_settings(&world), 100.0f);
    bridge_program_bank_flag = 1;
    start_level(1);
    EXPECT_EQ(zone_shader_table[0].maze_prog, 1);
    EXPECT_EQ(zone_shader_table[4].platform_prog, 4);
    EXPECT_EQ(zone_shader_table[4].zone_prog, 2);
    EXPECT_EQ(current_shader_state.base_prog_value, 1);
    EXPECT_EQ(current_shader_state.effects_prog_value, 0);
    EXPECT_EQ(flatten_line_count, 20);
    EXPECT_EQ(maze_extras_flag, 0);
    EXPECT_EQ(bridge_program_bank_flag, 0);
    EXPECT_EQ(apply_world_type_settings(&world), 200.0f);
    // Re-initialising the table clears the world type's program choices.
    init_zone_shader_table();
    EXPECT_EQ(zone_shader_table[0].maze_prog, 0);
}

TEST_F(RecipeTest, TemplateTakesTheMazeSettingsAndDecorDraws) {
    // Restarts the draw counter before the reset, so the count below covers only
    // reset_zone_recipe.
    restart_count(3);
    reset_zone_recipe(&world, 2);
    EXPECT_EQ(draws(), 2);  // the settings' grey, then the extra bridge decoration
    EXPECT_EQ(world.zone_params[2].maze_settings.decor_chance, 0.6f);
    EXPECT_EQ(world.zone_states[2].build_state, 2);
}

// Zones in the World's slots with a landscape whose textured islands carry platforms with
// or without an appendage.
struct InfectionTest : ::testing::Test {
    // The zone is built without GL; the landscape is made over its arena.
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    Zone* saved[zone_count];
    void SetUp() override {
        // Every slot is emptied and saved so that only zone 0 is counted; TearDown puts the saved
        // pointers back.
        for (int32_t k = 0; k < zone_count; ++k) saved[k] = world.zone_slots[k], world.zone_slots[k] = nullptr;
        zone->landscape = land.get();
        world.zone_slots[0] = zone.get();
        world.zone_states[0].active = 1;
        game_mode = GameMode::infection;
    }
    void TearDown() override {
        // The zone's landscape pointer is detached before the fixture's own landscape member frees
        // the record.
        zone->landscape = nullptr;
        for (int32_t k = 0; k < zone_count; ++k) world.zone_slots[k] = saved[k];
        world.zone_states[0].active = 0;
        // The platforms point at this fixture's appendage member, so those pointers are cleared
        // before it goes away.
        for (int32_t p = 0; p < zone_platform_capacity; ++p) zone->platforms[p].appendage = nullptr;
    }
    PlatformAppendage appendage{};
    // Island 0 is left as made. Islands 1..infected get the shared appendage and the rest get
    // none; for example, add_islands(3, 2) sets six islands, with 1–3 infected and 4–5 clean.
    void add_islands(int32_t infected, int32_t clean) {
        land->island_count = static_cast<int16_t>(1 + infected + clean);
        for (int32_t j = 1; j < land->island_count; ++j) {
            land->islands[j].textured = 1;
            land->islands[j].platform_index = j;
            zone->platforms[j].appendage = j <= infected ? &appendage : nullptr;
        }
    }
};

TEST_F(InfectionTest, TargetIsHalfTheInfectedIslandsUpToEight) {
    struct Case {
        int32_t infected, clean, target;
    };
    // The target is half the infected islands rounded down, capped at 8: 17 gives 8, 3 gives 1 and
    // 1 gives 0. The destroyed count is reset to 0 each time.
    for (const Case& c : {Case{17, 2, 8}, Case{1, 5, 0}, Case{3, 0, 1}, Case{16, 0, 8}, Case{0, 4, 0}}) {
        add_islands(c.infected, c.clean);
        world.infections_destroyed = 5;
        count_infection_target(&world);
        EXPECT_EQ(world.infection_candidates, c.infected);
        EXPECT_EQ(world.infections_target, c.target);
        EXPECT_EQ(world.infections_destroyed, 0);
    }
    // An inactive zone, or the goal mode, counts nothing.
    add_islands(6, 0);
    // With the only occupied slot inactive, no islands are counted.
    world.zone_states[0].active = 0;
    count_infection_target(&world);
    EXPECT_EQ(world.infections_target, 0);
    world.zone_states[0].active = 1;
    // In goal mode the candidate count itself is zero, not just the target.
    game_mode = GameMode::goal;
    count_infection_target(&world);
    EXPECT_EQ(world.infection_candidates, 0);
    game_mode = GameMode::infection;
}

// Zone population: the templates of zone 0 from a bare zone in the World's slot.
struct PopulationTest : LiveDrawsTest {
    // The bare zone takes slot 0 for the test; the saved pointer is put back in TearDown.
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    Zone* saved = nullptr;
    int32_t saved_level = 0;
    void SetUp() override {
        LiveDrawsTest::SetUp();
        saved = world.zone_slots[0];
        world.zone_slots[0] = zone.get();
        saved_level = level;
        level = 0;
        // Level 0 difficulty values are in place before each test, which may override single
        // entries.
        write_difficulty_values(&world);
    }
    void TearDown() override {
        world.zone_slots[0] = saved;
        level = saved_level;
        LiveDrawsTest::TearDown();
    }
};

TEST_F(PopulationTest, MixedKindSixSplitsTheTemplates) {
    world.difficulty_values[0] = 0;  // no ring craft
    zone->header.small_craft = 1;
    zone->header.craft_respawn_delay = 123;
    restart_count(8);
    populate_zone_actors(&world, 6, 7, 0, 4.0f);
    // 7 * 3 + 7 = 28 draws.
    EXPECT_EQ(draws(), 7 * 3 + 7);  // colours, then one strong-craft draw each
    for (int32_t i = 0; i < 7; ++i) {
        const ZoneActor& a = world.zone_actors[0][i];
        EXPECT_EQ(a.kind, i < 3 ? CraftKind::chaser : CraftKind::fleer);
        // Health 4000 is excluded from the template check; any other value must be the template's,
        // which is 20 for the three chasers and 1 for the fleers.
        if (a.health != 4000) {
            EXPECT_EQ(a.health, i < 3 ? 20 : 1);
        }
        EXPECT_EQ(a.shows_damage, i < 3 ? 1 : 0);
        EXPECT_EQ(a.radius, 10.0f);
        EXPECT_EQ(a.height, 4.0f);
        EXPECT_EQ(a.respawn_delay, 123);
        EXPECT_EQ(a.zone, zone.get());
        EXPECT_GE(a.colour[0], 0.2f);
    }
    // Slot 299, far beyond the seven actors populated, still carries the zone's respawn delay.
    EXPECT_EQ(world.zone_actors[0][299].respawn_delay, 123);
    EXPECT_EQ(zone->ring_pool_count, 0);
}

TEST_F(PopulationTest, NoCountNoDraws) {
    zone->ring_pool_count = 9;
    restart_count(8);
    // A zero count and a negative count both take no draws, yet still clear the ring pool count,
    // which was set to 9.
    populate_zone_actors(&world, 0, 0, 0, 0.0f);
    populate_zone_actors(&world, 3, -5, 0, 0.0f);
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(zone->ring_pool_count, 0);
}

TEST_F(PopulationTest, RingCraftAreDrawnUntilTheirNumber) {
    // Asks for five ring craft among the 40 actors.
    world.difficulty_values[0] = 5;
    restart_count(21);
    populate_zone_actors(&world, 7, 40, 0, 0.0f);
    EXPECT_EQ(zone->ring_pool_count, 5);
    int32_t rings = 0;
    for (int32_t i = 0; i < 40; ++i) {
        const ZoneActor& a = world.zone_actors[0][i];
        if (!a.ring_reserved) {
            EXPECT_EQ(a.kind, CraftKind::fleer);
            continue;
        }
        ++rings;
        EXPECT_EQ(a.kind, CraftKind::platform_ring);
        EXPECT_EQ(a.radius, 8.0f);
        EXPECT_EQ(a.appearance, CraftLook::ribbon_circle);
        EXPECT_EQ(a.health, 1);
    }
    EXPECT_EQ(rings, 5);
    // Each of the five ring-pool entries indexes an actor marked as reserved.
    for (int32_t r = 0; r < 5; ++r) EXPECT_TRUE(world.zone_actors[0][zone->ring_pool[r]].ring_reserved);
    // Templates 3 draws each, 1 strong draw each, then per ring attempt 1 and per ring craft 3.
    EXPECT_GE(draws(), 40 * 3 + 40 + 5 * 4);
}

// The craft drawer ends the process for look 4: no template of any population kind at any
// of the levels 0..99 (the strong-craft chance is all the level changes) carries it.
TEST_F(PopulationTest, NoTemplateOfTheFirstHundredLevelsHasLookFour) {
    // Ring craft are enabled so that their look is included in the set too.
    world.difficulty_values[0] = 20;
    std::set<int32_t> looks;
    for (int32_t l = 0; l < 100; ++l) {
        level = l;
        for (int32_t kind = 0; kind < 8; ++kind) {
            // Each level and kind gets its own fixed seed, so the sweep covers many draw sequences
            // and still repeats exactly.
            crt_srand(uint32_t(1000 + 8 * l + kind));
            populate_zone_actors(&world, kind, zone_actor_limit, 0, 0.0f);
            for (const ZoneActor& a : world.zone_actors[0]) looks.insert(static_cast<int32_t>(a.appearance));
        }
    }
    // These are the only looks found, and 4 is not among them.
    EXPECT_EQ(looks, (std::set<int32_t>{2, 7, 8, 9, 10, 12, 13, 14}));
}

TEST_F(PopulationTest, StrongCraftChanceRisesWithTheLevel) {
    // The cases fit a rise of 0.013 per level from 0.01, capped at 0.99. Level 10 gives 0.14, and
    // level 76 would give 0.998 before the cap.
    EXPECT_EQ(compute_strong_craft_chance(&world, 0), 0.01f);
    EXPECT_EQ(compute_strong_craft_chance(&world, 76), 0.99f);
    EXPECT_FLOAT_EQ(compute_strong_craft_chance(&world, 10), 0.14f);
}

}  // namespace
