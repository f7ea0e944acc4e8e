// The LineBuffer effects while recording: the jobs they open and fill, their points and
// colours, their recorded ops, their particles and their random draws.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gl/line_buffer.h"
#include "hud/line_effects.h"
#include "hud/particle_pools.h"
#include "hud_test_support.h"
#include "overlay_test_support.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "world/landscape.h"

namespace {


struct Point {
    float x, y, z, r, g, b;
};

Point point_at(int32_t float_index) {
    const float* p = &line_buffer.positions[float_index];
    const float* c = &line_buffer.colors[float_index];
    return {p[0], p[1], p[2], c[0], c[1], c[2]};
}

// Recorded ops of a code, the job ops from array_op_list.
std::vector<RenderOp> ops_with_code(uint8_t code) {
    std::vector<RenderOp> out;
    for (const RenderOp& op : hudtest::recorded_ops())
        if (op.op == code) out.push_back(op);
    for (uint32_t i = 0; i < array_op_count; ++i)
        if (array_op_list[i].op == code) out.push_back(array_op_list[i]);
    return out;
}

class LineEffects : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        reset_particle_pools();
        animation_phase[1] = 0.25f;
    }
    void TearDown() override {
        reset_particle_pools();
        reset_render_jobs();
        GlRecordingTest::TearDown();
    }
};

TEST_F(LineEffects, CraftHitRingsByStage) {
    struct Case {
        int32_t stage;
        int32_t particles;
        float brightness;
        uint32_t draws;
    };
    const float c[2] = {100.0f, -50.0f};
    const float b = 30.0f;
    for (const Case k : {Case{1, 20, 0.95f, 1 + 10 + 1 + 20 + 20 * 6}, Case{2, 0, 0.9f, 32}, Case{20, 0, 0.0f, 32}}) {
        reset_render_pass();
        reset_render_jobs();
        reset_particle_pools();
        overlaytest::OverlayTableDraws draws;
        emit_craft_hit_rings(k.stage, c, b, 4);
        EXPECT_EQ(get_random_cursor(), k.draws);
        EXPECT_EQ(effect_particles.live_count, k.particles);
        ASSERT_EQ(render_job_counter, first_frame_job);
        ASSERT_EQ(render_job_count[first_frame_job], 40);
        const auto jobs = ops_with_code(job_lines);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].param, first_frame_job);
        EXPECT_NEAR(current_color[1], k.brightness, 1e-6f);
        const int32_t start = render_job_start[first_frame_job];
        // Both rings start on the +y side of the centre; each has 20 points.
        const Point inner = point_at(start), outer = point_at(start + 20 * 3);
        EXPECT_FLOAT_EQ(inner.x, c[0]);
        EXPECT_GE(inner.y - c[1], b);
        EXPECT_LE(inner.y - c[1], 1.2f * b + 1e-3f);
        EXPECT_FLOAT_EQ(outer.x, c[0]);
        EXPECT_GE(outer.y - c[1], 1.2f * b - 1e-3f);
        EXPECT_LE(outer.y - c[1], 1.4f * b + 1e-3f);
        EXPECT_FLOAT_EQ(inner.g, k.brightness);
        EXPECT_FLOAT_EQ(inner.r, 0.0f);
        EXPECT_LE(outer.r, k.brightness + 1e-6f);
        EXPECT_FLOAT_EQ(outer.r, outer.b);
        for (int32_t i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(point_at(start + 3 * i).z, 0.0f);
        // Segments join: the second point of one is the first of the next.
        EXPECT_FLOAT_EQ(point_at(start + 3).x, point_at(start + 6).x);
        for (int32_t i = 0; i < particle_pool_capacity && k.particles; ++i) {
            const Particle& p = effect_particles.particles[i];
            if (!particle_alive(p)) continue;
            EXPECT_EQ(p.zone, 4);
            EXPECT_FLOAT_EQ(p.decay, 0.04f);
            EXPECT_LE(std::fabs(p.position[0] - c[0]), b);
        }
    }
}

TEST_F(LineEffects, HitRingsWithTheFramesJobsUsedUpAreDropped) {
    render_job_counter = render_job_slots - 2;  // 510: the next job is the last one
    const float c[2] = {0.0f, 0.0f};
    emit_craft_hit_rings(2, c, 10.0f, 0);
    EXPECT_EQ(render_job_counter, render_job_slots - 1);
    reset_render_pass();
    overlaytest::OverlayTableDraws draws;
    const int32_t index = line_buffer_index;
    emit_craft_hit_rings(2, c, 10.0f, 0);
    EXPECT_EQ(get_random_cursor(), 32u);  // the draws are still taken
    EXPECT_EQ(line_buffer_index, index);
    EXPECT_TRUE(ops_with_code(job_lines).empty());
}

TEST_F(LineEffects, LineVerticesAreThreeBentSparksAlongTheVector) {
    open_render_job();
    overlaytest::OverlayTableDraws draws;
    const float o[2] = {10.0f, 20.0f}, v[2] = {0.0f, 100.0f};
    emit_line_vertices(o, v);
    EXPECT_EQ(job_point_count, 12);
    EXPECT_EQ(get_random_cursor(), 3u * 8u);
    const int32_t start = render_job_start[render_job_counter];
    for (int32_t s = 0; s < 3; ++s) {
        const Point a = point_at(start + 12 * s), m1 = point_at(start + 12 * s + 3), m2 = point_at(start + 12 * s + 6),
                    b = point_at(start + 12 * s + 9);
        EXPECT_FLOAT_EQ(a.x, 10.0f);  // the ends lie on the vector
        EXPECT_FLOAT_EQ(b.x, 10.0f);
        EXPECT_GE(a.y, 20.0f);
        EXPECT_LE(b.y, 120.0f);
        EXPECT_FLOAT_EQ(m1.x, m2.x);  // the kink is shared
        EXPECT_GE(m1.x, 10.0f);       // pushed by positive offsets only
        EXPECT_LE(m1.x, 10.0f + 6.6667f);
        EXPECT_FLOAT_EQ(a.b, 0.0f);
        EXPECT_GE(a.r, 0.5f);
        EXPECT_GE(a.g, 0.5f);
    }
}

TEST_F(LineEffects, WaveLineIsOneStripOf202Points) {
    for (int32_t phase : {0, 37}) {
        reset_render_pass();
        reset_render_jobs();
        overlaytest::OverlayTableDraws draws;
        const float p[3] = {0.0f, 0.0f, 40.0f}, q[3] = {300.0f, 400.0f, 0.0f};
        emit_wave_line_effect(p, q, phase);
        EXPECT_EQ(get_random_cursor(), 0u);
        const int32_t job = render_job_counter;
        ASSERT_EQ(render_job_count[job], wave_line_points);
        const auto strips = ops_with_code(job_line_strip);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].param, job);
        const int32_t start = render_job_start[job];
        const Point first = point_at(start), spiral = point_at(start + 101 * 3), last = point_at(start + 201 * 3);
        if (phase == 0) {
            EXPECT_FLOAT_EQ(first.x, 0.0f);  // the wobble starts at amplitude 0
            EXPECT_FLOAT_EQ(first.y, 0.0f);
            EXPECT_FLOAT_EQ(first.z, 40.0f);
        }
        EXPECT_FLOAT_EQ(spiral.x, 300.0f);  // radius 0 at the top
        EXPECT_FLOAT_EQ(spiral.y, 400.0f);
        EXPECT_FLOAT_EQ(spiral.z, 50.0f);
        EXPECT_NEAR(last.z, 0.0f, 1e-3f);  // down to the ground
        EXPECT_FLOAT_EQ(first.r + first.g + first.b, 3.0f);
    }
}

TEST_F(LineEffects, WavyLineStripPointsHeightsAndStipple) {
    open_render_job();
    overlaytest::OverlayTableDraws draws;
    const float s[2] = {0.0f, 0.0f}, v[2] = {315.0f, 0.0f}, colour[3] = {1.0f, 0.5f, 0.0f};
    emit_wavy_line_strip(s, v, colour, 0.0f, nullptr, false);
    EXPECT_EQ(job_point_count, 2 * wavy_line_pass_points);
    EXPECT_EQ(get_random_cursor(), 2u);  // the stipple pattern
    const int32_t start = render_job_start[render_job_counter];
    for (int32_t i = 0; i < 2 * wavy_line_pass_points; ++i) ASSERT_FLOAT_EQ(point_at(start + 3 * i).z, 0.0f) << i;
    // The first step is dark (fade 0); the sawtooth's fifth step is the brightest.
    EXPECT_FLOAT_EQ(point_at(start).r, 0.0f);
    EXPECT_FLOAT_EQ(point_at(start + 3 * 3 * 4).r, 0.0031831928f * 4.0f * 1.0f);
    EXPECT_FLOAT_EQ(point_at(start + 3 * 3 * 4).g, 0.5f * 0.0031831928f * 4.0f * 1.0f);
    const auto on = ops_with_code(enable_cap), off = ops_with_code(disable_cap);
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(on[0].param, GL_LINE_STIPPLE);
    // Raised lines keep their height above the landscape-free floor.
    reset_render_jobs();
    open_render_job();
    emit_wavy_line_strip(s, v, colour, 30.0f, nullptr, true);
    const int32_t raised = render_job_start[render_job_counter];
    EXPECT_FLOAT_EQ(point_at(raised).z, 20.0f);  // J = a - 10 (1 - 0)
}

// A line that follows the landscape stands on the ground of the cell under each point, found
// as every landscape query finds it: a point the landscape cannot place (NaN, far beyond any
// float's cell) reads the first cell.
TEST_F(LineEffects, WavyLineFollowsTheGroundOfTheCellUnderEachPoint) {
    Landscape* land = allocate_landscape();
    make_rect(&land->rect, 0.0f, 0.0f, 1024.0f, 1024.0f);  // one unit a cell
    land->height_scale = 1.0f;
    land->height_offset = -50.0f;
    const auto ground = [&](int32_t i, int32_t j, float height) {
        land->cells[landscape_index(i, j)].flags |= cell_ground;
        land->heights[landscape_index(i, j)] = height;
    };
    ground(0, 0, 80.0f);      // the first cell: 30 above the offset
    ground(100, 200, 60.0f);  // 10
    ground(300, 300, 40.0f);  // below the offset's depth: no ground
    ground(0, 200, 70.0f);    // 20
    ground(100, 0, 90.0f);    // 40
    const float nan = std::nanf(""), huge = 3.0e38f;
    const struct Case {
        float x, y, floor;
    } cases[] = {{100.5f, 200.5f, 15.0f}, {300.5f, 300.5f, 5.0f}, {5000.0f, 200.5f, 5.0f}, {nan, nan, 35.0f},
                 {huge, huge, 35.0f}, {-huge, 200.5f, 25.0f}, {100.5f, nan, 45.0f}};
    for (const Case& c : cases) {
        reset_render_jobs();
        open_render_job();
        const float s[2] = {c.x, c.y}, v[2] = {0.0f, 1.0f}, colour[3] = {1.0f, 1.0f, 1.0f};
        emit_wavy_line_strip(s, v, colour, 0.0f, land, true);
        // The first point is the start, held at the ground plus 5 (its own height is -10).
        EXPECT_FLOAT_EQ(point_at(render_job_start[render_job_counter]).z, c.floor) << c.x << ", " << c.y;
    }
    delete_landscape(land);
}

TEST_F(LineEffects, WavyLineOfAZeroVectorDrawsItsDirections) {
    open_render_job();
    overlaytest::OverlayTableDraws draws;
    const float s[2] = {5.0f, 5.0f}, v[2] = {0.0f, 0.0f}, colour[3] = {1.0f, 1.0f, 1.0f};
    emit_wavy_line_strip(s, v, colour, 0.0f, nullptr, false);
    // One direction before the passes and one per step of each: four draws each, and the pattern.
    EXPECT_EQ(get_random_cursor(), 4u + 2u + 2u * 315u * 4u);
    EXPECT_EQ(job_point_count, 2 * wavy_line_pass_points);
}

}  // namespace
