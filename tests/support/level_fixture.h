// Level-build test support (header only: only the programs that link the shell include it):
// the program as it stands before its first level, a build with its digest and draw count,
// and a fixture that builds each level once per test program.
#pragma once

#include <gtest/gtest.h>

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "app/app_window.h"
#include "app/start_up.h"
#include "game/level_build.h"
#include "hud/camera.h"
#include "hud/loading_screen.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "platform/platform.h"
#include "support/gl_fixture.h"
#include "world/level_codes.h"
#include "world/level_digest.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace leveltest {

// What the program has done before its first level: the start-up's data and resources, the
// shell's hooks (the maze list builders and the platform bodies among them), and the first
// frame's object library (the objects' bounds, the point-shape store, the textures, the curve
// table and the lists the maze lists call). Once per test program. The impostor bake is not
// timed (its timing changes no level), and the decks are not faded (no sound in the tests; a
// fade takes no draws).
inline bool ensure_level_prerequisites() {
    static bool ready = false;
    if (ready) return true;
    if (!gltest::ensure_gl_programs()) return false;
    build_startup_data();
    bind_program_resources();
    if (model_library.bturtles_data == nullptr) return false;
    set_subsystem_hooks();
    level_build_hooks.fade_decks = nullptr;
    set_live_rand(true);
    build_model_library_into(&model_library, nullptr, false);
    ready = true;
    return true;
}

// Live draws from generator state `from` to `to`.
inline int64_t count_draws_between(uint32_t from, uint32_t to, int64_t limit = 50000000) {
    uint32_t s = from;
    for (int64_t n = 0; n <= limit; ++n) {
        if (s == to) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

struct BuiltLevel {
    int32_t number = -1;
    char code[5] = {};
    uint64_t digest = 0;
    int64_t draws = 0;  // after the seeding with the level's seed
    ZoneDigest zones[zone_count] = {};
    // Facts kept from the World right after the build.
    int32_t world_type = 0;
    int32_t difficulty_values[difficulty_value_count] = {};
    ZoneParams params[zone_count] = {};
    ZoneState states[zone_count] = {};
    int32_t craft_counts[zone_count] = {};
    int32_t lift_stop_hubs = 0;  // lift-stop hubs over all zones
    int32_t lift_count = 0;
    int32_t infection_candidates = 0, infections_target = 0;
    Goal goal = {};
    Vec2 ship_heading;
    float ship_position[2] = {};
    float ship_height = 0.0f, ship_radius = 0.0f;
    CameraType camera_type = CameraType::none;
    float zoom = 0.0f;
    int32_t level_after = 0;
    uint8_t live_rand_after = 1;
    bool cells_cleared = false;
};

// Frees the zones and builds `level_number` as the title or a completed level does.
inline BuiltLevel build_level_now(int32_t level_number) {
    free_zones(&world);
    level = level_number;
    const int32_t id_base = object_id_counter;
    build_level(&world);
    const uint32_t end_state = crt_rand_state;
    BuiltLevel b;
    b.number = level_number;
    for (int i = 0; i < 4; ++i) b.code[i] = current_level_code.letters[i];
    b.world_type = world.world_type;
    for (int i = 0; i < difficulty_value_count; ++i) b.difficulty_values[i] = world.difficulty_values[i];
    for (int32_t k = 0; k < zone_count; ++k) {
        b.params[k] = world.zone_params[k];
        b.states[k] = world.zone_states[k];
        const Zone& z = *world.zone_slots[k];
        b.craft_counts[k] = z.craft_count;
        for (int32_t i = 0; i < z.maze.hub_count; ++i) b.lift_stop_hubs += z.maze.hubs[i].lift_stop;
    }
    b.lift_count = world.lift_count;
    b.infection_candidates = world.infection_candidates;
    b.infections_target = world.infections_target;
    b.goal = world.goal;
    b.ship_heading = world.ship.pose.ship_heading;
    b.ship_position[0] = world.ship.pose.ship_position.x;
    b.ship_position[1] = world.ship.pose.ship_position.y;
    b.ship_height = world.ship.pose.ship_height;
    b.ship_radius = world.ship.pose.ship_radius;
    b.camera_type = world.camera_type;
    b.zoom = view_zoom;
    b.level_after = level;
    b.live_rand_after = random_stream.use_live_rand.load();
    b.cells_cleared = true;
    for (const auto& column : world.zone_cell_table)
        for (int32_t cell : column) b.cells_cleared = b.cells_cleared && cell == -1;
    b.digest = digest_level(world, id_base);
    for (int32_t k = 0; k < zone_count; ++k) b.zones[k] = digest_zone_parts(*world.zone_slots[k], id_base);
    crt_srand(1);
    const uint32_t seed = static_cast<uint32_t>(seed_from_level_code(nullptr, current_level_code));
    b.draws = count_draws_between(seed, end_state);
    return b;
}

// A level built in a given window size, thread count and loading-screen redraw.
struct BuildSetting {
    int width = 64, height = 64;
    int threads = 8;
    bool redraw_always = false;
};

inline uint32_t loading_clock_frozen() { return 0; }
inline uint32_t loading_clock_racing() {
    static uint32_t ms = 0;
    return ms += 1000;
}

inline BuiltLevel build_level_with(int32_t level_number, const BuildSetting& s) {
    gltest::OffscreenTarget target;
    EXPECT_TRUE(gltest::create_offscreen_target(&target, s.width, s.height));
    gltest::bind_offscreen_target(target);
    const int saved_threads = omp_get_max_threads();
    omp_set_num_threads(s.threads);
    const LoadingClock saved_clock = loading_clock;
    reset_loading_screen();
    loading_clock = s.redraw_always ? loading_clock_racing : loading_clock_frozen;
    const BuiltLevel b = build_level_now(level_number);
    loading_clock = saved_clock;
    omp_set_num_threads(saved_threads);
    gltest::destroy_offscreen_target(&target);
    return b;
}

// Fixture: GL, the prerequisites, and the levels built so far in this program.
class LevelTest : public gltest::GlProgramTest {
protected:
    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ensure_level_prerequisites());
    }
    // Each level once per program; level 20 right after level 19, whose code it advances. The
    // facts of the build: the World may since hold another level, or none.
    static const BuiltLevel& built(int32_t level_number) {
        auto it = built_levels().find(level_number);
        if (it != built_levels().end()) return it->second;
        return build_into_cache(level_number);
    }
    // The same with the level in the World, for tests that draw or step it: built again when
    // another build or a freeing has replaced it since.
    static const BuiltLevel& built_in_world(int32_t level_number) {
        auto it = built_levels().find(level_number);
        if (it != built_levels().end() && world_holds(it->second)) return it->second;
        return build_into_cache(level_number);
    }
    // The level as its build leaves it in the World, whatever earlier tests did to it since.
    static const BuiltLevel& built_afresh(int32_t level_number) { return build_into_cache(level_number); }

private:
    static std::map<int32_t, BuiltLevel>& built_levels() {
        static std::map<int32_t, BuiltLevel> levels;
        return levels;
    }
    static const BuiltLevel& build_into_cache(int32_t n) {
        static int32_t last = -1;
        std::map<int32_t, BuiltLevel>& levels = built_levels();
        if (n >= 20 && last != n - 1) {
            levels[n - 1] = build_level_now(n - 1);
            last = n - 1;
        }
        levels[n] = build_level_now(n);
        last = n;
        return levels[n];
    }
    // Every zone slot filled and the level's code current.
    static bool world_holds(const BuiltLevel& b) {
        for (const Zone* z : world.zone_slots)
            if (!z) return false;
        return std::memcmp(current_level_code.letters, b.code, 4) == 0;
    }
};

}  // namespace leveltest
