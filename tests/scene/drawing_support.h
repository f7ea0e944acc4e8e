// Scene drawer tests: a recorded pass on the test thread (no GL needed), the op stream read
// back, and the view set by hand: the eye, an open frustum or one that shows x > 0 only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "view/culling.h"
#include "world/world.h"

namespace drawtest {

inline void set_eye(float x, float y, float z) { eye_position = Vec3{x, y, z}; }

// Every sphere passes.
inline void open_frustum() {
    for (auto& plane : frustum_planes) {
        plane[0] = 1.0f;
        plane[1] = plane[2] = 0.0f;
        plane[3] = 1e9f;
    }
}

// Only spheres reaching into x > 0 pass.
inline void frustum_showing_positive_x() {
    open_frustum();
    frustum_planes[0][3] = 0.0f;
}

// The recorded op stream of the pass so far.
inline std::vector<RenderOp> ops() {
    const uint32_t n = queue_length.load();
    return std::vector<RenderOp>(render_queue, render_queue + n);
}
// The lists called, in order.
inline std::vector<int32_t> called_lists() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < queue_length.load(); ++i)
        if (render_queue[i].op == call_list) out.push_back(render_queue[i].value);
    return out;
}
inline int32_t count_calls(int32_t list) {
    int32_t n = 0;
    for (uint32_t i = 0; i < queue_length.load(); ++i) n += render_queue[i].op == call_list && render_queue[i].value == list;
    return n;
}
inline int32_t count_ops(uint8_t code) {
    int32_t n = 0;
    for (uint32_t i = 0; i < queue_length.load(); ++i) n += render_queue[i].op == code;
    return n;
}
// The first call of `list`, or null.
inline const RenderOp* find_call(int32_t list) {
    for (uint32_t i = 0; i < queue_length.load(); ++i)
        if (render_queue[i].op == call_list && render_queue[i].value == list) return &render_queue[i];
    return nullptr;
}

// The recording state of a scene pass on this thread, and its reset afterwards.
class RecordedPass : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        lighting_off_guard = 0;
        load_identity_current_matrix();
        deferred_draw_mode = 1;
        world.culling_off = 0;
        for (float& v : world.draw_origin) v = 0.0f;
        world.picked_keys.clear();
        open_frustum();
        set_eye(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        lighting_off_guard = 0;
    }
    void restart_pass() {
        reset_render_pass();
        shader_stack_depth = 0;
    }
};

}  // namespace drawtest
