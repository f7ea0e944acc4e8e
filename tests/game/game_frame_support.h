// Game frames on a built level, headless: each frame runs into a small offscreen target with its
// scene passes recorded by the scene worker and replayed here, as the shell's frame does.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/controls.h"
#include "app/frame_state.h"
#include "app/workers.h"
#include "game/game_frame.h"
#include "gl/view_state.h"
#include "support/level_fixture.h"
#include "world/world.h"

namespace gameframe {

class GameFrameTest : public leveltest::LevelTest {
protected:
    // The frame's target: under a software renderer a frame's cost grows with its pixels.
    int width = 320, height = 240;
    gltest::OffscreenTarget frame_target;

    void SetUp() override {
        LevelTest::SetUp();
        if (HasFatalFailure()) return;
        static bool workers_started = false;
        if (!workers_started) {
            start_worker_threads();
            workers_started = true;
        }
        ASSERT_TRUE(gltest::create_offscreen_target(&frame_target, width, height));
        gltest::bind_offscreen_target(frame_target);
        set_frame_phase(FramePhase::game);
        game_paused = 0;
        restart_request = 0;
    }
    void TearDown() override {
        gltest::destroy_offscreen_target(&frame_target);
        LevelTest::TearDown();
    }
    // Cleared target, a 60-degree projection from `near_plane` to `far_plane`, and an identity
    // modelview for the caller's camera.
    void begin_view(double near_plane, double far_plane, double fov = 60.0) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(fov, double(width) / height, near_plane, far_plane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The game frame in the view set up, kept as the frame step keeps it for the
    // window-anchored drawers.
    void run_frame_in_view() {
        keep_view_state();
        viewport_width = width;
        viewport_height = height;
        run_game_frame(&world);
    }
    // One game frame with the camera 1500 above the ship, looking down at it through a narrow
    // view: for tests that step the ship and need no picture (under a software renderer a wide
    // view costs seconds a frame).
    void run_frame_over_ship() {
        begin_view(10.0, 3000.0, 5.0);
        const PlayerShip& s = world.ship;
        eye_position.x = s.pose.ship_position.x, eye_position.y = s.pose.ship_position.y - 1.0f;
        eye_position.z = s.pose.ship_height + 1500.0f;
        look_at_point.x = s.pose.ship_position.x, look_at_point.y = s.pose.ship_position.y;
        look_at_point.z = s.pose.ship_height;
        gluLookAt(eye_position.x, eye_position.y, eye_position.z, look_at_point.x, look_at_point.y,
                  look_at_point.z, 0, 1, 0);
        run_frame_in_view();
    }
    // The same frame as the frame step runs it, after the keys that the test's key reader holds,
    // with the window in front.
    void run_keys_frame_over_ship() {
        FrameInputs in = read_frame_inputs(true);
        handle_game_keys(&in);
        run_frame_over_ship();
        remember_pad_buttons(&in);
    }
};

}  // namespace gameframe
