// Every platform type drawn from the real start-up and first-frame lists: recorded by a second
// thread while this one replays (as the game frame runs its passes) and recorded first and
// replayed after give the same pixels; the picture goes to the build folder.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "objects/platform_body.h"
#include "objects/platform_drawing.h"
#include "object_draw_support.h"
#include "platform/platform.h"
#include "support/gl_fixture.h"
#include "support/view_setting.h"
#include "support/png_writer.h"
#include "world/landscape.h"
#include "world/outline_lists.h"
#include "world/platforms.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int W = 1024, H = 640;
constexpr int32_t types = 13;
const Vec3 picture_eye{1800.0f, -2600.0f, 2600.0f};

Vec2 slot_centre(int32_t k) { return Vec2{static_cast<float>(k % 5) * 900.0f, static_cast<float>(k / 5) * 900.0f}; }

class PlatformPicture : public gltest::GlProgramTest {
protected:
    static Zone* zone;
    gltest::OffscreenTarget big;
    objtest::KeptTables kept;  // what a frame sets, put back after the test
    std::optional<viewtest::ViewSetting> view;

    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        bind_gl_thread();
        ASSERT_TRUE(build_once());
        kept.keep(animation_phase);
        kept.keep(frame_counter);
        ASSERT_TRUE(gltest::create_offscreen_target(&big, W, H));
        gltest::bind_offscreen_target(big);
        view.emplace();
        eye_position = picture_eye;  // every sphere in view, the distances from the camera
    }
    void TearDown() override {
        view.reset();
        gltest::destroy_offscreen_target(&big);
        GlProgramTest::TearDown();
    }

    // The start-up lists and the first frame's library, then one platform of each type.
    static bool build_once() {
        if (zone) return true;
        set_live_rand(true);
        crt_srand(123456);
        build_shape_lists();
        plat::ResourceBytes shapes;
        if (!plat::find_resource("BTURTLES", "TBIN", &shapes)) return false;
        model_library.bturtles_data = shapes.data;
        model_library.bturtles_size = shapes.size;
        build_model_library_into(&model_library, nullptr, false);
        world_hooks.draw_platform_body = draw_platform_body;
        if (world.zone_slots[0] == nullptr) world.zone_slots[0] = new Zone();
        zone = world.zone_slots[0];
        zone->item_count = 0;
        zone->header.base_height = 0.0f;
        for (float& o : zone->header.origin) o = 0.0f;
        make_rect(&zone->header.arena_rect, -2000.0f, -2000.0f, 6000.0f, 4000.0f);
        for (int32_t k = 0; k < colour_grid_side * colour_grid_side; ++k) {
            float* c = zone->maze.zone_colour_grid[k];
            c[0] = 0.3f + 0.6f * static_cast<float>(k % 100) / 100.0f;
            c[1] = 0.4f;
            c[2] = 0.3f + 0.6f * static_cast<float>(k / 100) / 100.0f;
        }
        Landscape* land = allocate_landscape();
        make_rect(&land->rect, -2000.0f, -2000.0f, 6000.0f, 4000.0f);
        zone->landscape = land;
        zone_shader_table[0].platform_prog = 0;
        zone_shader_table[0].platform_detail_prog = 0;
        const float colour[3] = {0.8f, 0.6f, 0.2f}, colour_b[3] = {0.2f, 0.5f, 0.9f};
        for (int32_t k = 0; k < types; ++k) {
            const PlatformType type = static_cast<PlatformType>(k + 1);
            Platform* p = &zone->platforms[k];
            init_platform(p);
            const Vec2 c = slot_centre(k);
            const bool boxed = k + 1 <= 4 || k + 1 == 9 || k + 1 >= 11;
            if (boxed)
                make_rect_outline(&p->outline, Vec2{c.x - 180.0f, c.y}, Vec2{c.x + 180.0f, c.y}, 160.0f, 0);
            else
                make_polygon_outline(&p->outline, c, 10, 220.0f, 0);
            p->island_index = 1;
            p->seed = 5000 + 977 * k;  // u(seed) >= 0.25: the ring core of the shell pad
            setup_platform(p, type, type == PlatformType::emitter_pad ? 400.0f : 260.0f, 0, colour, colour_b);
            p->code[0] = 1;
            p->code[1] = 2;
            p->code[2] = 3;
            if (type == PlatformType::island) {
                build_outline_wall_list(&p->outline, false);
                LandscapeIsland& isle = land->islands[1];
                make_rect(&isle.rect, c.x - 200.0f, c.y - 170.0f, c.x + 200.0f, c.y + 170.0f);
                isle.texture = static_cast<uint32_t>(model_library.texture_ids[5]);
                isle.centre[0] = c.x;
                isle.centre[1] = c.y;
                isle.radius = 260.0f;
            }
        }
        zone->platform_count = types;
        crt_srand(1);
        fill_random_table();
        return true;
    }

    void load_view() {
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(W) / H, 10.0, 40000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(picture_eye.x, picture_eye.y, picture_eye.z, 1800.0, 900.0, 0.0, 0.0, 0.0, 1.0);
        glClearColor(0.25f, 0.25f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHT0);
        const float light[4] = {0.3f, -0.5f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_LIGHTING);
        glAlphaFunc(GL_GREATER, 0.1f);
        current_shader_state.base_shader_mode = 1;
        current_shader_state.base_prog_value = 0;
        apply_base_shader_program();
    }

    // The platforms a frame draws: the slots first_drawn .. first_drawn + drawn_count - 1.
    int32_t first_drawn = 0, drawn_count = types;
    void record_all() {
        for (int32_t k = first_drawn; k < first_drawn + drawn_count; ++k) draw_platform(&zone->platforms[k]);
    }

    // One frame of the platforms: `threaded` records on a second thread while this one
    // replays; otherwise everything is recorded here first and replayed after.
    std::vector<uint8_t> frame(bool threaded) {
        load_view();
        // Play draws from the shared table (the generator's state is per thread).
        set_live_rand(false);
        set_random_cursor(0);
        frame_counter = 300;
        for (float& a : animation_phase) a = 0.3f;
        float saved[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, saved);
        std::memcpy(current_matrix, saved, sizeof saved);
        matrix_stack_depth = 0;
        shader_stack_depth = 0;
        lighting_off_guard = 0;
        reset_render_jobs();
        static plat::Event* done = plat::create_event(true, false);
        plat::reset_event(done);
        reset_render_pass();
        deferred_draw_mode = 1;
        if (threaded) {
            std::thread worker([&] {
                record_all();
                plat::set_event(done);
            });
            replay_render_queue_until(done);
            worker.join();
        } else {
            record_all();
            plat::set_event(done);
            replay_render_queue_until(done);
        }
        deferred_draw_mode = 0;
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(saved);
        glFinish();
        glDisable(GL_LIGHTING);
        set_live_rand(true);
        return gltest::read_pixels_rgba(0, 0, W, H);
    }
};

Zone* PlatformPicture::zone = nullptr;

TEST_F(PlatformPicture, EveryTypeDrawsTheSameRecordedWhileReplayingAndReplayedAfter) {
    const std::vector<uint8_t> threaded = frame(true);
    pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/platform_types.png", W, H, threaded);
    const std::vector<uint8_t> after = frame(false);
    ASSERT_EQ(threaded.size(), after.size());
    size_t differing = 0;
    for (size_t i = 0; i < threaded.size(); ++i) differing += threaded[i] != after[i];
    EXPECT_EQ(differing, 0u);
    // Every type shows: pixels other than the background round each platform's place.
    for (int32_t k = 0; k < types; ++k) {
        const Vec2 c = slot_centre(k);
        double win[3], model[16], projection[16];
        int viewport[4] = {0, 0, W, H};
        load_view();
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        gluProject(c.x, c.y, 0.0, model, projection, viewport, &win[0], &win[1], &win[2]);
        int32_t lit = 0;
        for (int y = int(win[1]) - 20; y < int(win[1]) + 20; ++y)
            for (int x = int(win[0]) - 20; x < int(win[0]) + 20; ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                const uint8_t* px = &threaded[4 * (y * W + x)];
                lit += px[0] != 64 || px[1] != 64 || px[2] != 77;
            }
        EXPECT_GT(lit, 0) << "type " << k + 1;
    }
}

// A shell pad whose seed picks the shell-chain core: its set-up compiles the chain's lists,
// which the game's library build holds empty until first asked for and which the scene worker
// may not compile, so the core recorded there shows after the replay. The same frame with the
// chain's lists taken away loses the core. The picture: shell_chain_core.png.
TEST_F(PlatformPicture, ShellChainCoreRecordedOnTheWorkerShows) {
    Platform* p = &zone->platforms[types];
    init_platform(p);
    make_polygon_outline(&p->outline, slot_centre(7), 10, 220.0f, 0);
    p->seed = 1234;  // u(seed) 0.038: the chain of shape 14
    ASSERT_EQ(shell_pad_chain_shape(*p), 14);
    const float colour[3] = {0.8f, 0.6f, 0.2f}, colour_b[3] = {0.2f, 0.5f, 0.9f};
    setup_platform(p, PlatformType::shell_pad, 260.0f, 0, colour, colour_b);
    first_drawn = types;
    drawn_count = 1;
    const std::vector<uint8_t> with_core = frame(true);
    pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/shell_chain_core.png", W, H, with_core);
    int32_t kept[8];
    for (int32_t level = 0; level < 8; ++level) {
        kept[level] = model_library.shell_chain_list_ids[level][14];
        model_library.shell_chain_list_ids[level][14] = 0;
    }
    const std::vector<uint8_t> without_core = frame(true);
    for (int32_t level = 0; level < 8; ++level) model_library.shell_chain_list_ids[level][14] = kept[level];
    first_drawn = 0;
    drawn_count = types;
    size_t differing = 0;
    for (size_t i = 0; i + 3 < with_core.size(); i += 4)
        differing += with_core[i] != without_core[i] || with_core[i + 1] != without_core[i + 1] ||
                     with_core[i + 2] != without_core[i + 2];
    EXPECT_GT(differing, 1000u) << "the core's pixels";
}

}  // namespace
