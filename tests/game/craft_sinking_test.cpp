// A craft that loses its support sinks on the frames it is drawn, dies after sixty of them and
// comes back through the zone step's respawn; a drawn craft settles on its recent positions, and a
// sinking craft killed bursts into its ring where it is drawn.
// The drawer is run in recorded mode with the shell's own hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "app/app_window.h"
#include "game/craft_death.h"
#include "game/craft_hits.h"
#include "game/zone_craft_step.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "scene/zone_maze_build.h"
#include "support/view_setting.h"
#include "world/broadphase.h"
#include "world/world.h"
#include "world/zone_test_support.h"
#include "zone_craft_support.h"

namespace {

constexpr int32_t plain_disc_look = 99;  // a number with no look of its own: one disc list
constexpr int32_t sinking_disc_id = 4646;         // the disc list's id while the tests run

// Where draw_craft drew the craft's disc in the zone frame, or nothing when it drew none.
std::optional<Vec3> drawn_disc(Craft& c) {
    reset_render_pass();
    load_identity_current_matrix();
    deferred_draw_mode = 1;
    draw_craft(c);
    deferred_draw_mode = 0;
    std::optional<Vec3> at;
    for (uint32_t i = 0; i < queue_length.load() && !at; ++i) {
        const RenderOp& op = render_queue[i];
        if (op.op == call_list && op.value == sinking_disc_id) at = Vec3{op.matrix[12], op.matrix[13], op.matrix[14]};
    }
    reset_render_pass();
    return at;
}

class CraftSinking : public ::testing::Test {
protected:
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone(1000.0f);
    // Ground without islands: off the maze nothing carries a craft.
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    std::optional<viewtest::ViewSetting> view;
    ObjectHooks saved_hooks = object_hooks;
    uint32_t saved_frame = frame_counter;
    GameMode saved_mode = game_mode;
    uint8_t saved_collision = world.zone_states[0].craft_maze_collision;
    uint8_t saved_outside = world.ship_outside_zones;
    uint8_t saved_point_force = world.point_force_active;
    int32_t saved_disc = disc_list_large[0];

    void SetUp() override {
        disc_list_large[0] = sinking_disc_id;
        view.emplace();
        view->put_eye_above(0.0f, 0.0f, 0.0f, 500.0f);
        set_subsystem_hooks();
        set_live_rand(true);
        crt_srand(46);
        frame_counter = 10;
        game_mode = GameMode::infection;
        world.zone_states[0].craft_maze_collision = 1;
        world.ship_outside_zones = 1;
        world.point_force_active = 0;
        zone->craft_count = 0;
        zone->header.zone_index = 0;
        zone->landscape = land.get();
        zone->header.has_landscape = 1;
        zone->header.respawn_dead_craft = 1;
        zone->header.swirl_enabled = zone->header.radial_enabled = 0;
        zone->header.near_respawn_enabled = 0;
        zone->header.ring_fire_period = 0;
        zonetest::lay_two_hub_maze(zone.get(), Vec2{-300.0f, 0.0f}, Vec2{300.0f, 0.0f});
        build_broadphase_grid(zone.get());
    }
    void TearDown() override {
        zone->landscape = nullptr;
        view.reset();
        object_hooks = saved_hooks;
        disc_list_large[0] = saved_disc;
        frame_counter = saved_frame;
        game_mode = saved_mode;
        world.zone_states[0].craft_maze_collision = saved_collision;
        world.ship_outside_zones = saved_outside;
        world.point_force_active = saved_point_force;
    }
    Craft& add_craft(Vec2 p) {
        Craft& c = crafttest::add_zone_craft(zone.get(), p);
        c.craft_appearance = plain_disc_look;
        return c;
    }
    void step() { step_zone_craft(zone.get(), -1, false); }
};

TEST_F(CraftSinking, ACraftOffItsSupportSinksForSixtyDrawnFramesThenDiesAndIsRespawned) {
    Craft& k = add_craft(Vec2{-300.0f, 0.0f});
    k.respawn_delay = 300;
    step();
    ASSERT_EQ(k.dying, 0) << "on its hub";
    std::optional<Vec3> at = drawn_disc(k);
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->z, 5.0f) << "the plain disc over the craft's base, on the hub without a bob";

    // Thrown off the maze, it starts dying on the next step and sinks faster on every drawn
    // frame: 1, 2, ... 60 lower, while it stays in play.
    k.position = Vec2{0.0f, 700.0f};
    float sunk = 0.0f, base = 0.0f;  // base: the disc's height off the maze before it sinks
    for (int32_t frame = 1; frame <= craft_sink_frames; ++frame) {
        step();
        ASSERT_EQ(k.dying, 1) << frame;
        ASSERT_EQ(k.dead, 0) << frame;
        at = drawn_disc(k);
        ASSERT_TRUE(at) << frame;
        sunk += static_cast<float>(frame);
        if (frame == 1) base = at->z + 1.0f;
        EXPECT_FLOAT_EQ(at->z, base - sunk) << "drawn frame " << frame;
    }
    EXPECT_FLOAT_EQ(k.sink_offset, -1830.0f);
    // The next drawn frame ends the sinking: no lower, and out of health.
    step();
    EXPECT_EQ(k.dead, 0);
    at = drawn_disc(k);
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->z, base - 1830.0f);
    EXPECT_EQ(k.health, 0);
    EXPECT_EQ(k.dying_counter, 0);

    // The next step takes it out of play; it stays hidden until its respawn frame.
    k.respawn_frame = int32_t(frame_counter) + 5;
    step();
    EXPECT_EQ(k.dead, 1);
    EXPECT_FALSE(drawn_disc(k)) << "hidden while dead";
    frame_counter += 5;
    step();
    ASSERT_EQ(k.dead, 0) << "respawned when due";
    EXPECT_EQ(k.dying, 0);
    EXPECT_EQ(k.dying_counter, 0);
    EXPECT_EQ(k.sink_offset, 0.0f);
    EXPECT_EQ(k.health, k.max_health);
    EXPECT_NE(k.position.y, 700.0f) << "placed afresh";
    EXPECT_LE(std::fabs(k.position.x), 990.0f);
    EXPECT_LE(std::fabs(k.position.y), 990.0f);
    at = drawn_disc(k);
    ASSERT_TRUE(at);
    EXPECT_GT(at->z, -20.0f) << "drawn at its base again, give or take its bob";
}

TEST_F(CraftSinking, ACulledCraftNeitherSinksNorSettles) {
    Craft& k = add_craft(Vec2{0.0f, 700.0f});
    step();
    ASSERT_EQ(k.dying, 1);
    k.recent_positions[0] = Vec2{5.0f, 700.0f};  // a ring that would move it
    const struct {
        const char* name;
        bool hidden_by_planes;
        float eye_distance;
    } rows[] = {{"outside the view", true, 500.0f}, {"beyond the eye limit", false, 9000.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.hidden_by_planes) view->hide_all();
        else view->show_all();
        view->put_eye_above(k.position.x, k.position.y, 0.0f, row.eye_distance);
        const Vec2 p = k.position;
        for (int32_t frame = 0; frame < 5; ++frame) EXPECT_FALSE(drawn_disc(k));
        EXPECT_EQ(k.sink_offset, 0.0f);
        EXPECT_EQ(k.dying_counter, 1);
        EXPECT_EQ(k.position.x, p.x);
        EXPECT_EQ(k.position.y, p.y);
    }
    // In view again, the same craft sinks and settles on its first drawn frame.
    view->show_all();
    view->put_eye_above(k.position.x, k.position.y, 0.0f, 500.0f);
    const std::optional<Vec3> at = drawn_disc(k);
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(k.sink_offset, -1.0f);
    EXPECT_FLOAT_EQ(at->x, 5.0f) << "drawn where it settled";
}

// A sinking craft killed by a kill circle bursts into its particle ring where it is drawn: at its
// height lowered by what it has sunk, in the draw that resolves its death.
TEST_F(CraftSinking, ASinkingCraftsDeathRingRisesWhereItIsDrawn) {
    Craft& k = add_craft(Vec2{0.0f, 700.0f});
    step();
    ASSERT_EQ(k.dying, 1);
    view->put_eye_above(k.position.x, k.position.y, 0.0f, 500.0f);
    for (int32_t frame = 0; frame < 20; ++frame) ASSERT_TRUE(drawn_disc(k)) << frame;
    ASSERT_LT(k.sink_offset, -200.0f);
    kill_craft_inside_circle(zone.get(), k.position, 50.0f);
    ASSERT_EQ(k.death_pending, 1);
    ASSERT_EQ(k.death_style, craft_death_ring);
    reset_particle_pools();
    const std::optional<Vec3> at = drawn_disc(k);
    ASSERT_TRUE(at);
    int32_t ring = 0;
    float low = 1e9f, high = -1e9f;
    for (int32_t i = 0; i < particle_pool_capacity; ++i) {
        const Particle& p = effect_particles.particles[i];
        if (!particle_alive(p) || p.kind != ParticleKind::cross) continue;
        ++ring;
        low = std::fmin(low, p.position[2]), high = std::fmax(high, p.position[2]);
    }
    EXPECT_GT(ring, 100);
    EXPECT_FLOAT_EQ(low, k.height + k.sink_offset);
    EXPECT_FLOAT_EQ(high, k.height + k.sink_offset);
    // The disc stands 5 over the craft, raised by a bob of at most 20.
    EXPECT_LE(std::fabs(at->z - 5.0f - low), 20.0f);
    reset_particle_pools();
}

// The view's lower edge 100 below the craft: its picture sinks out of the view after 14 frames,
// but the craft is in view where it is in play, so it sinks on to its end.
TEST_F(CraftSinking, ACraftWhosePictureSankOutOfTheViewSinksOnToItsEnd) {
    Craft& k = add_craft(Vec2{0.0f, 700.0f});
    step();
    ASSERT_EQ(k.dying, 1);
    view->cut_at(2, 1.0f, -100.0f);
    view->put_eye_above(k.position.x, k.position.y, 0.0f, 500.0f);
    for (int32_t frame = 0; frame <= craft_sink_frames; ++frame) ASSERT_TRUE(drawn_disc(k)) << frame;
    EXPECT_FLOAT_EQ(k.sink_offset, -1830.0f);
    EXPECT_EQ(k.health, 0);
}

// A crossing off the bridge carries a craft; a bomb takes it down, and the craft over its place
// sinks until the maze's draw brings it back after 250 frames: maze again, it carries craft.
TEST_F(CraftSinking, ABombedCrossingCarriesCraftAgainOnceItComesBack) {
    MazeGraph& g = zone->maze;
    g.crossing_count = 1;
    Crossing& x = g.crossings[0];
    x.live = x.drawn = x.state = 1;
    x.three_corners = 0;
    const Vec2 centre{0.0f, 700.0f};
    x.corners[0] = {-20, 680}, x.corners[1] = {20, 680}, x.corners[2] = {20, 720}, x.corners[3] = {-20, 720};
    const auto craft_sinks_there = [&] {
        Craft& k = add_craft(centre);
        step();
        k.dead = 1;  // out of the way of the next one
        return k.dying == 1;
    };
    EXPECT_FALSE(craft_sinks_there()) << "carried by the crossing";
    apply_bomb_blast(zone.get(), centre, 100.0f, true, true);
    ASSERT_EQ(x.live, 0);
    ASSERT_EQ(x.pending, 1);
    EXPECT_TRUE(craft_sinks_there()) << "the crossing is down";
    const auto draw_maze = [&] {
        reset_render_pass();
        deferred_draw_mode = 1;
        draw_zone_maze(&g);
        deferred_draw_mode = 0;
        reset_render_pass();
    };
    frame_counter = static_cast<uint32_t>(x.reveal_frame);
    draw_maze();
    EXPECT_TRUE(craft_sinks_there()) << "not back before its frame";
    frame_counter += 1;
    draw_maze();
    EXPECT_EQ(x.drawn, 1);
    EXPECT_EQ(x.live, 1);
    EXPECT_FALSE(craft_sinks_there()) << "back, and maze again";
}

TEST(CraftSettling, ADrawnCraftTakesTheMeanOfItsRecentPositionsWithinOneRadius) {
    const struct {
        const char* name;
        int32_t ring_index;
        uint8_t ring_full;
        Vec2 ring[4];
        float radius;
        Vec2 expected;
    } rows[] = {
        {"nothing recorded yet", 0, 0, {{40, 0}, {40, 0}, {40, 0}, {40, 0}}, 10.0f, {0, 0}},
        {"one entry", 1, 0, {{4, 2}, {40, 0}, {40, 0}, {40, 0}}, 10.0f, {4, 2}},
        {"the filled entries only", 3, 0, {{3, 0}, {6, 3}, {0, 6}, {90, 90}}, 10.0f, {3, 3}},
        {"the whole ring once full", 1, 1, {{8, 0}, {0, 8}, {-8, 0}, {4, 4}}, 10.0f, {1, 3}},
        {"full at index 0", 0, 1, {{2, 2}, {2, 2}, {2, 2}, {-2, 2}}, 10.0f, {1, 2}},
        {"a mean farther than the radius: moved one radius towards it", 2, 0, {{60, 80}, {60, 80}}, 10.0f, {6, 8}},
        {"a radius of 0 keeps it", 2, 0, {{60, 80}, {60, 80}}, 0.0f, {0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Craft c;
        init_craft_record(&c);
        c.kind = CraftKind::wanderer;
        c.position = Vec2{0.0f, 0.0f};
        c.radius = row.radius;
        c.recent_ring_index = row.ring_index;
        c.recent_ring_full = row.ring_full;
        for (int32_t i = 0; i < craft_recent_positions; ++i) c.recent_positions[i] = row.ring[i];
        average_recent_positions(&c);
        EXPECT_FLOAT_EQ(c.position.x, row.expected.x);
        EXPECT_FLOAT_EQ(c.position.y, row.expected.y);
    }
}

TEST(CraftSettling, ThePlayersSlotIsNeverSunkNorMoved) {
    Craft slot;
    init_craft_record(&slot);
    slot.kind = CraftKind::player_slot;
    slot.health = 12345678;
    slot.radius = 20.0f;
    slot.position = Vec2{100.0f, 100.0f};
    slot.dying = 1;  // the ship's airborne byte
    slot.dying_counter = 1;
    slot.recent_ring_full = 1;
    for (Vec2& p : slot.recent_positions) p = Vec2{0.0f, 0.0f};
    for (int32_t frame = 0; frame <= craft_sink_frames + 1; ++frame) settle_drawn_craft(&slot);
    EXPECT_EQ(slot.sink_offset, 0.0f);
    EXPECT_EQ(slot.dying_counter, 1);
    EXPECT_EQ(slot.health, 12345678);
    EXPECT_EQ(slot.position.x, 100.0f);
    EXPECT_EQ(slot.position.y, 100.0f);
}

}  // namespace
