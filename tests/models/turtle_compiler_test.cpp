// The turtle shape compiler: centring, bounds, the rejection rules, and what the compiled list
// draws (read back through GL feedback).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

#include "gl/cached_lists.h"
#include "gl/render_queue.h"
#include "models/model_library.h"
#include "models/turtle/turtle_compiler.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"

namespace {

// Alias for the shared global library; every test reads and writes the same segment store, so each
// one clears it when it finishes.
ModelLibrary& compiler_lib = model_library;

// Builds one line record with z left at zero; a stippled line sets stipple_flag instead of
// line_flag, never both.
TurtleSegment make_line(float x0, float y0, float x1, float y1, float r = 1, float g = 1, float b = 1,
                        bool stippled = false) {
    TurtleSegment s{};
    s.start[0] = x0;
    s.start[1] = y0;
    s.end[0] = x1;
    s.end[1] = y1;
    s.colour[0] = r;
    s.colour[1] = g;
    s.colour[2] = b;
    (stippled ? s.stipple_flag : s.line_flag) = 1;
    return s;
}

// Builds a node record whose corners run (-,+), (-,-), (+,+), (+,-) around (x, y); with red and
// green 1 and blue 0, its colour can be told apart from lines and points in feedback.
TurtleSegment make_node(float x, float y, float half, int32_t list_id = 0) {
    TurtleSegment s{};
    s.start[0] = x;
    s.start[1] = y;
    const float corners[8] = {x - half, y + half, x - half, y - half, x + half, y + half, x + half, y - half};
    std::memcpy(s.corners, corners, sizeof corners);
    s.list_id = list_id;
    s.colour[0] = s.colour[1] = 1.0f;
    s.node_flag = 1;
    return s;
}

// Builds a blue point record at (x, y), so a point's feedback vertex is recognised by its blue
// channel.
TurtleSegment make_point(float x, float y) {
    TurtleSegment s{};
    s.start[0] = x;
    s.start[1] = y;
    s.colour[2] = 1.0f;
    s.point_flag = 1;
    return s;
}

// Replaces the store contents with the given records in order, so each record's index in
// turtle_segments matches its place in the list, which the index-based checks below rely on.
void store(std::initializer_list<TurtleSegment> segments) {
    clear_turtle_segments(&compiler_lib);
    for (const TurtleSegment& s : segments) compiler_lib.turtle_segments[compiler_lib.turtle_segment_count++] = s;
}

// A clear store needs both a zero count and every record byte-for-byte zero, so stale records left
// past the count still fail the check.
bool store_is_clear() {
    static const TurtleSegment zero{};
    if (compiler_lib.turtle_segment_count != 0) return false;
    for (const TurtleSegment& s : compiler_lib.turtle_segments)
        if (std::memcmp(&s, &zero, sizeof s) != 0) return false;
    return true;
}

// Each added flag outranks those set before it: stipple over point over node over line, and a
// record with no flag at all classifies as a line.
TEST(TurtleShape, KindsByFlagPriority) {
    TurtleSegment s{};
    EXPECT_EQ(classify_turtle_segment(s), turtle_kind_line);
    s.node_flag = 1;
    EXPECT_EQ(classify_turtle_segment(s), turtle_kind_node);
    s.point_flag = 1;
    EXPECT_EQ(classify_turtle_segment(s), turtle_kind_point);
    s.stipple_flag = 1;
    EXPECT_EQ(classify_turtle_segment(s), turtle_kind_stipple);
}

// These cases show a shape is accepted only with enough segments and a box that reaches 50 on both
// sides; a half-20 node alone spans 40, and the line to (60, 60) widens the box to -20..60, which
// is 80 each way.
TEST(TurtleShape, RejectionRules) {
    struct Case {
        const char* what;
        std::vector<TurtleSegment> segments;
        int32_t min_segments;
        bool accepted;
    };
    const Case cases[] = {
        {"empty store", {}, 1, false},
        {"too few segments", {make_line(0, 0, 100, 0), make_line(0, 0, 0, 100)}, 3, false},
        {"a long horizontal line has no height", {make_line(-5000, 7, 5000, 7)}, 1, false},
        {"a node of half size 5", {make_node(0, 0, 5)}, 1, false},
        {"a node of half size 20 alone", {make_node(0, 0, 20)}, 1, false},
        {"a node widened past 50 by a line", {make_node(0, 0, 20), make_line(0, 0, 60, 60)}, 1, true},
        {"a box of 50 x 50", {make_point(0, 0), make_point(50, 50)}, 2, true},
        {"a box of 50 x 49.9", {make_point(0, 0), make_point(50, 49.9f)}, 2, false},
    };
    // The cases hold a vector, so the store is filled inline here instead of through store().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_turtle_segments(&compiler_lib);
        for (const TurtleSegment& s : c.segments) compiler_lib.turtle_segments[compiler_lib.turtle_segment_count++] = s;
        RectRecord bounds{};
        EXPECT_EQ(centre_turtle_shape(&compiler_lib, c.min_segments, &bounds), c.accepted);
        // A rejected shape must also empty the store, not just return false.
        if (!c.accepted) {
            EXPECT_TRUE(store_is_clear());
        }
    }
    // Leaves the store empty so the next test starts clean.
    clear_turtle_segments(&compiler_lib);
}

// The node at (100, 0) with half size 20 covers x 80..120 and y -20..20, and the line called up
// carries z 4 at both ends.
TEST(TurtleShape, CentresOnTheBoxAndKeepsLineHeights) {
    TurtleSegment up = make_line(0, 0, 0, 100);
    up.start[2] = up.end[2] = 4.0f;
    store({make_point(0, 0), make_line(0, 100, 100, 100, 0, 1, 0, true), make_node(100, 0, 20), up});
    RectRecord b{};
    ASSERT_TRUE(centre_turtle_shape(&compiler_lib, 1, &b));
    // The box is x 0..120 (the node's square reaches 120), y -20..100: centre (60, 40).
    EXPECT_FLOAT_EQ(b.c0.x, -60.0f);
    // c0 holds the negated half width and the half height of the 120 x 120 box: (-60, 60).
    EXPECT_FLOAT_EQ(b.c0.y, 60.0f);
    // The other three corners mirror c0, so the bounds are symmetric about the new origin.
    EXPECT_EQ(b.c1.x, b.c0.x);
    EXPECT_EQ(b.c1.y, -b.c0.y);
    EXPECT_EQ(b.c2.x, -b.c0.x);
    EXPECT_EQ(b.c3.y, -b.c0.y);
    // Every position moves by -(60, 40): the point (0, 0) goes to (-60, -40), the node (100, 0) to
    // (40, -40), and the top of the line up, at y 100, to 60.
    const TurtleSegment* s = compiler_lib.turtle_segments;
    EXPECT_NEAR(s[0].start[0], -60.0f, 1e-4f);
    EXPECT_NEAR(s[0].start[1], -40.0f, 1e-4f);
    EXPECT_NEAR(s[2].start[0], 40.0f, 1e-4f);
    EXPECT_NEAR(s[3].end[1], 60.0f, 1e-4f);
    // Heights lose only the centroid's: 8 / 6 of the six points counted.
    EXPECT_NEAR(s[3].start[2], 4.0f - 8.0f / 6.0f, 1e-5f);
    // The node started at z 0, so the same shift leaves it below zero.
    EXPECT_NEAR(s[2].start[2], -8.0f / 6.0f, 1e-5f);
    clear_turtle_segments(&compiler_lib);
}

// ---- The compiled list ---------------------------------------------------------------------

class TurtleShapeGl : public gltest::GlTest {
protected:
    // The ortho view maps object -128..128 onto the 64-pixel target, as window() below computes.
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        gltest::load_ortho_view(128, 10);
        // The one-point list is built once and shared by all tests of this fixture, so a node
        // drawn through it shows up as a single GL_POINTS primitive in feedback.
        if (!dot_list) {
            dot_list = int32_t(glGenLists(1));
            glNewList(GLuint(dot_list), GL_COMPILE);
            glBegin(GL_POINTS);
            glVertex3f(0, 0, 0);
            glEnd();
            glEndList();
        }
    }
    // Clears the store even when a test stopped early, so a leftover shape cannot reach the next
    // test.
    void TearDown() override {
        clear_turtle_segments(&compiler_lib);
        GlTest::TearDown();
    }
    // Object x or y to window coordinates of the 64-pixel target.
    static float window(float v) { return (v + 128.0f) / 4.0f; }

    // Zero means the dot list has not been built yet.
    static inline int32_t dot_list = 0;
};

TEST_F(TurtleShapeGl, DrawsLinesNodesStippledLinesThenPoints) {
    store({make_point(0, 0), make_line(0, 100, 100, 100, 0, 1, 0, true), make_node(100, 0, 20, dot_list),
           make_line(0, 0, 0, 100, 0.5f, 0.2f, 0.1f)});
    // The second and third arguments pick the bounds record at 2 * 150 + 17, read below.
    const int32_t id = compile_turtle_shape(&compiler_lib, 4, 2, 17, 0, 0);
    ASSERT_NE(id, 0);
    // Compiling takes the records out of the store and leaves the nesting guard at zero.
    EXPECT_TRUE(store_is_clear());
    EXPECT_EQ(list_compile_guard, 0);
    const RectRecord& b = compiler_lib.object_bounds[2 * 150 + 17];
    // The shape's box is 120 x 120 (x 0..120, y -20..100), so the positive corner of the stored
    // bounds is (60, 60).
    EXPECT_FLOAT_EQ(b.c2.x, 60.0f);
    EXPECT_FLOAT_EQ(b.c2.y, 60.0f);

    // Feedback returns the primitives in drawing order, which fixes the order the checks below
    // expect.
    const auto prims = gltest::capture_feedback([&] { glCallList(GLuint(id)); });
    ASSERT_EQ(prims.size(), 4u);
    // The line, coloured by truncation: (127, 51, 25).
    EXPECT_EQ(prims[0].kind, GLenum(GL_LINES));
    EXPECT_NEAR(prims[0].vertices[0].x, window(-60), 1e-3f);
    EXPECT_NEAR(prims[0].vertices[1].y, window(60), 1e-3f);
    // Each channel is scaled by 255 and truncated: 0.5 gives 127.5 and then 127, 0.1 gives 25.5
    // and then 25.
    EXPECT_FLOAT_EQ(prims[0].vertices[0].rgba[0], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].rgba[1], 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].rgba[2], 25.0f / 255.0f);
    // The node's list at its centred position, in its colour.
    EXPECT_EQ(prims[1].kind, GLenum(GL_POINTS));
    // The node started at (100, 0); after centring on (60, 40) it draws at (40, -40).
    EXPECT_NEAR(prims[1].vertices[0].x, window(40), 1e-3f);
    EXPECT_NEAR(prims[1].vertices[0].y, window(-40), 1e-3f);
    // The node's own yellow is applied around its list, since the dot list sets no colour.
    EXPECT_EQ(prims[1].vertices[0].rgba[0], 1.0f);
    EXPECT_EQ(prims[1].vertices[0].rgba[2], 0.0f);
    // The stippled line, then the point.
    EXPECT_EQ(prims[2].kind, GLenum(GL_LINES));
    // The stippled line keeps its green.
    EXPECT_EQ(prims[2].vertices[0].rgba[1], 1.0f);
    EXPECT_EQ(prims[3].kind, GLenum(GL_POINTS));
    // The point at the origin becomes (-60, -40) after centring.
    EXPECT_NEAR(prims[3].vertices[0].x, window(-60), 1e-3f);
    EXPECT_EQ(prims[3].vertices[0].rgba[2], 1.0f);
    // The list turns stippling off again before it ends, so playback leaves no stipple state
    // behind.
    EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_FALSE);
    glDeleteLists(GLuint(id), 1);
}

// A 1 in the fourth argument compiles without colour commands; a 1 in the fifth snaps each channel
// to 0 or 1.
TEST_F(TurtleShapeGl, UncolouredListsTakeTheCurrentColourAndSnappedOnesPrimaries) {
    store({make_point(0, 0), make_point(100, 100)});
    const int32_t plain = compile_turtle_shape(&compiler_lib, 1, 3, 0, 1, 0);
    ASSERT_NE(plain, 0);
    // With no colour in the list, both points must take this green.
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    auto prims = gltest::capture_feedback([&] { glCallList(GLuint(plain)); });
    ASSERT_EQ(prims.size(), 2u);
    for (const auto& p : prims) {
        EXPECT_EQ(p.vertices[0].rgba[0], 0.0f);
        EXPECT_EQ(p.vertices[0].rgba[1], 1.0f);
    }

    // Storing again replaces the two points with one line; its (0.9, 0.2, 0.1) snaps to pure red.
    store({make_line(0, 0, 100, 100, 0.9f, 0.2f, 0.1f)});
    const int32_t snapped = compile_turtle_shape(&compiler_lib, 1, 0, 0, 0, 1);
    ASSERT_NE(snapped, 0);
    prims = gltest::capture_feedback([&] { glCallList(GLuint(snapped)); });
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].vertices[0].rgba[0], 1.0f);
    EXPECT_EQ(prims[0].vertices[0].rgba[1], 0.0f);
    EXPECT_EQ(prims[0].vertices[0].rgba[2], 0.0f);
    glDeleteLists(GLuint(plain), 1);
    glDeleteLists(GLuint(snapped), 1);
}

TEST_F(TurtleShapeGl, RejectedShapesCompileNothingAndKeepTheirBounds) {
    // A sentinel value in bounds record 5, which a rejected compile must leave as it is.
    compiler_lib.object_bounds[5].c0.x = 123.0f;
    store({make_line(0, 0, 1000, 0)});
    // Names taken just before and just after the compile must be consecutive, which shows the
    // rejected compile took no list name.
    const GLuint before = glGenLists(1);
    EXPECT_EQ(compile_turtle_shape(&compiler_lib, 1, 0, 5, 0, 0), 0);
    EXPECT_TRUE(store_is_clear());
    EXPECT_EQ(compiler_lib.object_bounds[5].c0.x, 123.0f);
    const GLuint after = glGenLists(1);
    EXPECT_EQ(after, before + 1);  // no list name was taken in between
    // Frees both names taken by the test.
    glDeleteLists(before, 2);
    // Restores record 5 for later tests.
    compiler_lib.object_bounds[5] = RectRecord{};
}

TEST_F(TurtleShapeGl, AnOpenListEndsTheProcess) {
    // A nonzero guard means a list is already being compiled; the compile must end the process
    // with this exit code and message.
    EXPECT_FATAL_EXIT(
        {
            store({make_point(0, 0), make_point(100, 100)});
            list_compile_guard = 1;
            compile_turtle_shape(&compiler_lib, 1, 0, 0, 0, 0);
        },
        9499, "display list opened inside another");
}

TEST_F(TurtleShapeGl, AColourWhileRecordingEndsTheProcess) {
    // A nonzero deferred_draw_mode makes the compiler's colour command a fatal error with its own
    // code and message.
    EXPECT_FATAL_EXIT(
        {
            store({make_point(0, 0), make_point(100, 100)});
            deferred_draw_mode = 1;
            compile_turtle_shape(&compiler_lib, 1, 0, 0, 0, 0);
        },
        734837, "turtle colour set while recording");
}

}  // namespace
