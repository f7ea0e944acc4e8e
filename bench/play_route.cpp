// The play script's keys replayed on level 0 through the program's own frame step, with the
// variations a real run meets: the random tables seeded differently (the program seeds them from
// the clock), each hold seen for one frame more at random, and the waits between the keys drawn
// from a range. Per trial it prints, at each shot, where the ship is, the frame's pixels in the
// colour classes the script measures, and how many platforms, hubs, bridges, craft, marks and
// pickup markers the frame drew in the window; the shots go to OUT/route_<trial>_<name>.ppm, and
// the same with a box around each of those objects to OUT/route_<trial>_<name>_marked.ppm, when
// OUT is given. Then a summary line per shot. A trial builds level 0 afresh.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_play_route
//       TRIALS FIRST_SEED JITTER "PREFIX" "ROUTE" [OUT]
//
// JITTER 0 holds each key for its frames exactly, 1 for one frame more at random. PREFIX and
// ROUTE are words: `K1+K2:N` holds the keys N frames, `wait:N` holds none, `wait:A-B` a drawn
// number of frames, a hold ending in `=` takes no jitter (a tap, read by one frame), `shot:NAME`
// measures the last frame, `shares` (after a shot) what each drawer group adds to each colour
// class (its frame replayed without the group), `map` lists the live hubs and platforms of the
// zones in view, `at:X,Y,A` puts the ship at (X, Y) heading A radians, `trace` prints every
// frame from then on. Keys: Left Right Up Down Alt space RShift LShift P F1..F12 KP_Add, digits.
// The play script up to the flight, and its flight:
//   PREFIX "wait:27-31 KP_Add:1= wait:3 KP_Add:1= wait:1-2 P:1= wait:22-25 P:1= wait:2-4 F8:3
//           wait:1-2 F4:2 wait:1-2 F3:2 wait:1-2 F2:2 F1:2 wait:1 RShift:1= space:2 wait:1-2
//           LShift:1= space:2 wait:1 2:2 3:2 wait:1-2 4:1= wait:3-9 shot:start"
//   ROUTE  "Left:13= Up+1+Alt:1= Up+1:7= Up+1+Alt:1= Up+1:7= Up+1+Alt:1= Up+1:7= Up+1+Alt:1=
//           Up+1:7= Up+1+Alt:1= Up+1:7= Up+1:6 wait:3 RShift:1= space:6 P:1= F3:1 wait:4
//           shot:hub shares F4:1 F2:7 wait:1 shot:above shares P:1="
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/controls.h"
#include "app/frame_state.h"
#include "bench/app_bench.h"
#include "game/game_frame.h"
#include "game/level_build.h"
#include "hud/particle_pools.h"
#include "objects/part_clock.h"
#include "platform/platform.h"
#include "tests/support/kept_passes.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int frame_width = 640, frame_height = 480;

std::set<int> held;
int16_t held_keys(int vk) { return held.count(vk) ? int16_t(0x8000) : 0; }

int key_code(const std::string& name) {
    static const std::map<std::string, int> names = {
        {"Left", plat::vk::LEFT},     {"Right", plat::vk::RIGHT},   {"Up", plat::vk::UP},
        {"Down", plat::vk::DOWN},     {"Alt", plat::vk::LMENU},     {"space", plat::vk::SPACE},
        {"RShift", plat::vk::RSHIFT}, {"LShift", plat::vk::LSHIFT}, {"P", 'P'},
        {"KP_Add", plat::vk::ADD},
    };
    if (auto it = names.find(name); it != names.end()) return it->second;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    if (name.size() >= 2 && name[0] == 'F') return plat::vk::fkey(std::atoi(name.c_str() + 1));
    std::fprintf(stderr, "unknown key %s\n", name.c_str());
    std::exit(2);
}

// The drawer groups counted at a shot: objects drawn in the frame's two passes.
constexpr ScenePart counted_parts[] = {part_platforms,     part_hubs,       part_bridge_walls,
                                       part_craft_drawing, part_mark_blobs, part_pickups};
constexpr const char* part_names[] = {"platforms", "hubs", "bridges", "craft", "marks", "pickups"};
constexpr int counted_count = 6;
std::set<const void*> drawn[counted_count];
double modelview[16], projection[16];
GLint viewport[4];

// The frame's passes kept with their spans (every frame: a shot's shares replay the last one),
// the view they were drawn in, and the objects each counted group drew.
void run_and_log_pass(int32_t pass) {
    if (pass == 1) {
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    keptpass::run_and_keep_pass(pass);
    for (const ScenePartSpan& span : keptpass::kept_passes[pass].spans)
        for (int g = 0; g < counted_count; ++g)
            if (span.part == counted_parts[g]) drawn[g].insert(span.object);
}

// Whether a drawn object's place (as the zone-places test finds it) projects into the window.
bool in_window(ScenePart part, const void* object, int* px = nullptr, int* py = nullptr) {
    const keptpass::Place at = keptpass::place_of(part, object);
    double wx, wy, wz;
    if (!at.found || !gluProject(at.x, at.y, at.z, modelview, projection, viewport, &wx, &wy, &wz)) return false;
    if (px) *px = int(wx), *py = frame_height - 1 - int(wy);
    return wz > 0.0 && wz < 1.0 && wx >= 0 && wy >= 0 && wx < frame_width && wy < frame_height;
}

// Boxes in each group's colour around the objects in the window.
void mark_objects(std::vector<uint8_t>* rgb) {
    static const uint8_t colours[counted_count][3] = {{255, 255, 0}, {255, 0, 255}, {0, 255, 255},
                                                      {255, 64, 64}, {255, 255, 255}, {64, 255, 64}};
    for (int g = 0; g < counted_count; ++g)
        for (const void* o : drawn[g]) {
            int x, y;
            if (!in_window(counted_parts[g], o, &x, &y)) continue;
            const int half = g == 1 ? 12 : 7;
            for (int d = -half; d <= half; ++d)
                for (const auto& [u, v] : {std::pair{x + d, y - half}, std::pair{x + d, y + half},
                                           std::pair{x - half, y + d}, std::pair{x + half, y + d}})
                    if (u >= 0 && v >= 0 && u < frame_width && v < frame_height)
                        std::copy_n(colours[g], 3, &(*rgb)[3 * (size_t(v) * frame_width + u)]);
        }
}

int in_window_count(int g) {
    int n = 0;
    for (const void* o : drawn[g]) n += in_window(counted_parts[g], o);
    return n;
}

// The colour classes a screenshot is measured by.
constexpr int colour_class_count = 6;
constexpr const char* colour_class_names[colour_class_count] = {"yellow", "orange", "red", "white", "lit", "yellowgreen"};
void count_classes(const uint8_t* q, int out[colour_class_count]) {
    const int r = q[0], g = q[1], b = q[2];
    out[0] += r > 153 && g > 153 && b < 77;
    out[1] += r > 178 && g > 64 && g < 153 && b < 51;
    out[2] += r > 128 && g < 51 && b < 51;
    out[3] += r > 178 && g > 178 && b > 178;
    out[4] += r + g + b > 15;
    out[5] += r > 102 && g > 153 && b < 102 && 2 * r > g;
}

// The kept passes replayed on a cleared target without the entries of `left_out` (none for
// -1): the colour classes of the picture.
void replay_classes(int left_out, int out[colour_class_count]) {
    keptpass::replay_kept_passes(modelview, left_out);
    std::vector<uint8_t> p(size_t(frame_width) * frame_height * 4);
    glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    std::fill(out, out + colour_class_count, 0);
    for (size_t i = 0; i < p.size(); i += 4) count_classes(&p[i], out);
}

// What each group adds to each colour class of the replayed frame.
void print_group_shares() {
    int whole[colour_class_count];
    replay_classes(-1, whole);
    std::printf("\n    replayed:");
    for (int c = 0; c < colour_class_count; ++c) std::printf(" %s %d", colour_class_names[c], whole[c]);
    for (int g = 0; g < counted_count; ++g) {
        int without[colour_class_count];
        replay_classes(counted_parts[g], without);
        std::printf("\n    %s adds:", part_names[g]);
        for (int c = 0; c < colour_class_count; ++c) std::printf(" %s %d", colour_class_names[c], whole[c] - without[c]);
    }
    std::printf("\n");
}

// Pure yellow pixels of the frame just drawn, as the play script counts them.
int yellow_pixels(std::vector<uint8_t>* rgb, int classes[colour_class_count]) {
    std::vector<uint8_t> p(size_t(frame_width) * frame_height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int n = 0;
    std::fill(classes, classes + colour_class_count, 0);
    rgb->assign(size_t(frame_width) * frame_height * 3, 0);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const uint8_t* q = &p[4 * (size_t(y) * frame_width + x)];
            n += q[0] > 153 && q[1] > 153 && q[2] < 77;
            count_classes(q, classes);
            std::copy_n(q, 3, &(*rgb)[3 * (size_t(frame_height - 1 - y) * frame_width + x)]);
        }
    return n;
}

struct Word {
    std::string kind;  // hold, wait, shot, trace
    std::vector<int> keys;
    int frames = 0, frames_max = 0;
    bool exact = false;  // a tap inside a hold: no jitter
    std::string name;
};

std::vector<Word> parse(const char* text) {
    std::vector<Word> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        Word d;
        if (w == "trace" || w == "map" || w == "shares") {
            d.kind = w;
        } else if (w.rfind("at:", 0) == 0) {
            d.kind = "at", d.name = w.substr(3);
        } else if (w.rfind("shot:", 0) == 0) {
            d.kind = "shot", d.name = w.substr(5);
        } else {
            if (w.back() == '=') d.exact = true, w.pop_back();
            const size_t colon = w.find(':');
            const std::string keys = w.substr(0, colon), n = w.substr(colon + 1);
            d.frames = d.frames_max = std::atoi(n.c_str());
            if (const size_t dash = n.find('-'); dash != std::string::npos) d.frames_max = std::atoi(n.c_str() + dash + 1);
            if (keys == "wait") {
                d.kind = "wait";
            } else {
                d.kind = "hold";
                std::istringstream k(keys);
                std::string name;
                while (std::getline(k, name, '+')) d.keys.push_back(key_code(name));
            }
        }
        out.push_back(d);
    }
    return out;
}

uint32_t jitter_state = 1;
int draw(int below) {
    jitter_state = jitter_state * 1103515245u + 12345u;
    return int((jitter_state >> 16) % uint32_t(below));
}

struct ShotFigures {
    std::string name;
    std::vector<int> yellow;
    std::vector<int> counts[counted_count];
};
std::vector<ShotFigures> figures;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_play_route TRIALS FIRST_SEED JITTER PREFIX ROUTE [OUT]\n");
        return 2;
    }
    const int trials = std::max(1, std::atoi(argv[1]));
    const int first_seed = std::atoi(argv[2]);
    const int jitter = std::atoi(argv[3]);
    std::vector<Word> words = parse(argv[4]);
    const std::vector<Word> route = parse(argv[5]);
    words.insert(words.end(), route.begin(), route.end());
    const char* out_dir = argc > 6 ? argv[6] : nullptr;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    static AppWindow app;
    if (!open_bench_program("quelb play-route bench", &app, frame_width, frame_height)) return 1;
    level_build_hooks.fade_decks = nullptr;
    app.run_frame(app.hwnd);  // the first frame: the object library, then the title
    frame_key_reader = held_keys;
    app_focus_forced = true;
    keptpass::frame_scene_pass = game_frame_hooks.run_scene_pass;
    game_frame_hooks.run_scene_pass = run_and_log_pass;
    for (int trial = 0; trial < trials; ++trial) {
        const uint32_t seed = uint32_t(first_seed + trial);
        jitter_state = seed * 7919u + 17u;
        if (frame_phase() == FramePhase::game) restart_to_title();
        held.clear();
        reset_control_cells();
        game_paused = 0;  // a trial that ended paused leaves the next one free
        seed_random_tables(seed);
        held.insert(plat::vk::fkey(1));
        app.run_frame(app.hwnd);  // the title reads F1 and builds level 0
        held.clear();
        if (frame_phase() != FramePhase::game) {
            std::fprintf(stderr, "F1 built no level\n");
            return 1;
        }
        int frames = 0;
        bool trace = false;
        const PlayerShip& s = world.ship;
        const auto frame = [&] {
            for (auto& d : drawn) d.clear();
            app.run_frame(app.hwnd);
            ++frames;
            if (!trace) return;
            const int32_t k = s.pose.ship_zone;
            const Zone* z = k >= 0 && k < zone_count ? world.zone_slots[k] : nullptr;
            std::printf("  frame %3d (%u): ship (%.0f, %.0f) height %.0f speed %.1f heading %.2f zone %d%s%s%s%s%s%s\n",
                        frames, frame_counter, s.pose.ship_position.x, s.pose.ship_position.y, s.pose.ship_height,
                        s.pose.vertical_speed, std::atan2(s.pose.ship_heading.y, s.pose.ship_heading.x), k,
                        z && z->rerolled ? " re-rolled" : "", game_paused ? " paused" : "",
                        world.ship_frozen ? " frozen" : "", s.support.supported ? " supported" : "",
                        s.pose.airborne ? " airborne" : "", s.pose.riding ? " riding" : "");
        };
        std::printf("trial %d (seed %u):", trial, seed);
        for (const Word& w : words) {
            if (w.kind == "at") {
                float x = 0, y = 0, a = 0;
                std::sscanf(w.name.c_str(), "%f,%f,%f", &x, &y, &a);
                world.ship.pose.ship_position.x = x, world.ship.pose.ship_position.y = y;
                world.ship.pose.ship_heading = Vec2{std::cos(a), std::sin(a)};
            } else if (w.kind == "shares") {
                print_group_shares();
            } else if (w.kind == "map") {
                std::printf("\n");
                for (int32_t k = 0; k < zone_count; ++k) {
                    const Zone* z = world.zone_slots[k];
                    if (!z || !world.zone_states[k].shown) continue;
                    const float ox = z->header.origin[0], oy = z->header.origin[1];
                    std::printf("  zone %d%s origin (%.0f, %.0f) base %.0f:", k, z->rerolled ? " re-rolled" : "", ox, oy,
                                z->header.base_height);
                    for (int32_t i = 0; i < z->maze.hub_count; ++i)
                        if (z->maze.hubs[i].live)
                            std::printf(" hub %d (%.0f, %.0f) r %.0f;", i, ox + z->maze.hubs[i].centre.x,
                                        oy + z->maze.hubs[i].centre.y, z->maze.hubs[i].radius);
                    for (int32_t i = 0; i < z->platform_count; ++i)
                        std::printf(" p%d%s (%.0f, %.0f) r %.0f;", int(z->platforms[i].type),
                                    z->platforms[i].outline.seed % 2 == 0 ? "y" : "", ox + z->platforms[i].outline.centre.x,
                                    oy + z->platforms[i].outline.centre.y, z->platforms[i].outline.radius);
                    std::printf("\n");
                }
            } else if (w.kind == "trace") {
                trace = true;
                std::printf("\n");
            } else if (w.kind == "wait" || w.kind == "hold") {
                int n = w.frames + (w.frames_max > w.frames ? draw(w.frames_max - w.frames + 1) : 0);
                if (w.kind == "hold" && jitter && !w.exact) n += draw(2);
                held.insert(w.keys.begin(), w.keys.end());
                for (int i = 0; i < n; ++i) frame();
                held.clear();
            } else if (w.kind == "shot") {
                std::vector<uint8_t> rgb;
                int classes[colour_class_count];
                const int yellow = yellow_pixels(&rgb, classes);
                auto it = std::find_if(figures.begin(), figures.end(), [&](const ShotFigures& f) { return f.name == w.name; });
                if (it == figures.end()) it = figures.insert(figures.end(), ShotFigures{w.name, {}, {}});
                it->yellow.push_back(yellow);
                std::printf(" [%s at %d: %d yellow", w.name.c_str(), frames, yellow);
                for (int g = 0; g < counted_count; ++g) {
                    const int n = in_window_count(g);
                    it->counts[g].push_back(n);
                    std::printf(", %d %s", n, part_names[g]);
                }
                for (int c = 1; c < colour_class_count; ++c) std::printf(", %s %d", colour_class_names[c], classes[c]);
                std::printf("; ship (%.0f, %.0f) height %.0f zone %d%s]", s.pose.ship_position.x, s.pose.ship_position.y,
                            s.pose.ship_height, s.pose.ship_zone,
                            s.pose.ship_zone >= 0 && world.zone_slots[s.pose.ship_zone] && world.zone_slots[s.pose.ship_zone]->rerolled
                                ? " re-rolled"
                                : "");
                for (int marked = 0; out_dir && marked < 2; ++marked) {
                    if (marked) mark_objects(&rgb);
                    const std::string path = std::string(out_dir) + "/route_" + std::to_string(trial) + "_" + w.name +
                                             (marked ? "_marked" : "") + ".ppm";
                    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                        std::fprintf(f, "P6 %d %d 255\n", frame_width, frame_height);
                        std::fwrite(rgb.data(), 1, rgb.size(), f);
                        std::fclose(f);
                    }
                }
            }
            if (frame_phase() != FramePhase::game) break;
        }
        std::printf("\n");
    }
    for (const ShotFigures& f : figures) {
        std::printf("%s over %zu trials: yellow", f.name.c_str(), f.yellow.size());
        for (int y : f.yellow) std::printf(" %d", y);
        for (int g = 0; g < counted_count; ++g) {
            std::printf("; %s", part_names[g]);
            for (int c : f.counts[g]) std::printf(" %d", c);
        }
        std::printf("\n");
    }
    return 0;
}
