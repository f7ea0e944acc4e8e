// Level 0 completed by play, headless: a pilot holds the keys that fly the ship to each infected
// platform of the level, aims, fires the lazer until the infection target is met, and the game
// frame builds level 1. The pilot only presses keys: the frame's own input handlers turn, push,
// lift and fire the ship, and the game frame moves it. The frames run into an offscreen target
// with the scene passes recorded by the scene worker and replayed here. The pilot pauses as it
// fires at the last platform (the fire keys act while paused), so the level ends paused, far
// past the pause key's hold-off, with a fly-over running and the ship in a zone; level 1 then
// plays as a new game does.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/frame_state.h"
#include "app/workers.h"
#include "game/game_frame.h"
#include "game/level_flow.h"
#include "game/ship_actions.h"
#include "game/zone_tiling.h"
#include "gl/view_state.h"
#include "game_frame_support.h"
#include "support/level_fixture.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/level_codes.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr uint32_t frame_limit = 800;  // the pilot needs about 410
constexpr int32_t hits_to_clear = 3;

struct Target {
    int32_t zone, platform;
};

// The infected platforms that count towards the target: islands carrying an appendage.
std::vector<Target> infected_platforms(const World& w) {
    std::vector<Target> out;
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = w.zone_slots[k];
        if (!z || !w.zone_states[k].active) continue;
        for (int32_t i = 0; i < z->platform_count; ++i) {
            const Platform& p = z->platforms[i];
            if (p.type == PlatformType::island && p.appendage && !p.cleared) out.push_back({k, i});
        }
    }
    return out;
}

// Zone-local spots around a platform from which the ship's lazer, at the height of the ground
// there, meets the platform's own wall first.
struct FiringSpot {
    Vec2 position;
    float height;
};

std::vector<FiringSpot> firing_spots(const Zone& z, int32_t index, const PlayerShip& ship) {
    std::vector<FiringSpot> out;
    const Platform& p = z.platforms[index];
    const RectRecord& a = z.header.arena_rect;
    const Landscape* l = z.landscape;
    for (float d : {60.0f, 150.0f, 300.0f, 600.0f}) {
        for (int step = 0; step < 24; ++step) {
            const float angle = static_cast<float>(step) * k_full_turn / 24.0f;
            const Vec2 from{std::cos(angle), std::sin(angle)};
            const float reach = p.outline.radius + d;
            const Vec2 q{p.outline.centre.x + from.x * reach, p.outline.centre.y + from.y * reach};
            if (q.x < a.c0.x + 100 || q.x > a.c2.x - 100 || q.y < a.c1.y + 100 || q.y > a.c0.y - 100) continue;
            const float ground = l ? sample_landscape_height(*l, q, ship.pose.ship_radius + 5.0f, l->rect,
                                                             std::clamp(l->height_scale, 0.0f, 1000.0f), -50.0f, true)
                                   : 0.0f;
            const Vec2 probe{-from.x * ship.weapons.lazer_range, -from.y * ship.weapons.lazer_range};
            Vec2 hit;
            int32_t kind = 0, owner = -1;
            const float height = z.header.base_height + ground + 1.0f;
            if (!sweep_path_broadphase(z, q, probe, height, ship.pose.ship_radius, &hit, &kind, &owner)) continue;
            if (kind == broadphase_platform && owner == index) out.push_back({q, height});
        }
    }
    return out;
}

// The cell of the world grid under a world point.
void cell_under(const World& w, float x, float y, int32_t* i, int32_t* j) {
    const RectRecord& r = w.world_rectangle;
    const float cw = std::fabs(r.c2.x - r.c0.x) / float(world_grid_side);
    const float ch = std::fabs(r.c0.y - r.c3.y) / float(world_grid_side);
    *i = std::clamp(static_cast<int32_t>((x - r.c0.x) / cw), 1, world_grid_side - 2);
    *j = std::clamp(static_cast<int32_t>((r.c0.y - y) / ch), 1, world_grid_side - 2);
}

// Lays the zones over the 3 x 3 cells around the ship's cell, zone k in the middle, as the
// tiling keeps zones that stay in view: the zone of the next platform is the one under the
// ship, and no cell in view is left for a zone to be re-rolled onto.
void lay_zones_around_ship(World* w, int32_t k) {
    for (auto& column : w->zone_cell_table)
        for (int32_t& e : column) e = -1;
    int32_t ci, cj;
    cell_under(*w, w->ship.pose.ship_position.x, w->ship.pose.ship_position.y, &ci, &cj);
    int32_t other = 0;
    for (int32_t di = -1; di <= 1; ++di)
        for (int32_t dj = -1; dj <= 1; ++dj) {
            int32_t zone = k;
            if (di || dj) {
                if (other == k) ++other;
                zone = other++;
            }
            // A zone the tiling re-rolled shows its platforms again, as on a new cell.
            if (w->zone_slots[zone]->rerolled) restore_rerolled_zone(w->zone_slots[zone]);
            w->zone_cell_table[ci + di][cj + dj] = zone;
            place_zone_on_cell(w, zone, ci + di, cj + dj);
        }
}

// The keys the pilot holds in a frame.
std::set<int> held;
int16_t pilot_keys(int vk) { return held.count(vk) ? int16_t(0x8000) : 0; }

// Signed angle from the heading to `want`, counter-clockwise positive (the left arrow's turn).
float angle_to(Vec2 heading, Vec2 want) {
    return std::atan2(heading.x * want.y - heading.y * want.x, heading.x * want.x + heading.y * want.y);
}

constexpr float aim_tolerance = 0.06f;    // the arrows turn by 0.1
constexpr float arrival_distance = 40.0f;  // close enough to a firing spot
constexpr float turbo_distance = 250.0f;   // farther than this the pilot holds 1 as well
constexpr float cruise_height = 60.0f;     // over walls and the maze's edges, above the zone's base
constexpr uint32_t stuck_frames = 40;      // frames without getting nearer: the spot is given up
constexpr int32_t missed_shots = 8;        // frames of fire without a hit: the spot is given up
constexpr size_t spots_per_platform = 4;   // spots given up: the platform is passed by

// Holds the keys that turn the ship to `want` (zone frame), and returns the angle left.
float steer_towards(Vec2 want) {
    const float turn = angle_to(world.ship.pose.ship_heading, want);
    if (turn > aim_tolerance) held.insert(plat::vk::LEFT);
    else if (turn < -aim_tolerance) held.insert(plat::vk::RIGHT);
    return turn;
}

class LevelCompleteTest : public gameframe::GameFrameTest {
protected:
    // The pilot reads no pixels: the smallest target serves.
    LevelCompleteTest() { width = 64, height = 48; }
    KeyReader saved_reader = nullptr;
    uint8_t saved_gamepad = 0;
    void SetUp() override {
        GameFrameTest::SetUp();
        if (HasFatalFailure()) return;
        saved_reader = frame_key_reader;
        saved_gamepad = gamepad_mode;
        frame_key_reader = pilot_keys;
        gamepad_mode = 0;
        held.clear();
        reset_control_cells();
    }
    void TearDown() override {
        frame_key_reader = saved_reader;
        gamepad_mode = saved_gamepad;
        held.clear();
        reset_control_cells();
        GameFrameTest::TearDown();
    }
};

TEST_F(LevelCompleteTest, LevelZeroIsCompletedByFlyingToItsInfectedPlatformsAndFiringTheLazer) {
    leveltest::build_level_now(0);
    ASSERT_EQ(game_mode, GameMode::infection);
    ASSERT_EQ(level, 0);
    const int32_t target = world.infections_target;
    std::vector<Target> targets = infected_platforms(world);
    ASSERT_GT(target, 0);
    ASSERT_GE(static_cast<int32_t>(targets.size()), target);
    std::printf("level 0: %d infected platforms, target %d\n", int(targets.size()), target);
    // Three hits clear an infected platform here, not fifty: the weapons' tests count the hits,
    // this pilot shows that platforms cleared in play complete the level. Fifty would take
    // hundreds of frames more.
    for (const Target& t : targets) {
        PlatformAppendage* a = world.zone_slots[t.zone]->platforms[t.platform].appendage;
        a->hits_left = std::min(a->hits_left, hits_to_clear);
    }
    const PlayerShip& s = world.ship;
    // The welcome banner's frames are the play tests' matter: this pilot starts at once.
    world.welcome_end_frame = 0;
    uint32_t frames = 0, flight_frames = 0, shots = 0;
    int32_t destroyed = 0;  // as the frame before the last saw it
    std::vector<bool> passed(targets.size(), false);  // cleared, or given up by the pilot
    int32_t current = -1;
    std::vector<FiringSpot> spots;
    size_t spot = 0;
    int32_t misses = 0;
    float best_distance = 0.0f;
    uint32_t best_frame = 0;
    bool weapon_selected = false;
    bool to_spot_only = false;  // after missed shots or no way on, fly to a spot before firing again
    uint32_t paused_at = 0;     // the frame whose P paused the game, 0 before
    uint8_t outside_before = 1;  // ship_outside_zones as the frame before the last left it
    const auto give_up_spot = [&](const char* why) {
        std::printf("zone %d platform %d: spot %d given up (%s)\n", targets[current].zone, targets[current].platform,
                    int(spot), why);
        misses = 0;
        best_distance = 1e30f, best_frame = frames;
        to_spot_only = true;
        if (++spot >= std::min(spots.size(), spots_per_platform)) passed[current] = true, current = -1;
    };
    const auto platform_of = [&](int32_t i) -> const Platform& {
        return world.zone_slots[targets[i].zone]->platforms[targets[i].platform];
    };
    while (level == 0 && frames < frame_limit) {
        held.clear();
        if (current >= 0 && platform_of(current).cleared) passed[current] = true, current = -1;
        if (current < 0) {
            // The platform standing that the ship reaches soonest: every zone is built on the same
            // arena, so its zone, laid under the ship, puts it where it stands in that arena. The
            // arrows turn by 0.1 a frame, and the ship flies about 100 a frame.
            int32_t ci, cj;
            cell_under(world, s.pose.ship_position.x, s.pose.ship_position.y, &ci, &cj);
            const RectRecord& r = world.world_rectangle;
            const RectRecord& arena = world.zone_slots[0]->header.arena_rect;
            const float cw = std::fabs(r.c2.x - r.c0.x) / float(world_grid_side);
            const float ch = std::fabs(r.c0.y - r.c3.y) / float(world_grid_side);
            const Vec2 here{s.pose.ship_position.x - (r.c0.x + float(ci) * cw) + arena.c0.x,
                            s.pose.ship_position.y - (r.c0.y - float(cj) * ch) + arena.c0.y};
            float soonest = 1e30f;
            for (int32_t i = 0; i < int32_t(targets.size()); ++i) {
                if (passed[i] || platform_of(i).cleared) continue;
                const Outline& o = platform_of(i).outline;
                const Vec2 to = sub_vec2(o.centre, here);
                const float frames_to = std::max(0.0f, measure_length2(to) - o.radius - 600.0f) / 100.0f +
                                        std::fabs(angle_to(s.pose.ship_heading, to)) / 0.1f;
                if (frames_to < soonest) current = i, soonest = frames_to;
            }
            ASSERT_GE(current, 0) << "every infected platform cleared or given up, the level still runs";
            const Target t = targets[current];
            if (world.zone_cell_table[ci][cj] != t.zone) lay_zones_around_ship(&world, t.zone);
            const Zone* z = world.zone_slots[t.zone];
            spots = firing_spots(*z, t.platform, s);
            if (spots.empty()) {  // walled in by others: the pilot passes it by
                std::printf("zone %d platform %d: no spot to fire from\n", t.zone, t.platform);
                passed[current] = true, current = -1;
                continue;
            }
            const Vec2 at{s.pose.ship_position.x - z->header.origin[0], s.pose.ship_position.y - z->header.origin[1]};
            std::stable_sort(spots.begin(), spots.end(), [&](const FiringSpot& a, const FiringSpot& b) {
                return measure_distance2(a.position, at) < measure_distance2(b.position, at);
            });
            spot = 0, misses = 0;
            best_distance = 1e30f, best_frame = frames;
            to_spot_only = false;
        }
        const Target t = targets[current];
        Zone* z = world.zone_slots[t.zone];
        const Platform& p = z->platforms[t.platform];
        const Vec2 at{s.pose.ship_position.x - z->header.origin[0], s.pose.ship_position.y - z->header.origin[1]};
        const float above = s.pose.ship_height - z->header.base_height;
        const auto meets_platform_first = [&](Vec2 path, float height) {
            Vec2 hit;
            int32_t kind = 0, owner = -1;
            return sweep_path_broadphase(*z, at, path, height, s.pose.ship_radius, &hit, &kind, &owner) &&
                   kind == broadphase_platform && owner == t.platform;
        };
        // In sight: from the ground under the ship, within the lazer's reach, the platform stands
        // first on the line to its centre.
        const Vec2 to_centre = sub_vec2(p.outline.centre, at);
        const float centre_distance = measure_length2(to_centre);
        const Vec2 sight = scale_vec2(to_centre, std::min(centre_distance, s.weapons.lazer_range) / centre_distance);
        const bool in_sight = !to_spot_only && centre_distance - p.outline.radius < s.weapons.lazer_range - 100.0f &&
                              meets_platform_first(sight, z->header.base_height + s.support.ground_height + 1.0f);
        const Vec2 goal = to_spot_only ? sub_vec2(spots[spot].position, at) : to_centre;
        const float distance = measure_length2(goal);
        bool firing = false, turning = false;
        if (in_sight && meets_platform_first(scale_vec2(s.pose.ship_heading, s.weapons.lazer_range), s.pose.ship_height)) {
            // The lazer would meet the platform first: fire.
            held.insert(plat::vk::SPACE);
            if (!weapon_selected) held.insert(plat::vk::RSHIFT), weapon_selected = true;
            firing = true;
            ++shots;
        } else if (in_sight) {
            // Turn to it and come down to its height, nearing it while facing it.
            const float turn = steer_towards(to_centre);
            turning = std::fabs(turn) > aim_tolerance;
            if (!turning) held.insert(plat::vk::UP);
        } else {
            // Fly: turn to the goal, push forward while roughly facing it (backward while facing
            // away), and stay in the air, where the ship flies fastest and passes over walls and
            // the maze's edges.
            if (to_spot_only && distance < arrival_distance) to_spot_only = false;
            const float turn = steer_towards(goal);
            turning = std::fabs(turn) > 1.0f;
            if (std::fabs(turn) < 1.0f) held.insert(plat::vk::UP);
            else if (std::fabs(turn) > 2.2f) held.insert(plat::vk::DOWN);
            if (distance > turbo_distance && std::fabs(turn) < 0.15f) held.insert('1');
            if (above < cruise_height && s.pose.vertical_speed <= 0.0f) held.insert(plat::vk::LMENU);
            flight_frames += held.count(plat::vk::UP) + held.count(plat::vk::DOWN) > 0;
        }
        // Neither nearer nor turning nor firing for a while: the way is barred.
        if (firing || turning || distance < best_distance - 5.0f)
            best_distance = std::min(best_distance, distance), best_frame = frames;
        else if (frames - best_frame > stuck_frames) give_up_spot("stuck");
        const int32_t before = p.appendage->hits_left;
        destroyed = world.infections_destroyed;
        const bool last_shot = firing && destroyed == target - 1;
        if (last_shot && !paused_at) held.insert('P'), paused_at = frame_counter;
        // A fly-over as a platform contact starts it, for the shots that can end the level only:
        // it shows every cell to the tiling, which would lay the zones elsewhere.
        if (last_shot) start_zone_flyover(&world);
        outside_before = world.ship_outside_zones;
        run_keys_frame_over_ship();  // the pilot needs no picture
        ++frames;
        if (last_shot && level == 0) end_zone_flyover(&world);
        if (paused_at && level == 0) { ASSERT_EQ(game_paused, 1) << "P pauses"; }
        // The frame that completes the level frees the zones: the platform is read only before it.
        if (level != 0) break;
        if (firing && !p.cleared) {
            misses = p.appendage->hits_left < before ? 0 : misses + 1;
            if (misses > missed_shots) give_up_spot("missed");
        }
    }
    std::printf("level 0 completed by play in %u frames (%u of flight, %u of fire), wind %d left\n", frames,
                flight_frames, shots, world.ship.gauges.wind);
    EXPECT_EQ(level, 1) << "the game built the next level";
    EXPECT_EQ(std::string(current_level_code.letters, 4), "cask");
    EXPECT_EQ(frame_counter, 0u) << "the build starts the new level's frames";
    EXPECT_EQ(world.infections_destroyed, 0) << "the new level's count";
    for (Zone* zone : world.zone_slots) EXPECT_NE(zone, nullptr);
    EXPECT_EQ(destroyed, target - 1) << "the level ends in the frame that meets the target";
    EXPECT_GT(flight_frames, 0u);
    EXPECT_GT(shots, 0u);
    EXPECT_GT(paused_at, 100u) << "paused long after the game's first frames";

    // Level 1 opens unpaused, with no hold-off left from level 0's frames.
    EXPECT_EQ(game_paused, 0) << "the next level opens unpaused";
    EXPECT_EQ(pause_holdoff_frame, 0u);
    // No fly-over of level 0 left to put its ship and camera over level 1's start, and the ship
    // in no zone until level 1's first zone test, as in a new game.
    EXPECT_EQ(flyover_active, 0) << "level 0's fly-over still runs";
    EXPECT_EQ(world.camera_hold | world.culling_off, 0);
    const Vec2 start{1166.0f, 1666.0f};  // level 1's
    EXPECT_EQ(outside_before, 0) << "level 0 ended with the ship in a zone";
    EXPECT_EQ(world.ship_outside_zones, 1) << "level 1 starts in level 0's zone";
    world.welcome_end_frame = 0;  // its banner holds the ship as level 0's did
    const auto steer_frames = [&](int n) {
        const Vec2 from{s.pose.ship_position.x, s.pose.ship_position.y};
        for (int i = 0; i < n; ++i) {
            held = {plat::vk::UP};
            run_keys_frame_over_ship();
        }
        held.clear();
        return measure_distance2(from, Vec2{s.pose.ship_position.x, s.pose.ship_position.y});
    };
    EXPECT_EQ(world.camera_type, CameraType::high_chase);
    ASSERT_EQ(s.pose.ship_position.x, start.x);
    ASSERT_EQ(s.pose.ship_position.y, start.y);
    held.clear();
    run_keys_frame_over_ship();  // its welcome banner ends a fly-over still running
    EXPECT_EQ(world.camera_type, CameraType::high_chase) << "the camera of level 0's fly-over";
    EXPECT_LT(measure_distance2(start, Vec2{s.pose.ship_position.x, s.pose.ship_position.y}), 1.0f)
        << "the ship put back where level 0's fly-over began";
    EXPECT_GT(steer_frames(3), 1.0f) << "the ship moves when steered";
    // A tap of P pauses, and one 16 frames later resumes.
    held = {'P'};
    run_keys_frame_over_ship();
    EXPECT_EQ(game_paused, 1) << "P pauses the next level";
    EXPECT_EQ(steer_frames(15), 0.0f) << "the pause holds the ship";
    EXPECT_EQ(game_paused, 1);
    held = {'P'};
    run_keys_frame_over_ship();
    EXPECT_EQ(game_paused, 0) << "P resumes 16 frames after it paused";
    EXPECT_GT(steer_frames(2), 1.0f) << "the ship moves again";
    EXPECT_EQ(level, 1);
}

}  // namespace
