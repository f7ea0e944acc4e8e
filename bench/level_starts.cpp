// Where the ship of each level starts and whether it comes to rest there: levels FIRST to LAST
// (0 to 9 unless given) are built in turn and each plays FRAMES (100) whole main-loop turns with
// no key held, the camera as the level sets it. Per level it prints the start, the zone under it
// after the first frame (whole, or re-rolled: bare landscape) and the island there, the frame
// that brings the ship down, where it rests and how many times the fall reset put it back; then
// a summary line. Only level 0 fills the ship's health, bombs and wind, as a new game does: a
// run that starts after level 0 has a ship with no health, held by the game-over banner.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_level_starts [FIRST [LAST [FRAMES]]]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "bench/app_bench.h"
#include "game/game_frame.h"
#include "game/level_build.h"
#include "hud/particle_pools.h"
#include "platform/platform.h"
#include "world/landscape_queries.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace {

// A small drawable: the frames' vertex work stays, their pixels cost little.
constexpr int frame_width = 320, frame_height = 240;

// A planar jump this long in one frame is the fall reset (the ship holds no speed of its own).
constexpr float reset_jump = 500.0f;

}  // namespace

int main(int argc, char** argv) {
    const int first = argc > 1 ? std::max(0, std::atoi(argv[1])) : 0;
    const int last = argc > 2 ? std::max(first, std::atoi(argv[2])) : 9;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    static AppWindow app;
    if (!open_bench_program("quelb level-start bench", &app, frame_width, frame_height)) return 1;
    level_build_hooks.fade_decks = nullptr;
    app.run_frame(app.hwnd);  // the first frame: the object library, then the title
    int resting = 0, resets_in_all = 0;
    for (int n = first; n <= last; ++n) {
        free_zones(&world);
        level = n;
        set_frame_phase(FramePhase::game);
        const int64_t build_start = plat::perf_counter();
        build_level(&world);
        const double build_seconds = seconds_since(build_start);
        const PlayerShip& s = world.ship;
        const float x0 = s.pose.ship_position.x, y0 = s.pose.ship_position.y;
        int32_t zone = -1, island = -1, rerolled = 0;
        uint32_t down = 0;
        int resets = 0;
        float px = x0, py = y0;
        for (int f = 0; f < frames && frame_phase() == FramePhase::game && level == n; ++f) {
            app.run_frame(app.hwnd);
            if (std::hypot(s.pose.ship_position.x - px, s.pose.ship_position.y - py) > reset_jump) ++resets;
            px = s.pose.ship_position.x, py = s.pose.ship_position.y;
            if (f == 0 && !world.ship_outside_zones) {
                zone = s.pose.ship_zone;
                const Zone& z = *world.zone_slots[zone];
                rerolled = z.rerolled;
                if (z.landscape)
                    island = find_landscape_island_at(
                        *z.landscape, Vec2{x0 - z.header.origin[0], y0 - z.header.origin[1]});
            }
            if (!down && f > int(banner_frames) && s.pose.vertical_speed == 0.0f && !s.pose.airborne) down = frame_counter;
        }
        const bool rests = resets == 0 && down != 0 && std::hypot(s.pose.ship_position.x - x0, s.pose.ship_position.y - y0) < 1.0f &&
                           !world.ship_outside_zones && s.pose.vertical_speed == 0.0f;
        resting += rests;
        resets_in_all += resets;
        std::printf("level %d (%.4s): built in %.1f s; start (%.0f, %.0f) over zone %d (%s), island %d; down at frame %u, "
                    "at (%.0f, %.0f) height %.1f in zone %d%s; %d fall resets in %u frames: %s\n",
                    n, current_level_code.letters, build_seconds, x0, y0, zone, rerolled ? "re-rolled" : "whole", island,
                    down, s.pose.ship_position.x, s.pose.ship_position.y, s.pose.ship_height, s.pose.ship_zone,
                    world.ship_outside_zones ? " (outside every zone)" : "", resets, frame_counter,
                    rests ? "rests where it starts" : "does NOT rest where it starts");
    }
    std::printf("levels %d to %d: %d of %d ships rest where they start, %d fall resets\n", first, last, resting,
                last - first + 1, resets_in_all);
    return 0;
}
