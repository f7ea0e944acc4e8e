/*
 * Turns GL's projection and modelview matrices into six unit-length clip planes held in
 * frustum_planes, then tests spheres against them and measures distances from the eye. Every test
 * reads those globals, so extract_frustum_planes must run once the frame's matrices are set and
 * before any test or cull_mesh_records. Points are zone-local and get the World's draw_origin
 * added into a copy first; cull_mesh_records also adds the owning zone's origin.
 */
#include "view/culling.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/meshes.h"
#include "math/float_convert.h"
#include "platform/platform.h"
#include "world/world.h"
#include "world/zone.h"

float frustum_planes[6][4];

namespace {

struct ViewPoint {
    float p[3];
};

// The zone-local point in the frame's coordinates.
ViewPoint shifted_by_draw_origin(const World* w, const float point[3]) {
    return ViewPoint{{point[0] + w->draw_origin[0], point[1] + w->draw_origin[1], point[2] + w->draw_origin[2]}};
}

float distance_from_eye(const float p[3]) {
    const float dx = eye_position.x - p[0], dy = eye_position.y - p[1], dz = eye_position.z - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void compute_frustum_planes(const float P[16], const float M[16], float out[6][4]) {
    float clip[16];
    // clip[4i + j] sums M[4i + k] · P[4k + j], so in GL's column-major layout clip is P × M, the
    // matrix taking model coordinates straight to clip space.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            clip[4 * i + j] = M[4 * i] * P[j] + M[4 * i + 1] * P[4 + j] + M[4 * i + 2] * P[8 + j] + M[4 * i + 3] * P[12 + j];
    // Rows of the clip matrix by plane: the column added to or taken from the w column.
    static const struct { int column; float sign; } rows[6] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
    for (int k = 0; k < 6; ++k) {
        float* p = out[k];
        // clip[4r + 3] is row 3 at column r, so each plane is row 3 plus or minus row x, y or z;
        // plane 0 is w − x, the right plane.
        for (int r = 0; r < 4; ++r) p[r] = clip[4 * r + 3] + rows[k].sign * clip[4 * r + rows[k].column];
        const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Dividing by the normal's length makes the plane value a signed distance, which is what
        // lets sphere_passes_planes compare it with the radius.
        for (int r = 0; r < 4; ++r) p[r] /= n;
    }
}

void extract_frustum_planes() {
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    compute_frustum_planes(projection, modelview, frustum_planes);
}

bool sphere_passes_planes(const float p[3], float radius) {
    for (const float* plane : frustum_planes) {
        const float s = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
        if (!(s > -radius)) return false;
    }
    return true;
}

bool test_sphere_in_frustum(const World* w, const float point[3], float radius) {
    const ViewPoint v = shifted_by_draw_origin(w, point);
    if (w->culling_off) return true;
    return sphere_passes_planes(v.p, radius);
}

bool test_beyond_eye_distance(const World* w, const float point[3], float limit) {
    return get_eye_distance(w, point) > limit;
}

float get_eye_distance(const World* w, const float point[3]) {
    return distance_from_eye(shifted_by_draw_origin(w, point).p);
}

int32_t compute_distance_lod(const World* w, int32_t count, float radius, float step, const float point[3]) {
    float d = get_eye_distance(w, point) - radius;
    // A negative d means the eye is inside the sphere; the negated test also sends NaN to level 0.
    if (!(d >= 0.0f)) d = 0.0f;
    // With radius 10, step 100 and the eye 260 away, d is 250 and the level 2; at 1000 away the
    // level 9 is clamped to count − 1.
    int32_t lod = truncate_to_int32(d / step);
    if (lod < 0) lod = 0;
    if (lod > count - 1) lod = count - 1;
    return lod;
}

void cull_mesh_records(World* w) {
    for (MeshRecord& m : mesh_table) {
        if (m.cull_test) {
            float origin[3] = {0.0f, 0.0f, 0.0f};
            if (m.zone_index != -1) {
                const Zone* z = find_zone(m.zone_index);
                if (z) {
                    origin[0] = z->header.origin[0];
                    origin[1] = z->header.origin[1];
                    origin[2] = z->header.origin[2];
                }
            }
            float c[3];
            // The mesh's centre is relative to its zone's origin, or to zero when it has no zone
            // or find_zone finds none.
            for (int i = 0; i < 3; ++i) c[i] = origin[i] + m.centre[i] + w->draw_origin[i];
            const bool visible = w->culling_off || sphere_passes_planes(c, m.radius);
            m.culled = visible ? 0 : 1;
        }
        // Checked for every record, including those that skip the cull test.
        if (m.buffer_index != 0) plat::fatal_exit(plat::ExitPlace::culled_mesh_with_buffer);
    }
}
