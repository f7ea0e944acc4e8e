// Cached display lists: compile on first use, call by key, the shared compile guard.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "gl/cached_lists.h"
#include "layer_state_support.h"
#include "support/gl_fixture.h"

namespace {

class GlCachedLists : public GlLayerContextTest<gltest::GlTest> {
protected:
    // Lists and the guard are cleared before the base teardown runs, so a list built by one test,
    // or a guard left at 1 by a test that ended while recording, cannot reach the next test.
    void TearDown() override {
        delete_cached_lists();
        list_compile_guard = 0;
        GlLayerContextTest::TearDown();
    }
    static void draw_square() {
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glVertex2f(-0.5f, -0.5f);
        glVertex2f(0.5f, -0.5f);
        glVertex2f(0.5f, 0.5f);
        glVertex2f(-0.5f, 0.5f);
        glEnd();
    }
    // The square spans -0.5 to 0.5 and so covers the centre pixel; white gives red 255, and a
    // clear gives anything else.
    static bool centre_lit() { return gltest::read_pixel(32, 32).r == 255; }
    void clear() { glClear(GL_COLOR_BUFFER_BIT); }
};

TEST_F(GlCachedLists, CompilesOnFirstUseAndCallsAfterwards) {
    // True means no list exists yet: the caller draws now while it is compiled, and the guard
    // stays at 1 until the matching end.
    ASSERT_TRUE(begin_cached_list(3, 17));
    EXPECT_EQ(list_compile_guard, 1);
    draw_square();
    EXPECT_TRUE(end_cached_list(3, 17));
    EXPECT_EQ(list_compile_guard, 0);
    EXPECT_TRUE(centre_lit());  // compiled and drawn at once

    // Entries are laid out by group, then item: group 3, item 17 is entry 3 *
    // cached_list_group_size + 17.
    const CachedListEntry& e = cached_list_table[3 * cached_list_group_size + 17];
    EXPECT_EQ(e.flags[0], 1);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(e.ids[0])));

    clear();
    // False means the list already existed and was called in place of a compile, so the caller
    // must not draw it again.
    EXPECT_FALSE(begin_cached_list(3, 17));  // exists: called
    EXPECT_TRUE(centre_lit());

    // With the guard already set by someone else, end returns false and leaves the guard as it
    // found it.
    list_compile_guard = 1;  // another builder's list is open
    EXPECT_FALSE(end_cached_list(3, 17));
    EXPECT_EQ(list_compile_guard, 1);
    list_compile_guard = 0;

    clear();
    call_cached_list(3, 17);
    EXPECT_TRUE(centre_lit());
}

TEST_F(GlCachedLists, WhileRecordingACallIsACallListOp) {
    // The last bridge a maze can hold has a list of its own.
    ASSERT_TRUE(begin_cached_list(0, 3997));
    draw_square();
    end_cached_list(0, 3997);
    // In deferred mode the call does not reach GL; it records one call_list op whose value is the
    // list's id.
    deferred_draw_mode = 1;
    call_cached_list(0, 3997);
    deferred_draw_mode = 0;
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(render_queue[0].op, call_list);
    // Group 0 adds no offset, so item 3997 is entry 3997 itself.
    EXPECT_EQ(render_queue[0].value, cached_list_table[3997].ids[0]);
}

TEST_F(GlCachedLists, DeletedListsMustBeCompiledAgain) {
    ASSERT_TRUE(begin_cached_list(9, 0));
    draw_square();
    end_cached_list(9, 0);
    const GLuint old_id = static_cast<GLuint>(cached_list_table[9 * cached_list_group_size].ids[0]);
    delete_cached_lists();
    EXPECT_FALSE(glIsList(old_id));
    EXPECT_EQ(cached_list_table[9 * cached_list_group_size].ids[0], 0);
    // Once deleted, the id is 0, and a call exits exactly as it would for a list never built.
    EXPECT_FATAL_EXIT(call_cached_list(9, 0), 16455, "cached list called before it was built");
    EXPECT_TRUE(begin_cached_list(9, 0));
    draw_square();
    EXPECT_TRUE(end_cached_list(9, 0));
    EXPECT_NE(cached_list_table[9 * cached_list_group_size].ids[0], 0);
}

// No GL context needed: each exit comes before any list is made or called.
class GlCachedListChecks : public GlLayerTest {};

TEST_F(GlCachedListChecks, ItemsAndTheGuardAreChecked) {
    EXPECT_FATAL_EXIT(call_cached_list(1, 5), 16455, "cached list called before it was built");
    EXPECT_FATAL_EXIT(call_cached_list(1, 500), 16455,
                      "cached list called before it was built");  // bridge 500 may have a list
    EXPECT_FATAL_EXIT(call_cached_list(1, 3998), 16439, "cached list item out of range on calling");
    EXPECT_FATAL_EXIT(begin_cached_list(1, 3998), 16439, "cached list item out of range on opening");
    EXPECT_FATAL_EXIT(end_cached_list(1, 3998), 16440, "cached list item out of range on closing");
    list_compile_guard = 1;
    EXPECT_FATAL_EXIT(begin_cached_list(1, 5), 9499, "display list opened inside another");
    list_compile_guard = 0;
}

}  // namespace
