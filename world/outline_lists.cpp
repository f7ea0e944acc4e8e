// Compiling the display lists of an outline.
#include "world/outline_lists.h"

#include <GL/gl.h>

#include <memory>

#include "gl/cached_lists.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"

namespace {

// Maps a traced primitive to its GL mode; outline_quads and any value not listed both give
// GL_QUADS.
GLenum gl_primitive(uint32_t primitive) {
    switch (primitive) {
        case outline_quad_strip: return GL_QUAD_STRIP;
        case outline_line_strip: return GL_LINE_STRIP;
        default: return GL_QUADS;
    }
}

// A list compiled again into a slot (a second body list asks for the top lists again)
// replaces the one there, which would otherwise be lost to the teardown.
template <class Emit>
void compile_outline_list(Outline* o, int32_t slot, Emit emit) {
    // The old list is deleted only when the slot holds one and list_compile_guard is clear.
    if (o->list_ids[slot] != 0 && !list_compile_guard) glDeleteLists(static_cast<GLuint>(o->list_ids[slot]), 1);
    // open_shape_list gets the slot itself, and everything emit sends to GL between open and close
    // goes into that one list.
    open_shape_list(&o->list_ids[slot]);
    emit();
    close_shape_list();
}

}  // namespace

// Replays the ops in their traced order, so each begin/end pairing is whatever the tracer put in.
// disc_at pushes and pops the matrix so its translation reaches only that one call of
// circle_list_r5[0].
void emit_outline_drawing(const OutlineDrawing& d) {
    for (const OutlineDrawOp& op : d.ops) {
        switch (op.code) {
            case OutlineDrawCode::begin: glBegin(gl_primitive(op.primitive)); break;
            case OutlineDrawCode::end: glEnd(); break;
            case OutlineDrawCode::colour: glColor3f(op.v[0], op.v[1], op.v[2]); break;
            case OutlineDrawCode::texcoord: glTexCoord2f(op.v[0], op.v[1]); break;
            case OutlineDrawCode::normal: glNormal3f(op.v[0], op.v[1], op.v[2]); break;
            case OutlineDrawCode::vertex: glVertex3f(op.v[0], op.v[1], op.v[2]); break;
            case OutlineDrawCode::disc_at:
                glPushMatrix();
                glTranslatef(op.v[0], op.v[1], op.v[2]);
                glCallList(static_cast<GLuint>(circle_list_r5[0]));
                glPopMatrix();
                break;
        }
    }
}

// All three draw_ wrappers trace into a fresh local drawing first, so every random draw of the
// trace is taken before the first GL call.
void draw_outline_helix(const Outline& o, bool strip_off) {
    OutlineDrawing d;
    trace_outline_helix(o, strip_off, &d);
    emit_outline_drawing(d);
}

void draw_outline_strips(const Outline& o, int32_t n, Vec2 centre, float radius, bool shaded) {
    OutlineDrawing d;
    trace_outline_strips(o, n, centre, radius, shaded, &d);
    emit_outline_drawing(d);
}

void draw_outline_disc(int32_t n, Vec2 centre, float radius, const ScanPolygon& polygon, bool jitter) {
    OutlineDrawing d;
    trace_outline_disc(n, centre, radius, polygon, jitter, &d);
    emit_outline_drawing(d);
}

// The lists are compiled in a fixed order: band, then tops, then body. The band's strip_off draw
// is taken inside its compile, just before the helix's own three colour draws.
void build_outline_lists(Outline* o, bool tint, const float colour[3], bool tall_sides, bool centre_object, bool band,
                         bool second_list, bool edge_lines) {
    if (band) {
        compile_outline_list(o, outline_band_list, [&] {
            const bool strip_off = take_random_unit() > 0.5f;
            draw_outline_helix(*o, strip_off);
        });
        o->helix_band = 0;
    }
    // Round outlines scan their own regular polygon, not their segments. The shaded list is the
    // jittered one, and both top lists use the same strip count.
    if (o->round) {
        // Kept on the heap because its 4000 segments make the polygon large for the stack.
        const auto polygon = std::make_unique<ScanPolygon>();
        make_scan_polygon(*o, polygon.get());
        // For example, radius 400 gives sqrt 20, so 40 strips, and radius 50 gives int(7.07) = 7,
        // so 14, raised to 20.
        const int32_t n = count_disc_strips(o->radius);
        compile_outline_list(o, outline_shaded_top_list,
                             [&] { draw_outline_disc(n, o->centre, o->radius, *polygon, true); });
        compile_outline_list(o, outline_plain_top_list,
                             [&] { draw_outline_disc(n, o->centre, o->radius, *polygon, false); });
    } else if (o->top_rim || o->ray_top) {
        int32_t plain, shaded;
        count_top_strips(o->radius, &plain, &shaded);
        compile_outline_list(o, outline_plain_top_list,
                             [&] { draw_outline_strips(*o, plain, o->centre, o->radius, false); });
        compile_outline_list(o, outline_shaded_top_list,
                             [&] { draw_outline_strips(*o, shaded, o->centre, o->radius, true); });
    }
    // The body lands in the slot chosen by second_list; with no hook set, an empty list is still
    // compiled there.
    compile_outline_list(o, second_list ? outline_second_body_list : outline_body_list, [&] {
        if (world_hooks.draw_platform_body)
            world_hooks.draw_platform_body(o, false, tint, colour, tall_sides, centre_object, second_list, edge_lines);
    });
}

void build_outline_wall_list(Outline* o, bool no_opening) {
    OutlineDrawing d;
    // The trace runs before any compile, and it already rewrites centre, radius and the opening.
    // On false no list is compiled and the wall slot is left alone.
    if (!trace_outline_wall(o, no_opening, &d)) return;
    compile_outline_list(o, outline_wall_list, [&] {
        // GL_CURRENT_BIT covers the current normal, so the wall's normals do not leak into later
        // drawing.
        glPushAttrib(GL_CURRENT_BIT);
        emit_outline_drawing(d);
        glPopAttrib();
    });
}
