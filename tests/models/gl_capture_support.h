// Test support: what the code under test compiles into display lists, read at the GL calls
// themselves. This program defines the immediate-mode entry points that list builders use
// (glBegin, glVertex*, glColor*, matrix and attribute calls, glCallList, ...); each records
// the call while a capture runs and a list is being compiled, and always forwards it to GL.
// (GL's own feedback mode loses primitives of lists with several line loops on Mesa.)
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace glcap {

struct Op {
    enum Kind : uint8_t {
        begin, end, vertex, color, normal, texcoord,
        push_matrix, pop_matrix, translate, rotate, scale, load_identity,
        call_list, push_attrib, pop_attrib, enable, disable, line_stipple, uniform1i, bind_texture
    };
    Kind kind;
    uint32_t u = 0;        // mode, list, capability, mask, location
    float f[4] = {};       // coordinates, colour, angle and axis, value
};

// Starts recording every list compiled from now on (a list compiled again replaces its
// record); stop ends it. Records are kept until the next start.
void start_capture();
void stop_capture();
// Records again without clearing what was recorded before.
void resume_capture();
// Only lists for which `keep` is true (asked at glNewList) are recorded; null records all.
void set_list_filter(bool (*keep)(GLuint list));
// The ops compiled into `list`, or null when it was not compiled during a capture.
const std::vector<Op>* captured_ops(int32_t list);

struct Vertex {
    float x, y, z;
    float color[4];
    float normal[3];
    float s, t;
};
struct Block {
    GLenum mode;
    std::vector<Vertex> v;
};
// The list as a call draws it: its glBegin blocks in order, vertices under the list's own
// matrix ops from the identity, following calls of other captured lists. Colours and the
// other attributes start at `start_color` and follow the list's colour calls.
std::vector<Block> draw_captured(int32_t list, const float start_color[4] = nullptr);

// Primitives of the blocks: points, line segments, triangles (a quad counts two, a polygon
// of n vertices n - 2).
struct Counts {
    int32_t points = 0, lines = 0, triangles = 0, blocks = 0;
};
Counts count_primitives(const std::vector<Block>& blocks);

// The uniform calls the code makes through the extension pointer are recorded too: route
// ext::glUniform1iARB through the capture (idempotent).
void capture_uniform_calls();

// Two captures with the same ops: kinds, values and float bits.
inline bool same_ops(const std::vector<Op>& a, const std::vector<Op>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].u != b[i].u || std::memcmp(a[i].f, b[i].f, sizeof a[i].f) != 0) return false;
    return true;
}

}  // namespace glcap
