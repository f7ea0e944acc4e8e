// Shared by the GL command layer tests: puts the layer's program-wide state back to its
// start; the death-test matcher for the process exit codes comes with it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"

inline void reset_gl_layer_state() {
    deferred_draw_mode = 0;
    reset_render_pass();
    reset_render_jobs();
    matrix_stack_depth = 0;
    lighting_off_guard = 0;
    shader_stack_depth = 0;
    load_identity_current_matrix();
    for (float& c : current_color) c = 0.0f;
}

// One pass as the game frame runs it: `record` records on a second thread while this one
// replays the queue; drawing at once again afterwards.
inline void record_while_replaying(const std::function<void()>& record) {
    static plat::Event* done = plat::create_event(true, false);
    plat::reset_event(done);
    reset_render_pass();
    deferred_draw_mode = 1;
    std::thread worker([&] {
        record();
        plat::set_event(done);
    });
    replay_render_queue_until(done);
    worker.join();
    deferred_draw_mode = 0;
}

// Death tests re-run the test in a fresh process: a program that holds a GL context for
// its other tests must not fork it.
class GlLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        reset_gl_layer_state();
    }
    void TearDown() override { reset_gl_layer_state(); }
};

// GlLayerTest with every wrapper recording.
class GlRecordingTest : public GlLayerTest {
protected:
    void SetUp() override {
        GlLayerTest::SetUp();
        deferred_draw_mode = 1;
    }
};

// A GL layer test on a real context (Base: gltest::GlTest or gltest::GlProgramTest): the
// layer's state reset around each test, this thread the GL owner.
template <class Base>
class GlLayerContextTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        reset_gl_layer_state();
        bind_gl_thread();
    }
    void TearDown() override {
        reset_gl_layer_state();
        Base::TearDown();
    }
};
