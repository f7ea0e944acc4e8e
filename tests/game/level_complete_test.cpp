// Level 0 completed by play, headless: the ship flies to each infected platform of the level,
// clears its parts with the lazer until the infection target is met, and the game frame builds
// level 1. The frames run into an offscreen target with the scene passes recorded by the scene
// worker and replayed here.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_state.h"
#include "app/workers.h"
#include "game/game_frame.h"
#include "game/ship_actions.h"
#include "game/zone_tiling.h"
#include "gl/view_state.h"
#include "game_frame_fixture.h"
#include "support/level_fixture.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float flight_step = 1500.0f;  // the ship's travel per frame
constexpr uint32_t frame_limit = 4000;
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

// Zone-local spots around a platform from which the ship's level lazer meets the platform's own
// wall first, nearest first.
struct FiringSpot {
    Vec2 position, heading;
    float height;  // just above the ground there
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
            const float ground = l ? sample_landscape_height(*l, q, ship.ship_radius + 5.0f, l->rect,
                                                             std::clamp(l->height_scale, 0.0f, 1000.0f), -50.0f, true)
                                   : 0.0f;
            const Vec2 heading{-from.x, -from.y};
            const Vec2 probe{heading.x * ship.lazer_range, heading.y * ship.lazer_range};
            Vec2 hit;
            int32_t kind = 0, owner = -1;
            const float height = z.header.base_height + ground + 1.0f;
            if (!sweep_path_broadphase(z, q, probe, height, ship.ship_radius, &hit, &kind, &owner)) continue;
            if (kind == broadphase_platform && owner == index) out.push_back({q, heading, height});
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
    cell_under(*w, w->ship.ship_position[0], w->ship.ship_position[1], &ci, &cj);
    int32_t other = 0;
    for (int32_t di = -1; di <= 1; ++di)
        for (int32_t dj = -1; dj <= 1; ++dj) {
            int32_t zone = k;
            if (di || dj) {
                if (other == k) ++other;
                zone = other++;
            }
            w->zone_cell_table[ci + di][cj + dj] = zone;
            place_zone_on_cell(w, zone, ci + di, cj + dj);
        }
}

class LevelCompleteTest : public gameframe::GameFrameTest {
protected:
    // The pilot reads no pixels: the smallest target serves.
    LevelCompleteTest() { width = 64, height = 48; }
    // One game frame with the camera 1500 above the ship, looking down at it through a narrow
    // view: the pilot needs no picture, and under a software renderer a wide one costs seconds
    // a frame.
    void frame() {
        begin_view(10.0, 3000.0, 5.0);
        const PlayerShip& s = world.ship;
        eye_position.x = s.ship_position[0], eye_position.y = s.ship_position[1] - 1.0f;
        eye_position.z = s.ship_height + 1500.0f;
        look_at_point.x = s.ship_position[0], look_at_point.y = s.ship_position[1];
        look_at_point.z = s.ship_height;
        gluLookAt(eye_position.x, eye_position.y, eye_position.z, look_at_point.x, look_at_point.y,
                  look_at_point.z, 0, 1, 0);
        run_frame_in_view();
    }
};

TEST_F(LevelCompleteTest, LevelZeroIsCompletedByClearingItsInfectedPlatformsWithTheLazer) {
    leveltest::build_level_now(0);
    ASSERT_EQ(game_mode, 1);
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
    PlayerShip& s = world.ship;
    // The welcome banner's frames are the play tests' matter: this pilot starts at once.
    world.welcome_end_frame = 0;
    uint32_t frames = 0, flight_frames = 0;
    size_t next = 0;
    int32_t destroyed = 0;  // as the last frame of the level saw it
    while (level == 0 && frames < frame_limit) {
        // The next platform still standing, and a spot to fire from.
        while (next < targets.size() &&
               world.zone_slots[targets[next].zone]->platforms[targets[next].platform].cleared)
            ++next;
        ASSERT_LT(next, targets.size()) << "every infected platform cleared, the level still runs";
        const Target t = targets[next];
        Zone* z = world.zone_slots[t.zone];
        const std::vector<FiringSpot> spots = firing_spots(*z, t.platform, s);
        if (spots.empty()) {  // walled in by others: the pilot passes it by
            std::printf("zone %d platform %d: no spot to fire from\n", t.zone, t.platform);
            ++next;
            continue;
        }
        lay_zones_around_ship(&world, t.zone);
        const Platform& p = z->platforms[t.platform];
        // Fly there, then fire until the platform is cleared; a spot that stops landing hits
        // gives way to the next one.
        size_t spot = 0;
        int32_t misses = 0;
        // The frame that completes the level frees the zones: the platform is read only before it.
        while (level == 0 && !p.cleared && frames < frame_limit) {
            const FiringSpot& f = spots[spot];
            const float gx = f.position.x + z->header.origin[0], gy = f.position.y + z->header.origin[1];
            const float dx = gx - s.ship_position[0], dy = gy - s.ship_position[1];
            const float d = std::sqrt(dx * dx + dy * dy);
            const bool frozen = world.welcome_shown && frame_counter <= world.welcome_end_frame;
            if (!frozen && d > 1.0f) {
                const float step = std::min(d, flight_step);
                s.ship_position[0] += dx / d * step;
                s.ship_position[1] += dy / d * step;
                s.ship_heading = Vec2{dx / d, dy / d};
                s.ship_height = f.height;
                s.vertical_speed = 0.0f;
                ++flight_frames;
            } else if (!frozen) {
                s.ship_heading = f.heading;
                const int32_t before = p.appendage->hits_left;
                fire_pressed = 1;
                fire_current_weapon(&world, true);
                misses = p.appendage->hits_left < before || p.cleared ? 0 : misses + 1;
                if (misses > 5) {
                    spot = (spot + 1) % spots.size();
                    misses = 0;
                }
            }
            destroyed = world.infections_destroyed;
            frame();
            ++frames;
        }
    }
    std::printf("level 0 completed by play in %u frames (%u of flight), %d infected platforms cleared\n", frames,
                flight_frames, destroyed);
    EXPECT_EQ(level, 1) << "the game built the next level";
    EXPECT_EQ(std::string(current_level_code.letters, 4), "cask");
    EXPECT_EQ(frame_counter, 0u) << "the build starts the new level's frames";
    EXPECT_EQ(world.infections_destroyed, 0) << "the new level's count";
    for (Zone* zone : world.zone_slots) EXPECT_NE(zone, nullptr);
    EXPECT_EQ(destroyed, target) << "the level ends in the frame the target is met";
}

}  // namespace
