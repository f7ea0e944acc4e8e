// The random draws of the shape library, the driver's order and its frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "math/draw_counting_support.h"
#include "models/shape_test_support.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"

namespace {

using namespace shapetest;

// An empty subclass: the tests here take all their set-up from ShapeGlTest.
class ShapeDrawsTest : public ShapeGlTest {};

// Each step takes its draws from the start-up's seed in the driver's order, and the driver
// as a whole takes their sum.
TEST_F(ShapeDrawsTest, EveryStepTakesItsDraws) {
    // Counts are compared by index below, so step_draws must name its tables in the same order as
    // shape_build_steps.
    for (int32_t i = 0; i < shape_build_step_count; ++i)
        ASSERT_STREQ(step_draws[i].table, shape_build_steps[i].table) << "step " << i + 1;

    glcap::start_capture();
    set_live_rand(true);
    crt_srand(123456);
    // The steps run under an identity modelview pushed for them; the pop restores the caller's
    // matrix.
    glPushMatrix();
    glLoadIdentity();
    int64_t sum = 0;
    for (int32_t i = 0; i < shape_build_step_count; ++i) {
        const uint32_t before = crt_rand_state;
        shape_build_steps[i].build();
        const int64_t draws = live_draws_between(before, crt_rand_state);
        sum += draws;
        EXPECT_EQ(draws, step_draws[i].draws) << "step " << i + 1 << " " << step_draws[i].table;
    }
    glPopMatrix();

    // Reseeding with the same seed lets the driver's total be compared with the per-step sum taken
    // above.
    crt_srand(123456);
    const uint32_t before = crt_rand_state;
    build_shape_lists();
    glcap::stop_capture();
    EXPECT_EQ(live_draws_between(before, crt_rand_state), sum);
    EXPECT_EQ(sum, driver_draws);
}

// A ribbon takes six draws per point, whatever the values: 12 to 15 points each.
TEST_F(ShapeDrawsTest, RibbonsTakeSixDrawsPerPoint) {
    // Three seeds show the draw count does not depend on the values drawn.
    for (uint32_t seed : {1u, 77u, 123456u}) {
        glcap::start_capture();
        crt_srand(seed);
        const uint32_t before = crt_rand_state;
        build_ribbon_lists();
        glcap::stop_capture();
        int64_t points = 0;
        for (int32_t id : ribbon_lists) {
            const std::vector<glcap::Block> blocks = blocks_of(id);
            ASSERT_EQ(blocks.size(), 1u);
            // The point count is half the block's v entries less one: 28 entries give 13 points.
            const int64_t n = int64_t(blocks[0].v.size()) / 2 - 1;
            EXPECT_GE(n, 12);
            EXPECT_LE(n, 15);
            points += n;
        }
        EXPECT_EQ(live_draws_between(before, crt_rand_state), 6 * points) << "seed " << seed;
    }
    // The ribbons were just rebuilt from other seeds; the whole library is built again afterwards.
    build_library_captured();
}

TEST_F(ShapeDrawsTest, EveryTableIsFilledWithItsOwnLists) {
    std::set<int32_t> seen;
    for (int32_t i = 0; i < shape_build_step_count; ++i) {
        const ShapeBuildStep& step = shape_build_steps[i];
        // Steps without an id table are skipped; across all the others, no id may fill two slots.
        if (!step.ids) continue;
        for (int32_t k = 0; k < step.id_count; ++k) {
            EXPECT_TRUE(glIsList(GLuint(step.ids[k]))) << step.table << "[" << k << "]";
            EXPECT_TRUE(seen.insert(step.ids[k]).second) << step.table << "[" << k << "] shares its id";
        }
    }
}

// The lists that call others find them built: every list a list calls exists before it.
TEST_F(ShapeDrawsTest, CalledListsAreBuiltFirst) {
    std::set<int32_t> built;
    for (const ShapeBuildStep& step : shape_build_steps) {
        if (!step.ids) continue;
        for (int32_t k = 0; k < step.id_count; ++k) {
            const std::vector<glcap::Op>* ops = glcap::captured_ops(step.ids[k]);
            // A list with no captured ops is skipped without being added to built, so a later list
            // calling it fails the check.
            if (!ops) continue;
            for (const glcap::Op& op : *ops)
                if (op.kind == glcap::Op::call_list) {
                    EXPECT_TRUE(built.count(int32_t(op.u))) << step.table << " calls a list not built yet";
                }
            built.insert(step.ids[k]);
        }
    }
    EXPECT_TRUE(built.count(circle_list_r5[0]));
}

TEST_F(ShapeDrawsTest, DriverLeavesTheMatrixStackAsItFoundIt) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3.0f, -2.0f, 7.0f);
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    glPushMatrix();
    GLint depth_before = 0, depth_after = 0;
    float before[16], after[16];
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    build_library_captured();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(depth_after, depth_before);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
    // The matrix, the stack depth and the compile guard must all be as they were after the full
    // build.
    EXPECT_EQ(list_compile_guard, 0);
    glPopMatrix();
}

// Run inside the death test: what the process held when it ended.
int32_t outer_list = 0;
int32_t nested_slot = 0;
void report_open_list() {
    GLint open = 0;
    glGetIntegerv(GL_LIST_INDEX, &open);
    // The success text needs GL still compiling the outer list and the nested slot holding a new
    // id of its own.
    std::fprintf(stderr, "%s\n", open == outer_list && nested_slot != 0 && nested_slot != outer_list
                                     ? "outer list still open, new id stored"
                                     : "state differs");
}

// The pattern wants the 9499 fatal line first and the hook's report after it, so the hook runs
// after the message and finds the outer list still open and the new id stored.
TEST_F(ShapeDrawsTest, OpeningAListInsideAnotherEnds9499WithoutOpeningIt) {
    EXPECT_EXIT(
        {
            plat::add_shutdown_hook(report_open_list);
            open_shape_list(&outer_list);
            open_shape_list(&nested_slot);
        },
        ::testing::ExitedWithCode(plat::exit_status_for(9499)),
        fatal_exit_line(9499, "display list opened inside another") + "(.|\n)*outer list still open, new id stored");
}

}  // namespace
