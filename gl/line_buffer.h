// The LineBuffer and render jobs: the recording thread writes coloured points into slices
// (render jobs) of a large static pair of arrays and records one array op per job; the
// replay draws each job from client arrays in one call.
#pragma once

#include <cstdint>

constexpr int32_t line_buffer_points = 8388608;
constexpr int32_t line_buffer_floats = line_buffer_points * 3;  // 25,165,824
constexpr int32_t job_point_limit = 3145728;
constexpr int32_t render_job_slots = 512;
constexpr int32_t first_frame_job = 32;  // jobs opened by the protocol take 32..511

struct LineBuffer {
    float positions[line_buffer_floats];  // x, y, z
    float colors[line_buffer_floats];     // r, g, b at the same index
};

extern LineBuffer line_buffer;
extern int32_t line_buffer_index;   // float index of the next free point
extern int32_t job_point_count;     // points appended since the current job was opened
extern int32_t render_job_counter;  // last job opened; 31 at the start of a frame
extern int32_t render_job_start[render_job_slots];  // float index of each job's slice
extern int32_t render_job_count[render_job_slots];  // points of each job

// Exit 5421 when the buffer holds 8,388,608 points or the job 3,145,728. Nothing while a
// dropped job is open.
void append_line_buffer_point(float x, float y, float z, float r, float g, float b);
// Opens the next job and returns its index. A burst of hits can use up the frame's 480 jobs;
// a job opened after that is dropped: -1, and until its close the points appended are left
// out and the close records nothing, so the effect is not drawn. The effect still takes its
// random draws. Every opening is closed, dropped or not.
int32_t open_render_job();
// Stores the open job's count and records its array op (55..58) with param = the job.
// value 1 draws it at its place in the queue, 0 after the pass. Ends a dropped job.
void close_render_job(uint8_t op, int32_t value, uint8_t arg);
// Empties the buffer and the job tables and sets the counter to 31 (begin_render_frame); no
// dropped job stays open.
void reset_render_jobs();

// Main thread, during the replay (the vertex and colour arrays are enabled): draws `count`
// points from float index `start`, every 2^type-th point for type 1..7 (8 and above as 7),
// nothing for a negative type or while deferred_draw_mode is clear.
void draw_line_buffer_points(int32_t type, int32_t start, int32_t count);
// Main thread, during the replay: draws job `job` for array op `op` (arg = LOD type).
void draw_render_job(uint8_t op, uint8_t arg, int32_t job);
