// The LineBuffer and render jobs.
#include "gl/line_buffer.h"

#include <GL/gl.h>

#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "platform/platform.h"

// Collects coloured points into line_buffer and groups them into render jobs. open_render_job
// takes the next slot between 32 and 511 and marks where its slice starts,
// append_line_buffer_point adds points, and close_render_job stores the count and records an array
// op carrying the job index. During the replay, draw_render_job points GL's vertex and colour
// arrays at the job's slice and draws it; LOD point jobs go through draw_line_buffer_points, which
// thins the points via the index tables. Jobs do not nest: a close always applies to the most
// recently opened job.
LineBuffer line_buffer;
int32_t line_buffer_index = 0;
int32_t job_point_count = 0;
int32_t render_job_counter = first_frame_job - 1;
int32_t render_job_start[render_job_slots];
int32_t render_job_count[render_job_slots];

namespace {

// Jobs opened while the frame's jobs were used up and not yet closed.
int32_t dropped_jobs_open = 0;

}  // namespace

void append_line_buffer_point(float x, float y, float z, float r, float g, float b) {
    // This test comes first, so a dropped job's points are discarded without touching the limits.
    if (dropped_jobs_open > 0) return;
    // The index is a float index that moves by 3, and 25,165,824 is a multiple of 3, so passing
    // this test leaves room for all three floats.
    if (line_buffer_index >= line_buffer_floats || job_point_count >= job_point_limit)
        plat::fatal_exit(plat::ExitPlace::line_buffer_full);
    ++job_point_count;
    const int32_t i = line_buffer_index;
    line_buffer.positions[i] = x;
    line_buffer.positions[i + 1] = y;
    line_buffer.positions[i + 2] = z;
    line_buffer.colors[i] = r;
    line_buffer.colors[i + 1] = g;
    line_buffer.colors[i + 2] = b;
    line_buffer_index = i + 3;
}

int32_t open_render_job() {
    // The counter starts at 31, so the first open returns 32. Once it reaches 511, every open is
    // dropped, which gives 480 jobs per frame.
    if (render_job_counter >= render_job_slots - 1) {
        ++dropped_jobs_open;
        return -1;
    }
    const int32_t j = render_job_counter + 1;
    // Only the per-job count resets; line_buffer_index keeps growing, so jobs are consecutive
    // slices of the buffer.
    job_point_count = 0;
    render_job_start[j] = line_buffer_index;
    render_job_counter = j;
    return j;
}

void close_render_job(uint8_t op, int32_t value, uint8_t arg) {
    // Closes first consume the dropped openings, so no close records anything while one is
    // outstanding.
    if (dropped_jobs_open > 0) {
        --dropped_jobs_open;
        return;
    }
    const int32_t j = render_job_counter;
    // The count goes to the last opened job, whichever op closes it.
    render_job_count[j] = job_point_count;
    record_render_op(op, nullptr, arg, value, j, nullptr, 0);
}

void reset_render_jobs() {
    render_job_counter = first_frame_job - 1;
    dropped_jobs_open = 0;
    line_buffer_index = 0;
    job_point_count = 0;
    for (int i = 0; i < render_job_slots; ++i) {
        render_job_start[i] = 0;
        render_job_count[i] = 0;
    }
}

void draw_line_buffer_points(int32_t type, int32_t start, int32_t count) {
    if (type >= 8) type = 7;
    // Draws only when deferred_draw_mode is exactly 1.
    if (deferred_draw_mode != 1 || !gl_calls_allowed()) return;
    glVertexPointer(3, GL_FLOAT, 0, line_buffer.positions + start);
    glColorPointer(3, GL_FLOAT, 0, line_buffer.colors + start);
    // With a negative type the array pointers are still set, but nothing is drawn.
    if (type < 0) return;
    if (type == 0) {
        glDrawArrays(GL_POINTS, 0, count);
        return;
    }
    // Example: count 100 with type 2 draws 100 >> 2 = 25 points using indices 0, 4, …, 96 from
    // table 2, all below count and relative to start.
    glDrawElements(GL_POINTS, count >> type, GL_UNSIGNED_INT, lod_index_tables[type]);
}

void draw_render_job(uint8_t op, uint8_t arg, int32_t job) {
    // The job index is checked against the table bounds before it is read.
    if (job < 0 || job >= render_job_slots) return;
    const int32_t start = render_job_start[job];
    const int32_t count = render_job_count[job];
    GLenum mode;
    switch (op) {
        case job_lod_points:
            draw_line_buffer_points(arg, start, count);
            return;
        case job_lines: mode = GL_LINES; break;
        case job_points: mode = GL_POINTS; break;
        case job_line_strip: mode = GL_LINE_STRIP; break;
        default: return;
    }
    // Ops other than the four array ops have already returned before this check.
    if (deferred_draw_mode != 1 || !gl_calls_allowed()) return;
    glVertexPointer(3, GL_FLOAT, 0, line_buffer.positions + start);
    glColorPointer(3, GL_FLOAT, 0, line_buffer.colors + start);
    glDrawArrays(mode, 0, count);
}
