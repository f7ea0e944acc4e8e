// Replay throughput of the RenderQueue under the real GL: a full pass of 75,000 ops,
// recorded first and replayed alone, then recorded on a worker thread while the main
// thread replays it (as the game frame does). Prints ops per second.
//
//   bench_replay [passes]      (needs a display: xvfb-run -a -s -noreset build-*/bench/bench_replay)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gl/cached_lists.h"
#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "platform/platform.h"

namespace {

// Both handles stay zero until make_gl_objects runs, and every recorded pass then refers to them
// by value.
GLuint small_list = 0;
GLuint texture = 0;

// This needs a current context and loaded entry points, which is why main calls it only after
// load_gl_entry_points; the list is built between open_guarded_list and close_guarded_list.
void make_gl_objects() {
    small_list = glGenLists(1);
    open_guarded_list(small_list);
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.02f, -0.02f, 0.0f);
    glVertex3f(0.02f, -0.02f, 0.0f);
    glVertex3f(0.0f, 0.02f, 0.0f);
    glEnd();
    close_guarded_list();
    uint8_t texels[4 * 4 * 4];
    // The 4 x 4 RGBA texture has 64 bytes, and i * 4 runs from 0 to 252, so every value fits in a
    // uint8_t.
    for (int i = 0; i < 64; ++i) texels[i] = static_cast<uint8_t>(i * 4);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The minification filter must be set to a non-mipmap filter, because only level 0 is
    // uploaded; the default filter uses mipmaps and would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// A full pass: 75,000 queue entries, a mix like a zone pass (lists under their own matrix
// and colour, state ops, textured quads and a few point jobs).
void record_full_pass() {
    // ops counts the queue entries each branch is taken to add, and the loop stops once they reach
    // render_queue_capacity.
    uint32_t ops = 0;
    int i = 0;
    while (ops < render_queue_capacity) {
        // When fewer than 2 entries are left, the first branch (1 entry) is forced, so the state
        // pair that counts 2 can never push ops past the capacity.
        const uint32_t left = render_queue_capacity - ops;
        // kind 0 to 5 records a list (six in ten), 6 and 7 a quad, 8 a point job and 9 a state
        // pair. Quads and jobs fall through to the state pair once their own stores are full.
        const int kind = i % 10;
        // The values span -1 to just under 1; for example, i = 96 gives 96 / 48.5 - 1 ≈ 0.98.
        // Moduli 97 and 89 keep x and y from repeating together.
        const float x = static_cast<float>(i % 97) / 48.5f - 1.0f;
        const float y = static_cast<float>(i % 89) / 44.5f - 1.0f;
        if (kind < 6 || left < 2) {
            push_matrix();
            translate_matrix(x, y, 0.0f);
            // This maps x and y from [-1, 1] into [0, 1] for the red and green values.
            set_gl_color(x * 0.5f + 0.5f, y * 0.5f + 0.5f, 0.5f);
            call_display_list(static_cast<int32_t>(small_list));
            pop_matrix();
            ops += 1;
        } else if (kind < 8 && quad_record_index + 1 < quad_list_capacity) {
            // This is taken only while the quad list has room for another record.
            const Vec3 c{0.8f, 0.7f, 0.6f};
            emit_quad(texture, Vec3{x, y, 0}, Vec3{x, y + 0.03f, 0}, Vec3{x + 0.03f, y + 0.03f, 0},
                      Vec3{x + 0.03f, y, 0}, c, 1.0f);
            ops += 1;
        } else if (kind == 8 && render_job_counter < render_job_slots - 1 && array_op_count + 1 < array_op_capacity) {
            // This is taken only while a job slot and an array op remain. It adds 16 points in a
            // row 0.01 apart and counts as one entry.
            open_render_job();
            for (int p = 0; p < 16; ++p)
                append_line_buffer_point(x + 0.01f * p, y, 0.0f, 1.0f, 1.0f, 0.0f);
            close_render_job(job_points, 1, 0);
            ops += 1;
        } else {
            enable_gl_cap(GL_DEPTH_TEST);
            disable_gl_cap(GL_DEPTH_TEST);
            ops += 2;
        }
        ++i;
    }
}

// The identity modelview is copied into current_matrix so the recorded matrix ops start from it.
// Pass and job state are cleared, and deferred_draw_mode is set to 1 before recording; main sets
// it back to 0 after each replay.
void begin_pass() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGetFloatv(GL_MODELVIEW_MATRIX, current_matrix);
    reset_render_pass();
    reset_render_jobs();
    deferred_draw_mode = 1;
}

// This returns the counter ticks elapsed divided by the tick frequency.
double seconds_since(int64_t start) {
    return static_cast<double>(plat::perf_counter() - start) / static_cast<double>(plat::perf_frequency());
}

}  // namespace

int main(int argc, char** argv) {
    // A missing or non-numeric argument gives at least 1 pass, and the default is 10.
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    plat::WindowHandle window = plat::create_window("quelb replay bench", false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return 1;
    }
    bind_gl_thread();
    load_gl_entry_points(plat::gl_proc_address);
    glViewport(0, 0, 640, 480);
    make_gl_objects();
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // Replay runs until this event is set, and it is reset after each replay so the next pass
    // waits again.
    plat::Event* done = plat::create_event(true, false);
    double record_s = 0.0, replay_s = 0.0, overlapped_s = 0.0;
    uint32_t length = 0;
    for (int p = 0; p < passes; ++p) {
        // Recorded first, then replayed alone.
        begin_pass();
        int64_t t0 = plat::perf_counter();
        record_full_pass();
        record_s += seconds_since(t0);
        // The first pass's length serves as the op count for all three rates; both recordings
        // start from the same reset state and the same deterministic loop.
        length = queue_length.load();
        // The event is set before replaying, so the replay drains a queue that is already
        // complete, which times the replay alone.
        plat::set_event(done);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // This finish keeps the clear and earlier GL work out of the timed span.
        glFinish();
        t0 = plat::perf_counter();
        replay_render_queue_until(done);
        // This finish makes the timed span include the GPU work the replay queued.
        glFinish();
        replay_s += seconds_since(t0);
        plat::reset_event(done);
        deferred_draw_mode = 0;

        // Recorded on a worker while this thread replays.
        begin_pass();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        t0 = plat::perf_counter();
        // The worker records into the same queue while this thread replays. It signals done only
        // after the last entry is recorded.
        std::thread worker([&] {
            record_full_pass();
            plat::set_event(done);
        });
        replay_render_queue_until(done);
        glFinish();
        overlapped_s += seconds_since(t0);
        // The join happens after the timer stops, so thread teardown is not timed.
        worker.join();
        plat::reset_event(done);
        deferred_draw_mode = 0;
        plat::swap_buffers(window);
        glFinish();
    }
    // For example, 75,000 ops over 10 passes gives 750,000 ops.
    const double ops = static_cast<double>(length) * passes;
    // The quad and array counts are those left by the last recorded pass.
    std::printf("pass: %u ops (%u quads, %u array ops), %d passes\n", length, quad_record_index,
                array_op_count, passes);
    std::printf("record alone:         %8.2f ms/pass  %12.0f ops/s\n", 1e3 * record_s / passes, ops / record_s);
    std::printf("replay alone:         %8.2f ms/pass  %12.0f ops/s\n", 1e3 * replay_s / passes, ops / replay_s);
    std::printf("record while replay:  %8.2f ms/pass  %12.0f ops/s\n", 1e3 * overlapped_s / passes,
                ops / overlapped_s);
    return 0;
}
