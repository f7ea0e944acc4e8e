// Sphere level-of-detail families: eight levels each (0 finest), all cut from one sphere grid,
// and the single fine sphere. Only the noisy family draws from the random stream; the grids and
// their per-corner values are prepared in parallel and the lists compiled on this thread.
#include <GL/gl.h>

#include <vector>

#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "models/shapes/sphere_grid.h"

namespace {

enum class CellMask {
    all,
    skip_odd_segments_of_even_bands,
    skip_odd_segments_of_odd_bands,
};

enum class CornerRule {
    face_normal,      // one normal per cell
    corner_normal,    // normal, vertex
    grey_normal,      // colour, normal, vertex
    texcoord_normal,  // texture coordinates, normal, vertex
};

bool keeps_cell(CellMask mask, int32_t b, int32_t l) {
    if ((l & 1) == 0) return true;
    switch (mask) {
    case CellMask::skip_odd_segments_of_even_bands: return (b & 1) != 0;
    case CellMask::skip_odd_segments_of_odd_bands: return (b & 1) == 0;
    default: return true;
    }
}

// One level's vertex data (no draws, so any thread may compute it).
struct SphereLevel {
    SphereGrid grid;
    std::vector<Vec3> face_normals;    // per cell, face-normal rule
    std::vector<Vec3> corner_normals;  // per grid point, the other rules
    std::vector<float> corner_greys;   // per grid point, grey rule
    std::vector<Vec2> corner_texcoords;  // per grid point, texture rule
};

// Its loops run in parallel when called outside a parallel region (the fine sphere); inside
// one (a family's levels side by side) they run on the calling thread.
void prepare_sphere_level(SphereLevel* level, CornerRule rule, float tex_factor) {
    const SphereGrid& grid = level->grid;
    if (rule == CornerRule::face_normal) {
        const int32_t cells = grid.bands * grid.segments;
        level->face_normals.resize(static_cast<size_t>(cells));
#pragma omp parallel for schedule(static)
        for (int32_t c = 0; c < cells; ++c)
            level->face_normals[static_cast<size_t>(c)] =
                compute_sphere_face_normal(grid, c / grid.segments, c % grid.segments);
        return;
    }
    const int32_t count = static_cast<int32_t>(grid.points.size());
    level->corner_normals.resize(static_cast<size_t>(count));
    if (rule == CornerRule::grey_normal) level->corner_greys.resize(static_cast<size_t>(count));
    if (rule == CornerRule::texcoord_normal) level->corner_texcoords.resize(static_cast<size_t>(count));
#pragma omp parallel for schedule(static)
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 p = grid.points[static_cast<size_t>(i)];
        Vec3 n = p;
        normalize_vec3(&n);
        level->corner_normals[static_cast<size_t>(i)] = n;
        if (rule == CornerRule::grey_normal)
            level->corner_greys[static_cast<size_t>(i)] = compute_sphere_corner_grey(p);
        if (rule == CornerRule::texcoord_normal) {
            Vec2& st = level->corner_texcoords[static_cast<size_t>(i)];
            compute_sphere_texcoords(p, tex_factor, &st.x, &st.y);
        }
    }
}

// Noisy selection: one draw for every cell it sees; kept when the draw's unit value lies
// below the cell's mean z and that mean exceeds 0.5.
bool keeps_noisy_cell(const SphereGrid& grid, int32_t b, int32_t l) {
    const float m = (grid.corner(b, l, 0).z + grid.corner(b, l, 1).z + grid.corner(b, l, 2).z +
                     grid.corner(b, l, 3).z) *
                    0.25f;
    const float u = take_random_unit();
    return u < m && m > 0.5f;
}

void emit_sphere_cell(const SphereLevel& level, CornerRule rule, int32_t b, int32_t l) {
    const SphereGrid& grid = level.grid;
    if (rule == CornerRule::face_normal) {
        const Vec3& n = level.face_normals[static_cast<size_t>(b * grid.segments + l)];
        glNormal3f(n.x, n.y, n.z);
    }
    for (int32_t k = 0; k < 4; ++k) {
        const size_t i = grid.corner_index(b, l, k);
        if (rule == CornerRule::grey_normal) {
            const float g = level.corner_greys[i];
            set_gl_color(g, g, g);
        } else if (rule == CornerRule::texcoord_normal) {
            glTexCoord2d(level.corner_texcoords[i].x, level.corner_texcoords[i].y);
        }
        if (rule != CornerRule::face_normal) {
            const Vec3& n = level.corner_normals[i];
            glNormal3f(n.x, n.y, n.z);
        }
        const Vec3& p = grid.points[i];
        glVertex3f(p.x, p.y, p.z);
    }
}

void compile_sphere_list(int32_t* slot, const SphereLevel& level, CellMask mask, CornerRule rule,
                         bool noisy) {
    const SphereGrid& grid = level.grid;
    open_shape_list(slot);
    glPushAttrib(GL_CURRENT_BIT);
    glBegin(GL_QUADS);
    for (int32_t b = 0; b < grid.bands; ++b) {
        for (int32_t l = 0; l < grid.segments; ++l) {
            if (!keeps_cell(mask, b, l)) continue;
            if (noisy && !keeps_noisy_cell(grid, b, l)) continue;
            emit_sphere_cell(level, rule, b, l);
        }
    }
    glEnd();
    glPopAttrib();
    close_shape_list();
}

struct SphereFamily {
    int32_t* table;
    int32_t finest_n;  // level k has finest_n - 2k cells per turn
    float span;
    CellMask mask;
    CornerRule rule;
    float tex_factor;
    bool noisy;
};

void build_sphere_family(const SphereFamily& family) {
    // The eight levels are prepared side by side, then compiled in order.
    std::vector<SphereLevel> levels(8);
#pragma omp parallel for schedule(dynamic)
    for (int32_t k = 0; k < 8; ++k) {
        levels[static_cast<size_t>(k)].grid = make_sphere_level_grid(family.finest_n - 2 * k, family.span);
        prepare_sphere_level(&levels[static_cast<size_t>(k)], family.rule, family.tex_factor);
    }
    for (int32_t k = 0; k < 8; ++k)
        compile_sphere_list(&family.table[k], levels[static_cast<size_t>(k)], family.mask, family.rule,
                            family.noisy);
}

constexpr float k_wedge_span = 0.785375f;

}  // namespace

void build_sphere_lods() {
    build_sphere_family({sphere_lods, 32, k_full_turn, CellMask::all, CornerRule::face_normal, 0.0f, false});
}

void build_half_shell_lods() {
    build_sphere_family({half_shell_lods, 32, k_half_turn, CellMask::all, CornerRule::face_normal, 0.0f, false});
}

void build_wedge_shell_lods() {
    build_sphere_family({wedge_shell_lods, 32, k_wedge_span, CellMask::all, CornerRule::face_normal, 0.0f, false});
}

void build_checker_sphere_lods() {
    build_sphere_family({checker_sphere_lods, 50, k_half_turn, CellMask::skip_odd_segments_of_even_bands,
                         CornerRule::grey_normal, 0.0f, false});
}

void build_noisy_sphere_lods() {
    build_sphere_family({noisy_sphere_lods, 50, k_half_turn, CellMask::skip_odd_segments_of_even_bands,
                         CornerRule::face_normal, 0.0f, true});
}

void build_textured_sphere_lods_a() {
    build_sphere_family({textured_sphere_lods_a, 50, k_half_turn, CellMask::skip_odd_segments_of_even_bands,
                         CornerRule::texcoord_normal, 5.0f, false});
}

void build_textured_sphere_lods_b() {
    build_sphere_family({textured_sphere_lods_b, 50, k_half_turn, CellMask::skip_odd_segments_of_even_bands,
                         CornerRule::texcoord_normal, 1.0f, false});
}

void build_textured_sphere_lods_c() {
    build_sphere_family({textured_sphere_lods_c, 50, k_full_turn, CellMask::all, CornerRule::texcoord_normal,
                         5.0f, false});
}

void build_textured_sphere_lods_d() {
    build_sphere_family({textured_sphere_lods_d, 50, k_full_turn, CellMask::skip_odd_segments_of_even_bands,
                         CornerRule::texcoord_normal, 5.0f, false});
}

void build_textured_sphere_lods_e() {
    build_sphere_family({textured_sphere_lods_e, 50, k_full_turn, CellMask::skip_odd_segments_of_odd_bands,
                         CornerRule::texcoord_normal, 5.0f, false});
}

void build_fine_sphere_list() {
    SphereLevel level;
    level.grid = make_sphere_grid(0.020943332f, 0.041886665f, 6.324887f);
    prepare_sphere_level(&level, CornerRule::corner_normal, 0.0f);
    compile_sphere_list(fine_sphere_list, level, CellMask::all, CornerRule::corner_normal, false);
}
