// Outline display lists compiled in GL and drawn: band, top, body and wall lists.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "gl/cached_lists.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"
#include "world/maze_graph.h"
#include "world/outline_lists.h"

namespace {

// Sets up an orthographic view 64 units across, centred on the origin, so a list drawn alone can
// be judged by how many pixels it lights.
class OutlineListsGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-32, 32, -32, 32, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        // Resets the compile guard and the body hook so that a test which set them, or failed half
        // way, leaves no state behind for the next one.
        list_compile_guard = 0;
        world_hooks.draw_platform_body = nullptr;
        GlTest::TearDown();
    }
    // Lit pixels after drawing a list alone.
    static int lit_pixels_of(int32_t list) {
        // Clears, draws the list in white and waits with glFinish before reading back. A pixel
        // counts as lit when any of red, green or blue is non-zero; alpha is ignored.
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glCallList(static_cast<GLuint>(list));
        glFinish();
        const std::vector<uint8_t> px = gltest::read_pixels_rgba(0, 0, target_width, target_height);
        int lit = 0;
        for (size_t i = 0; i < px.size(); i += 4) lit += px[i] > 0 || px[i + 1] > 0 || px[i + 2] > 0;
        return lit;
    }
    static std::unique_ptr<Outline> fresh() {
        auto o = std::make_unique<Outline>();
        init_outline(o.get());
        return o;
    }
    // Body hook for these tests: it checks that it runs while the body list is being compiled,
    // then draws a 16 x 16 square, or 8 x 8 for the second body list, giving 256 or 64 lit pixels.
    static void body_square(Outline*, bool call_list, bool, const float*, bool, bool, bool second_list, bool) {
        // Compiled into the open body list.
        EXPECT_EQ(list_compile_guard, 1);
        EXPECT_FALSE(call_list);
        glBegin(GL_QUADS);
        const float s = second_list ? 4.0f : 8.0f;
        glVertex3f(-s, -s, 0), glVertex3f(s, -s, 0), glVertex3f(s, s, 0), glVertex3f(-s, s, 0);
        glEnd();
    }
};

TEST_F(OutlineListsGl, RoundHubWithBand) {
    auto o = fresh();
    make_polygon_outline(o.get(), Vec2{}, 15, 20.0f, 0);
    o->helix_band = 1;
    o->helix_top = 30.0f;
    o->top_height = 10.0f;
    o->helix_pitch = 10.0f;
    world_hooks.draw_platform_body = body_square;
    const float colour[3] = {1, 1, 1};
    build_outline_lists(o.get(), false, colour, true, true, true, false, true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(list_compile_guard, 0);
    // Building consumes the band request, resetting helix_band to 0.
    EXPECT_EQ(o->helix_band, 0);
    for (int slot : {0, 2, 3, 5}) ASSERT_NE(o->list_ids[slot], 0) << slot;
    EXPECT_EQ(o->list_ids[1], 0);
    EXPECT_EQ(o->list_ids[6], 0);
    // A disc of radius 20 covers about 1257 square units, comfortably above the 900-pixel floor.
    EXPECT_GT(lit_pixels_of(o->list_ids[outline_plain_top_list]), 900);  // a disc of radius 20
    EXPECT_GT(lit_pixels_of(o->list_ids[outline_shaded_top_list]), 600);
    EXPECT_GT(lit_pixels_of(o->list_ids[outline_band_list]), 40);  // the helix line round the rim
    EXPECT_EQ(lit_pixels_of(o->list_ids[outline_body_list]), 256);
}

TEST_F(OutlineListsGl, RectangleTopStripsAndSecondBody) {
    auto o = fresh();
    // make_rect_outline extends one unit past each end, so the top covers 32 x 20 = 640 square
    // units, inside the 500 to 800 bounds checked below.
    make_rect_outline(o.get(), Vec2{-15, 0}, Vec2{15, 0}, 10.0f, 0);
    o->top_rim = 1;
    world_hooks.draw_platform_body = body_square;
    const float colour[3] = {1, 0, 0};
    build_outline_lists(o.get(), true, colour, false, false, false, true, false);
    EXPECT_EQ(o->list_ids[outline_band_list], 0);
    EXPECT_EQ(o->list_ids[outline_body_list], 0);
    ASSERT_NE(o->list_ids[outline_second_body_list], 0);
    // The top fills the 32 x 20 rectangle.
    const int plain = lit_pixels_of(o->list_ids[outline_plain_top_list]);
    EXPECT_GT(plain, 500);
    EXPECT_LT(plain, 800);
    EXPECT_GT(lit_pixels_of(o->list_ids[outline_shaded_top_list]), 300);
    EXPECT_EQ(lit_pixels_of(o->list_ids[outline_second_body_list]), 64);
}

// A hub's lists are built twice (far body, then near): the second top lists replace the first,
// which are deleted rather than left behind.
TEST_F(OutlineListsGl, BuildingTwiceReplacesTheLists) {
    auto o = fresh();
    make_polygon_outline(o.get(), Vec2{}, 15, 20.0f, 0);
    world_hooks.draw_platform_body = body_square;
    const float colour[3] = {1, 1, 1};
    // The first build fills the second-body slot, which is the far body. The second build, with
    // that flag off, fills the ordinary body slot while the far body list survives.
    build_outline_lists(o.get(), false, colour, false, false, false, true, false);
    const GLuint first_top = static_cast<GLuint>(o->list_ids[outline_plain_top_list]);
    const GLuint far_body = static_cast<GLuint>(o->list_ids[outline_second_body_list]);
    build_outline_lists(o.get(), false, colour, false, false, false, false, false);
    const GLuint second_top = static_cast<GLuint>(o->list_ids[outline_plain_top_list]);
    // GL may hand a freed name out again, so the new top list either reuses the old id or the old
    // id no longer names a list.
    EXPECT_TRUE(second_top == first_top || !glIsList(first_top));  // freed, or its name reused
    EXPECT_TRUE(glIsList(second_top));
    EXPECT_TRUE(glIsList(far_body));
    EXPECT_TRUE(glIsList(static_cast<GLuint>(o->list_ids[outline_body_list])));
}

TEST_F(OutlineListsGl, ConvexWallSeenFromTheSide) {
    auto o = fresh();
    make_rect_outline(o.get(), Vec2{-150, 0}, Vec2{150, 0}, 100.0f, 0);
    build_outline_wall_list(o.get(), false);
    ASSERT_NE(o->list_ids[outline_wall_list], 0);
    EXPECT_EQ(o->has_opening, 1);
    // trace_outline_wall emits vertices at unit radius, so scaling by 20 makes the wall span ±20
    // of the ±32 view, and the -70 degree tilt about x shows its side.
    glScalef(20, 20, 20);
    glRotatef(-70, 1, 0, 0);
    EXPECT_GT(lit_pixels_of(o->list_ids[outline_wall_list]), 100);
    auto empty = fresh();
    // An outline with no segments yields no wall list, so its slot stays 0.
    build_outline_wall_list(empty.get(), false);
    EXPECT_EQ(empty->list_ids[outline_wall_list], 0);
}

TEST_F(OutlineListsGl, MazeGraphMinimapListIsMadeAndDeleted) {
    auto g = std::make_unique<MazeGraph>();
    construct_maze_graph(g.get());
    // construct_maze_graph reserves the minimap list up front.
    ASSERT_NE(g->maze_minimap_list, 0);
    const GLuint minimap = static_cast<GLuint>(g->maze_minimap_list);
    glNewList(minimap, GL_COMPILE);
    glEndList();
    auto o = &g->hub_outlines[4];
    make_polygon_outline(o, Vec2{}, 15, 20.0f, 0);
    const float colour[3] = {1, 1, 1};
    build_outline_lists(o, false, colour, false, false, false, false, false);
    const GLuint top = static_cast<GLuint>(o->list_ids[outline_plain_top_list]);
    EXPECT_TRUE(glIsList(minimap));
    EXPECT_TRUE(glIsList(top));
    // Deleting the graph's lists frees both the minimap list and the lists held by its hub
    // outlines.
    delete_maze_graph_lists(g.get());
    EXPECT_FALSE(glIsList(minimap));
    EXPECT_FALSE(glIsList(top));
}

TEST_F(OutlineListsGl, ListOpenedInsideAnotherEnds) {
    auto o = fresh();
    make_polygon_outline(o.get(), Vec2{}, 15, 20.0f, 0);
    const float colour[3] = {1, 1, 1};
    // Setting the guard to 1 makes build_outline_lists see a list already open. It must then stop
    // the program with code 9499 and that message rather than nest glNewList.
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            build_outline_lists(o.get(), false, colour, false, false, false, false, false);
        },
        9499, "display list opened inside another");
}

}  // namespace
