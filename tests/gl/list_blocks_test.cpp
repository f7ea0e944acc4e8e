// Display lists whose commands fill the driver's first node block up to its last nodes before
// a vertex list: the driver pads the vertex list to an 8-byte boundary and links the next block
// from the very end of the first, where its link can reach past the block (see
// tests/support/tsan_block_cache.cpp). Every such list must still draw all it holds, in every
// build the tests run in.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "support/gl_fixture.h"

namespace {

// State commands of two nodes each (a width), then one of one node (a matrix push) when `nodes`
// is odd, then the square in the current colour, whose vertex list the next command (a pop or
// a width) ends.
void compile_filled_list(GLuint id, int nodes) {
    glNewList(id, GL_COMPILE);
    for (int k = 0; k < nodes / 2; ++k) glLineWidth(1.0f);
    const bool odd = nodes % 2 == 1;
    if (odd) glPushMatrix();
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    if (odd)
        glPopMatrix();
    else
        glLineWidth(1.0f);
    glEndList();
}

TEST(GlListBlocks, ListsFilledToTheEndOfTheirFirstBlockDrawWhatTheyHold) {
    ASSERT_TRUE(gltest::ensure_gl_entry_points());
    gltest::OffscreenTarget target;
    ASSERT_TRUE(gltest::create_offscreen_target(&target, 64, 64));
    gltest::bind_offscreen_target(target);
    gltest::reset_gl_state();  // white
    // Command nodes before the square, around the block's 256 nodes; several lists of each, so
    // that the blocks taken after a list's first lie next to it.
    const int least = 240, most = 256, copies = 4;
    const GLuint base = glGenLists((most - least) * copies);
    ASSERT_NE(base, 0u);
    std::vector<int> fills;
    for (int nodes = least; nodes < most; ++nodes)
        for (int c = 0; c < copies; ++c) {
            compile_filled_list(base + GLuint(fills.size()), nodes);
            fills.push_back(nodes);
        }
    for (size_t i = 0; i < fills.size(); ++i) {
        SCOPED_TRACE(fills[i]);
        glClear(GL_COLOR_BUFFER_BIT);
        glCallList(base + GLuint(i));
        EXPECT_EQ(gltest::read_pixel(32, 32).r, 255);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDeleteLists(base, GLsizei(fills.size()));
    gltest::destroy_offscreen_target(&target);
}

}  // namespace
