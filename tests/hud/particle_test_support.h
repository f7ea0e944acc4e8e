// Shared by the particle tests: fixed random draws, pools emptied around each test, the live
// particles of a pool, and a zone of the World to spawn into.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "gl/layer_state_support.h"
#include "hud/particle_drawing.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "support/view_setting.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace particletest {

// Table mode whose next draws are `values` (from entry 1); the table entries and the mode come
// back afterwards.
struct FixedDraws {
    std::vector<int32_t> saved;
    uint8_t saved_live;
    explicit FixedDraws(const std::vector<int32_t>& values) : saved_live(random_stream.use_live_rand.load()) {
        set_live_rand(false);
        set_random_cursor(0);
        for (size_t i = 0; i < values.size(); ++i) {
            saved.push_back(random_stream.random_table[i + 1]);
            random_stream.random_table[i + 1] = values[i];
        }
    }
    ~FixedDraws() {
        for (size_t i = 0; i < saved.size(); ++i) random_stream.random_table[i + 1] = saved[i];
        set_live_rand(saved_live != 0);
    }
};

// Table mode over a table of generator values (seed 7), the cursor at 0, so that the draws a
// call takes are the cursor's advance.
struct TableDraws {
    uint8_t saved_live;
    TableDraws() : saved_live(random_stream.use_live_rand.load()) {
        crt_srand(7);
        fill_random_table();
        set_live_rand(false);
        set_random_cursor(0);
    }
    ~TableDraws() { set_live_rand(saved_live != 0); }
    static uint32_t taken() { return get_random_cursor(); }
};

inline Particle make_particle(int16_t kind = 3) {
    Particle p;
    p.kind = static_cast<ParticleKind>(kind);
    p.child_turn = 0.0f;
    reset_particle_record(&p);
    return p;
}

inline std::vector<int32_t> live_slots(const ParticlePool& pool) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < particle_pool_capacity; ++i)
        if (particle_alive(pool.particles[i])) out.push_back(i);
    return out;
}

inline std::vector<Particle> live_particles(const ParticlePool& pool) {
    std::vector<Particle> out;
    for (int32_t i : live_slots(pool)) out.push_back(pool.particles[i]);
    return out;
}

// Spawns the particle into slot `free_position` of the pool and returns that slot.
inline int32_t spawn_at_next(ParticlePool* pool, Particle p, int32_t zone = -1) {
    const int32_t slot = pool->free_slots[pool->free_position];
    spawn_particle(pool, &p, zone);
    return slot;
}

// A zone in a slot of the World for the life of the record; the slot comes back afterwards.
struct WorldZone {
    int32_t index;
    Zone* saved;
    std::unique_ptr<Zone> zone;
    explicit WorldZone(int32_t slot) : index(slot), saved(world.zone_slots[slot]), zone(std::make_unique<Zone>()) {
        zone->header.zone_index = slot;
        zone->landscape = nullptr;
        world.zone_slots[slot] = zone.get();
    }
    ~WorldZone() {
        world.zone_slots[index] = saved;
        delete_landscape(zone->landscape);
    }
    Zone* operator->() { return zone.get(); }
    // A relief landscape over (-1000, -1000)..(1000, 1000), every cell ground of raw height 1:
    // its ground stands height_scale - 50 above the zone's base.
    Landscape* give_even_landscape(float height_scale) {
        make_rect(&zone->header.arena_rect, -1000.0f, -1000.0f, 1000.0f, 1000.0f);
        zone->header.has_landscape = 1;
        zone->header.landscape_variant = 1;
        Landscape* land = allocate_landscape();
        land->height_scale = height_scale;
        for (int32_t k = 0; k < landscape_cell_count; ++k) {
            land->cells[k].flags = cell_ground;
            land->heights[k] = 1.0f;
        }
        zone->landscape = land;
        return land;
    }
};

// A particle of a kind with its life, colour and position.
inline Particle coloured_particle(int16_t kind, float life, Vec3 colour, Vec3 position = Vec3{}) {
    Particle p = make_particle(kind);
    p.life = life;
    p.colour[0] = colour.x;
    p.colour[1] = colour.y;
    p.colour[2] = colour.z;
    p.position[0] = position.x;
    p.position[1] = position.y;
    p.position[2] = position.z;
    return p;
}

// Both pools empty, the live generator seeded, before and after each test.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        crt_srand(1);
        set_live_rand(true);
        reset_particle_pools();
    }
    void TearDown() override {
        set_live_rand(true);
        reset_particle_pools();
    }
};

// Recording, with both pools empty and every sphere in view.
class ParticleRecordingTest : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        crt_srand(1);
        set_live_rand(true);
        reset_particle_pools();
        view.emplace();
    }
    void TearDown() override {
        view.reset();
        set_live_rand(true);
        reset_particle_pools();
        GlRecordingTest::TearDown();
    }
    std::optional<viewtest::ViewSetting> view;
};

}  // namespace particletest
