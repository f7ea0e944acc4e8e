// The heading emblem and the spoke fan recorded: turns, sizes, the ring counter, and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl/layer_state_support.h"
#include "hud/heading_emblem.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"

namespace {

// Distinct ids let each recorded call be traced to the emblem, band or parabola list.
constexpr int32_t emblem_id = 7001, band_id = 7002, parabola_id = 7003;

class HeadingEmblem : public GlRecordingTest {
protected:
    int32_t saved_emblem = 0, saved_band = 0, saved_parabola = 0;
    // The three list slots are saved and pointed at the ids, then restored in TearDown so later
    // tests see the library's own values.
    void SetUp() override {
        GlRecordingTest::SetUp();
        saved_emblem = model_library.object_list_ids[2][65];
        saved_band = band_strip_list[0];
        saved_parabola = parabola_list[0];
        model_library.object_list_ids[2][65] = emblem_id;
        band_strip_list[0] = band_id;
        parabola_list[0] = parabola_id;
    }
    void TearDown() override {
        model_library.object_list_ids[2][65] = saved_emblem;
        band_strip_list[0] = saved_band;
        parabola_list[0] = saved_parabola;
        GlRecordingTest::TearDown();
    }
    // Copies the queue up to its current length.
    std::vector<RenderOp> ops() const { return std::vector<RenderOp>(render_queue, render_queue + queue_length.load()); }
};

const float zero2[2] = {0.0f, 0.0f};
const float red[3] = {1.0f, 0.0f, 0.0f};

// The turn of the first emblem copy: its matrix's x axis is (cos a, sin a) x 0.2 u.
float turn_of(const RenderOp& op) { return std::atan2(op.matrix[1], op.matrix[0]) * 180.0f / 3.14159265f; }

// The turn is measured anticlockwise from +y: heading (1, 0) gives -90 degrees and (0, -1) gives
// 180.
TEST_F(HeadingEmblem, TurnsToItsHeadingFromPlusY) {
    const struct {
        float hx, hy, degrees;
    } cases[] = {{1.0f, 0.0f, -90.0f}, {-1.0f, 0.0f, 90.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 180.0f}};
    for (const auto& c : cases) {
        reset_render_pass();
        draw_heading_emblem(Vec2{}, Vec2{c.hx, c.hy}, 0.0f, 1, 0, 10.0f, 5.0f, red, 0, 0, zero2);
        const std::vector<RenderOp> recorded = ops();
        // Two ops: the emblem and its mirror copy.
        ASSERT_EQ(recorded.size(), 2u);
        EXPECT_EQ(recorded[0].value, emblem_id);
        // The recorded turn converts degrees with 3.1415 / 180.
        EXPECT_NEAR(std::remainder(turn_of(recorded[0]) - c.degrees * 3.1415f / 3.14159265f, 360.0f), 0.0f, 0.05f)
            << c.hx << " " << c.hy;
        // At total 1 and progress 0 the emblem is scaled 0.2.
        EXPECT_NEAR(std::hypot(recorded[0].matrix[0], recorded[0].matrix[1]), 0.2f, 1e-5f);
        // The mirror copy 1.5 lower, flipped in x.
        EXPECT_NEAR(recorded[1].matrix[14] - recorded[0].matrix[14], -1.5f, 1e-5f);
        EXPECT_NEAR(recorded[1].matrix[0], -recorded[0].matrix[0], 1e-6f);
    }
    EXPECT_EQ(matrix_stack_depth, 0);
}

// Size is 0.2 x (1 - progress / total): 5 of 10 gives 0.1 and 10 of 10 gives 0, while a total of 0
// keeps 0.2.
TEST_F(HeadingEmblem, ShrinksWithProgressAndCountsItsDraws) {
    const Vec2 heading{0.0f, 1.0f};
    const struct {
        int32_t total, progress;
        float size;
    } cases[] = {{10, 0, 0.2f}, {10, 5, 0.1f}, {10, 10, 0.0f}, {0, 3, 0.2f}};
    for (const auto& c : cases) {
        reset_render_pass();
        const int32_t before = emblem_ring_counter;
        draw_heading_emblem(Vec2{}, heading, 0.0f, c.total, c.progress, 10.0f, 5.0f, red, 0, 0, zero2);
        EXPECT_NEAR(ops()[0].matrix[0], c.size, 1e-6f) << c.progress << "/" << c.total;
        // Each draw either increments the counter or restarts it at 1.
        EXPECT_TRUE(emblem_ring_counter == before + 1 || emblem_ring_counter == 1);
    }
    // The counter restarts at a ring: with total 1 and progress 0 every call rings.
    for (int32_t i = 0; i < 3; ++i) {
        draw_heading_emblem(Vec2{}, heading, 0.0f, 1, 0, 10.0f, 5.0f, red, 0, 0, zero2);
        EXPECT_EQ(emblem_ring_counter, 1);
    }
    // With total 10 and a progress the counter runs on until a progress of 0 after ten.
    emblem_ring_counter = 3;
    draw_heading_emblem(Vec2{}, heading, 0.0f, 10, 0, 10.0f, 5.0f, red, 0, 0, zero2);
    EXPECT_EQ(emblem_ring_counter, 4);
    emblem_ring_counter = 10;
    draw_heading_emblem(Vec2{}, heading, 0.0f, 10, 4, 10.0f, 5.0f, red, 0, 0, zero2);
    EXPECT_EQ(emblem_ring_counter, 11);
    draw_heading_emblem(Vec2{}, heading, 0.0f, 10, 0, 10.0f, 5.0f, red, 0, 0, zero2);
    EXPECT_EQ(emblem_ring_counter, 1);
}

TEST_F(HeadingEmblem, SpokeFanTurnsAndShortensWithProgress) {
    const float centre[2] = {10.0f, 20.0f};
    const float scale[3] = {20.0f, 15.0f, 1.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const struct {
        int32_t progress, total, count;
        uint8_t jitter, bands;
        int64_t draws;
    } cases[] = {{0, 10, 10, 0, 0, 20}, {9, 10, 10, 0, 0, 20}, {3, 10, 30, 1, 1, 90}, {0, 10, 0, 1, 0, 0}};
    for (const auto& c : cases) {
        reset_render_pass();
        set_live_rand(true);
        // Seeding the stream lets the test count how many values the fan drew.
        crt_srand(12345);
        draw_spoke_fan(centre, 40.0f, scale, c.jitter, c.bands, white, 0, 20.0f, c.progress, c.total, c.count);
        uint32_t s = 12345;
        int64_t draws = 0;
        while (s != crt_rand_state) s = s * 214013u + 2531011u, ++draws;
        EXPECT_EQ(draws, c.draws);
        const std::vector<RenderOp> recorded = ops();
        // One op per spoke.
        ASSERT_EQ(int32_t(recorded.size()), c.count);
        if (c.count == 0) continue;
        // A nonzero bands flag picks the band strip; otherwise the parabola list is used.
        EXPECT_EQ(recorded[0].value, c.bands ? band_id : parabola_id);
        for (const RenderOp& op : recorded) {
            // The white input comes out with a red channel between 0.4 and 1.
            EXPECT_GE(op.color[0], 0.4f - 1e-6f);
            EXPECT_LE(op.color[0], 1.0f + 1e-6f);
        }
        // Jitter moves the spokes, so exact placement is only checked without it.
        if (c.jitter) continue;
        // Spoke 0: turned 90 g about z, then -90 about y, out by the distance; its length g x 20.
        const float g = 1.0f - float(c.progress) / float(c.total);
        const RenderOp& first = recorded[0];
        // At progress 9 of 10, g = 0.1 and a = 9 degrees: the spoke sits near (10 - 6.26, 20 +
        // 39.51) = (3.74, 59.51) and is 2 long.
        const float a = 90.0f * g * 3.1415f / 180.0f;
        EXPECT_NEAR(first.matrix[12], 10.0f - 40.0f * std::sin(a), 1e-3f);
        EXPECT_NEAR(first.matrix[13], 20.0f + 40.0f * std::cos(a), 1e-3f);
        // z is the 20.0f passed to the fan.
        EXPECT_NEAR(first.matrix[14], 20.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(first.matrix[0], first.matrix[1], first.matrix[2]), 20.0f * g, 1e-3f);
    }
}

}  // namespace
