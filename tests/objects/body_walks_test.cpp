// The walks of the platform body that could run for ever: hair lines along a segment of no
// length, and the ramp and ground spiral with a step count that is negative, zero, undefined
// or endless. Each ends, with the number of steps pinned.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gl/render_queue.h"
#include "models/shapes/shape_library.h"
#include "recorded_draw_support.h"
#include "objects/platform_body.h"
#include "objects/platform_body_steps.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class BodyWalks : public gltest::GlTest {
protected:
    std::unique_ptr<Outline> o = std::make_unique<Outline>();
    int32_t saved_circle = 0;
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        if (world.zone_slots[0] == nullptr) world.zone_slots[0] = new Zone();
        world.zone_slots[0]->item_count = 0;
        *o = Outline{};
        o->segment_count = 0;
        o->sides = 8;
        o->radius = 40.0f;
        o->owner_zone = 0;
        saved_circle = circle_list_r5[0];
        circle_list_r5[0] = 4321;  // one call per walk step
        gltest::load_ortho_view(1000.0, 1000.0);
    }
    void TearDown() override {
        circle_list_r5[0] = saved_circle;
        rdtest::reset_layer();
        GlTest::TearDown();
    }
    int32_t ramp_steps() {
        BodyBuild b{};
        b.outline = o.get();
        b.step = 6.283f / 8.0f;
        const std::vector<RenderOp> ops = rdtest::record_ops([&] { gltest::capture_feedback([&] { draw_body_ramps(b); }); });
        return rdtest::count_ops(ops, call_list, 4321);
    }
};

TEST_F(BodyWalks, RampAndSpiralStepCounts) {
    struct Case {
        uint8_t band, line;
        float top, helix_top, pitch;
        int32_t steps;
    };
    const Case cases[] = {
        {1, 0, 60.0f, 100.0f, 10.0f, 4},    // up from 60 by 10 until 100
        {1, 0, 60.0f, -100.0f, 10.0f, 10},  // down from 0 by 10 to -100
        {1, 0, 60.0f, 100.0f, -1.0f, 0},    // a negative step count draws no step
        {1, 0, 60.0f, 100.0f, nan, 0},
        {1, 0, 60.0f, 100.0f, 0.0f, 1},     // an endless rise: one step past the top
        {1, 0, 60.0f, 100.0f, inf, 1},      // no rise at all: one step, then it stops
        {1, 0, 60.0f, 40.0f, 10.0f, 0},     // the top already above the ramp's end
        {0, 1, 60.0f, 0.0f, 10.0f, 10},     // ground spiral up to the top
        {0, 1, -60.0f, 0.0f, 10.0f, 10},
        {0, 1, 60.0f, 0.0f, -5.0f, 0},
        {0, 1, 60.0f, 0.0f, inf, 1},
        {0, 1, nan, 0.0f, 10.0f, 0},
    };
    for (const Case& c : cases) {
        o->helix_band = c.band;
        o->helix_line = c.line;
        o->top_height = c.top;
        o->helix_top = c.helix_top;
        o->helix_pitch = c.pitch;
        EXPECT_EQ(ramp_steps(), c.steps) << "top " << c.top << " end " << c.helix_top << " pitch " << c.pitch;
    }
}

TEST_F(BodyWalks, ASegmentOfNoLengthGrowsNoHairLines) {
    // One live segment of no length against the same outline without it: what the body adds
    // for that segment, pinned, with no hair-line walk along it.
    const float colour[3] = {0.0f, 0.0f, 0.0f};
    auto lines_of = [&](int32_t segments) {
        *o = Outline{};
        o->sides = 4;
        o->radius = 40.0f;
        o->top_height = 60.0f;
        o->show_top = 0;
        o->segment_count = segments;
        o->segments[0] = OutlineSegment{{30.0f, 30.0f}, {30.0f, 30.0f}, {0.0f, 0.0f}, 1};
        world.zone_slots[0]->item_count = 0;
        int32_t lines = 0;
        rdtest::record_ops([&] {
            for (const auto& p : gltest::capture_feedback(
                     [&] { draw_platform_body(o.get(), false, false, colour, false, false, false, true); }, 1 << 22))
                lines += p.kind == GL_LINES;
        });
        return lines;
    };
    // The segment's three corner lines from its start, and no hair line.
    EXPECT_EQ(lines_of(1) - lines_of(0), 3);
}

}  // namespace
