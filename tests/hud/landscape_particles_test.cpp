// Landscape motes: which emitter cells a frame visits, the chance by the eye's distance, the
// group limit, the motes' fields and the random draws of each visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "hud/landscape_particles.h"
#include "hud/particle_passes.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "overlay_test_support.h"
#include "world/landscape.h"
#include "world/world.h"

namespace {

// Spread table values: the program's table may be empty here.
struct SpreadDraws : overlaytest::OverlayTableDraws {
    SpreadDraws() : overlaytest::OverlayTableDraws({}, true) {}
};

std::vector<Particle> live_motes() {
    std::vector<Particle> out;
    for (int32_t i = 0; i < particle_pool_capacity; ++i)
        if (particle_alive(ambient_particles.particles[i])) out.push_back(ambient_particles.particles[i]);
    return out;
}

class LandscapeMotes : public ::testing::Test {
protected:
    static Landscape* land;
    CellIndex cells[64];

    static void SetUpTestSuite() { land = allocate_landscape(); }
    static void TearDownTestSuite() {
        for (CellIndex*& t : land->tile_cells) t = nullptr;
        delete_landscape(land);
        land = nullptr;
    }
    void SetUp() override {
        reset_particle_pools();
        make_rect(&land->rect, 0.0f, 0.0f, 1024.0f, 1024.0f);  // one unit a cell
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            land->landscape_tile_visible[t] = 0;
            land->tile_cell_counts[t] = 0;
            land->tile_cells[t] = nullptr;
        }
        for (int32_t n = 0; n < 64; ++n) {
            cells[n] = CellIndex{10 + n, 20};
            land->shore_directions[landscape_index(10 + n, 20)] = Vec2{1.0f, 0.0f};
        }
        land->tile_cells[0] = cells;
        land->landscape_tile_visible[0] = 1;
        world.draw_origin[0] = world.draw_origin[1] = world.draw_origin[2] = 0.0f;
        eye_position = Vec3{40.0f, 20.0f, 0.0f};  // among the cells: every visit emits
        frame_counter = 0;
    }
    void TearDown() override {
        reset_particle_pools();
        for (CellIndex*& t : land->tile_cells) t = nullptr;
        frame_counter = 0;
        eye_position = Vec3{};
    }
    void emit(float phase = 0.25f) { emit_landscape_particles(land, 3, 7.0f, 2, nullptr, phase); }
};

Landscape* LandscapeMotes::land = nullptr;

TEST_F(LandscapeMotes, CellsVisitedByTileCountAndFrame) {
    struct Case {
        int32_t count;
        uint32_t frame;
        int32_t motes;
    };
    const Case cases[] = {
        {1, 0, 0}, {2, 0, 0}, {3, 0, 0},  // d = 0: never
        {4, 0, 4}, {4, 7, 4},             // d = 1: every cell every frame
        {16, 0, 8}, {16, 1, 8},           // d = 2: every other cell
        {64, 5, 16},                      // d = 4, start at 1: 1, 5, .. 61
    };
    for (const Case& c : cases) {
        reset_particle_pools();
        land->tile_cell_counts[0] = c.count;
        frame_counter = c.frame;
        SpreadDraws draws;
        emit();
        EXPECT_EQ(read_particle_live_count(ambient_particles), c.motes) << c.count << " " << c.frame;
        EXPECT_EQ(get_random_cursor(), uint32_t(c.motes) * 10u);
    }
    // The same frame visits the same cells; the next frame the others.
    land->tile_cell_counts[0] = 16;
    auto xs_of_frame = [&](uint32_t frame) {
        reset_particle_pools();
        frame_counter = frame;
        SpreadDraws draws;
        emit();
        std::vector<float> xs;
        for (const Particle& p : live_motes()) xs.push_back(p.position[0]);
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    const auto even = xs_of_frame(0), again = xs_of_frame(2), odd = xs_of_frame(1);
    ASSERT_EQ(even.size(), 8u);
    EXPECT_EQ(even, again);
    EXPECT_NE(even, odd);
    // With the same draws, each odd cell's mote lies one cell further along x.
    for (size_t n = 0; n < odd.size(); ++n) EXPECT_FLOAT_EQ(odd[n] - even[n], 1.0f) << n;
}

TEST_F(LandscapeMotes, FarEyeEmitsNothingButTakesTheJitterDraws) {
    land->tile_cell_counts[0] = 4;
    for (const Vec3 eye : {Vec3{40.0f, 5000.0f, 0.0f}, Vec3{40.0f, 20.0f, 4200.0f}}) {
        eye_position = eye;
        SpreadDraws draws;
        emit();
        EXPECT_EQ(read_particle_live_count(ambient_particles), 0);
        EXPECT_EQ(get_random_cursor(), 16u);
    }
    // The eye counts in the zone's coordinates.
    eye_position = Vec3{540.0f, 20.0f, 0.0f};
    world.draw_origin[0] = 500.0f;
    SpreadDraws draws;
    emit();
    EXPECT_EQ(read_particle_live_count(ambient_particles), 4);
}

TEST_F(LandscapeMotes, GroupLimitIsTestedPerTile) {
    land->tile_cell_counts[0] = 4;
    struct Case {
        int32_t live;
        int32_t motes;
    };
    for (const Case c : {Case{landscape_mote_group_limit + 1, 0}, Case{landscape_mote_group_limit, 4}}) {
        reset_particle_pools();
        ambient_particles.group_live[particle_group_landscape] = c.live;
        SpreadDraws draws;
        emit();
        EXPECT_EQ(read_particle_live_count(ambient_particles), c.motes);
        EXPECT_EQ(get_random_cursor(), uint32_t(c.motes) * 10u);
    }
    reset_particle_pools();
    // An invisible tile is skipped.
    land->landscape_tile_visible[0] = 0;
    emit();
    EXPECT_EQ(read_particle_live_count(ambient_particles), 0);
}

TEST_F(LandscapeMotes, MoteFields) {
    land->tile_cell_counts[0] = 64;
    frame_counter = 0;
    SpreadDraws draws;
    for (int32_t f = 0; f < 4; ++f) {
        frame_counter = uint32_t(f);
        emit(0.01f * float(f));
    }
    const auto motes = live_motes();
    ASSERT_EQ(motes.size(), 64u);
    int32_t satellites = 0;
    for (const Particle& p : motes) {
        EXPECT_EQ(p.kind, ParticleKind::landscape_mote);
        EXPECT_EQ(p.group, particle_group_landscape);
        EXPECT_EQ(p.zone, 2);
        EXPECT_EQ(p.follows_landscape, 1);
        EXPECT_FLOAT_EQ(p.position[2], 7.0f);
        EXPECT_FLOAT_EQ(p.decay, 0.004f);
        EXPECT_FLOAT_EQ(p.child_life_gain, 0.5f);
        EXPECT_GE(p.colour[0], 0.3f);
        EXPECT_FLOAT_EQ(p.colour[0], p.colour[2]);
        EXPECT_FLOAT_EQ(p.velocity[2], 0.0f);
        EXPECT_NEAR(p.position[1], 20.0f, 1.0f);  // within a cell of its corner
        EXPECT_GE(p.seed, 1);
        satellites += p.list == landscape_mote_satellites;
        EXPECT_TRUE(p.list == 0 || p.list == landscape_mote_satellites);
    }
    EXPECT_EQ(ambient_particles.group_live[particle_group_landscape], 64);
    EXPECT_LT(satellites, 20);
}

}  // namespace

namespace {

// The scene worker emits while the simulation worker steps and batches the same pool.
TEST_F(LandscapeMotes, EmittingBesideTheAmbientStep) {
    land->tile_cell_counts[0] = 64;
    std::thread stepper([] {
        for (int32_t i = 0; i < 40; ++i) run_ambient_batch_pass();
    });
    for (uint32_t f = 0; f < 40; ++f) {
        frame_counter = f;
        emit(0.001f * float(f));
    }
    stepper.join();
    // The batch pass may have drawn out every mote so far; one more emission leaves some live.
    frame_counter = 40;
    emit(0.04f);
    const int32_t live = read_particle_live_count(ambient_particles);
    EXPECT_GT(live, 0);
    EXPECT_EQ(read_particle_group_live(ambient_particles, particle_group_landscape), live);
}

}  // namespace
