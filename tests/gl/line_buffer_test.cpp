// LineBuffer and render jobs: the job protocol, its limits and the ops it records.
#include <gtest/gtest.h>

#include "gl/line_buffer.h"
#include "layer_state_support.h"

namespace {

using GlLineBuffer = GlRecordingTest;

// Job ids start at 32, so the 480th job of a frame gets 32 + 479 = 511; a reset starts the
// numbering again at 32.
TEST_F(GlLineBuffer, JobsOfAFrameRunFrom32To511) {
    EXPECT_EQ(open_render_job(), 32);
    for (int i = 1; i < 479; ++i) open_render_job();
    EXPECT_EQ(open_render_job(), 511);  // the 480th
    reset_render_jobs();
    EXPECT_EQ(open_render_job(), 32);
}

// Mended: a job past the 480th of a frame is dropped where it ended the process. Until its
// close it appends nothing and the close records nothing; points between jobs and the next
// frame's jobs are as before.
TEST_F(GlLineBuffer, AJobPastThe480thIsDroppedUntilItsClose) {
    EXPECT_EQ(open_render_job(), 32);
    // Its point belongs to job 32; the later jobs append nothing, so the counts read below are
    // those of job 511.
    append_line_buffer_point(1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 1; i < 480; ++i) open_render_job();
    close_render_job(job_lines, 0, 0);
    EXPECT_EQ(render_job_counter, 511);
    // Only the close of job 511 added an op: closing with 0 lists the op as pending and adds no
    // queue entry.
    ASSERT_EQ(array_op_count, 1u);
    const int32_t count = render_job_count[511], start = render_job_start[511], index = line_buffer_index;
    // The 481st open returns -1, and the counter stays at 511.
    EXPECT_EQ(open_render_job(), -1);
    EXPECT_EQ(open_render_job(), -1) << "one opened inside it is dropped too";
    append_line_buffer_point(4.0f, 5.0f, 6.0f, 1.0f, 1.0f, 1.0f);
    close_render_job(job_lines, 0, 0);
    append_line_buffer_point(4.0f, 5.0f, 6.0f, 1.0f, 1.0f, 1.0f);
    // Two closes for the two dropped opens: the dropped nesting is counted, and only after the
    // last close do appends take effect again.
    close_render_job(job_points, 1, 0);
    EXPECT_EQ(render_job_counter, 511);
    EXPECT_EQ(render_job_count[511], count);
    EXPECT_EQ(render_job_start[511], start);
    EXPECT_EQ(line_buffer_index, index) << "no point of a dropped job";
    EXPECT_EQ(array_op_count, 1u) << "no op of a dropped job";
    EXPECT_EQ(queue_length.load(), 0u);
    append_line_buffer_point(7.0f, 8.0f, 9.0f, 1.0f, 1.0f, 1.0f);
    // Each point advances the index by three floats, one for each of x, y and z.
    EXPECT_EQ(line_buffer_index, index + 3) << "a point between jobs, once the dropped job is closed";
    // A frame left with a dropped job open starts clean.
    EXPECT_EQ(open_render_job(), -1);
    reset_render_jobs();
    EXPECT_EQ(open_render_job(), 32);
    append_line_buffer_point(1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(line_buffer_index, 3);
}

TEST_F(GlLineBuffer, JobSliceAndCountFollowTheAppends) {
    // The buffer is not empty here, so the job's slice starts at float 3, not 0.
    append_line_buffer_point(9, 9, 9, 1, 1, 1);  // before any job: part of no slice
    const int32_t j = open_render_job();
    append_line_buffer_point(1, 2, 3, 0.1f, 0.2f, 0.3f);
    append_line_buffer_point(4, 5, 6, 0.4f, 0.5f, 0.6f);
    close_render_job(job_lines, 0, 0);
    EXPECT_EQ(render_job_start[j], 3);
    // The start is counted in floats, the count in points: three floats per point, two points.
    EXPECT_EQ(render_job_count[j], 2);
    EXPECT_EQ(line_buffer_index, 9);
    // Float 6 is x of the second point overall, which is the job's first point.
    EXPECT_EQ(line_buffer.positions[6], 4.0f);
    // Colours share the position layout: floats 6 to 8 are the second point's r, g, b, so float 8
    // is 0.6.
    EXPECT_EQ(line_buffer.colors[8], 0.6f);
    ASSERT_EQ(array_op_count, 1u);
    EXPECT_EQ(array_op_list[0].op, job_lines);
    EXPECT_EQ(array_op_list[0].param, j);
    EXPECT_EQ(array_op_list[0].value, array_op_pending);
    EXPECT_EQ(queue_length.load(), 0u);
}

TEST_F(GlLineBuffer, EmptyJobStillRecordsItsOp) {
    const int32_t j = open_render_job();
    // Closing with 1 makes the op inline: it takes a queue entry and is marked drawn. The last
    // argument lands in the op's arg.
    close_render_job(job_lod_points, 1, 3);
    EXPECT_EQ(render_job_count[j], 0);
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(render_queue[0].op, inline_array_op);
    EXPECT_EQ(array_op_list[0].arg, 3);
    EXPECT_EQ(array_op_list[0].value, array_op_drawn);
}

TEST_F(GlLineBuffer, AJobHoldsAtMost3145728Points) {
    open_render_job();
    // The count is put one short of the limit, so one append fits and the next reaches the limit
    // and exits with 5421.
    job_point_count = job_point_limit - 1;
    append_line_buffer_point(0, 0, 0, 0, 0, 0);
    EXPECT_FATAL_EXIT(append_line_buffer_point(0, 0, 0, 0, 0, 0), 5421, "line buffer or job points full");
}

TEST_F(GlLineBuffer, AFrameHoldsAtMost8388608Points) {
    // This leaves room for exactly one point; its x, y and z fill the last three floats.
    line_buffer_index = line_buffer_floats - 3;
    append_line_buffer_point(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(line_buffer.positions[line_buffer_floats - 1], 1.0f);
    EXPECT_FATAL_EXIT(append_line_buffer_point(0, 0, 0, 0, 0, 0), 5421, "line buffer or job points full");
}

TEST_F(GlLineBuffer, ResetEmptiesTheJobTables) {
    open_render_job();
    append_line_buffer_point(0, 0, 0, 0, 0, 0);
    close_render_job(job_points, 0, 0);
    reset_render_jobs();
    // The counter goes back to 31 because an open advances it before returning it, giving 32.
    EXPECT_EQ(render_job_counter, 31);
    EXPECT_EQ(line_buffer_index, 0);
    EXPECT_EQ(job_point_count, 0);
    EXPECT_EQ(render_job_start[32], 0);
    EXPECT_EQ(render_job_count[32], 0);
}

}  // namespace
