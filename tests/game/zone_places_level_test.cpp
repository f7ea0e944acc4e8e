// The game frame of level 0 from its start under the near and the far camera, as the play
// script shows it, and over a hub of the zone drawn whole: each drawer group's objects
// (platforms, hubs, bridge walls, craft, marks, pickup markers) stand in the picture where
// their records put them. The frame's scene passes are kept with the span log of their drawers
// and replayed whole and without one group's entries; around each drawn object's projected
// place the two pictures must differ, in lit pixels too. The frames, and the same at twice
// the size with a box around each object, go to the build folder (zone_places_*.png).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/workers.h"
#include "game/mark_ring.h"
#include "game/game_frame.h"
#include "game_frame_support.h"
#include "gl/view_state.h"
#include "hud/camera.h"
#include "objects/mark_blobs.h"
#include "objects/part_clock.h"
#include "support/kept_passes.h"
#include "support/png_writer.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using keptpass::KeptPass;
using keptpass::kept_passes;
using keptpass::Place;
using keptpass::place_of;

// The drawer groups whose objects the test finds, with the colour of their boxes.
struct Group {
    ScenePart part;
    const char* name;
    uint8_t box[3];
};
constexpr Group groups[] = {
    {part_platforms, "platforms", {255, 255, 0}},  {part_hubs, "hubs", {255, 0, 255}},
    {part_bridge_walls, "bridge walls", {0, 255, 255}}, {part_craft_drawing, "craft", {255, 64, 64}},
    {part_mark_blobs, "marks", {255, 255, 255}},   {part_pickups, "pickup markers", {64, 255, 64}},
};
constexpr int group_count = sizeof groups / sizeof groups[0];

// A drawn object in the window: its projected centre and the half side of its box, in pixels
// from the bottom left.
struct Seen {
    int group;
    int x, y, half;
    bool shown = false;
};

// The frames of the test, each from the camera the play script shows it with: the level's
// first frame under the near camera and the next under the far one, as the ship waits under the
// welcome banner at the corner of four zones (three of them drawn as bare landscape), and a
// frame over a hub of the zone drawn whole, with a mark left on the hub and one beside it as
// the lazer leaves them. The fewest objects of each group in view, in the order of `groups`.
struct Shot {
    const char* name;
    CameraType camera;
    float zoom;
    bool over_hub;
    int least_in_view[group_count];
};
constexpr Shot shots[] = {
    {"zone_places_near", CameraType::high_chase, 0.33f, false, {0, 0, 0, 3, 0, 0}},
    {"zone_places_far", CameraType::top_view, 0.33f, false, {0, 0, 0, 3, 0, 0}},
    {"zone_places_hub", CameraType::high_chase, 0.33f, true, {3, 1, 1, 3, 2, 1}},
};

bool tiling_as_built() {
    for (const auto& column : world.zone_cell_table)
        for (int32_t cell : column)
            if (cell != -1) return false;
    for (const Zone* z : world.zone_slots)
        if (z && z->rerolled) return false;
    return true;
}

class ZonePlacesLevel : public gameframe::GameFrameTest {
protected:
    void SetUp() override {
        GameFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The level as its build leaves it: no zone on a cell yet, none drawn as bare landscape.
        built_in_world(0);
        if (!tiling_as_built()) built_afresh(0);
        // The mark blobs' lists, as the program's first frame compiles them.
        if (world.mark_ring.mark_blob_lists[0][0] == 0) build_blob_display_lists(&world);
        keptpass::frame_scene_pass = game_frame_hooks.run_scene_pass;
        game_frame_hooks.run_scene_pass = keptpass::run_and_keep_pass;
        // The level's first frame, its welcome banner showing.
        frame_counter = 0;
        world.welcome_shown = 1;
        world.welcome_end_frame = banner_frames;
        world.game_over_shown = 0;
    }
    void TearDown() override {
        game_frame_hooks.run_scene_pass = keptpass::frame_scene_pass;
        GameFrameTest::TearDown();
    }
    // The window's projection (a square frustum stretched over it), the camera of the type and
    // zoom snapped to its place, and the frame's view kept for the projection of places.
    void run_frame_with_camera(CameraType type, float zoom) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 1.0, 40000.0);
        world.camera_type = type;
        view_zoom = zoom;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const PlayerShip& ship = world.ship;
        eye_position = look_at_point = Vec3{ship.pose.ship_position.x, ship.pose.ship_position.y, ship.pose.ship_height};
        set_camera_view(&world, view_zoom);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        run_frame_in_view();
        glFinish();
        frame_pixels = gltest::read_pixels_rgba(0, 0, width, height);
    }
    // The kept passes replayed on a cleared target in the frame's starting state, without the
    // entries of `left_out` (none for -1).
    std::vector<uint8_t> replay_passes(int left_out) {
        keptpass::replay_kept_passes(modelview, left_out);
        return gltest::read_pixels_rgba(0, 0, width, height);
    }
    // Each object of the groups drawn in the kept passes whose centre projects into the window.
    std::vector<Seen> seen_objects() {
        std::vector<Seen> seen;
        for (int32_t pass = 1; pass <= 2; ++pass)
            for (const ScenePartSpan& s : kept_passes[pass].spans)
                for (int g = 0; g < group_count; ++g) {
                    if (groups[g].part != s.part) continue;
                    const Place at = place_of(s.part, s.object);
                    if (!at.found) continue;
                    double wx, wy, wz, ex, ey, ez;
                    if (!gluProject(at.x, at.y, at.z, modelview, projection, viewport, &wx, &wy, &wz)) continue;
                    if (!(wz > 0.0 && wz < 1.0) || wx < 0 || wy < 0 || wx >= width || wy >= height) continue;
                    // The radius at the object's distance, through a point beside it.
                    gluProject(at.x + at.radius * modelview[0], at.y + at.radius * modelview[4],
                               at.z + at.radius * modelview[8], modelview, projection, viewport, &ex, &ey, &ez);
                    const double r = std::hypot(ex - wx, ey - wy);
                    const int half = std::clamp(static_cast<int>(r), 3, 16);
                    seen.push_back(Seen{g, static_cast<int>(wx), static_cast<int>(wy), half});
                }
        return seen;
    }
    // The object shows in its box: at least three pixels of `whole` differ from `without`, and
    // one of them is lit (a bomb marker is mostly black, but not all of it).
    bool shows(const Seen& o, const std::vector<uint8_t>& whole, const std::vector<uint8_t>& without) const {
        int differing = 0, lit = 0;
        for (int y = std::max(0, o.y - o.half); y < std::min(height, o.y + o.half + 1); ++y)
            for (int x = std::max(0, o.x - o.half); x < std::min(width, o.x + o.half + 1); ++x) {
                const size_t i = 4 * (size_t(y) * width + x);
                const int change = std::abs(whole[i] - without[i]) + std::abs(whole[i + 1] - without[i + 1]) +
                                   std::abs(whole[i + 2] - without[i + 2]);
                if (change <= 24) continue;
                ++differing;
                lit += whole[i] + whole[i + 1] + whole[i + 2] > 30;
            }
        return differing >= 3 && lit >= 1;
    }
    // The frame, and the frame at twice the size with a box in its group's colour around each
    // object (dotted where it does not show).
    void write_pictures(const std::string& name, const std::vector<Seen>& seen) const {
        const std::string dir = std::string(QUELB_BUILD_DIR) + "/";
        pngout::write_gl_rgba_png(dir + name + ".png", width, height, frame_pixels);
        const int w2 = 2 * width, h2 = 2 * height;
        std::vector<uint8_t> marked(size_t(w2) * h2 * 4);
        for (int y = 0; y < h2; ++y)
            for (int x = 0; x < w2; ++x)
                std::copy_n(&frame_pixels[4 * (size_t(y / 2) * width + x / 2)], 4, &marked[4 * (size_t(y) * w2 + x)]);
        for (const Seen& o : seen) {
            const uint8_t* c = groups[o.group].box;
            const auto dot = [&](int x, int y, int d) {
                if (x < 0 || y < 0 || x >= w2 || y >= h2 || (!o.shown && (d & 2))) return;
                uint8_t* p = &marked[4 * (size_t(y) * w2 + x)];
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
            };
            const int cx = 2 * o.x, cy = 2 * o.y, half = 2 * o.half;
            for (int d = -half; d <= half; ++d) {
                dot(cx + d, cy - half, d), dot(cx + d, cy + half, d);
                dot(cx - half, cy + d, d), dot(cx + half, cy + d, d);
            }
        }
        pngout::write_gl_rgba_png(dir + name + "_marked.png", w2, h2, marked);
    }

    double modelview[16] = {}, projection[16] = {};
    GLint viewport[4] = {};
    std::vector<uint8_t> frame_pixels;
};

// The ship east of a live hub of a zone drawn whole, heading west at its height; a keyed mark
// on the hub's rim and a free one beside it.
void move_ship_over_hub() {
    const Zone* whole = nullptr;
    int32_t hub = -1;
    for (int32_t k = 0; k < zone_count && hub < 0; ++k) {
        const Zone* z = world.zone_slots[k];
        if (!z || !world.zone_states[k].shown || z->rerolled) continue;
        for (int32_t j = 0; j < z->maze.hub_count && hub < 0; ++j)
            if (z->maze.hubs[j].live && z->maze.hubs[j].marks_flag) whole = z, hub = j;
    }
    ASSERT_GE(hub, 0) << "no zone drawn whole with a live hub";
    const Hub& h = whole->maze.hubs[hub];
    PlayerShip& s = world.ship;
    s.pose.ship_position.x = whole->header.origin[0] + h.centre.x + 600.0f;
    s.pose.ship_position.y = whole->header.origin[1] + h.centre.y;
    s.pose.ship_heading = Vec2{-1.0f, 0.0f};
    world.welcome_shown = 0;
    MarkEntry m = world.mark_ring.mark_template;
    m.zone = const_cast<Zone*>(whole);
    m.size = 20.0f;
    m.scale[0] = m.scale[1] = m.scale[2] = 50.0f;
    m.kind = 1;
    m.keyed = 1;
    m.key = whole->maze.hub_outlines[hub].id;
    m.position[0] = h.centre.x + h.radius, m.position[1] = h.centre.y, m.position[2] = s.pose.ship_height;
    ASSERT_TRUE(add_mark_to_ring(&world.mark_ring, m));
    m.kind = 2;
    m.keyed = 0;
    m.key = -1;
    m.seed += 1;
    m.position[0] = h.centre.x + 300.0f, m.position[1] = h.centre.y - 200.0f, m.position[2] = 50.0f;
    ASSERT_TRUE(add_mark_to_ring(&world.mark_ring, m));
}

// Each group draws its objects where their records put them: around the projected centre of
// every object it drew in view, the frame replayed without the group's entries loses lit
// pixels. Culled, the group has too few objects in view; moved or drawn black, too few of
// them show.
TEST_F(ZonePlacesLevel, EachDrawerGroupDrawsItsObjectsInTheirPlaces) {
    ASSERT_EQ(game_mode, GameMode::infection);
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        if (shot.over_hub) move_ship_over_hub();
        if (HasFatalFailure()) return;
        run_frame_with_camera(shot.camera, shot.zoom);
        for (int32_t pass = 1; pass <= 2; ++pass) {
            const KeptPass& k = kept_passes[pass];
            EXPECT_EQ(k.dropped, 0) << "pass " << pass;
            std::printf("%s, pass %d of %zu ops:", shot.name, pass, k.queue.size());
            for (const Group& g : groups) {
                int spans = 0;
                uint32_t ops = 0;
                for (const ScenePartSpan& s : k.spans)
                    if (s.part == g.part) ++spans, ops += s.end_op - s.first_op;
                if (spans > 0) std::printf(" %s %d (%u ops)", g.name, spans, ops);
            }
            std::printf("\n");
        }
        std::vector<Seen> seen = seen_objects();
        const std::vector<uint8_t> whole = replay_passes(-1);
        for (int g = 0; g < group_count; ++g) {
            int in_view = 0, shown = 0;
            for (const Seen& o : seen) in_view += o.group == g;
            if (in_view > 0) {
                const std::vector<uint8_t> without = replay_passes(groups[g].part);
                for (Seen& o : seen) {
                    if (o.group != g) continue;
                    o.shown = shows(o, whole, without);
                    shown += o.shown;
                }
            }
            std::printf("%s: %s %d in view, %d shown\n", shot.name, groups[g].name, in_view, shown);
            EXPECT_GE(in_view, shot.least_in_view[g]) << groups[g].name;
            EXPECT_GE(2 * shown, in_view) << groups[g].name << ": " << shown << " of " << in_view << " show";
        }
        write_pictures(shot.name, seen);
    }
}

}  // namespace
