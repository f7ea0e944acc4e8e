// Level 0 completed by play, headless: the ship flies to each infected platform of the level,
// clears its parts with the lazer until the infection target is met, and the game frame builds
// level 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/level_build.h"
#include "game/ship_actions.h"
#include "game/ship_zone_test.h"
#include "support/level_fixture.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int width = 320, height = 240;
constexpr float flight_step = 250.0f;  // the ship's travel per frame
constexpr uint32_t frame_limit = 4000;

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

// Shows zone k alone: the zone of the next platform is the one the ship is over.
void show_zone(World* w, int32_t k) {
    for (int32_t j = 0; j < zone_count; ++j) w->zone_states[j].shown = j == k;
}

class LevelCompleteTest : public leveltest::LevelTest {
protected:
    // The steps of a game frame that play needs here: the ship's zone, the frame counter and the
    // level completion.
    static void frame() {
        test_ship_zones(&world);
        frame_counter += 1;
        if (test_level_complete(world)) advance_to_next_level(&world);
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
    PlayerShip& s = world.ship;
    uint32_t frames = 0;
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
        ASSERT_FALSE(spots.empty()) << "zone " << t.zone << " platform " << t.platform;
        show_zone(&world, t.zone);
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
            const bool frozen = false;
            if (!frozen && d > 1.0f) {
                const float step = std::min(d, flight_step);
                s.ship_position[0] += dx / d * step;
                s.ship_position[1] += dy / d * step;
                s.ship_heading = Vec2{dx / d, dy / d};
                s.ship_height = f.height;
                s.vertical_speed = 0.0f;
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
    std::printf("level 0 completed by play in %u frames, %d infected platforms cleared\n", frames, destroyed);
    EXPECT_EQ(level, 1) << "the game built the next level";
    EXPECT_EQ(std::string(current_level_code.letters, 4), "cask");
    EXPECT_EQ(frame_counter, 0u) << "the build starts the new level's frames";
    EXPECT_EQ(world.infections_destroyed, 0) << "the new level's count";
    for (Zone* zone : world.zone_slots) EXPECT_NE(zone, nullptr);
    EXPECT_EQ(destroyed, target) << "the level ends in the frame the target is met";
}

}  // namespace
