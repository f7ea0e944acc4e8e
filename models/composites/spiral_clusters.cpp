// Spiral clusters (helices of library objects), bumpy spheres (textured half shells with a
// pattern of gaps) and rings (wheels of textured fins).
#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "models/shapes/shape_library.h"

namespace {

// Eight styles and eight groups are built even though the object lookup keeps only styles 0..6 and
// groups mod 7, so style 7 repeats style 6 and group 7 repeats group 0.
constexpr int32_t cluster_styles = 8;
constexpr int32_t cluster_groups = 8;
constexpr int32_t bumpy_levels = 8;
constexpr int32_t rings = 20;
constexpr int32_t ring_variants = 8;

// The field of one of the interference pairs.
uint32_t pick_texture(const int32_t* ids, int32_t value) {
    // Steps by two through the pair slots, so only the field of a pair is chosen and never its
    // twin: value 7 gives 7 % 6 = 1, slot interference_slot + 2.
    return uint32_t(ids[interference_slot + 2 * (value % interference_pairs)]);
}

// The corners lie on the unit sphere, so the normalised position is the outward normal.
void emit_corner(Vec3 corner, float s, float t) {
    Vec3 normal = corner;
    normalize_vec3(&normal);
    glNormal3f(normal.x, normal.y, normal.z);
    glTexCoord2f(s, t);
    glVertex3f(corner.x, corner.y, corner.z);
}

void draw_bumpy_half_sphere(const ModelLibrary* lib, int32_t segments) {
    // dt steps down through the latitude bands and dp steps around each band; the inner loop only
    // sweeps k_half_turn, which gives the open half shell.
    const float dt = (1.0f / float(segments)) * k_half_turn;
    const float dp = (1.0f / float(segments)) * k_full_turn;
    // The normal and texture-coordinate calls change the current GL state; saving GL_CURRENT_BIT
    // restores it after the shell.
    glPushAttrib(GL_CURRENT_BIT);
    int32_t band = 0;
    for (float t = 0.0f; t < k_half_turn; t += dt, ++band) {
        const float yt = std::cos(t), yb = std::cos(t + dt);
        // cos of the band angle is the height and sqrt(1 - y^2) the radius of that latitude
        // circle, so every corner lies on the unit sphere.
        const float rt = std::sqrt(1.0f - yt * yt), rb = std::sqrt(1.0f - yb * yb);
        // Each band starts from the corners at angle 0, on the +x side.
        Vec3 top{rt, yt, 0.0f}, bottom{rb, yb, 0.0f};
        int32_t quad = 0;
        for (float p = dp; p < dp + k_half_turn; p += dp, ++quad) {
            const Vec3 new_top{std::cos(p) * rt, yt, std::sin(p) * rt};
            const Vec3 new_bottom{std::cos(p) * rb, yb, std::sin(p) * rb};
            // This gap pattern keeps every quad of odd bands but only the even quads of even
            // bands: band 0 draws quads 0, 2, 4 and so on, while band 1 draws them all.
            if (quad % 2 == 0 || band % 2 == 1) {
                // A random draw is taken only for the quads that are drawn; the texture is fixed
                // once the list is compiled.
                glBindTexture(GL_TEXTURE_2D, pick_texture(lib->texture_ids, take_random_int()));
                glBegin(GL_QUADS);
                emit_corner(top, 0.0f, 0.0f);
                emit_corner(new_top, 1.0f, 0.0f);
                emit_corner(new_bottom, 1.0f, 1.0f);
                emit_corner(bottom, 0.0f, 1.0f);
                glEnd();
            }
            // The corners advance even past a skipped quad, so the gaps stay at their positions
            // round the band.
            top = new_top;
            bottom = new_bottom;
        }
    }
    glPopAttrib();
}

// Fins from the z axis out to radius 1, every (variant + 1)-th of 26 steps round.
void draw_ring(const ModelLibrary* lib, int32_t ring, int32_t variant) {
    // Variants 0..3 take the full-size textures and 4..7 the small ones; the variant also sets the
    // fin stride.
    const int32_t* textures = variant < 4 ? lib->texture_ids : lib->small_texture_ids;
    const int32_t ring_key = table_key(lib, uint32_t(ring));
    float a = 0.0f;
    int32_t k = 0;
    do {
        if (k % (variant + 1) == 0) {
            const float grey = take_random_unit() * 0.3f;
            // Mixes the ring's key with the angle, so each fin of a ring gets its own entry: at a
            // = 0.25132, floor(25.132) = 25 is added to the key.
            const int32_t q = (ring_key + int32_t(std::floor(100.0f * a))) % 32767;
            const float c = std::cos(a), s = std::sin(a);
            // A unit-high fin standing on the z axis out to radius 1 in direction a, drawn in a
            // random grey from 0 to 0.3.
            emit_quad(pick_texture(textures, table_key(lib, uint32_t(q))), Vec3{0, 0, 1}, Vec3{c, s, 1},
                      Vec3{c, s, 0}, Vec3{0, 0, 0}, Vec3{grey, grey, grey}, 1.0f);
        }
        // A do-while, so the fin at angle 0 is always drawn.
        a += 0.25132f;
        ++k;
    } while (a < k_full_turn);
}

}  // namespace

void draw_spiral_cluster(const ModelLibrary* lib, int32_t group, int32_t style, int32_t seed, float width,
                         float height) {
    float angle = 0.0f, z = 0.0f;
    // With these steps the helix runs roughly 75 steps, so z ends near 1, and it winds about 0.5
    // around the z axis.
    for (uint32_t k = 0; angle <= 50.264f; ++k) {
        // Adding the step to the seed gives each object its own key; the offsets 808, 303 and 909
        // take three separate signed entries for the tilt axis.
        const uint32_t key = uint32_t(seed) + k;
        Vec3 axis{seeded_unit_value(lib, key + 808u, 1), seeded_unit_value(lib, key + 303u, 1),
                  seeded_unit_value(lib, key + 909u, 1)};
        normalize_vec3(&axis);
        push_matrix();
        translate_matrix(std::sin(angle) * 0.5f, std::cos(angle) * 0.5f, z);
        // Spins the object by an angle taken from the entry at key + 8 and scaled to degrees,
        // about its random axis.
        rotate_matrix(unit_from_draw(table_key(lib, key + 8u)) * 360.0f, axis.x, axis.y, axis.z);
        // The raw table entry is the object index, and the lookup reduces it mod 150; the popping
        // form keeps the object's scale out of the next step's matrix.
        draw_library_object_pop(lib, style, group, table_key(lib, key), width, height);
        pop_matrix();
        angle += 0.67018664f;
        z += 0.013333334f;
    }
}

void build_spiral_cluster_lists(ModelLibrary* lib) {
    // Each of the 64 lists draws its own seed from the random stream, so the lists differ but are
    // the same on every build.
    for (int32_t s = 0; s < cluster_styles; ++s)
        for (int32_t g = 0; g < cluster_groups; ++g)
            compile_shape_list(&lib->spiral_cluster_list_ids[s][g],
                               [&] { draw_spiral_cluster(lib, g, s, take_random_int(), 0.15f, 0.07f); });
}

void build_bumpy_sphere_lists(ModelLibrary* lib) {
    for (int32_t n = 0; n < bumpy_levels; ++n) {
        show_model_progress(progress_bumpy_spheres);
        // Level 0 has 50 segments and each level two fewer, down to 36 at level 7.
        compile_shape_list(&lib->bumpy_sphere_list_ids[n], [&] { draw_bumpy_half_sphere(lib, 50 - 2 * n); });
    }
}

void build_ring_lists(ModelLibrary* lib) {
    // Variant is the outer loop; the random grey draws are taken in this order, so changing it
    // changes every ring.
    for (int32_t v = 0; v < ring_variants; ++v)
        for (int32_t r = 0; r < rings; ++r)
            compile_shape_list(&lib->ring_list_ids[r][v], [&] { draw_ring(lib, r, v); });
}
