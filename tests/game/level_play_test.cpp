// Scripted game frames on one built level, headless: the frame runs into an offscreen target
// with its scene passes recorded by the scene worker and replayed here.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/workers.h"
#include "game/game_frame.h"
#include "game/level_flow.h"
#include "game/zone_tiling.h"
#include "gl/view_state.h"
#include "hud/loading_screen.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "models/shapes/curve_table.h"
#include "view/culling.h"
#include "game_frame_support.h"
#include "support/level_fixture.h"
#include "platform/pushed_events.h"
#include "support/png_writer.h"
#include "world/hud_sprites.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

class LevelPlayTest : public gameframe::GameFrameTest {
protected:
    void SetUp() override {
        GameFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // Level 0 as built, once for these tests: earlier tests of the program play and draw
        // its craft, and a drawn craft moves (the banner's rectangle holds no grey of level 0's
        // own as it is built).
        static bool built_here = false;
        if (!built_here || world.zone_slots[0] == nullptr || level != 0) leveltest::build_level_now(0);
        built_here = true;
        world.ship.gauges.health = world.ship.gauges.health_max > 0 ? world.ship.gauges.health_max : 100;
        // One platform left to clear, so that no frame completes it unless a test asks.
        world.infections_target = 1;
        world.infections_destroyed = 0;
    }
    // Past the welcome banner, at rest.
    static void skip_welcome() {
        frame_counter = 100;
        world.welcome_shown = 0;
        world.game_over_shown = 0;
    }
    void frame() {
        begin_view(1.0, 30000.0);
        run_frame_in_view();
    }
    // Lit pixels in a window rectangle given as fractions from the top left; with `grey_only`
    // only those whose three channels are equal (the banners' grey), not the level behind.
    int lit_pixels(float x0, float y0, float x1, float y1, bool grey_only = false) {
        const int px = int(x0 * width), pw = int((x1 - x0) * width);
        const int py = int((1.0f - y1) * height), ph = int((y1 - y0) * height);
        const std::vector<uint8_t> p = gltest::read_pixels_rgba(px, py, pw, ph);
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4) {
            const bool grey = std::abs(p[i] - p[i + 1]) <= 2 && std::abs(p[i + 1] - p[i + 2]) <= 2;
            n += (p[i] + p[i + 1] + p[i + 2]) > 60 && (grey || !grey_only);
        }
        return n;
    }
};

TEST_F(LevelPlayTest, WelcomeBannerFreezesTheShipUpToFrame45AndShowsTheCode) {
    frame_counter = 0;
    world.welcome_shown = 1;
    world.welcome_end_frame = banner_frames;
    world.ship.pose.vertical_speed = 0.0f;
    int banner_pixels = 0;
    for (uint32_t f = 0; f < 45; ++f) {
        frame();
        ASSERT_EQ(world.ship_frozen, 1) << f;
        EXPECT_EQ(world.ship.pose.vertical_speed, 0.0f) << "no gravity while frozen, frame " << f;
        if (f == 10) banner_pixels = lit_pixels(0.38f, 0.40f, 0.8f, 0.5f, true);
    }
    EXPECT_GT(banner_pixels, 20) << "\"welcome to\" and the code";
    frame();  // frame 45: the banner still shows, the ship moves
    EXPECT_EQ(world.welcome_shown, 1);
    EXPECT_EQ(world.ship_frozen, 0);
    EXPECT_LT(world.ship.pose.vertical_speed, 0.0f);
    frame();  // frame 46: gone
    EXPECT_EQ(world.welcome_shown, 0);
    // The level behind the banner is drawn too (its beams cross this rectangle): only the
    // banner's grey must be gone.
    EXPECT_EQ(lit_pixels(0.38f, 0.40f, 0.8f, 0.5f, true), 0);
    EXPECT_EQ(frame_counter, 47u);
}

// Every uniform a frame sets reaches a program that has it: the frame leaves no GL error, on
// the level's first frame and on later ones.
TEST_F(LevelPlayTest, FramesRaiseNoGlError) {
    while (glGetError() != GL_NO_ERROR) {
    }
    frame_counter = 0;
    world.welcome_shown = 1;
    world.welcome_end_frame = banner_frames;
    frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "first frame";
    skip_welcome();
    for (int f = 0; f < 2; ++f) {
        frame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame_counter;
    }
}

TEST_F(LevelPlayTest, LevelCodeAndNumberShowAtTheTopLeft) {
    skip_welcome();
    frame();
    // The grey of the code is |sin(6.283 a + 2.876)|: lit for the phases of a running level.
    animation_phase[1] = 0.0f;
    frame();
    EXPECT_GT(lit_pixels(0.02f, 0.0f, 0.18f, 0.1f), 5) << "the four letters";
    EXPECT_GT(lit_pixels(0.18f, 0.0f, 0.26f, 0.1f), 0) << "the level's first digit";
}

// The goal mode's compass on the lists the start-up built: a white arrow on its black disc at
// (0.93, 0.9), in a frame of the game's 640 x 480. The picture stays in the build folder
// (compass_goal_mode.png).
TEST_F(LevelPlayTest, GoalModeFrameShowsTheCompassArrowOnItsDisc) {
    const GameMode saved_mode = game_mode;
    game_mode = GameMode::goal;
    skip_welcome();
    frame_counter = 105;  // the blink ring above the disc is black from 105 to 109
    gltest::OffscreenTarget picture_target;
    ASSERT_TRUE(gltest::create_offscreen_target(&picture_target, 640, 480));
    gltest::bind_offscreen_target(picture_target);
    width = 640, height = 480;
    begin_view(1.0, 30000.0);
    run_frame_in_view();
    game_mode = saved_mode;
    const std::vector<uint8_t> picture = gltest::read_pixels_rgba(0, 0, width, height);
    pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/compass_goal_mode.png", width, height, picture);
    const int cx = int(0.93f * float(width)), cy_from_top = int(0.9f * float(height));
    int white = 0, black = 0;
    for (int y = cy_from_top - 9; y <= cy_from_top + 9; ++y)
        for (int x = cx - 9; x <= cx + 9; ++x) {
            const uint8_t* p = &picture[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            black += p[0] < 20 && p[1] < 20 && p[2] < 20;
        }
    width = 320, height = 240;
    gltest::bind_offscreen_target(frame_target);
    gltest::destroy_offscreen_target(&picture_target);
    EXPECT_GT(white, 15) << "the arrow";
    EXPECT_GT(black, 150) << "the disc round it";
}

// An infected island's tentacle tips: over the end of each tentacle, at half the island's
// height, a dark disc of radius 25 and a white one of radius 10 above it, both the start-up's
// disc list. A goal-mode frame with only the island's zone active looks straight down at a tip
// from 400 above, in a small target: the tip's discs are the pixels whose depth lies on their
// plane, about the area of the dark disc. The picture stays in the build folder (island_tip.png).
TEST_F(LevelPlayTest, InfectedIslandTipShowsItsDiscs) {
    int32_t zone = -1, index = -1;
    for (int32_t k = 0; k < zone_count && zone < 0; ++k) {
        const Zone* z = world.zone_slots[k];
        for (int32_t i = 0; z && i < z->platform_count && zone < 0; ++i) {
            const Platform& p = z->platforms[i];
            if (p.type == PlatformType::island && p.appendage && p.appendage->part_count > 0 &&
                p.appendage->hits_max > 0 && !p.cleared)
                zone = k, index = i;
        }
    }
    ASSERT_GE(zone, 0) << "level 0 has an infected island";
    Zone& z = *world.zone_slots[zone];
    // A zone the tiling re-rolled draws none of its own platforms: shown as built again, as on
    // a new cell.
    if (z.rerolled) restore_rerolled_zone(&z);
    const Platform& p = z.platforms[index];
    const PlatformAppendage& a = *p.appendage;
    const float live = float(a.hits_left) / float(a.hits_max);
    const float* sc = a.part_scale[0];
    const float* anchor = a.part_anchor[0];
    Vec3 end;
    eval_curve_chain_point(&model_library, &end, a.parts[0], 4.0f, Vec3{live * sc[0], live * sc[1], live * sc[2]},
                           Vec3{anchor[0], anchor[1], anchor[2]});
    const double tip[3] = {double(end.x + z.header.origin[0]), double(end.y + z.header.origin[1]),
                           double(z.header.base_height + 0.5f * (p.wall_height - 20.0f) + 10.0f)};

    const GameMode saved_mode = game_mode;
    const PlayerShip saved_ship = world.ship;
    const uint8_t saved_outside = world.ship_outside_zones;
    ZoneState saved_states[zone_count];
    std::copy(world.zone_states, world.zone_states + zone_count, saved_states);
    game_mode = GameMode::goal;
    for (int32_t k = 0; k < zone_count; ++k) world.zone_states[k].active = k == zone;
    skip_welcome();
    gltest::OffscreenTarget tip_target;
    ASSERT_TRUE(gltest::create_offscreen_target(&tip_target, 128, 96));
    gltest::bind_offscreen_target(tip_target);
    width = 128, height = 96;
    begin_view(10.0, 5000.0, 20.0);
    eye_position = Vec3{float(tip[0]), float(tip[1]) - 1.0f, float(tip[2]) + 400.0f};
    look_at_point = Vec3{float(tip[0]), float(tip[1]), float(tip[2])};
    gluLookAt(eye_position.x, eye_position.y, eye_position.z, tip[0], tip[1], tip[2], 0, 1, 0);
    double modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    run_frame_in_view();
    glFinish();
    const std::vector<uint8_t> picture = gltest::read_pixels_rgba(0, 0, width, height);
    std::vector<float> depth(size_t(width) * size_t(height));
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/island_tip.png", width, height, picture);
    game_mode = saved_mode;
    world.ship = saved_ship;
    world.ship_outside_zones = saved_outside;
    std::copy(saved_states, saved_states + zone_count, world.zone_states);

    // The window's centre, the dark disc's radius there, and the depths of the two discs' planes
    // with a margin.
    double cx, cy, cz, ex, ey, ez, low, high, unused_x, unused_y;
    gluProject(tip[0], tip[1], tip[2], modelview, projection, viewport, &cx, &cy, &cz);
    gluProject(tip[0] + 25.0, tip[1], tip[2], modelview, projection, viewport, &ex, &ey, &ez);
    gluProject(tip[0], tip[1], tip[2] + 8.0, modelview, projection, viewport, &unused_x, &unused_y, &low);
    gluProject(tip[0], tip[1], tip[2] - 4.0, modelview, projection, viewport, &unused_x, &unused_y, &high);
    const double radius = std::hypot(ex - cx, ey - cy);
    int on_tip = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = depth[size_t(y) * size_t(width) + size_t(x)];
            on_tip += d >= low && d <= high && std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius + 1.0;
        }
    width = 320, height = 240;
    gltest::bind_offscreen_target(frame_target);
    gltest::destroy_offscreen_target(&tip_target);
    EXPECT_GT(radius, 10.0) << "the dark disc spans tens of pixels";
    EXPECT_GT(on_tip, int(0.75 * 3.14159 * radius * radius)) << "of about " << int(3.14159 * radius * radius);
}

TEST_F(LevelPlayTest, PauseFreezesTheShipButFramesAndTheHudGoOn) {
    skip_welcome();
    game_paused = 1;
    world.ship.pose.vertical_speed = -3.0f;
    animation_phase[1] = 0.25f;  // the pause line's grey |sin(1.57 + 0.155)| is near 1
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(world.ship_frozen, 1);
    EXPECT_EQ(world.ship.pose.vertical_speed, -3.0f);
    EXPECT_EQ(frame_counter, 105u);
    EXPECT_GT(lit_pixels(0.04f, 0.45f, 0.9f, 0.55f), 20) << "the pause line";
    game_paused = 0;
    frame();
    EXPECT_EQ(world.ship_frozen, 0);
    EXPECT_LT(world.ship.pose.vertical_speed, -3.0f);
}

TEST_F(LevelPlayTest, GameOverAtZeroHealthRequestsTheRestartAfterItsBanner) {
    skip_welcome();
    world.ship.gauges.health = 0;
    frame();  // frame 100 starts the banner: it ends at 145
    EXPECT_EQ(world.game_over_shown, 1);
    EXPECT_EQ(world.game_over_end_frame, 145u);
    EXPECT_EQ(world.ship_frozen, 1);
    EXPECT_GT(lit_pixels(0.38f, 0.40f, 0.9f, 0.5f), 20) << "\"game over in\" and the code";
    while (frame_counter <= 145) {
        frame();
        ASSERT_EQ(restart_request, 0) << frame_counter;
    }
    EXPECT_EQ(frame_counter, 146u);
    frame();  // past the end: the restart is requested and nothing more happens this frame
    EXPECT_EQ(restart_request, 1);
    EXPECT_EQ(world.game_over_shown, 0);
    EXPECT_EQ(frame_counter, 146u);
}

TEST_F(LevelPlayTest, ShipFallenBelowTheLowestZoneIsPutBackOnlyAfterTheFreeze) {
    skip_welcome();
    world.ship.pose.ship_height = world.lowest_zone_base - 250.0f;
    game_paused = 1;
    frame();
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, world.lowest_zone_base - 250.0f);
    game_paused = 0;
    frame();
    const Zone& z0 = *world.zone_slots[0];
    const RectRecord& r = z0.header.arena_rect;
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, z0.header.base_height);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, (r.c0.x + r.c1.x + r.c2.x + r.c3.x) * 0.25f + z0.header.origin[0]);
}

TEST_F(LevelPlayTest, SixSpriteRequestsInAFrameReuseARecordAndTheFrameReleasesThemAll) {
    skip_welcome();
    HudSpriteRecord* taken[6];
    for (HudSpriteRecord*& t : taken) {
        t = take_hud_sprite_record();
        t->request = 1;
    }
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(taken[i], taken[j]);
    EXPECT_EQ(taken[5], taken[0]);
    frame();
    for (const HudSpriteRecord& r : hud_sprite_records) EXPECT_EQ(r.request, 0);
}

// A camera over the ship looking ahead and down, as far as the chase camera sees.
void look_over_ship(float x, float y) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 4.0 / 3.0, 10.0, 25000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    eye_position.x = x - 2000.0f, eye_position.y = y, eye_position.z = 3000.0f;
    look_at_point.x = x + 4000.0f, look_at_point.y = y, look_at_point.z = 0.0f;
    gluLookAt(eye_position.x, eye_position.y, eye_position.z, look_at_point.x, look_at_point.y, look_at_point.z,
              0, 0, 1);
    extract_frustum_planes();
}

int queued_cells() {
    int n = 0;
    for (const auto& c : world.pending_cells) n += c[0] != -1;
    return n;
}

TEST_F(LevelPlayTest, TilingQueuesAtMostNineCellsWhileTheShipCrossesTheLevel) {
    ASSERT_EQ(game_mode, GameMode::infection);
    skip_welcome();
    const RectRecord& r = world.world_rectangle;
    const float y = (r.c0.y + r.c3.y) * 0.5f;
    int most_visible_zones = 0;
    for (int step = 0; step <= 128; ++step) {
        const float x = r.c0.x + (r.c2.x - r.c0.x) * float(step) / 128.0f;
        look_over_ship(x, y);
        tile_zones(&world);
        ASSERT_LE(queued_cells(), pending_cell_limit) << step;
        int zones_on_cells[zone_count] = {};
        for (const auto& column : world.zone_cell_table)
            for (int32_t e : column)
                if (e != -1) ++zones_on_cells[e];
        int shown = 0;
        for (int k = 0; k < zone_count; ++k) {
            EXPECT_LE(zones_on_cells[k], 1) << "zone " << k << " on two cells, step " << step;
            shown += world.zone_states[k].shown;
        }
        EXPECT_LE(shown, 4) << step;
        most_visible_zones = std::max(most_visible_zones, shown);
    }
    EXPECT_EQ(most_visible_zones, 4) << "the view holds more than four cells";
}

TEST_F(LevelPlayTest, TilingWithCullingOffQueuesTheFirstNineCellsOfColumnZero) {
    skip_welcome();
    for (auto& column : world.zone_cell_table)
        for (int32_t& e : column) e = -1;
    world.culling_off = 1;
    tile_zones(&world);
    world.culling_off = 0;
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(world.pending_cells[j][0], 0);
        EXPECT_EQ(world.pending_cells[j][1], j);
        EXPECT_EQ(world.zone_cell_table[0][j], j) << "zone j takes the j-th queued cell";
    }
    EXPECT_EQ(world.pending_cells[9][0], -1);
    int shown = 0;
    for (const ZoneState& s : world.zone_states) shown += s.shown;
    EXPECT_EQ(shown, 4);
}

TEST_F(LevelPlayTest, InfectionTargetZeroCompletesTheLevelAndBuildsTheNextCode) {
    ASSERT_EQ(game_mode, GameMode::infection);
    skip_welcome();
    level = 0;
    world.infections_target = 0;
    world.infections_destroyed = 0;
    frame();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(std::string(current_level_code.letters, 4), "cask");
    EXPECT_EQ(frame_counter, 0u) << "the build starts the new level's frames";
    EXPECT_EQ(world.welcome_shown, 1);
    for (Zone* z : world.zone_slots) EXPECT_NE(z, nullptr);
}

TEST_F(LevelPlayTest, ViewRayPicksTheHubBelowTheEyeWithin250) {
    const Zone& z = *world.zone_slots[0];
    int32_t hub = -1;
    for (int32_t h = 0; h < z.maze.hub_count && hub < 0; ++h)
        if (z.maze.hubs[h].live) hub = h;
    ASSERT_GE(hub, 0);
    const Vec2 c = z.maze.hubs[hub].centre;
    const float x = c.x + z.header.origin[0], y = c.y + z.header.origin[1], base = z.header.base_height;
    const struct { float eye_height, look_height; bool picked; } cases[] = {
        {base + 100.0f, base - 1.0f, true},   // straight down, 100 away
        {base + 249.0f, base, true},
        {base + 300.0f, base, false},         // farther than 250
        {base + 100.0f, base + 100.0f, false},  // parallel to the base plane
        {base + 100.0f, base + 200.0f, false},  // away from it
    };
    for (const auto& k : cases) {
        eye_position.x = look_at_point.x = x;
        eye_position.y = look_at_point.y = y;
        eye_position.z = k.eye_height;
        look_at_point.z = k.look_height;
        if (k.look_height == k.eye_height) look_at_point.x = x + 10.0f;
        pick_maze_element_on_view_ray(&world);
        EXPECT_EQ(world.picked_keys.count(z.maze.hub_outlines[hub].id), k.picked ? 1u : 0u) << k.eye_height;
        EXPECT_LE(world.picked_keys.size(), size_t(zone_count)) << "one element per zone at most";
    }
}

// The window resized while a loading screen redraws: the screen takes the size message off the
// queue without dispatching it, and whatever messages follow are dropped too. The next game turn
// draws at the window's new size.
TEST_F(LevelPlayTest, AGameTurnTakesTheSizeOfAWindowResizedDuringALoadingScreen) {
    skip_welcome();
    AppWindow window;
    window.hwnd = gltest::gl_test_window();
    ASSERT_NE(window.hwnd, nullptr);
    int saved_width = 0, saved_height = 0;
    plat::window_client_size(window.hwnd, &saved_width, &saved_height);
    const LoadingClock saved_clock = loading_clock;
    // Every queued message taken off undispatched; the size messages among them counted.
    auto drop_messages = [] {
        int sizes = 0;
        plat::WindowMessage message;
        while (plat::peek_message(&message, true)) sizes += message.kind == plat::MessageKind::Size;
        return sizes;
    };
    // The turn draws into the window, small: a frame costs about its pixels.
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    plat::set_window_size(window.hwnd, 96, 72);
    drop_messages();
    window.resize_viewport(96, 72);
    reset_loading_screen();
    loading_clock = leveltest::loading_clock_racing;
    plat::set_window_size(window.hwnd, 128, 96);
    show_loading_screen(progress_heights);
    EXPECT_EQ(loading_screen_redraws, 1);
    EXPECT_EQ(drop_messages(), 0) << "the loading screen took the size message";
    EXPECT_EQ(viewport_width, 96);
    window.on_window_tick(window.hwnd);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 96);
    EXPECT_EQ(viewport_width, 128);
    EXPECT_EQ(viewport_height, 96);
    loading_clock = saved_clock;
    reset_loading_screen();
    plat::set_window_size(window.hwnd, saved_width, saved_height);
    drop_messages();
    gltest::bind_offscreen_target(frame_target);
}

// Last: the restart frees the shared level.
TEST_F(LevelPlayTest, RestartAfterTheBannerGoesBackToTheTitleAtLevelZero) {
    skip_welcome();
    restart_request = 1;
    restart_to_title();
    EXPECT_EQ(frame_phase(), FramePhase::title);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(restart_request, 0);
    EXPECT_EQ(frame_counter, 0u);
    for (Zone* z : world.zone_slots) EXPECT_EQ(z, nullptr);
}

TEST(GameFrameTexts, LevelNumberShowsItsFirstDigit) {
    const struct { int32_t level; char digit; } cases[] = {{0, '0'}, {7, '7'}, {12, '1'}, {95, '9'}, {100, '1'}};
    for (const auto& c : cases) EXPECT_EQ(level_number_digit(c.level), c.digit) << c.level;
}

TEST(GameFrameTexts, GaugeGreyFollowsTheFlashTimers) {
    const uint32_t saved = frame_counter;
    frame_counter = 10;
    EXPECT_FLOAT_EQ(gauge_grey(20, 0), 0.75f);   // gain flash running
    EXPECT_FLOAT_EQ(gauge_grey(0, 40), 0.375f);  // loss flash running
    EXPECT_FLOAT_EQ(gauge_grey(5, 5), 0.5f);     // both over
    frame_counter = saved;
}

}  // namespace
