// RenderQueue: recorded contents, side-table capacities and their exit codes, immediate
// execution and its scratch entry.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "layer_state_support.h"

namespace {

// Most tests here record without a GL context; the rest run ops at once, where no GL is reached
// before the checks.
class GlRenderQueue : public GlLayerTest {};

// Fills n entries with a pass marker, which carries no payload and uses no side table.
void fill_queue(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) record_render_op(pass_marker, nullptr, 0, 0, 0, nullptr, 0);
}

TEST_F(GlRenderQueue, DrawingOpCarriesColourMatrixAndArguments) {
    deferred_draw_mode = 1;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    std::memcpy(current_color, colour, sizeof colour);
    // The matrix is stored column-major, so a translation in x shows up in element 12.
    translate_matrix(3.0f, 4.0f, 5.0f);
    record_render_op(draw_meshes_lines, nullptr, 7, 11, 12, nullptr, 0);
    ASSERT_EQ(queue_length.load(), 1u);
    const RenderOp& e = render_queue[0];
    EXPECT_EQ(e.op, draw_meshes_lines);
    EXPECT_EQ(e.arg, 7);
    EXPECT_EQ(e.value, 11);
    EXPECT_EQ(e.param, 12);
    EXPECT_EQ(0, std::memcmp(e.color, colour, sizeof colour));
    // A drawing op takes a copy of the current colour and matrix as they are at record time.
    EXPECT_EQ(0, std::memcmp(e.matrix, current_matrix, sizeof current_matrix));
    EXPECT_EQ(e.matrix[12], 3.0f);
}

TEST_F(GlRenderQueue, StateOpsSkipColourAndMatrix) {
    deferred_draw_mode = 1;
    RenderOp& e = render_queue[0];
    // Filling the entry with a known byte pattern shows which fields a state op leaves untouched.
    std::memset(&e, 0x5A, sizeof e);
    RenderOp before = e;
    current_color[0] = 1.0f;
    translate_matrix(1.0f, 2.0f, 3.0f);
    record_render_op(disable_cap, nullptr, 9, 4, 0x0B50, nullptr, 0);
    EXPECT_EQ(e.op, disable_cap);
    EXPECT_EQ(e.param, 0x0B50);
    EXPECT_EQ(e.value, 4);
    // The arg of 9 is not written: state ops store only op, value and param.
    EXPECT_EQ(e.arg, before.arg);
    EXPECT_EQ(0, std::memcmp(e.color, before.color, sizeof e.color));
    EXPECT_EQ(0, std::memcmp(e.matrix, before.matrix, sizeof e.matrix));
}

TEST_F(GlRenderQueue, ExtraIsCopiedOnlyOnRequest) {
    deferred_draw_mode = 1;
    uint8_t extra[render_op_extra_size];
    for (int i = 0; i < render_op_extra_size; ++i) extra[i] = static_cast<uint8_t>(i + 1);
    std::memset(render_queue[0].extra, 0, render_op_extra_size);
    std::memset(render_queue[1].extra, 0, render_op_extra_size);
    // The last argument asks for a copy of the extra bytes; with 0 the entry keeps the zeros set
    // above.
    record_render_op(stencil_pass, nullptr, 0, 5, 2, extra, 0);
    record_render_op(stencil_pass, nullptr, 0, 5, 2, extra, 1);
    EXPECT_EQ(render_queue[0].extra[0], 0);
    EXPECT_EQ(0, std::memcmp(render_queue[1].extra, extra, render_op_extra_size));
}

TEST_F(GlRenderQueue, ArrayOpsGoToTheirListAndInlineOnesTakeAnEntry) {
    deferred_draw_mode = 1;
    translate_matrix(7.0f, 0.0f, 0.0f);
    // A value of 0 lists the op as pending with its own copy of the matrix; nothing enters the
    // queue.
    record_render_op(job_points, nullptr, 3, 0, 40, nullptr, 0);
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(array_op_count, 1u);
    EXPECT_EQ(array_op_list[0].value, array_op_pending);
    EXPECT_EQ(array_op_list[0].op, job_points);
    EXPECT_EQ(array_op_list[0].arg, 3);
    EXPECT_EQ(array_op_list[0].param, 40);
    EXPECT_EQ(array_op_list[0].matrix[12], 7.0f);

    // A value of 1 makes it inline: one inline_array_op entry whose param is the array op's index,
    // 1.
    record_render_op(job_lines, nullptr, 0, 1, 41, nullptr, 0);
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(array_op_count, 2u);
    EXPECT_EQ(array_op_list[1].value, array_op_drawn);
    EXPECT_EQ(render_queue[0].op, inline_array_op);
    EXPECT_EQ(render_queue[0].param, 1);
}

TEST_F(GlRenderQueue, SideTableIndexesAdvanceWithTheirOps) {
    deferred_draw_mode = 1;
    record_render_op(draw_quad, &quad_list[0], 0, 0, 0, nullptr, 0);
    // Textured lists share the quad table with quads, so the quad index reaches 2.
    record_render_op(draw_textured_list, &quad_list[1], 0, 77, 0, nullptr, 0);
    record_render_op(apply_lighting, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(quad_record_index, 2u);
    EXPECT_EQ(light_record_index, 1u);
    EXPECT_EQ(shader_record_index, 1u);
    EXPECT_EQ(queue_length.load(), 4u);
    EXPECT_EQ(render_queue[1].value, 77);
}

TEST_F(GlRenderQueue, CallDisplayListRecordsCallList) {
    deferred_draw_mode = 1;
    current_color[3] = 0.5f;
    // The id goes in value, arg is 0 and the colour is copied, so replay can restore the colour
    // before the call.
    call_display_list(1234);
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(render_queue[0].op, call_list);
    EXPECT_EQ(render_queue[0].value, 1234);
    EXPECT_EQ(render_queue[0].arg, 0);
    EXPECT_EQ(render_queue[0].color[3], 0.5f);
}

TEST_F(GlRenderQueue, ResetPassZeroesEveryIndex) {
    deferred_draw_mode = 1;
    record_render_op(draw_quad, &quad_list[0], 0, 0, 0, nullptr, 0);
    record_render_op(apply_lighting, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(job_lines, nullptr, 0, 0, 32, nullptr, 0);
    // The replay cursors are set too, so the check covers both halves of each table.
    replay_position = 2;
    quad_replay_index = light_replay_index = shader_replay_index = 1;
    reset_render_pass();
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(replay_position, 0u);
    EXPECT_EQ(array_op_count, 0u);
    EXPECT_EQ(quad_record_index + quad_replay_index + light_record_index + light_replay_index +
                  shader_record_index + shader_replay_index,
              0u);
}

// The consumer's side of the protocol without GL: reading up to the published length while
// the producer records, every entry and the QuadCommand it names are complete.
TEST_F(GlRenderQueue, ConsumerSeesCompleteEntriesWhileTheProducerRecords) {
    deferred_draw_mode = 1;
    // 60000 ops exceed no table: one in three is a quad, and the rest are list calls.
    constexpr uint32_t total = 60000;
    std::thread producer([] {
        for (uint32_t i = 0; i < total; ++i) {
            const float f = static_cast<float>(i);
            if (i % 3 == 0) {
                // The record is filled before the op is recorded; the consumer relies on that
                // order to find it complete.
                QuadCommand& q = quad_list[quad_record_index];
                q.corners[3][2] = f;
                q.texture = i;
                q.alpha = f * 0.5f;
                record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
            } else {
                current_color[0] = f;
                current_matrix[13] = -f;
                call_display_list(static_cast<int32_t>(i));
            }
        }
    });
    uint32_t position = 0, quads = 0, bad = 0;
    while (position < total) {
        // The acquire load pairs with the producer's publishing of the length, so every entry
        // below it, and the quad it names, is already written.
        const uint32_t length = queue_length.load(std::memory_order_acquire);
        for (; position < length; ++position) {
            const RenderOp& e = render_queue[position];
            const float f = static_cast<float>(position);
            if (e.op == draw_quad) {
                // Quads are consumed in record order, so a running counter finds each op's record
                // without reading its index.
                const QuadCommand& q = quad_list[quads++];
                bad += position % 3 != 0 || q.texture != position || q.corners[3][2] != f ||
                       q.alpha != f * 0.5f;
            } else {
                bad += e.op != call_list || e.value != static_cast<int32_t>(position) ||
                       e.color[0] != f || e.matrix[13] != -f;
            }
        }
    }
    producer.join();
    EXPECT_EQ(bad, 0u);
    // Every record was consumed exactly once, and none was skipped.
    EXPECT_EQ(quads, quad_record_index);
}

// ---- Capacities ---------------------------------------------------------------------

TEST_F(GlRenderQueue, FullQueueAcceptsNoFurtherOpOfAnyKind) {
    deferred_draw_mode = 1;
    // The check fires on the record after the last entry, so the queue holds exactly its capacity.
    fill_queue(render_queue_capacity);
    EXPECT_EQ(queue_length.load(), render_queue_capacity);
    EXPECT_FATAL_EXIT(record_render_op(pass_marker, nullptr, 0, 0, 0, nullptr, 0), 9823, "render queue full");
    EXPECT_FATAL_EXIT(record_render_op(enable_cap, nullptr, 0, 0, 1, nullptr, 0), 9823, "render queue full");
    // Also an array op that would add no queue entry.
    EXPECT_FATAL_EXIT(record_render_op(job_points, nullptr, 0, 0, 32, nullptr, 0), 9823, "render queue full");
    // A list call is a queue entry too and meets the same check.
    EXPECT_FATAL_EXIT(call_display_list(5), 9823, "render queue full");
}

// One side table: the op that uses it, its size, and the exit expected when it overflows.
struct SideTableCase {
    const char* name;
    uint16_t op;
    uint32_t capacity;
    int exit_code;
    const char* exit_text;
};

class GlRenderQueueSideTable : public GlLayerTest,
                               public ::testing::WithParamInterface<SideTableCase> {};

TEST_P(GlRenderQueueSideTable, LastRecordBeforeTheTableSizeExits) {
    const SideTableCase& c = GetParam();
    deferred_draw_mode = 1;
    auto record = [&] { record_render_op(c.op, &quad_list[0], 0, 0, 32, nullptr, 0); };
    // For a capacity of 10 the loop records 8 and the line below a ninth, which is size minus one;
    // the tenth must exit.
    for (uint32_t i = 0; i + 2 < c.capacity; ++i) record();
    // One short of the size: the next record is the last that a pass may hold.
    record();
    EXPECT_FATAL_EXIT(record(), c.exit_code, c.exit_text);
}

// Quads and textured lists share the quad table and exit with the same code; array ops exit with
// their own code.
INSTANTIATE_TEST_SUITE_P(
    Tables, GlRenderQueueSideTable,
    ::testing::Values(
        SideTableCase{"quads", draw_quad, quad_list_capacity, 7364, "quad records of the queue full"},
        SideTableCase{"textured_lists", draw_textured_list, quad_list_capacity, 7364, "quad records of the queue full"},
        SideTableCase{"lights", apply_lighting, light_setup_capacity, 7364, "light set-up records of the queue full"},
        SideTableCase{"array_ops", job_lines, array_op_capacity, 87234, "array ops of the frame used up"}),
    [](const ::testing::TestParamInfo<SideTableCase>& info) { return info.param.name; });

// A pass may record a shader state with every op: the queue fills first, with its own exit.
TEST_F(GlRenderQueue, ShaderStatesOfAFullQueueAllFit) {
    deferred_draw_mode = 1;
    // Each record also fills the shader table's next slot, so a full queue has a full row of
    // shader states.
    for (uint32_t i = 0; i < render_queue_capacity; ++i) {
        shader_state_list[shader_record_index].prog_value = static_cast<int32_t>(i);
        record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0);
    }
    EXPECT_EQ(shader_record_index, render_queue_capacity);
    EXPECT_EQ(queue_length.load(), render_queue_capacity);
    EXPECT_EQ(shader_state_list[render_queue_capacity - 1].prog_value, int32_t(render_queue_capacity - 1));
    // The queue check is reached first, so the exit code is the queue's own and not a shader
    // table's.
    EXPECT_FATAL_EXIT(record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0), 9823, "render queue full");
}

// A view of many platforms: each pushes a state and its nested pop records another.
TEST_F(GlRenderQueue, ThousandsOfNestedShaderStatesInAPass) {
    deferred_draw_mode = 1;
    // The outer push records one shader state; each of the 1500 inner pushes and pops records
    // another, giving 1 + 3000 = 3001.
    push_shader_state(0, 0, 0.0f, 0.0f);
    for (int32_t i = 0; i < 1500; ++i) {
        push_shader_state(i + 1, 1, 0.0f, 0.0f);
        pop_shader_state();
    }
    pop_shader_state();
    // The final pop back to depth 0 adds a queue entry but no shader record, so the queue is at
    // 3002 and the shader table at 3001.
    EXPECT_EQ(shader_record_index, 3001u);
    EXPECT_EQ(queue_length.load(), 3002u);
    EXPECT_EQ(shader_stack_depth, 0);
    EXPECT_EQ(shader_state_list[2999].prog_value, 1500);
    EXPECT_EQ(shader_state_list[2999].push_flag, 1);
    // Entry 3000 is the last inner pop, which restores the outer state: program 0, no push flag.
    EXPECT_EQ(shader_state_list[3000].prog_value, 0);
    EXPECT_EQ(shader_state_list[3000].push_flag, 0);
}

TEST_F(GlRenderQueue, PassHoldsTableSizeMinusOneRecords) {
    deferred_draw_mode = 1;
    // A pass can fill the quad table to its size minus one without exiting, as it can the array op
    // list below.
    for (uint32_t i = 0; i + 1 < quad_list_capacity; ++i)
        record_render_op(draw_quad, &quad_list[0], 0, 0, 0, nullptr, 0);
    EXPECT_EQ(quad_record_index, quad_list_capacity - 1);
    for (uint32_t i = 0; i + 1 < array_op_capacity; ++i)
        record_render_op(job_points, nullptr, 0, 0, 32, nullptr, 0);
    EXPECT_EQ(array_op_count, array_op_capacity - 1);
}

// ---- Immediate execution ----------------------------------------------------------------

TEST_F(GlRenderQueue, AtOnceOpsThatNeedAPassEndTheProcess) {
    // Ops that only make sense during replay end the process when run at once, each kind with its
    // own code and message.
    const char* const replay_only = "replay-only op drawn at once";
    const struct {
        uint16_t op;
        int code;
        const char* text;
    } cases[] = {{apply_lighting, 333, replay_only},     {pop_attrib, 333, replay_only},
                 {apply_shader, 333, replay_only},       {begin_texgen, 333, replay_only},
                 {begin_blend_texgen, 333, replay_only}, {color_mask, 333, replay_only},
                 {draw_meshes_lit, 333, replay_only},    {draw_meshes_lines, 333, replay_only},
                 {draw_meshes_indexed, 333, replay_only}, {draw_meshes_points, 333, replay_only},
                 {draw_ambient_batches, 333, replay_only}, {pop_to_base_shader, 333, replay_only},
                 {blend_func, 444, "blend function op drawn at once"},
                 {stencil_pass, 555, "stencil pass op drawn at once"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_FATAL_EXIT(record_render_op(c.op, nullptr, 0, 0, 0, nullptr, 0), c.code, c.text);
    }
}

// Run at once, none of these ops, including the array ops, an unknown op 99 and inline_array_op,
// adds a queue entry or an array op.
TEST_F(GlRenderQueue, AtOnceNeverAdvancesTheQueue) {
    deferred_draw_mode = 1;
    fill_queue(3);
    deferred_draw_mode = 0;
    const uint16_t ops[] = {bind_texture, enable_cap,  disable_cap, job_lod_points, job_lines,
                            job_points,   job_line_strip, pass_marker, 99,          inline_array_op};
    for (uint16_t op : ops) record_render_op(op, nullptr, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(queue_length.load(), 3u);
    EXPECT_EQ(array_op_count, 0u);
}

TEST_F(GlRenderQueue, ScratchEntryAfterAFullPassStaysInBounds) {
    deferred_draw_mode = 1;
    fill_queue(render_queue_capacity);
    deferred_draw_mode = 0;
    // A copy of the last real entry, to show that the immediate op below leaves it unchanged.
    const RenderOp last = render_queue[render_queue_capacity - 1];
    // An immediate op after a full pass writes the spare entry, never past the table.
    record_render_op(pass_marker, nullptr, 6, 123, 456, nullptr, 0);
    // The table has one entry past its capacity; an immediate op runs from there, so the queue is
    // not extended.
    const RenderOp& scratch = render_queue[render_queue_capacity];
    EXPECT_EQ(scratch.op, pass_marker);
    EXPECT_EQ(scratch.value, 123);
    EXPECT_EQ(scratch.param, 456);
    EXPECT_EQ(scratch.arg, 6);
    EXPECT_EQ(0, std::memcmp(&last, &render_queue[render_queue_capacity - 1], sizeof last));
    EXPECT_EQ(queue_length.load(), render_queue_capacity);
}

}  // namespace
