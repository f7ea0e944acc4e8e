// Lift bodies: their draws, what they call in recorded form, the 160 compiled lists, and a
// picture of one for a person to look at (lift_star.png in the build folder).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "object_draw_support.h"
#include "objects/lift_star.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"

namespace {

// Same value as the default seed of draws_of. PictureOfOneBody seeds crt_srand with it just before
// compiling the body, so the picture's random choices repeat from run to run.
constexpr uint32_t seed = 909808;

using objtest::draws_of;

// Stand-in library objects (a coloured cross each) and stand-in ids for the start-up lists
// the body calls, restored afterwards.
class LiftStarTest : public gltest::GlProgramTest {
protected:
    // SetUp takes byte copies of band_cylinder_lods_c (8 entries) and doodle_lists (20 entries),
    // and TearDown writes them back. This keeps the ids this fixture writes into those tables from
    // reaching later tests.
    int32_t saved_bands[8], saved_doodles[20];
    // These are the first ids written into band_cylinder_lods_c and doodle_lists. The recording
    // tests sort each call_list op into a post, a doodle or a library object by comparing its id
    // with these two bases.
    int32_t post_base = 0, doodle_base = 0;

    void SetUp() override {
        GlProgramTest::SetUp();
        // Stop here if the base fixture could not set up GL, before any global table is copied or
        // changed.
        if (HasFatalFailure()) return;
        std::memcpy(saved_bands, band_cylinder_lods_c, sizeof saved_bands);
        std::memcpy(saved_doodles, doodle_lists, sizeof saved_doodles);
        // SetUp runs before every test, but this flag is static, so the crosses are compiled once
        // per process. Later tests reuse the list ids left in model_library.
        static bool objects = false;
        if (!objects) {
            objects = true;
            compile_stand_in_objects();
        }
        // Stand-in ids past every stand-in object (lists compiled before may push those high),
        // so a recorded call names one table only.
        const int32_t* ids = &model_library.object_list_ids[0][0];
        // The bases start above the largest object list id. For example, if that id is 1200, the
        // band ids are 1201..1208, doodle_base is 1209 and the doodle ids are 1209..1228. The
        // three id ranges cannot overlap.
        post_base = *std::max_element(ids, ids + library_groups * library_group_objects) + 1;
        doodle_base = post_base + 8;
        for (int32_t i = 0; i < 8; ++i) band_cylinder_lods_c[i] = post_base + i;
        for (int32_t i = 0; i < 20; ++i) doodle_lists[i] = doodle_base + i;
    }
    // Each library slot k gets 60 x 60 bounds centred on the origin and a list that draws two
    // crossing lines. k / library_group_objects is the group and k % library_group_objects is the
    // index within it. Red rises by 0.08 per group, so the groups can be told apart in the
    // picture.
    static void compile_stand_in_objects() {
        for (int32_t k = 0; k < library_groups * library_group_objects; ++k) {
            make_rect(&model_library.object_bounds[k], -30.0f, -30.0f, 30.0f, 30.0f);
            compile_shape_list(&model_library.object_list_ids[k / library_group_objects][k % library_group_objects], [&] {
                glColor3f(0.4f + 0.08f * float(k / library_group_objects), 0.9f, 0.5f);
                glBegin(GL_LINES);
                glVertex3f(-30, 0, 0), glVertex3f(30, 0, 0), glVertex3f(0, -30, 0), glVertex3f(0, 30, 0);
                glEnd();
            });
            // All 7 impostor levels of slot k point at the slot's own object list. Whatever level
            // the body picks, it draws the same cross.
            for (int32_t j = 0; j < 7; ++j) model_library.impostor_list_ids[j][k] = model_library.object_list_ids[k / library_group_objects][k % library_group_objects];
        }
    }
    // The two tables are restored before the base fixture tears GL down.
    void TearDown() override {
        std::memcpy(band_cylinder_lods_c, saved_bands, sizeof saved_bands);
        std::memcpy(doodle_lists, saved_doodles, sizeof saved_doodles);
        GlProgramTest::TearDown();
    }

    // reset_render_pass empties the queue first, so each call returns only this body's ops.
    // deferred_draw_mode is set back to 0 afterwards so that later GL calls are made directly
    // rather than queued.
    static std::vector<RenderOp> record(int32_t level, int32_t body_seed) {
        reset_render_pass();
        load_identity_current_matrix();
        deferred_draw_mode = 1;
        draw_lift_star_shape(&model_library, Vec3{0, 0, 0}, Vec3{1, 1, 1}, level, body_seed);
        deferred_draw_mode = 0;
        return std::vector<RenderOp>(render_queue, render_queue + queue_length.load());
    }
};

// One draw a floor-spiral step: 125.66 / (0.1 + 0.05 level) steps of a float walk.
constexpr int64_t level_draws[8] = {1257, 838, 629, 503, 419, 360, 315, 280};

// Each level is checked with three very different body seeds. This shows the draw count depends on
// the level alone.
TEST_F(LiftStarTest, EachFloorSpiralStepTakesOneDraw) {
    for (int32_t l = 0; l < 8; ++l) {
        for (int32_t b : {0, 5, 20000}) {
            EXPECT_EQ(draws_of([&] { record(l, b); }), level_draws[l]) << "level " << l << " seed " << b;
        }
    }
}

// Each case gives the seed, the level, the expected arm count, whether doodles appear, and the
// band index every post should call.
TEST_F(LiftStarTest, ArmsPostsAndDoodlesFollowTheSeed) {
    struct Case {
        int32_t seed, level;
        int32_t arms;
        bool doodles;
        int32_t band;
    };
    // 16384 = 4 x 4096: two arms, and u >= 0.5: no doodles. 5: three arms with doodles.
    const Case cases[] = {{16384, 0, 2, false, 2}, {5, 3, 3, true, 5}, {7, 7, 5, true, 7}, {32766, 6, 4, false, 7}};
    for (const Case& c : cases) {
        const std::vector<RenderOp> ops = record(c.level, c.seed);
        int32_t objects = 0, posts = 0, doodles = 0;
        std::vector<Vec3> post_at;
        for (const RenderOp& op : ops) {
            if (op.op != call_list) continue;
            // The checks run from the top range down: ids at or above doodle_base are doodles, ids
            // from post_base up to doodle_base are posts, and anything lower is a library object.
            if (op.value >= doodle_base) {
                ++doodles;
            } else if (op.value >= post_base) {
                ++posts;
                // In these cases the band index is the level plus 2, held at 7: level 0 gives 2,
                // level 3 gives 5, and levels 6 and 7 both give 7.
                EXPECT_EQ(op.value, post_base + c.band);
                // Elements 12 to 14 of the column-major matrix are its translation, which is where
                // the post was placed.
                post_at.push_back(Vec3{op.matrix[12], op.matrix[13], op.matrix[14]});
            } else {
                ++objects;
                // The stand-in objects were compiled in order: group g's at g x 150 from the first.
                EXPECT_EQ((op.value - model_library.object_list_ids[0][0]) / 150, c.seed % 7) << "group seed mod 7";
            }
        }
        // Each arm calls 76 library objects and one post, plus four doodles when doodles are on.
        EXPECT_EQ(objects, 76 * c.arms);
        EXPECT_EQ(posts, c.arms);
        EXPECT_EQ(doodles, c.doodles ? 4 * c.arms : 0);
        for (int32_t a = 0; a < int32_t(post_at.size()); ++a) {
            // The posts sit evenly on the unit circle at height 0.5. With 4 arms, post 1 has t ≈
            // 1.5708, so it lands at about (1, 0, 0.5).
            const float t = 6.283f / float(c.arms) * float(a);
            EXPECT_NEAR(post_at[size_t(a)].x, std::sin(t), 1e-5f);
            EXPECT_NEAR(post_at[size_t(a)].y, std::cos(t), 1e-5f);
            EXPECT_EQ(post_at[size_t(a)].z, 0.5f);
        }
    }
}

// Every lift id is set to -1 first, so the EXPECT_GT loop below proves that each list received a
// new id.
TEST_F(LiftStarTest, TwentyShapesAtEightLevelsAreCompiled) {
    for (auto& row : model_library.lift_list_ids)
        for (int32_t& id : row) id = -1;
    // build_lift_display_lists compiles through this hook. It is cleared again afterwards so the
    // second build below, and later tests, run without it.
    model_hooks.compile_lift_lists = compile_lift_display_lists;
    EXPECT_EQ(draws_of([] { build_lift_display_lists(&model_library); }), 92020);  // 20 x 4,601
    model_hooks.compile_lift_lists = nullptr;
    for (auto& row : model_library.lift_list_ids)
        for (int32_t id : row) EXPECT_GT(id, 0);
    // A guard of zero after the build means every list that was opened was also closed.
    EXPECT_EQ(list_compile_guard, 0);
    // The build is repeated with the hook cleared, and the first id must stay as it was.
    const int32_t before = model_library.lift_list_ids[0][0];
    build_lift_display_lists(&model_library);
    EXPECT_EQ(model_library.lift_list_ids[0][0], before) << "without a hook nothing is built";
}

// Setting the guard to 1 looks like a list that is still open. The compile must then exit with
// code 9499 and this message.
TEST_F(LiftStarTest, AListAlreadyOpenEndsTheBuild) {
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            compile_lift_display_lists(&model_library);
        },
        9499, "display list opened inside another");
}

TEST_F(LiftStarTest, PictureOfOneBody) {
    // The band and doodle tables are set back to their saved values, so the body calls the lists
    // that build_shape_lists makes rather than the fixture's ids.
    std::memcpy(band_cylinder_lods_c, saved_bands, sizeof saved_bands);
    std::memcpy(doodle_lists, saved_doodles, sizeof saved_doodles);
    // Live random with seed 123456 fixes the shape lists. Reseeding with seed right before
    // compiling fixes the body's own choices (level 0, body seed 7).
    set_live_rand(true);
    crt_srand(123456);
    build_shape_lists();
    int32_t list = 0;
    crt_srand(seed);
    compile_shape_list(&list, [] { draw_lift_star_shape(&model_library, Vec3{0, 0, 0}, Vec3{1, 1, 1}, 0, 7); });

    constexpr int size = 256;
    gltest::OffscreenTarget sheet;
    ASSERT_TRUE(gltest::create_offscreen_target(&sheet, size, size));
    gltest::bind_offscreen_target(sheet);
    glClearColor(0.55f, 0.6f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The orthographic box of ±1.3 holds posts at radius 1 with some margin. The -60° turn about x
    // tilts the body towards the viewer.
    glOrtho(-1.3, 1.3, -1.3, 1.3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-60.0f, 1, 0, 0);
    glTranslatef(0, 0, -0.5f);
    glEnable(GL_DEPTH_TEST);
    glCallList(GLuint(list));
    glFinish();
    const std::vector<uint8_t> pixels = gltest::read_pixels_rgba(0, 0, size, size);
    int32_t drawn = 0;
    // A pixel counts as drawn when its red or blue value differs from pixel 0, which is taken to
    // be background. More than 5% of the pixels (3276 of 65536) must be drawn.
    for (size_t i = 0; i < pixels.size(); i += 4) drawn += pixels[i] != pixels[0] || pixels[i + 2] != pixels[2];
    EXPECT_GT(drawn, size * size / 20);
    const std::string path = std::string(QUELB_BUILD_DIR) + "/lift_star.png";
    EXPECT_TRUE(pngout::write_gl_rgba_png(path, size, size, pixels)) << path;
    glDeleteLists(GLuint(list), 1);
    gltest::destroy_offscreen_target(&sheet);
    // The fixture's own target is bound again, so drawing after this test goes to it.
    gltest::bind_offscreen_target(target);
}

}  // namespace
