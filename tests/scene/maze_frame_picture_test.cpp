// The test maze as a frame draws it: the per-frame maze draw (infection mode, effects on) over
// the zone's floor grid, recorded and replayed from above. The picture goes to the build
// folder (maze_pictures/maze_frame.png) for a person to look at.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <vector>

#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "scene/drawing_support.h"
#include "scene/maze_build_steps.h"
#include "scene/maze_grid_drawing.h"
#include "scene/scene_test_support.h"
#include "support/gl_feedback.h"
#include "support/png_writer.h"

namespace {

constexpr int side = 512;
constexpr float half = 3125.0f;

class MazeFramePicture : public scenetest::MazeListTest {
protected:
    gltest::OffscreenTarget big;
    std::vector<std::vector<unsigned char>> snapshots;
    unsigned char* saved_ring[k_snapshot_ring_size];
    void SetUp() override {
        MazeListTest::SetUp();
        if (HasFatalFailure()) return;
        if (unit_quad_list_b[0] == 0) build_shape_lists();
        ASSERT_TRUE(gltest::create_offscreen_target(&big, side, side));
        gltest::bind_offscreen_target(big);
        // A snapshot of soft bands of colour for the floor to follow.
        snapshots.assign(k_snapshot_ring_size, std::vector<unsigned char>(30000));
        for (int k = 0; k < k_snapshot_ring_size; ++k) {
            for (int x = 0; x < 100; ++x)
                for (int y = 0; y < 100; ++y) {
                    unsigned char* p = &snapshots[k][(x * 100 + y) * 3];
                    p[0] = static_cast<unsigned char>(60 + 2 * x);
                    p[1] = static_cast<unsigned char>(40 + y);
                    p[2] = static_cast<unsigned char>(200 - x);
                }
            saved_ring[k] = model_library.snapshot_ring[k];
            model_library.snapshot_ring[k] = snapshots[k].data();
        }
    }
    void TearDown() override {
        for (int k = 0; k < k_snapshot_ring_size; ++k) model_library.snapshot_ring[k] = saved_ring[k];
        deferred_draw_mode = 0;
        reset_render_pass();
        reset_shader_state();
        world.culling_off = 0;
        game_mode = GameMode::goal;
        gltest::destroy_offscreen_target(&big);
        gltest::bind_offscreen_target(target);
        MazeListTest::TearDown();
    }
};

TEST_F(MazeFramePicture, MazeAndFloorFromAbove) {
    MazeGraph* g = scenetest::build_test_maze();
    draw_or_build_zone_maze(g, 0);
    Zone& z = scenetest::test_zone();
    z.header.zone_index = 0;
    z.header.has_landscape = 0;
    z.header.arena_rect = g->arena;
    z.header.floor_tint[0] = 0.1f;
    z.header.floor_tint[2] = 0.3f;
    build_maze_grid(&z);
    ASSERT_GT(z.maze_grid.width, 10);
    game_mode = GameMode::infection;
    frame_counter = 40;
    current_shader_state.base_shader_mode = 1;  // as every level sets it
    current_shader_state.base_prog_value = 5;
    const ZoneShaderRow saved_row = zone_shader_table[0];
    zone_shader_table[0].maze_prog = 4;  // the detail lists set a uniform of the maze's program
    world.culling_off = 1;
    for (float& v : world.draw_origin) v = 0.0f;
    drawtest::set_eye(0.0f, 0.0f, 2500.0f);

    while (glGetError() != GL_NO_ERROR) {
    }
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gltest::load_ortho_view(half, 5000.0);
    glEnable(GL_DEPTH_TEST);
    // Several frames, so the floor's colours settle towards the snapshot.
    for (int frame = 0; frame < 6; ++frame) {
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        load_identity_current_matrix();
        deferred_draw_mode = 1;
        draw_maze_grid(&z, 0);
        draw_or_build_zone_maze(g, 1);
        ++frame_counter;
    }
    EXPECT_LT(queue_length.load(), render_queue_capacity);
    replay_render_queue_until(nullptr);  // the last frame's queue
    deferred_draw_mode = 0;
    glFinish();
    while (glGetError() != GL_NO_ERROR) {  // the object library's lists are not built here
    }
    zone_shader_table[0] = saved_row;
    const std::vector<uint8_t> rgba = gltest::read_pixels_rgba(0, 0, side, side);
    const auto folder = std::filesystem::path(QUELB_BUILD_DIR) / "maze_pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(pngout::write_gl_rgba_png((folder / "maze_frame.png").string(), side, side, rgba));

    // The floor covers most of the frame, in many colours.
    size_t covered = 0;
    std::vector<uint8_t> seen(1 << 12, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (!(rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255)) ++covered;
        seen[((rgba[i] >> 4) << 8) | ((rgba[i + 1] >> 4) << 4) | (rgba[i + 2] >> 4)] = 1;
    }
    size_t colours = 0;
    for (uint8_t s : seen) colours += s;
    EXPECT_GT(covered, static_cast<size_t>(side * side) * 6 / 10);
    EXPECT_GT(colours, 40u);
}

}  // namespace
