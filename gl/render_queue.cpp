// The RenderQueue and record_render_op.
#include "gl/render_queue.h"

#include <GL/gl.h>

#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "platform/platform.h"

RenderOp render_queue[render_queue_capacity + 1];
std::atomic<uint32_t> queue_length{0};
uint32_t replay_position = 0;

LightSetup light_setup_list[light_setup_capacity];
RenderOp array_op_list[array_op_capacity];
uint32_t array_op_count = 0;

uint32_t quad_record_index = 0, quad_replay_index = 0;
uint32_t light_record_index = 0, light_replay_index = 0;
uint32_t shader_record_index = 0, shader_replay_index = 0;

uint8_t deferred_draw_mode = 0;

namespace {

// The producer owns queue_length: a relaxed load of its own value is enough.
uint32_t producer_length() { return queue_length.load(std::memory_order_relaxed); }

void publish_length(uint32_t length) { queue_length.store(length, std::memory_order_release); }

// Stores an array op in array_op_list with the current matrix and the pending state. When value is
// 1 the op is also published in the queue as an inline_array_op entry that names its index, and it
// is marked drawn so the end-of-pass sweep of pending ops skips it. Otherwise it stays pending and
// is drawn by that sweep after all queued entries.
void record_array_op(uint16_t op, uint8_t arg, int32_t value, int32_t param, uint32_t length) {
    RenderOp& a = array_op_list[array_op_count];
    std::memcpy(a.matrix, current_matrix, sizeof a.matrix);
    a.value = array_op_pending;
    a.op = static_cast<uint8_t>(op);
    a.arg = arg;
    a.param = param;
    if (value == 1) {
        a.value = array_op_drawn;
        RenderOp& e = render_queue[length];
        e.op = inline_array_op;
        e.param = static_cast<int32_t>(array_op_count);
        publish_length(length + 1);
    }
    ++array_op_count;
    // The test follows the increment: the op at index 999 is written, then the count reaching 1000
    // exits.
    if (array_op_count == array_op_capacity) plat::fatal_exit(plat::ExitPlace::array_ops_used_up);
}

}  // namespace

void record_render_op(uint16_t op, const QuadCommand* quad, uint8_t arg, int32_t value,
                      int32_t param, const void* extra, uint8_t copy_extra) {
    const uint32_t length = producer_length();
    if (!deferred_draw_mode) {
        // Immediate: the entry at queue_length is scratch (the spare entry keeps it in bounds).
        RenderOp& scratch = render_queue[length];
        // The scratch entry passes value to the executor: draw_textured_list at once reads its
        // list id from render_queue[queue_length].
        scratch.value = value;
        scratch.op = static_cast<uint8_t>(op);
        scratch.arg = arg;
        scratch.param = param;
        execute_render_op(static_cast<int16_t>(op), quad, arg);
        return;
    }

    // Checked before the write, so the last queued index is render_queue_capacity - 1 and the
    // spare entry serves only as scratch.
    if (length >= render_queue_capacity) plat::fatal_exit(plat::ExitPlace::render_queue_full);
    RenderOp& e = render_queue[length];
    // Written before the op kind is known; for an array op this entry is published only when it
    // becomes the inline_array_op entry.
    if (copy_extra) std::memcpy(e.extra, extra, render_op_extra_size);

    if (op >= job_lod_points && op <= job_line_strip) {
        record_array_op(op, arg, value, param, length);
        return;
    }

    if (op >= enable_cap && op <= modelview_mode) {
        // State ops neither draw nor depend on the colour or matrix.
        e.op = static_cast<uint8_t>(op);
        e.param = param;
        e.value = value;
        publish_length(length + 1);
        return;
    }

    // Every other op snapshots the colour and matrix, because replay_entry loads both before it
    // executes the op.
    std::memcpy(e.color, current_color, sizeof e.color);
    std::memcpy(e.matrix, current_matrix, sizeof e.matrix);
    e.value = value;
    e.op = static_cast<uint8_t>(op);
    e.arg = arg;
    e.param = param;
    switch (op) {
        case draw_quad:
        case draw_textured_list:
            // The caller has already filled the record at the old index; replay walks the same
            // order with its own index. The pre-increment test allows at most capacity - 1 records
            // per pass.
            if (++quad_record_index == quad_list_capacity) plat::fatal_exit(plat::ExitPlace::quad_records_full);
            break;
        case apply_lighting:
            if (++light_record_index == light_setup_capacity) plat::fatal_exit(plat::ExitPlace::light_records_full);
            break;
        case apply_shader:
            static_assert(shader_state_capacity > render_queue_capacity, "a state per queue entry");
            ++shader_record_index;
            break;
        default:
            break;
    }
    publish_length(length + 1);
}

// At once, the list is called only where gl_calls_allowed permits; otherwise the call is dropped.
void call_display_list(int32_t list_id) {
    if (!deferred_draw_mode) {
        if (gl_calls_allowed()) glCallList(static_cast<GLuint>(list_id));
        return;
    }
    const uint32_t length = producer_length();
    if (length >= render_queue_capacity) plat::fatal_exit(plat::ExitPlace::render_queue_full);
    RenderOp& e = render_queue[length];
    std::memcpy(e.color, current_color, sizeof e.color);
    std::memcpy(e.matrix, current_matrix, sizeof e.matrix);
    e.value = list_id;
    e.op = call_list;
    e.arg = 0;
    publish_length(length + 1);
}

void reset_render_pass() {
    // With the record indexes and array_op_count back at 0, the next pass overwrites the side
    // tables from their first record.
    queue_length.store(0, std::memory_order_release);
    replay_position = 0;
    array_op_count = 0;
    quad_record_index = quad_replay_index = 0;
    light_record_index = light_replay_index = 0;
    shader_record_index = shader_replay_index = 0;
}
