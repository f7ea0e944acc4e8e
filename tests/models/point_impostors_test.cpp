// Point impostors: the fit of an object to the read-back square, the scan, the choice between
// point lists and full lists, the baked lists of the built library, an empty bake, and F10.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl/view_state.h"
#include "models/object_library_support.h"
#include "models/turtle/point_impostors.h"
#include "platform/platform.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"

namespace {

RectRecord centred_bounds(float w, float h) {
    return RectRecord{Vec2{-w / 2, h / 2}, Vec2{-w / 2, -h / 2}, Vec2{w / 2, h / 2}, Vec2{w / 2, -h / 2}};
}

TEST(ImpostorFit, ScalesTheBoxToSpan126PixelsAndCentresIt) {
    struct Case {
        RectRecord bounds;
        ImpostorFit fit;
    } cases[] = {
        {centred_bounds(126, 126), {1, 1, 0, 0}},
        {centred_bounds(252, 63), {0.5f, 2, 0, 0}},
        // Off-centre: x 10..136, y -20..30.
        {RectRecord{Vec2{10, 30}, Vec2{10, -20}, Vec2{136, 30}, Vec2{136, -20}}, {1, 2.52f, -73, -5}},
    };
    for (const Case& c : cases) {
        const ImpostorFit f = fit_impostor(c.bounds);
        EXPECT_FLOAT_EQ(f.sx, c.fit.sx);
        EXPECT_FLOAT_EQ(f.sy, c.fit.sy);
        EXPECT_FLOAT_EQ(f.tx, c.fit.tx);
        EXPECT_FLOAT_EQ(f.ty, c.fit.ty);
    }
}

TEST(ImpostorScan, KeepsPixelsWithAlphaFromBottomRowUp) {
    std::vector<float> rgba(impostor_size * impostor_size * 4, 0.0f);
    auto set = [&](int c, int r, float red, float alpha) {
        float* p = &rgba[4 * (r * impostor_size + c)];
        p[0] = red;
        p[1] = 0.25f;
        p[2] = 0.5f;
        p[3] = alpha;
    };
    set(63, 63, 0.1f, 1.0f);      // the centre
    set(0, 127, 0.2f, 1e-8f);     // top left, alpha at the threshold
    set(127, 0, 0.3f, -1e-8f);    // bottom right: the magnitude counts
    set(5, 5, 0.4f, 0.9e-8f);     // below the threshold
    set(70, 5, 0.5f, 0.0f);       // transparent
    std::vector<float> positions(2 * impostor_point_capacity), colours(3 * impostor_point_capacity);
    const ImpostorFit fit{0.5f, 2.0f, 10.0f, -4.0f};
    ASSERT_EQ(scan_impostor_points(rgba.data(), fit, positions.data(), colours.data()), 3);
    // Row 0 first: the bottom-right pixel, then the centre, then the top-left one.
    const float expected[3][3] = {{64 * 2.0f - 10, -63 * 0.5f + 4, 0.3f},
                                  {-10.0f, 4.0f, 0.1f},
                                  {-63 * 2.0f - 10, 64 * 0.5f + 4, 0.2f}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_FLOAT_EQ(positions[2 * n], expected[n][0]) << n;
        EXPECT_FLOAT_EQ(positions[2 * n + 1], expected[n][1]) << n;
        EXPECT_FLOAT_EQ(colours[3 * n], expected[n][2]) << n;
        EXPECT_FLOAT_EQ(colours[3 * n + 1], 0.25f) << n;
        EXPECT_FLOAT_EQ(colours[3 * n + 2], 0.5f) << n;
    }
}

// ---- With GL --------------------------------------------------------------------------------

using ImpostorGlTest = gltest::GlTest;

// A feedback vertex back in the units of gltest::load_ortho_view(half, ...).
Vec2 unprojected(const gltest::FeedbackVertex& v, float half) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    return Vec2{((v.x - vp[0]) / vp[2] * 2.0f - 1.0f) * half, ((v.y - vp[1]) / vp[3] * 2.0f - 1.0f) * half};
}

TEST_F(ImpostorGlTest, FullListTakesTheLevelsItDrawsFasterThan) {
    ModelLibrary* lib = objlibtest::fresh_library();
    // Object 0: full 0.5 s; level times 0.9, 0.2, 0.7, 0.3, 0.1, 0.1, 0.4, made non-increasing
    // first (0.9, 0.2, 0.2, 0.2, 0.1, 0.1, 0.1): only level 0 is slower than the full list.
    // Object 1: full 0.05 s, every level slower. Object 2: the full list slowest.
    const float level_times[3][7] = {{0.9f, 0.2f, 0.7f, 0.3f, 0.1f, 0.1f, 0.4f},
                                     {0.4f, 0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f},
                                     {0.4f, 0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f}};
    const float full_times[3] = {0.5f, 0.05f, 2.0f};
    for (int32_t k = 0; k < 3; ++k) {
        lib->object_list_ids[0][k] = int32_t(glGenLists(1));
        lib->full_list_times[k] = full_times[k];
        for (int32_t j = 0; j < 7; ++j) {
            const GLuint id = glGenLists(1);
            glNewList(id, GL_COMPILE);
            glEndList();
            lib->impostor_list_ids[j][k] = int32_t(id);
            lib->impostor_times[j][k] = level_times[k][j];
        }
    }
    int32_t before[7][3];
    for (int32_t j = 0; j < 7; ++j)
        for (int32_t k = 0; k < 3; ++k) before[j][k] = lib->impostor_list_ids[j][k];
    choose_impostor_lists(lib);
    const int32_t full_levels[3] = {1, 7, 0};  // levels that take the full list (always the lowest)
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t j = 0; j < 7; ++j) {
            SCOPED_TRACE(testing::Message() << "object " << k << " level " << j);
            const bool full = j < full_levels[k];
            EXPECT_EQ(lib->impostor_list_ids[j][k], full ? lib->object_list_ids[0][k] : before[j][k]);
            EXPECT_EQ(glIsList(GLuint(before[j][k])), full ? GL_FALSE : GL_TRUE);
            if (full) {
                EXPECT_EQ(lib->impostor_times[j][k], full_times[k]);
            }
            if (j > 0) {
                EXPECT_LE(lib->impostor_times[j][k], lib->impostor_times[j - 1][k]);
            }
        }
    }
    EXPECT_FLOAT_EQ(lib->impostor_times[3][0], 0.2f);
}

// The bake times an object's full list, then its levels in order until one draws no slower
// than the full list: the choice is the one of timing every level, with fewer blocks.
struct ScriptedTimes {
    float full;
    float levels[7];
    int32_t timed_levels;  // level blocks the bake runs
};
constexpr ScriptedTimes scripted_times[] = {
    {0.5f, {0.9f, 0.2f, 0.7f, 0.3f, 0.1f, 0.1f, 0.4f}, 2},   // level 1 beats the full list
    {0.05f, {0.4f, 0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f}, 7},  // no level does
    {2.0f, {0.4f, 0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f}, 1},   // level 0 does
    {0.3f, {0.3f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}, 1},   // a tie keeps the point list
    {0.25f, {0.9f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.2f}, 7},  // only the last level does
};
constexpr int32_t scripted_rows = int32_t(std::size(scripted_times));

struct TimerLog {
    int32_t object = -1, level = 0;
    int32_t level_blocks[1050] = {};
};
TimerLog timer_log;

// The blocks come as the bake runs them: an object's full list (5 calls), then its levels.
float scripted_timer(int32_t, int32_t calls) {
    if (calls == 5) {
        ++timer_log.object;
        timer_log.level = 0;
        return scripted_times[timer_log.object % scripted_rows].full;
    }
    timer_log.level_blocks[timer_log.object] += 1;
    return scripted_times[timer_log.object % scripted_rows].levels[timer_log.level++];
}

TEST_F(ImpostorGlTest, TimesLevelsOnlyUntilOneIsNoSlowerThanTheFullListAndChoosesAsTimingAll) {
    ModelLibrary* lib = objlibtest::fresh_library();
    timer_log = TimerLog{};
    impostor_list_timer = scripted_timer;
    bake_point_impostors(lib, true);
    impostor_list_timer = time_impostor_list_calls;
    ASSERT_EQ(timer_log.object, 1049);
    for (int32_t k = 0; k < 1050; ++k) {
        SCOPED_TRACE(testing::Message() << "object " << k);
        const ScriptedTimes& row = scripted_times[k % scripted_rows];
        EXPECT_EQ(timer_log.level_blocks[k], row.timed_levels);
        // The choice is the one of every level timed; an untimed level's time is the lowest
        // one timed.
        float fastest = row.levels[0], fastest_timed = row.levels[0];
        for (int32_t j = 0; j < 7; ++j) {
            fastest = std::min(fastest, row.levels[j]);
            if (j < row.timed_levels) fastest_timed = std::min(fastest_timed, row.levels[j]);
            const bool full = row.full < fastest;
            const int32_t id = lib->impostor_list_ids[j][k];
            EXPECT_EQ(id == lib->object_list_ids[k / 150][k % 150], full) << "level " << j;
            if (!full) {
                EXPECT_TRUE(glIsList(GLuint(id))) << "level " << j;
            }
            EXPECT_FLOAT_EQ(lib->impostor_times[j][k], full ? row.full : fastest_timed) << "level " << j;
        }
    }
}

// An empty library bakes seven empty lists per object, none replaced; a viewport below 10
// pixels reads as 640 x 480.
TEST_F(ImpostorGlTest, EmptyObjectsGetSevenEmptyListsAndSmallViewportsReadAs640By480) {
    ModelLibrary* lib = objlibtest::fresh_library();
    glViewport(0, 0, 5, 5);
    bake_point_impostors(lib, false);
    EXPECT_EQ(viewport_width, 640);
    EXPECT_EQ(viewport_height, 480);
    std::vector<GLuint> ids;
    for (int32_t j = 0; j < 7; ++j)
        for (int32_t k = 0; k < 1050; ++k) {
            ASSERT_TRUE(glIsList(GLuint(lib->impostor_list_ids[j][k]))) << j << " " << k;
            ids.push_back(GLuint(lib->impostor_list_ids[j][k]));
        }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t k : {0, 524, 1049}) {
        for (int32_t j = 0; j < 7; ++j) {
            gltest::load_ortho_view(1000, 1000);
            const auto drawn = gltest::capture_feedback([&] { glCallList(GLuint(lib->impostor_list_ids[j][k])); });
            EXPECT_TRUE(drawn.empty()) << j << " " << k;
        }
    }
}

// A 100 x 60 outline as object 0, baked under a caller's modelview moved and turned: its
// points still outline the box, and the caller's matrices come back.
TEST_F(ImpostorGlTest, ObjectsAreBakedUnderTheIdentityWhateverTheCallerLeft) {
    ModelLibrary* lib = objlibtest::fresh_library();
    const GLuint outline = glGenLists(1);
    glNewList(outline, GL_COMPILE);
    glColor3ub(255, 0, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2f(-50, -30);
    glVertex2f(50, -30);
    glVertex2f(50, 30);
    glVertex2f(-50, 30);
    glEnd();
    glEndList();
    lib->object_list_ids[0][0] = int32_t(outline);
    lib->object_bounds[0] = centred_bounds(100, 60);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(40, 0, 0);
    glRotatef(30, 0, 0, 1);
    float modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    bake_point_impostors(lib, false);
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(after, modelview, sizeof after), 0);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    EXPECT_EQ(std::memcmp(after, projection, sizeof after), 0);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    gltest::load_ortho_view(100, 10);
    const auto points = gltest::capture_feedback([&] { glCallList(GLuint(lib->impostor_list_ids[0][0])); });
    // 126 pixels wide, 126 high: about 4 x 125 outline pixels, all on the box's edge.
    EXPECT_GE(points.size(), 480u);
    EXPECT_LE(points.size(), 520u);
    for (const gltest::FeedbackPrimitive& p : points) {
        const Vec2 at = unprojected(p.vertices[0], 100);
        const float to_edge = std::min(std::fabs(std::fabs(at.x) - 50.0f), std::fabs(std::fabs(at.y) - 30.0f));
        EXPECT_LT(to_edge, 1.0f) << at.x << " " << at.y;
        EXPECT_FLOAT_EQ(p.vertices[0].rgba[0], 1.0f);
        EXPECT_FLOAT_EQ(p.vertices[0].rgba[1], 0.0f);
    }
    lib->object_list_ids[0][0] = 0;
    lib->object_bounds[0] = RectRecord{};
    glDeleteLists(outline, 1);
}

int16_t f10_held(int vk) { return vk == plat::vk::fkey(10) ? int16_t(0x8000) : 0; }
int16_t f10_tapped(int vk) { return vk == plat::vk::fkey(10) ? int16_t(1) : 0; }
int16_t f9_held(int vk) { return vk == plat::vk::fkey(9) ? int16_t(0x8000) : 0; }

TEST_F(ImpostorGlTest, F10HeldOrTappedDuringTheBakeEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (auto reader : {f10_held, f10_tapped}) {
        EXPECT_EXIT(
            {
                impostor_key_reader = reader;
                bake_point_impostors(objlibtest::fresh_library(), false);
                std::exit(7);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
    EXPECT_EXIT(
        {
            impostor_key_reader = f9_held;
            bake_point_impostors(objlibtest::fresh_library(), false);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// ---- The built library's impostors ------------------------------------------------------------

using objlibtest::ObjectLibraryTest;

TEST_F(ObjectLibraryTest, LevelsKeepEveryNthPointInsideTheObjectOrTheFullList) {
    const ModelLibrary& lib = *built->lib;
    int32_t point_lists = 0;
    for (int32_t k = 0; k < 1050; ++k) {
        const int32_t full = lib.object_list_ids[k / 150][k % 150];
        for (int32_t j = 0; j < 7; ++j) {
            SCOPED_TRACE(testing::Message() << "object " << k << " level " << j);
            const int32_t id = lib.impostor_list_ids[j][k];
            ASSERT_TRUE(glIsList(GLuint(id)));
            // The full list takes only the lowest levels.
            if (j > 0 && id == full) {
                EXPECT_EQ(lib.impostor_list_ids[j - 1][k], full);
            }
            if (j > 0) {
                EXPECT_LE(lib.impostor_times[j][k], lib.impostor_times[j - 1][k]);
            }
            point_lists += id != full;
        }
    }
    // Where the timing left level 0 its point list, the levels keep every (j + 1)-th point of
    // it, inside the object's box (to a pixel), coloured unless the group is uncoloured.
    int32_t checked = 0;
    for (int32_t g = 0; g < 7; ++g) {
        for (int32_t i : {0, 77, 149}) {
            const int32_t k = g * 150 + i;
            if (lib.impostor_list_ids[0][k] == lib.object_list_ids[g][i]) continue;
            const RectRecord& b = lib.object_bounds[k];
            const float half_w = b.c2.x, half_h = b.c0.y;
            const float view = 2.0f * std::max(half_w, half_h);
            const float caller_colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
            auto points_of = [&](int32_t j) {
                gltest::load_ortho_view(view, 10);
                glColor4fv(caller_colour);
                return gltest::capture_feedback([&] { glCallList(GLuint(lib.impostor_list_ids[j][k])); });
            };
            const auto all = points_of(0);
            ASSERT_FALSE(all.empty()) << k;
            for (const gltest::FeedbackPrimitive& p : all) {
                ASSERT_EQ(p.kind, GLenum(GL_POINTS));
                const Vec2 at = unprojected(p.vertices[0], view);
                EXPECT_LE(std::fabs(at.x), half_w * (1.0f + 2.0f / 63.0f)) << k;
                EXPECT_LE(std::fabs(at.y), half_h * (1.0f + 2.0f / 63.0f)) << k;
                if (g == 3 || g == 6) {
                    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(p.vertices[0].rgba[c], caller_colour[c]) << k;
                }
            }
            for (int32_t j = 1; j < 7; ++j) {
                if (lib.impostor_list_ids[j][k] == lib.object_list_ids[g][i]) continue;
                const auto level = points_of(j);
                ASSERT_EQ(level.size(), (all.size() + j) / (j + 1)) << k << " level " << j;
                for (size_t n = 0; n < level.size(); ++n)
                    ASSERT_EQ(level[n].vertices[0].x, all[n * (j + 1)].vertices[0].x) << k << " level " << j;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 14);
    EXPECT_GT(point_lists, 7000);
}

}  // namespace
