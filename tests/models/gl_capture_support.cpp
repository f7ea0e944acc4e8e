/*
 * Lets tests see what display lists contain by taking over the GL immediate-mode entry points.
 * Each wrapper made by CAPTURED appends an Op to the record of the list being compiled, if any,
 * then forwards the call to the real GL function it finds with dlsym. glNewList decides whether a
 * list is recorded at all: capture must be on and the filter must accept it. glEndList closes the
 * record. draw_captured later replays a record on a software matrix stack to recover the vertices
 * of each glBegin block, following nested calls to other recorded lists, and count_primitives
 * turns those blocks into counts.
 */
#include "models/gl_capture_support.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <map>

#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"

namespace glcap {

namespace {

// Read only in glNewList, so turning capture on or off while a list is open leaves that list's
// recording as it was.
bool capturing = false;
bool (*list_filter)(GLuint) = nullptr;
// A std::map keeps each vector at a fixed address when other lists are added, so compiling_record
// stays valid while other records are inserted.
std::map<GLuint, std::vector<Op>> records;
std::vector<Op>* compiling_record = nullptr;  // the list being compiled, when it is recorded

// Ops made outside a recorded compile, such as immediate drawing, are dropped.
void record(Op op) {
    if (compiling_record) compiling_record->push_back(op);
}

// Floats that are not passed stay 0, so the memcmp in same_ops compares fully set values.
Op make(Op::Kind kind, uint32_t u = 0, float a = 0, float b = 0, float c = 0, float d = 0) {
    Op op{kind};
    op.u = u;
    op.f[0] = a;
    op.f[1] = b;
    op.f[2] = c;
    op.f[3] = d;
    return op;
}

template <typename F>
F real(const char* name) {
    // RTLD_NEXT skips this program's own definition of the same name and returns the next one,
    // which is the GL library's.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

PFNGLUNIFORM1IARBPROC real_uniform1i = nullptr;

// Stores the location in u and the value in f[0], and forwards only when a real pointer was saved.
void GLAPIENTRY recording_uniform1i(GLint location, GLint value) {
    record(make(Op::uniform1i, uint32_t(location), float(value)));
    if (real_uniform1i) real_uniform1i(location, value);
}

}  // namespace

void start_capture() {
    records.clear();
    capturing = true;
}

void stop_capture() { capturing = false; }

void resume_capture() { capturing = true; }

void set_list_filter(bool (*keep)(GLuint list)) { list_filter = keep; }

const std::vector<Op>* captured_ops(int32_t list) {
    auto it = records.find(GLuint(list));
    return it == records.end() ? nullptr : &it->second;
}

void capture_uniform_calls() {
    // The early return keeps real_uniform1i from being overwritten with the wrapper itself, which
    // would make the wrapper call itself forever.
    if (ext::glUniform1iARB == recording_uniform1i) return;
    real_uniform1i = ext::glUniform1iARB;
    ext::glUniform1iARB = recording_uniform1i;
}

namespace {

// Holds the replay state: the current matrix, the saved matrices, the attributes the next vertex
// takes, the output blocks and the nesting depth of list calls.
struct DrawState {
    float matrix[16];
    std::vector<std::vector<float>> stack;
    Vertex current{};
    std::vector<Block>* out;
    int depth = 0;
};

// Column-major like GL, with w taken as 1 and no divide: the point (1, 0, 0) under a translation
// by (5, 0, 0) becomes (6, 0, 0).
void transform(const float m[16], float x, float y, float z, float out[3]) {
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void run_ops(GLuint list, DrawState* st) {
    auto it = records.find(list);
    // Lists without a record are skipped. Once depth passes 16, further nested calls are ignored,
    // so at most 17 levels run and a list that calls itself still finishes.
    if (it == records.end() || st->depth > 16) return;
    ++st->depth;
    for (const Op& op : it->second) {
        float m[16];
        switch (op.kind) {
        case Op::begin: st->out->push_back(Block{GLenum(op.u), {}}); break;
        case Op::end: break;
        case Op::vertex: {
            Vertex v = st->current;
            float p[3];
            transform(st->matrix, op.f[0], op.f[1], op.f[2], p);
            v.x = p[0], v.y = p[1], v.z = p[2];
            // A vertex that comes before any glBegin has no block to join and is dropped.
            if (!st->out->empty()) st->out->back().v.push_back(v);
            break;
        }
        // Copies all four colour floats; the three-component colour calls were recorded with alpha
        // 1.
        case Op::color: std::memcpy(st->current.color, op.f, sizeof op.f); break;
        case Op::normal: std::memcpy(st->current.normal, op.f, 3 * sizeof(float)); break;
        case Op::texcoord: st->current.s = op.f[0], st->current.t = op.f[1]; break;
        case Op::push_matrix: st->stack.emplace_back(st->matrix, st->matrix + 16); break;
        case Op::pop_matrix:
            // A pop with nothing saved leaves the matrix unchanged.
            if (!st->stack.empty()) {
                std::memcpy(st->matrix, st->stack.back().data(), sizeof st->matrix);
                st->stack.pop_back();
            }
            break;
        case Op::translate:
            make_translation_matrix(op.f[0], op.f[1], op.f[2], m);
            multiply_matrix(st->matrix, m, st->matrix);
            break;
        case Op::rotate: {
            // The axis is scaled to unit length before the rotation matrix is built from it.
            const float len = std::sqrt(op.f[1] * op.f[1] + op.f[2] * op.f[2] + op.f[3] * op.f[3]);
            make_rotation_matrix(op.f[0], op.f[1] / len, op.f[2] / len, op.f[3] / len, m);
            multiply_matrix(st->matrix, m, st->matrix);
            break;
        }
        case Op::scale:
            make_scale_matrix(op.f[0], op.f[1], op.f[2], m);
            multiply_matrix(st->matrix, m, st->matrix);
            break;
        // A scale of 1 on every axis gives the identity.
        case Op::load_identity: make_scale_matrix(1, 1, 1, st->matrix); break;
        case Op::call_list: run_ops(op.u, st); break;
        // Attribute, enable, texture, stipple and uniform ops do not change positions or the
        // current colour, so replay skips them.
        default: break;
        }
    }
    --st->depth;
}

}  // namespace

std::vector<Block> draw_captured(int32_t list, const float start_color[4]) {
    std::vector<Block> out;
    DrawState st;
    // Replay starts from the identity. With no start_color, the colour stays all zero until the
    // list sets one.
    make_scale_matrix(1, 1, 1, st.matrix);
    if (start_color) std::memcpy(st.current.color, start_color, 4 * sizeof(float));
    st.out = &out;
    run_ops(GLuint(list), &st);
    return out;
}

Counts count_primitives(const std::vector<Block>& blocks) {
    Counts c;
    for (const Block& b : blocks) {
        const int32_t n = int32_t(b.v.size());
        ++c.blocks;
        switch (b.mode) {
        case GL_POINTS: c.points += n; break;
        case GL_LINES: c.lines += n / 2; break;
        // The cases follow GL's primitive rules: a strip of 5 vertices is 4 segments and a loop of
        // 5 is 5. A fan or polygon of 5 is 3 triangles, 6 quad vertices give 2 triangles (the
        // extra 2 are ignored), and a quad strip of 6 gives 2 * ((6 - 2) / 2) = 4.
        case GL_LINE_STRIP: c.lines += n > 1 ? n - 1 : 0; break;
        case GL_LINE_LOOP: c.lines += n > 1 ? n : 0; break;
        case GL_TRIANGLES: c.triangles += n / 3; break;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN:
        case GL_POLYGON: c.triangles += n > 2 ? n - 2 : 0; break;
        case GL_QUADS: c.triangles += 2 * (n / 4); break;
        case GL_QUAD_STRIP: c.triangles += n >= 4 ? 2 * ((n - 2) / 2) : 0; break;
        default: break;
        }
    }
    return c;
}

}  // namespace glcap

// ---- The entry points: record, then forward to GL -----------------------------------------

using glcap::make;
using glcap::Op;
using glcap::real;
using glcap::record;

// An entry point that records `op` and forwards the call to GL.
#define CAPTURED(name, params, args, op)                                \
    GLAPI void GLAPIENTRY name params {                                 \
        record(op);                                                     \
        static const auto real_fn = real<void(*) params>(#name);        \
        real_fn args;                                                   \
    }

extern "C" {

GLAPI void GLAPIENTRY glNewList(GLuint list, GLenum mode) {
    // Cleared first so that a list which is not recorded gets none of its ops appended to an
    // earlier record.
    glcap::compiling_record = nullptr;
    if (glcap::capturing) {
        // Any earlier record of this id is erased whenever capture is on, even if the filter then
        // rejects the list, so captured_ops returns null for it afterwards.
        glcap::records.erase(list);
        if (!glcap::list_filter || glcap::list_filter(list)) glcap::compiling_record = &glcap::records[list];
    }
    static const auto real_fn = real<void (*)(GLuint, GLenum)>("glNewList");
    real_fn(list, mode);
}
GLAPI void GLAPIENTRY glEndList() {
    // Ops issued after the list is closed go nowhere.
    glcap::compiling_record = nullptr;
    static const auto real_fn = real<void (*)()>("glEndList");
    real_fn();
}

// glBegin keeps its mode in u and glCallList keeps its list id so that replay can follow it. The
// 2D vertex forms record z as 0, and glLineStipple puts its pattern in u and its factor in f[0].
CAPTURED(glBegin, (GLenum mode), (mode), make(Op::begin, mode))
CAPTURED(glEnd, (), (), make(Op::end))
CAPTURED(glVertex2f, (GLfloat x, GLfloat y), (x, y), make(Op::vertex, 0, x, y, 0))
CAPTURED(glVertex2i, (GLint x, GLint y), (x, y), make(Op::vertex, 0, float(x), float(y), 0))
CAPTURED(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), make(Op::vertex, 0, x, y, z))
CAPTURED(glVertex3fv, (const GLfloat* v), (v), make(Op::vertex, 0, v[0], v[1], v[2]))
CAPTURED(glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z),
         make(Op::vertex, 0, float(x), float(y), float(z)))
CAPTURED(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), make(Op::color, 0, r, g, b, 1))
CAPTURED(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), make(Op::color, 0, r, g, b, a))
CAPTURED(glColor3fv, (const GLfloat* v), (v), make(Op::color, 0, v[0], v[1], v[2], 1))
CAPTURED(glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), make(Op::normal, 0, x, y, z))
CAPTURED(glTexCoord2f, (GLfloat s, GLfloat t), (s, t), make(Op::texcoord, 0, s, t))
CAPTURED(glTexCoord2d, (GLdouble s, GLdouble t), (s, t), make(Op::texcoord, 0, float(s), float(t)))
CAPTURED(glPushMatrix, (), (), make(Op::push_matrix))
CAPTURED(glPopMatrix, (), (), make(Op::pop_matrix))
CAPTURED(glLoadIdentity, (), (), make(Op::load_identity))
CAPTURED(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), make(Op::translate, 0, x, y, z))
CAPTURED(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z),
         make(Op::rotate, 0, angle, x, y, z))
CAPTURED(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), make(Op::scale, 0, x, y, z))
CAPTURED(glCallList, (GLuint list), (list), make(Op::call_list, list))
CAPTURED(glPushAttrib, (GLbitfield mask), (mask), make(Op::push_attrib, mask))
CAPTURED(glPopAttrib, (), (), make(Op::pop_attrib))
CAPTURED(glEnable, (GLenum cap), (cap), make(Op::enable, cap))
CAPTURED(glDisable, (GLenum cap), (cap), make(Op::disable, cap))
CAPTURED(glBindTexture, (GLenum target, GLuint texture), (target, texture), make(Op::bind_texture, texture))
CAPTURED(glLineStipple, (GLint factor, GLushort pattern), (factor, pattern),
         make(Op::line_stipple, pattern, float(factor)))

}  // extern "C"
