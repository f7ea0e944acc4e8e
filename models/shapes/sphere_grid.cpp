// The sphere grid and the per-corner rules the sphere lists share.
#include "models/shapes/sphere_grid.h"

#include <algorithm>
#include <cmath>

// Both walks are do-while loops, so each grid gets at least one band and at least one segment,
// even when dh or dw is at least as large as its limit.
SphereGrid make_sphere_grid(float dh, float dw, float limit) {
    // Ring heights and edge longitudes by repeated addition, tested after each step.
    std::vector<float> ring_y{std::cos(0.0f)};
    // The ring after the last step is kept, so the final ring lies at or just past the half turn.
    float h = 0.0f;
    do {
        h += dh;
        ring_y.push_back(std::cos(h));
    } while (h < k_half_turn);
    std::vector<float> edge_w;
    // edge_w holds dw, 2·dw, and so on, stopping before the first value that reaches limit.
    float w = dw;
    do {
        edge_w.push_back(w);
        w += dw;
    } while (w < limit);

    SphereGrid grid;
    grid.bands = static_cast<int32_t>(ring_y.size()) - 1;
    grid.segments = static_cast<int32_t>(edge_w.size());
    const int32_t rings = grid.bands + 1;
    const int32_t edges = grid.segments + 1;
    // Edge 0 is longitude 0 exactly (cos 0.0 = 1, sin 0.0 = 0, in double).
    std::vector<double> edge_cos(static_cast<size_t>(edges)), edge_sin(static_cast<size_t>(edges));
    edge_cos[0] = std::cos(0.0);
    edge_sin[0] = std::sin(0.0);
    for (int32_t j = 1; j < edges; ++j) {
        edge_cos[static_cast<size_t>(j)] = std::cos(edge_w[static_cast<size_t>(j - 1)]);
        edge_sin[static_cast<size_t>(j)] = std::sin(edge_w[static_cast<size_t>(j - 1)]);
    }
    grid.points.resize(static_cast<size_t>(rings) * static_cast<size_t>(edges));
    for (int32_t i = 0; i < rings; ++i) {
        const float y = ring_y[static_cast<size_t>(i)];
        // For ring 0, y = cos 0 = 1 and r = 0, so every edge of ring 0 is the same point (0, 1,
        // 0).
        const float r = std::sqrt(1.0f - y * y);
        for (int32_t j = 0; j < edges; ++j) {
            Vec3& p = grid.points[static_cast<size_t>(i) * static_cast<size_t>(edges) +
                                  static_cast<size_t>(j)];
            p.x = static_cast<float>(static_cast<double>(r) * edge_cos[static_cast<size_t>(j)]);
            p.y = y;
            p.z = static_cast<float>(static_cast<double>(r) * edge_sin[static_cast<size_t>(j)]);
        }
    }
    return grid;
}

SphereGrid make_sphere_level_grid(int32_t n, float span) {
    // For example, n = 8 gives dh ≈ 0.3927 and dw ≈ 0.7854. Setting the limit to dw + span lets
    // the walk keep a longitude of about span itself, so the last edge closes the span while edge
    // 0 stays at 0.
    const float dh = static_cast<float>(1.0 / n * 3.1415);
    const float dw = static_cast<float>(1.0 / n * 6.283);
    return make_sphere_grid(dh, dw, dw + span);
}

Vec3 compute_sphere_face_normal(const SphereGrid& grid, int32_t b, int32_t l) {
    Vec3 n;
    // At a pole cell two corners coincide, and their edge adds zero to every component, so the sum
    // still comes from the other three edges.
    for (int32_t i = 0; i < 4; ++i) {
        const Vec3& a = grid.corner(b, l, i);
        const Vec3& c = grid.corner(b, l, (i + 1) & 3);
        n.x += (a.y - c.y) * (a.z + c.z);
        n.y += (a.z - c.z) * (a.x + c.x);
        n.z += (a.x - c.x) * (a.y + c.y);
    }
    normalize_vec3(&n);
    // Corner 0 lies on the unit sphere, so a negative dot product with it marks a normal that
    // points inwards.
    if (dot3(n, grid.corner(b, l, 0)) < 0.0f) n = Vec3{-n.x, -n.y, -n.z};
    return n;
}

void compute_sphere_texcoords(Vec3 p, float k, float* s_out, float* t_out) {
    Vec3 pn = p;
    normalize_vec3(&pn);
    Vec3 q{pn.x, pn.y, 0.0f};
    normalize_vec3(&q);
    // Rounding can carry a unit dot product or cosine just past 1: acos would give NaN.
    const float v = std::clamp(dot3(pn, q), 0.0f, 1.0f);
    const float t = std::acos(v) * 0.31831926f;
    float s = 0.0f;
    const float f = std::sqrt(pn.x * pn.x + pn.z * pn.z);
    // At the y-axis poles, x and z vanish and s is left at 0.
    if (!(static_cast<double>(f) < 1e-6)) {
        const float cx = static_cast<float>(pn.x * (1.0 / f));
        const float cz = static_cast<float>(pn.z * (1.0 / f));
        float a = std::acos(std::clamp(cx, -1.0f, 1.0f));
        const float rx = std::cos(-k_quarter_turn), ry = std::sin(-k_quarter_turn);
        // acos gives only half a turn, so this test picks the half of the circle that p lies in
        // and mirrors a into the other half, letting s cover a full turn.
        if (cz * ry + rx * cx > 0.0f) a = k_full_turn - a;
        s = a * 0.15915963f;
    }
    *s_out = s * k;
    *t_out = t * k;
}

// Each term is non-negative and at most 1. For example, p = (0, 0, 0) gives terms 1, 1 and 0, so g
// ≈ 0.6667 and the result is ≈ 0.2.
float compute_sphere_corner_grey(Vec3 p) {
    float g = (std::fabs(std::cos(std::sin(6.283f * p.z) + 6.283f * p.y)) +
               std::fabs(std::cos(std::sin(p.x + p.y + p.z))) + std::fabs(std::sin(6.283f * p.x))) *
              0.33333334f;
    // These clamps catch only rounding at the ends of the 0..1 range.
    if (g < 0.0f) g = 0.0f;
    if (g > 1.0f) g = 1.0f;
    return static_cast<float>(static_cast<double>(g) * 0.3);
}
