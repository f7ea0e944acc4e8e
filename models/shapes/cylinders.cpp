// Banded cylinders in eight levels of detail, the half cylinder, the wire bowl, the ring
// stacks and the tubes.
#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/shapes/flat_primitives.h"
#include "models/shapes/shape_library.h"

namespace {

// What a list sets around its bands.
enum class BandFrame {
    none,
    saved_black,  // colour black inside a saved current-attribute block
    black,        // colour black, not restored
    grey_uniform  // "greyEnable" 1 at the start, 0 at the end
};

struct BandFamily {
    int32_t bands_at_lod0;  // n = bands_at_lod0 - 3 L
    float jitter;           // height jitter scale; 0: fixed radius 0.5 and no draws
    double strip_height;
    bool normals;           // normals and texture coordinates
    BandFrame frame;
    float start_angle, end_angle;
};

constexpr float quarter_turn = 1.57075f;

// One quad strip around z at angles start, start + f, ... not above end. With jitter: one
// radius draw, then a magnitude and a sign draw per vertex pair.
void emit_band(const BandFamily& family, float f, float sum) {
    glBegin(GL_QUAD_STRIP);
    const bool random = family.jitter > 0.0f;
    const float m = random ? take_random_unit() * 0.33f + 1.0f : 1.0f;
    for (float t = family.start_angle; t <= family.end_angle; t += f) {
        const float lift = random ? sum + take_random_signed(family.jitter) : sum;
        const float x = static_cast<float>(static_cast<double>(std::sin(t)) * m * 0.5);
        const float y = static_cast<float>(static_cast<double>(std::cos(t)) * m * 0.5);
        const float z_low = static_cast<float>(static_cast<double>(lift) - 0.5);
        const float z_high = static_cast<float>(static_cast<double>(lift) + family.strip_height - 0.5);
        const float s = static_cast<float>(static_cast<double>(t) * 0.15915963);
        if (family.normals) {
            Vec2 n{x, y};
            normalize_vec2(&n);
            glNormal3f(-n.x, -n.y, 0.0f);
            glTexCoord2f(s, 0.0f);
        }
        glVertex3f(x, y, z_low);
        if (family.normals) glTexCoord2f(s, 1.0f);
        glVertex3f(x, y, z_high);
    }
    glEnd();
}

// Vertical slats of angular width 6.283 / 140 over the half turn, a = 35 - 2 L of them.
void emit_slats(int32_t lod) {
    const float step = 6.283f / static_cast<float>(35 - 2 * lod);
    glBegin(GL_QUADS);
    for (float h = -quarter_turn; h < quarter_turn; h += step) {
        const float w = h + 0.04487857f;
        glVertex3f(0.5f * std::sin(h), 0.5f * std::cos(h), -0.5f);
        glVertex3f(0.5f * std::sin(w), 0.5f * std::cos(w), -0.5f);
        glVertex3f(0.5f * std::sin(w), 0.5f * std::cos(w), 0.5f);
        glVertex3f(0.5f * std::sin(h), 0.5f * std::cos(h), 0.5f);
    }
    glEnd();
}

void begin_frame(BandFrame frame) {
    if (frame == BandFrame::saved_black) glPushAttrib(GL_CURRENT_BIT);
    if (frame == BandFrame::saved_black || frame == BandFrame::black) set_gl_color(0.0f, 0.0f, 0.0f);
    if (frame == BandFrame::grey_uniform) compile_grey_enable(1);
}

void end_frame(BandFrame frame) {
    if (frame == BandFrame::saved_black) glPopAttrib();
    if (frame == BandFrame::grey_uniform) compile_grey_enable(0);
}

// Eight lists, LOD 0 the finest: n bands spaced 1 / n from z = -0.5, each ring of
// s = 50 - 3 L segments.
void build_band_family(int32_t ids[8], const BandFamily& family, bool slats) {
    for (int32_t lod = 0; lod < 8; ++lod) {
        open_shape_list(&ids[lod]);
        begin_frame(family.frame);
        const int32_t n = family.bands_at_lod0 - 3 * lod;
        const float f = 6.283f / static_cast<float>(50 - 3 * lod);
        const float g = 1.0f / static_cast<float>(n);
        float sum = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            emit_band(family, f, sum);
            sum += g;
        }
        if (slats) emit_slats(lod);
        end_frame(family.frame);
        close_shape_list();
    }
}

constexpr BandFamily band_a{45, 0.01f, 1.0 / 135.0, true, BandFrame::saved_black, 0.0f, 6.283f};
constexpr BandFamily band_b{65, 0.005f, 1.0 / 195.0, true, BandFrame::saved_black, 0.0f, 6.283f};
constexpr BandFamily band_c{55, 0.1f, 1.0 / 165.0, false, BandFrame::black, 0.0f, 6.283f};
constexpr BandFamily band_d{55, 0.0f, 1.0 / 165.0, false, BandFrame::black, 0.0f, 6.283f};
constexpr BandFamily band_e{55, 0.0f, 1.0 / 165.0, false, BandFrame::grey_uniform, 0.0f, 6.283f};
constexpr BandFamily band_half{75, 0.0f, 1.0 / 225.0, false, BandFrame::none, -quarter_turn, quarter_turn};

// count x (translate by dz, call the list) under a saved matrix.
void emit_list_stack(int32_t count, float dz, int32_t list) {
    push_matrix();
    for (int32_t k = 0; k < count; ++k) {
        translate_matrix(0.0f, 0.0f, dz);
        call_display_list(list);
    }
    pop_matrix();
}

// Rings of radius 5 every 12.5 along z on a grey axis line.
void build_ring_stack(int32_t* slot, int32_t rings) {
    open_shape_list(slot);
    emit_list_stack(rings, 12.5f, circle_list_r5[0]);
    set_gl_color(0.15f, 0.15f, 0.15f);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 12.5f * static_cast<float>(rings));
    glEnd();
    close_shape_list();
}

void build_tube(int32_t* slot, int32_t rings, float dz) {
    compile_shape_list(slot, [=] { emit_list_stack(rings, dz, circle_outline_list[0]); });
}

}  // namespace

void build_band_cylinder_lods_a() { build_band_family(band_cylinder_lods_a, band_a, false); }
void build_band_cylinder_lods_b() { build_band_family(band_cylinder_lods_b, band_b, false); }
void build_band_cylinder_lods_c() { build_band_family(band_cylinder_lods_c, band_c, false); }
void build_band_cylinder_lods_d() { build_band_family(band_cylinder_lods_d, band_d, false); }
void build_band_cylinder_lods_e() { build_band_family(band_cylinder_lods_e, band_e, false); }
void build_half_cylinder_lods() { build_band_family(half_cylinder_lods, band_half, true); }

void build_wire_sphere_list() {
    open_shape_list(wire_sphere_list);
    float r = 0.0f;
    for (int i = 0; i < 10; ++i) {
        r += 0.1f;
        const float angle = static_cast<float>(i) * 0.1f * quarter_turn;
        emit_circle(GL_LINE_LOOP, r, 0.2, static_cast<float>(-std::cos(static_cast<double>(angle))));
    }
    close_shape_list();
}

void build_ring_stack_list_4() { build_ring_stack(ring_stack_list_4, 4); }
void build_ring_stack_list_8() { build_ring_stack(ring_stack_list_8, 8); }
void build_tube_list() { build_tube(tube_list, 50, 0.02f); }
void build_tube_list_short() { build_tube(tube_list_short, 10, 0.1f); }
