// The RenderQueue: GL operations recorded by the scene worker and replayed on the main
// thread, with the side tables that carry the larger arguments of some ops.
//
// One producer (the recording thread) and one consumer (the main thread), no lock: an entry
// and every side-table record it names are complete before the queue length that covers
// them is published (release store); the replay reads the length with an acquire load.
#pragma once

#include <atomic>
#include <cstdint>

struct QuadCommand;  // gl/quad_list.h

// Op codes of a RenderOp. 55..58 are the array ops ('7'..':'), 100 ('d') an array op placed
// in the queue.
enum RenderOpCode : uint8_t {
    call_list = 0,
    draw_quad = 1,
    apply_lighting = 2,
    pop_attrib = 3,
    bind_texture = 5,
    draw_textured_list = 8,
    apply_shader = 9,
    enable_cap = 10,
    disable_cap = 11,
    flush = 14,
    begin_soft_alpha = 15,
    end_soft_alpha = 16,
    begin_texgen = 17,
    end_texgen = 18,
    begin_blend_texgen = 19,
    end_blend_texgen = 20,
    color_mask = 21,
    depth_write_on = 22,
    depth_write_off = 23,
    blend_func = 25,
    texture_on = 26,
    texture_off = 27,
    modelview_mode = 28,
    stencil_pass = 29,
    draw_meshes_lit = 30,
    draw_meshes_lines = 31,
    draw_meshes_indexed = 32,
    draw_meshes_points = 33,
    draw_ambient_batches = 35,
    pop_to_base_shader = 36,
    job_lod_points = 55,
    job_lines = 56,
    job_points = 57,
    job_line_strip = 58,
    pass_marker = 66,
    inline_array_op = 100,
};

constexpr int render_op_extra_size = 67;

// One recorded operation (160 bytes).
struct RenderOp {
    float color[4];    // RGBA: current_color when recorded
    float matrix[16];  // column-major modelview: current_matrix when recorded
    int32_t value;     // list id, texture id, plane set; in array_op_list the entry's state
    uint8_t op;        // RenderOpCode
    uint8_t arg;       // small argument (level-of-detail type)
    int32_t param;     // main argument (capability, texture, mode, key, job, index)
    uint8_t extra[render_op_extra_size];  // argument block, copied only on request
};
static_assert(sizeof(RenderOp) == 160, "RenderOp is 160 bytes");

// Argument record of apply_lighting, stored as the lighting preset gives it.
struct LightSetup {
    float centre[3];
    float second_point[3];
    float color[3];
    int32_t carried_a;  // two further arguments of the preset, carried unchanged
    int32_t carried_b;
    int32_t phase_seed;
    float radius;
    uint8_t preset_type;
};

constexpr uint32_t render_queue_capacity = 75000;
constexpr uint32_t quad_list_capacity = 25000;
constexpr uint32_t light_setup_capacity = 2000;
// Every recorded ShaderState takes a queue entry, so a pass fills the queue before this table:
// a view of many platforms records thousands of states (24 bytes each, 1.8 MB in all).
constexpr uint32_t shader_state_capacity = render_queue_capacity + 1;
constexpr uint32_t array_op_capacity = 1000;

// Array op state values.
constexpr int32_t array_op_pending = 0;
constexpr int32_t array_op_drawn = 808;

// The queue holds render_queue_capacity ops plus one spare entry: immediate execution uses
// the entry at queue_length as scratch, and queue_length may equal the capacity after a
// full pass.
extern RenderOp render_queue[render_queue_capacity + 1];
extern std::atomic<uint32_t> queue_length;  // written only by the recording thread
extern uint32_t replay_position;            // written only by the main thread

extern LightSetup light_setup_list[light_setup_capacity];
extern RenderOp array_op_list[array_op_capacity];
extern uint32_t array_op_count;

extern uint32_t quad_record_index, quad_replay_index;
extern uint32_t light_record_index, light_replay_index;
extern uint32_t shader_record_index, shader_replay_index;

// 1 while a scene pass runs: every wrapper records instead of calling GL.
extern uint8_t deferred_draw_mode;

// Records an op (deferred_draw_mode set) or executes it at once. The caller fills the
// side-table record at the record index before the call. Exits: 9823 queue full, 7364 the
// 25,000th QuadCommand or 2,000th LightSetup, 87234 the 1,000th array op; at once
// 333/444/555 for the ops that cannot run outside a pass.
void record_render_op(uint16_t op, const QuadCommand* quad, uint8_t arg, int32_t value,
                      int32_t param, const void* extra, uint8_t copy_extra);

// glCallList at once, or a recorded call_list op (exit 9823 when the queue is full).
void call_display_list(int32_t list_id);

// Sets queue_length, replay_position, array_op_count and the six side-table indexes to 0:
// the reset before each pass and at the level build.
void reset_render_pass();
