// What the lists of the flat primitives, cylinders, doodles, point sets and curves hold, and
// what a call leaves behind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gl/gl_setup.h"
#include "gl/render_queue.h"
#include "models/shape_test_support.h"
#include "models/shapes/doodles.h"

namespace {

using namespace shapetest;
using glcap::Block;
using glcap::Vertex;

// Adds nothing to ShapeGlTest, so every test below runs with whatever set-up and lists the base
// fixture provides.
class ShapeListsTest : public ShapeGlTest {};

// Distance from the z axis in the x-y plane, ignoring z. For example, (3, 4, 7) gives 5. The tests
// use it to check circle and ring radii whatever height the vertex sits at.
float radius_of(const Vertex& v) { return std::hypot(v.x, v.y); }

// The vertices of the list's first block.
std::vector<Vertex> vertices_of(int32_t list) {
    // An empty result comes back when the list holds no blocks, so a caller's size assertion fails
    // instead of indexing an empty vector. Blocks after the first are dropped.
    const std::vector<Block> blocks = blocks_of(list);
    return blocks.empty() ? std::vector<Vertex>() : blocks[0].v;
}

// Checks point, line and triangle totals for the first id of each list. Some expected totals are
// built from their parts. The radial ring's 16 + 16 * 63 is its 16 spokes plus 16 closed
// 63-segment circles. A ring stack's n * 63 + 1 is its n circles plus one axis line. The tube's 50
// * 32 is 50 rings of 32 segments.
TEST_F(ShapeListsTest, PrimitiveCounts) {
    struct Case {
        const char* name;
        // Points at an id array, and only its first element is read through *c.list. Indexed
        // entries such as &point_ring_lists[9] therefore select one list from a larger table.
        const int32_t* list;
        int32_t points, lines, triangles;
    };
    const Case cases[] = {
        {"circle_list", circle_list, 0, 63, 0},
        {"stippled_circle_list", stippled_circle_list, 0, 63, 0},
        {"circle_list_r5", circle_list_r5, 0, 63, 0},
        {"circle_outline_list", circle_outline_list, 0, 32, 0},
        {"circle_list_b", circle_list_b, 0, 320, 0},
        {"disc_list", disc_list, 0, 0, 30},
        {"disc_list_large", disc_list_large, 0, 0, 19},
        {"spokes_list", spokes_list, 0, 16, 0},
        {"spokes_list_b", spokes_list_b, 0, 16, 0},
        {"radial_ring_list", radial_ring_list, 0, 16 + 16 * 63, 0},
        {"star_list", star_list, 0, 12, 4},
        {"cross_list_5", cross_list_5, 0, 2, 0},
        {"cross_list_10", cross_list_10, 0, 2, 0},
        {"triangle_list", triangle_list, 0, 0, 1},
        {"small_square_list", small_square_list, 0, 4, 0},
        {"square_outline_list", square_outline_list, 0, 4, 0},
        {"unit_quad_list", unit_quad_list, 0, 0, 2},
        {"unit_quad_list_b", unit_quad_list_b, 0, 0, 2},
        {"unit_quad_flipped_list", unit_quad_flipped_list, 0, 0, 2},
        {"grid_list_tiny", grid_list_tiny, 0, 20, 0},
        {"grid_list", grid_list, 0, 20, 0},
        {"grid_list_fine", grid_list_fine, 0, 10, 0},
        {"nested_squares_list", nested_squares_list, 0, 32, 0},
        {"triangle_ring_list", triangle_ring_list, 0, 0, 16},
        {"wire_sphere_list", wire_sphere_list, 0, 320, 0},
        {"ring_stack_list_4", ring_stack_list_4, 0, 4 * 63 + 1, 0},
        {"ring_stack_list_8", ring_stack_list_8, 0, 8 * 63 + 1, 0},
        {"tube_list", tube_list, 0, 50 * 32, 0},
        {"tube_list_short", tube_list_short, 0, 10 * 32, 0},
        {"point_square_list", point_square_list, 300, 0, 0},
        {"point_ring_lists[0]", &point_ring_lists[0], 1030, 0, 0},
        {"point_ring_lists[9]", &point_ring_lists[9], 19, 0, 0},
        {"point_ring_lists_b[0]", &point_ring_lists_b[0], 1030, 0, 0},
        {"point_cloud_lists[0]", &point_cloud_lists[0], 1522, 0, 0},
        {"point_cloud_lists[9]", &point_cloud_lists[9], 42, 0, 0},
        {"power_curve_lists[0]", &power_curve_lists[0], 0, 10 * 19, 0},
        {"power_curve_lists[9]", &power_curve_lists[9], 0, 19, 0},
        {"parabola_list", parabola_list, 0, 9, 0},
        {"band_strip_list", band_strip_list, 0, 0, 38},
        {"octagon_prism_list", octagon_prism_list, 0, 0, 18},
        {"flat_prism_list", flat_prism_list, 0, 0, 18},
        {"square_frame_list", square_frame_list, 0, 0, 8},
        {"spiral_line_list", spiral_line_list, 0, 125, 0},
    };
    // The case name is streamed with each expectation, so a failure names the list without
    // stopping the remaining cases.
    for (const Case& c : cases) {
        const glcap::Counts n = counts_of(*c.list);
        EXPECT_EQ(n.points, c.points) << c.name;
        EXPECT_EQ(n.lines, c.lines) << c.name;
        EXPECT_EQ(n.triangles, c.triangles) << c.name;
    }
}

// The angle walk ends at the last angle not above 6.283: 63 vertices up to t = 6.2 for the
// step 0.1; the loop closes the circle.
TEST_F(ShapeListsTest, CirclesFollowTheAngleWalk) {
    const std::vector<Block> blocks = blocks_of(circle_list[0]);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<Vertex>& v = blocks[0].v;
    ASSERT_EQ(v.size(), 63u);
    EXPECT_EQ(blocks[0].mode, GLenum(GL_LINE_LOOP));
    // The first vertex is at angle 0, so its x equals the radius of 20. The last is at t = 6.2,
    // the 63rd step of 0.1, and the loop itself closes back to v[0].
    EXPECT_FLOAT_EQ(v[0].x, 20.0f);
    EXPECT_NEAR(v[62].x, 20.0 * std::cos(6.2), 1e-3);
    EXPECT_NEAR(v[62].y, 20.0 * std::sin(6.2), 1e-3);
    for (const Vertex& p : v) EXPECT_NEAR(radius_of(p), 20.0f, 1e-4);

    // Ten concentric circles of radius 0.1 .. 1.0 and the bowl of the wire sphere.
    const std::vector<Block> rings = blocks_of(circle_list_b[0]);
    // Ring i has radius 0.1 * (i + 1), from 0.1 at i = 0 to 1.0 at i = 9. Only each block's first
    // vertex is checked. The flat rings all lie at z = 0.
    const std::vector<Block> bowl = blocks_of(wire_sphere_list[0]);
    ASSERT_EQ(rings.size(), 10u);
    ASSERT_EQ(bowl.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(radius_of(rings[i].v[0]), 0.1 * double(i + 1), 1e-5);
        EXPECT_NEAR(radius_of(bowl[i].v[0]), 0.1 * double(i + 1), 1e-5);
        EXPECT_EQ(rings[i].v[0].z, 0.0f);
    }
    // The bowl's rings share the flat rings' radii but climb in z, from -1 at the first ring to
    // about -0.156 at the tenth.
    EXPECT_FLOAT_EQ(bowl[0].v[0].z, -1.0f);
    EXPECT_NEAR(bowl[9].v[0].z, -0.15643, 1e-4);
}

// Each grid has 4 * count vertices. The first 2 * count are vertical lines whose even (top) vertex
// sits at y = half and x = -half + i * step. The next 2 * count are horizontal lines whose even
// (left) vertex sits at x = -half and y = half - i * step.
TEST_F(ShapeListsTest, GridsAreOpenOnTheRightAndAtTheBottom) {
    struct Case {
        const int32_t* list;
        float half, step;
        int32_t count;
    };
    const Case cases[] = {{grid_list_tiny, 0.05f, 0.01f, 10}, {grid_list, 0.5f, 0.1f, 10}, {grid_list_fine, 0.5f, 0.2f, 5}};
    for (const Case& c : cases) {
        const std::vector<Vertex> v = vertices_of(*c.list);
        ASSERT_EQ(v.size(), size_t(4 * c.count));
        for (int32_t i = 0; i < c.count; ++i) {
            const Vertex& top = v[size_t(2 * i)];
            EXPECT_NEAR(top.x, -c.half + float(i) * c.step, 1e-6);
            EXPECT_FLOAT_EQ(top.y, c.half);
            const Vertex& left = v[size_t(2 * (c.count + i))];
            EXPECT_FLOAT_EQ(left.x, -c.half);
            EXPECT_NEAR(left.y, c.half - float(i) * c.step, 1e-6);
        }
        // The last vertical line stops at least half a step short of x = half, and the last
        // horizontal line stays above y = -half. For grid_list (half 0.5, step 0.1) the lines run
        // from -0.5 to 0.4, so no line lies on the right or bottom edge.
        EXPECT_LT(v[size_t(2 * c.count - 2)].x, c.half - 0.5f * c.step);
        EXPECT_GT(v[size_t(4 * c.count - 2)].y, -c.half + 0.5f * c.step);
    }
}

TEST_F(ShapeListsTest, NestedSquaresShrinkFromHalfSize005) {
    // Eight closed squares whose half-size falls from 0.05 to about 0.00784. Each square's first
    // vertex is its (-c, c) corner, read here through its y.
    const std::vector<Block> squares = blocks_of(nested_squares_list[0]);
    ASSERT_EQ(squares.size(), 8u);
    EXPECT_FLOAT_EQ(squares[0].v[0].y, 0.05f);
    EXPECT_NEAR(squares[7].v[0].y, 0.0078406, 1e-6);
    for (const Block& b : squares) {
        EXPECT_EQ(b.mode, GLenum(GL_LINE_LOOP));
        EXPECT_EQ(b.v[0].x, -b.v[0].y);  // (-c, c) first
    }
}

TEST_F(ShapeListsTest, QuadCornersCarryTheirTextureCoordinates) {
    struct Case {
        const int32_t* list;
        float tex[4][2];
    };
    // The flipped quad's texture coordinates run (0,0), (0,-1), (1,-1), (1,0), so t is negative
    // along the left and bottom corners. Exact float equality is used, so every coordinate must be
    // stored exactly.
    const Case cases[] = {{unit_quad_list, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                          {unit_quad_flipped_list, {{0, 0}, {0, -1}, {1, -1}, {1, 0}}}};
    // Corner order is top-left, bottom-left, bottom-right, top-right of a square with half-size
    // 0.5. Both lists must emit their corners in this order.
    const float corners[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        const std::vector<Vertex> v = vertices_of(*c.list);
        ASSERT_EQ(v.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[size_t(k)].x, corners[k][0]);
            EXPECT_EQ(v[size_t(k)].y, corners[k][1]);
            EXPECT_EQ(v[size_t(k)].s, c.tex[k][0]);
            EXPECT_EQ(v[size_t(k)].t, c.tex[k][1]);
        }
    }
}

// Rungs from about z = -1 to +1 at parameters up to (n - 1) c <= 0.98; rails at z = 2s - 1
// joining wandering end points.
TEST_F(ShapeListsTest, LatticeRungsStopShortOfTheEdgesEnd) {
    // Rung count n for b = 1..8. The 24 lattice lists are three families of eight, and family f
    // with index b is found at entry 8 * f + b - 1.
    const int32_t steps[8] = {50, 25, 17, 13, 10, 9, 8, 7};
    float largest = 0.0f;
    for (int32_t family = 0; family < 3; ++family) {
        for (int32_t b = 1; b <= 8; ++b) {
            const int32_t n = steps[b - 1];
            const std::vector<Block> blocks = blocks_of(line_lattice_lists[8 * family + b - 1]);
            ASSERT_EQ(blocks.size(), 1u);
            const std::vector<Vertex>& v = blocks[0].v;
            // The first 2n vertices are rungs, one (low, high) pair per parameter value. The next
            // 2n vertices are rails, one pair per rung in the same order.
            ASSERT_EQ(v.size(), size_t(4 * n)) << "family " << family + 1 << " b " << b;
            for (int32_t i = 0; i < n; ++i) {
                const Vertex& low = v[size_t(2 * i)];
                const Vertex& high = v[size_t(2 * i + 1)];
                EXPECT_EQ(low.x, high.x);
                EXPECT_EQ(low.y, high.y);
                EXPECT_GE(low.z, -1.1f);
                EXPECT_LE(low.z, -0.9f);
                EXPECT_GE(high.z, 0.9f);
                EXPECT_LE(high.z, 1.1f);
                // The rung parameter s is recovered from x, because each family places it
                // differently: x = -s for the first, x = 2s - 1 for the second, and x = 1 - s for
                // the third.
                const float s = family == 0 ? -low.x : family == 1 ? (low.x + 1.0f) * 0.5f : 1.0f - low.x;
                largest = std::fmax(largest, s);
                EXPECT_LE(s, 0.98f + 1e-6f);
                const Vertex& a = v[size_t(2 * (n + i))];
                const Vertex& e = v[size_t(2 * (n + i) + 1)];
                // Both ends of rail i share one height, z = 2s - 1, taken from rung i's parameter.
                // For example, s = 0 gives z = -1 and s = 0.98 gives z = 0.96.
                EXPECT_EQ(a.z, e.z);
                EXPECT_NEAR(a.z, 2.0f * s - 1.0f, 1e-5);
            }
        }
    }
    EXPECT_NEAR(largest, 0.98f, 1e-5);
}

// Vertex pairs per band by level of detail: only LOD 0 and 1 close their rings.
TEST_F(ShapeListsTest, BandedCylindersByLevelOfDetail) {
    // Holds each family's band count at LOD 0, the height of each quad-strip step, and the range
    // its band radii may take. Families d and e pin the radius to exactly 0.5.
    struct Family {
        const char* name;
        const int32_t* ids;
        int32_t bands_at_lod0;
        double strip_height;
        float min_radius, max_radius;
    };
    const Family families[] = {
        {"a", band_cylinder_lods_a, 45, 1.0 / 135, 0.5f, 0.665f},
        {"b", band_cylinder_lods_b, 65, 1.0 / 195, 0.5f, 0.665f},
        {"c", band_cylinder_lods_c, 55, 1.0 / 165, 0.5f, 0.665f},
        {"d", band_cylinder_lods_d, 55, 1.0 / 165, 0.5f, 0.5f},
        {"e", band_cylinder_lods_e, 55, 1.0 / 165, 0.5f, 0.5f},
    };
    // Vertex pairs per band at each LOD. The band count also drops by 3 per LOD, so family a goes
    // from 45 bands of 51 pairs down to 24 bands of 29 pairs.
    const size_t pairs[8] = {51, 48, 44, 41, 38, 35, 32, 29};
    for (const Family& f : families) {
        for (int32_t lod = 0; lod < 8; ++lod) {
            const std::vector<Block> bands = blocks_of(f.ids[lod]);
            ASSERT_EQ(bands.size(), size_t(f.bands_at_lod0 - 3 * lod)) << f.name << lod;
            for (const Block& band : bands) {
                ASSERT_EQ(band.mode, GLenum(GL_QUAD_STRIP));
                ASSERT_EQ(band.v.size(), 2 * pairs[lod]) << f.name << lod;
                const float r = radius_of(band.v[0]);
                EXPECT_GE(r, f.min_radius - 1e-5f) << f.name;
                EXPECT_LE(r, f.max_radius + 1e-5f) << f.name;
                // Even vertices share the band's radius r. Each odd vertex sits strip_height above
                // its even partner; for family a that is 1/135.
                for (size_t k = 0; k < band.v.size(); k += 2) {
                    EXPECT_NEAR(radius_of(band.v[k]), r, 1e-5);
                    EXPECT_NEAR(band.v[k + 1].z - band.v[k].z, f.strip_height, 1e-6);
                }
            }
            const Vertex& first = bands[0].v.front();
            const Vertex& last = bands[0].v[2 * pairs[lod] - 2];
            // Compares the first vertex with the last pair's lower vertex. Within 0.01 counts as a
            // closed ring, and this must hold for LOD 0 and 1 only.
            const bool closed = std::hypot(first.x - last.x, first.y - last.y) < 0.01f;
            EXPECT_EQ(closed, lod < 2) << f.name << lod;
        }
    }
    // The random bands of a lie 1/45 apart with their lower edges within 0.01.
    const std::vector<Block> a0 = blocks_of(band_cylinder_lods_a[0]);
    for (size_t i = 0; i < a0.size(); ++i) {
        // Band i's nominal lower edge is i / 45 - 0.5, running from -0.5 for i = 0 to about 0.478
        // for i = 44. Each lower vertex may stray up to 0.01 from that value.
        const double nominal = double(i) / 45.0 - 0.5;
        for (size_t k = 0; k < a0[i].v.size(); k += 2) EXPECT_NEAR(a0[i].v[k].z, nominal, 0.01 + 1e-5);
    }
}

TEST_F(ShapeListsTest, HalfCylinderBandsAndSlats) {
    const size_t pairs[8] = {26, 24, 23, 21, 20, 18, 16, 15};
    const size_t slats[8] = {18, 17, 16, 15, 14, 13, 12, 11};
    for (int32_t lod = 0; lod < 8; ++lod) {
        const std::vector<Block> blocks = blocks_of(half_cylinder_lods[lod]);
        // At each LOD there are 75 - 3 * lod quad strips followed by one GL_QUADS block of slats.
        // At LOD 0 that is 76 blocks: 75 strips of 52 vertices plus 72 slat vertices.
        ASSERT_EQ(blocks.size(), size_t(75 - 3 * lod + 1));
        for (size_t i = 0; i + 1 < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].v.size(), 2 * pairs[lod]) << lod;
            EXPECT_NEAR(blocks[i].v[1].z - blocks[i].v[0].z, 1.0 / 225, 1e-6);
        }
        const Block& quads = blocks.back();
        EXPECT_EQ(quads.mode, GLenum(GL_QUADS));
        EXPECT_EQ(quads.v.size(), 4 * slats[lod]) << lod;
        // Every vertex in every block, slats included, must satisfy y >= 0, which keeps the whole
        // shape on one side of the x-z plane.
        for (const Block& b : blocks)
            for (const Vertex& v : b.v) EXPECT_GE(v.y, -1e-6f);
    }
}

TEST_F(ShapeListsTest, RingStacksAndTubes) {
    struct Case {
        const int32_t* list;
        int32_t rings;
        float spacing;
        float ring_radius;
        bool axis;
    };
    const Case cases[] = {{ring_stack_list_4, 4, 12.5f, 5.0f, true},
                          {ring_stack_list_8, 8, 12.5f, 5.0f, true},
                          {tube_list, 50, 0.02f, 1.0f, false},
                          {tube_list_short, 10, 0.1f, 1.0f, false}};
    for (const Case& c : cases) {
        const std::vector<Block> blocks = blocks_of(*c.list);
        // With an axis, one extra block follows the rings; this accounts for the + 1 line in the
        // ring-stack counts.
        ASSERT_EQ(blocks.size(), size_t(c.rings + (c.axis ? 1 : 0)));
        for (int32_t k = 0; k < c.rings; ++k) {
            const Block& ring = blocks[size_t(k)];
            // Ring k sits at z = spacing * (k + 1), so the first ring is one spacing above 0. For
            // example, ring_stack_list_8 has rings at 12.5 through 100, and tube_list has 50 rings
            // from 0.02 up to 1.
            EXPECT_NEAR(ring.v[0].z, c.spacing * float(k + 1), 1e-4);
            EXPECT_NEAR(radius_of(ring.v[0]), c.ring_radius, 1e-4);
        }
        if (c.axis) {
            const Block& axis = blocks.back();
            ASSERT_EQ(axis.v.size(), 2u);
            EXPECT_EQ(axis.v[0].z, 0.0f);
            // The axis runs from z = 0 to the top ring's height. Its grey of 0.15 is also the
            // colour that ColourLeftByACall expects the stacks to leave behind.
            EXPECT_EQ(axis.v[1].z, 12.5f * float(c.rings));
            EXPECT_FLOAT_EQ(axis.v[0].color[0], 0.15f);
        }
    }
    // The radial ring: 16 spokes of 40 with a radius-5 circle at the end of each.
    const std::vector<Block> radial = blocks_of(radial_ring_list[0]);
    ASSERT_EQ(radial.size(), 17u);
    for (size_t k = 1; k < radial.size(); ++k) {
        // Block 0 holds the 16 spokes as pairs, and each odd vertex is a spoke tip at radius 40.
        // Circle k starts 5 units along +x from tip k - 1, which is where a radius-5 circle
        // centred on that tip starts at angle 0.
        const Vertex& tip = radial[0].v[2 * (k - 1) + 1];
        EXPECT_NEAR(radius_of(tip), 40.0f, 1e-4);
        EXPECT_NEAR(radial[k].v[0].x - tip.x, 5.0f, 1e-4);
        EXPECT_NEAR(radial[k].v[0].y - tip.y, 0.0f, 1e-4);
    }
}

TEST_F(ShapeListsTest, TriangleRingSpikes) {
    const std::vector<Vertex> v = vertices_of(triangle_ring_list[0]);
    ASSERT_EQ(v.size(), 48u);
    // The 48 vertices form 16 triangles. Each triangle's first vertex lies on radius 0.5, and its
    // other two share one radius l between 0.7 and 1.0, forming a spike.
    for (size_t k = 0; k < v.size(); k += 3) {
        EXPECT_NEAR(radius_of(v[k]), 0.5f, 1e-6);
        const float l = radius_of(v[k + 1]);
        EXPECT_GE(l, 0.7f - 1e-6f);
        EXPECT_LE(l, 1.0f + 1e-6f);
        EXPECT_NEAR(radius_of(v[k + 2]), l, 1e-6);
    }
    EXPECT_FLOAT_EQ(v[0].y, 0.5f);  // sine on x: the first spike points along y
}

TEST_F(ShapeListsTest, PointRingsKeepOutOfTheBite) {
    for (int32_t i = 0; i < 10; ++i) {
        const std::vector<Vertex> flat = vertices_of(point_ring_lists[i]);
        const std::vector<Vertex> dome = vertices_of(point_ring_lists_b[i]);
        ASSERT_EQ(flat.size(), dome.size());
        for (size_t k = 0; k < flat.size(); ++k) {
            // Every flat point lies within radius 0.5 and more than 0.6 from (0.2, 0.2). The dome
            // copies each point's x and y exactly and adds a height in [0, 1).
            EXPECT_GT(std::hypot(flat[k].x - 0.2f, flat[k].y - 0.2f), 0.6f);
            EXPECT_LE(radius_of(flat[k]), 0.5f + 1e-6f);
            EXPECT_EQ(flat[k].z, 0.0f);
            EXPECT_EQ(dome[k].x, flat[k].x);
            EXPECT_EQ(dome[k].y, flat[k].y);
            EXPECT_GE(dome[k].z, 0.0f);
            EXPECT_LT(dome[k].z, 1.0f);
        }
        // Inner rings rise: the dome's height grows as the radius shrinks.
        for (size_t k = 1; k < dome.size(); ++k) {
            // Only neighbours whose radius drops by more than 1e-3 are compared. Points on the
            // same ring may therefore have any relative height.
            if (radius_of(dome[k]) < radius_of(dome[k - 1]) - 1e-3f) {
                EXPECT_GT(dome[k].z, dome[k - 1].z);
            }
        }
    }
}

// Points under y = x^2 in the unit square; those left of it are clamped onto x = 0.
TEST_F(ShapeListsTest, PointCloudsLieUnderTheParabola) {
    for (int32_t q = 0; q < 10; ++q) {
        for (const Vertex& v : vertices_of(point_cloud_lists[q])) {
            // Shifting by 0.5 moves the centred square onto the unit square, where the bound y <=
            // x^2 applies. For example, x = 0.5 allows y up to 0.25.
            const float x = v.x + 0.5f, y = v.y + 0.5f;
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.0f);
            EXPECT_GE(y, 0.0f);
            EXPECT_LE(y, 1.0f);
            // Points clamped onto x = 0 are exempt from the parabola bound, since it would force y
            // = 0 there.
            if (x > 0.0f) {
                EXPECT_LE(y, x * x + 1e-6f);
            }
        }
    }
}

TEST_F(ShapeListsTest, PowerCurves) {
    for (int32_t k = 0; k < 10; ++k) {
        const std::vector<Block> strips = blocks_of(power_curve_lists[k]);
        // List k holds 10 - k strips of 20 vertices, which is 19 line segments each. Strip j ends
        // at x = 0.95 with y = 0.95^(4 + 2j); for j = 0 that is about 0.815.
        ASSERT_EQ(strips.size(), size_t(10 - k));
        for (size_t j = 0; j < strips.size(); ++j) {
            const std::vector<Vertex>& v = strips[j].v;
            ASSERT_EQ(v.size(), 20u);
            EXPECT_NEAR(v.back().x, 0.95f, 1e-6);
            EXPECT_NEAR(v.back().y, std::pow(0.95, double(4 + 2 * j)), 1e-5);
        }
    }
}

// A closed band: the first pair again at the end, the inner edge at 0.85 of the outer, and
// each vertex its own texture coordinates.
TEST_F(ShapeListsTest, RibbonsAreClosedJitteredBands) {
    for (int32_t id : ribbon_lists) {
        const std::vector<Vertex> v = vertices_of(id);
        // A band of n segments has 2n + 2 vertices, because the first pair is repeated at the end.
        // n must lie between 12 and 15.
        const size_t n = v.size() / 2 - 1;
        ASSERT_GE(n, 12u);
        ASSERT_LE(n, 15u);
        for (size_t k = 0; k < v.size(); k += 2) {
            EXPECT_NEAR(v[k + 1].x, 0.85f * v[k].x, 1e-6);
            EXPECT_NEAR(v[k + 1].y, 0.85f * v[k].y, 1e-6);
            // The outer vertex radius must stay within 0.7 ± 0.3√2, roughly 0.276 to 1.124. That
            // matches a jitter of up to 0.3 in each of x and y.
            EXPECT_NEAR(radius_of(v[k]), 0.7f, 0.3f * std::sqrt(2.0f) + 1e-5f);
        }
        for (const Vertex& p : v) {
            EXPECT_EQ(p.s, p.x);
            EXPECT_EQ(p.t, p.y);
        }
        // The closing pair is checked through the outer vertex's x and the inner vertex's y only.
        EXPECT_EQ(v[2 * n].x, v[0].x);
        EXPECT_EQ(v[2 * n + 1].y, v[1].y);
    }
}

TEST_F(ShapeListsTest, ClosedFormCurves) {
    const std::vector<Vertex> parabola = vertices_of(parabola_list[0]);
    // The parabola ends at (0.9, 2.43), which is 3 * 0.9^2. Its 9 segments match the count of 9
    // lines given in PrimitiveCounts.
    EXPECT_NEAR(parabola.back().x, 0.9f, 1e-6);
    EXPECT_NEAR(parabola.back().y, 2.43f, 1e-5);

    const std::vector<Vertex> wall = vertices_of(band_strip_list[0]);
    // The wall is 20 pairs running from z = 0 to z = 1 along y = 3x^2, giving the 38 triangles
    // counted earlier.
    ASSERT_EQ(wall.size(), 40u);
    for (size_t k = 0; k < wall.size(); k += 2) {
        EXPECT_EQ(wall[k].z, 0.0f);
        EXPECT_EQ(wall[k + 1].z, 1.0f);
        EXPECT_NEAR(wall[k].y, 3.0f * wall[k].x * wall[k].x, 1e-5);
    }

    // The prism's greys rise by 0.03 per side; its ninth and closing pairs meet at (0, 1).
    const std::vector<Vertex> prism = vertices_of(octagon_prism_list[0]);
    ASSERT_EQ(prism.size(), 20u);
    // Pair k has grey 0.03k for k = 0..8. The closing pair, at index 18, repeats the 0.24 of pair
    // 8, and that 0.24 is the colour the prism leaves after a call.
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(prism[2 * k].color[0], 0.03 * double(k), 1e-6);
    EXPECT_NEAR(prism[18].color[0], 0.24, 1e-6);
    // Pair 8 lands within 1e-3 of (0, 1) in x, while the closing pair sits on (0, 1) exactly. The
    // two are therefore near-duplicates, not identical.
    EXPECT_NEAR(prism[16].x, 0.0f, 1e-3);
    EXPECT_NEAR(prism[16].y, 1.0f, 1e-6);
    EXPECT_EQ(prism[18].x, 0.0f);
    EXPECT_EQ(prism[18].y, 1.0f);

    const std::vector<Vertex> spiral = vertices_of(spiral_line_list[0]);
    ASSERT_EQ(spiral.size(), 126u);
    // Radius plus height stays at 1, so the spiral narrows as it climbs. Its last vertex at z ≈
    // 0.995 has radius ≈ 0.005, and its 126 vertices give the 125 segments counted earlier.
    for (const Vertex& p : spiral) EXPECT_NEAR(radius_of(p) + p.z, 1.0f, 1e-4);
    EXPECT_NEAR(spiral.back().z, 0.995f, 1e-3);

    const std::vector<Vertex> frame = vertices_of(square_frame_list[0]);
    // Ten strip vertices make 8 triangles. Vertex 8 repeats vertex 0 in x and y, which closes the
    // frame.
    ASSERT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame[8].x, frame[0].x);
    EXPECT_EQ(frame[8].y, frame[0].y);
}

TEST_F(ShapeListsTest, StarArmsAndTheirBlackEdges) {
    const std::vector<Block> blocks = blocks_of(star_list[0]);
    ASSERT_EQ(blocks.size(), 2u);
    const std::vector<Vertex>& tris = blocks[0].v;
    const std::vector<Vertex>& edges = blocks[1].v;
    // Block 0 holds four triangles (12 vertices). Block 1 holds 12 edges, three per arm, and edge
    // e runs from corner e to corner (e + 1) % 3 of its arm. Only the start's x and the end's y
    // are compared.
    ASSERT_EQ(edges.size(), 24u);
    for (size_t arm = 0; arm < 4; ++arm) {
        for (size_t e = 0; e < 3; ++e) {
            const Vertex& from = edges[6 * arm + 2 * e];
            const Vertex& to = edges[6 * arm + 2 * e + 1];
            EXPECT_EQ(from.x, tris[3 * arm + e].x);
            EXPECT_EQ(to.y, tris[3 * arm + (e + 1) % 3].y);
            // Edge starts are lifted to z = 1 and coloured black.
            EXPECT_EQ(from.z, 1.0f);
            EXPECT_EQ(from.color[0], 0.0f);
        }
    }
}

// The colour a call leaves: saved and restored, set black, or the grey of the ring stacks.
TEST_F(ShapeListsTest, ColourLeftByACall) {
    struct Case {
        const char* name;
        const int32_t* list;
        // Only after[0] is tested for the sign, so a single negative entry marks the whole triple
        // as "unchanged".
        float after[3];  // negative: the colour before the call
    };
    const Case cases[] = {
        {"star_list", star_list, {0, 0, 0}},
        {"band_cylinder_lods_a", band_cylinder_lods_a, {-1, -1, -1}},
        {"band_cylinder_lods_b", band_cylinder_lods_b, {-1, -1, -1}},
        {"band_cylinder_lods_c", band_cylinder_lods_c, {0, 0, 0}},
        {"band_cylinder_lods_d", band_cylinder_lods_d, {0, 0, 0}},
        {"band_cylinder_lods_e", band_cylinder_lods_e, {-1, -1, -1}},
        {"ring_stack_list_4", ring_stack_list_4, {0.15f, 0.15f, 0.15f}},
        {"ring_stack_list_8", ring_stack_list_8, {0.15f, 0.15f, 0.15f}},
        {"octagon_prism_list", octagon_prism_list, {0.24f, 0.24f, 0.24f}},
        {"circle_list", circle_list, {-1, -1, -1}},
        {"tube_list", tube_list, {-1, -1, -1}},
        {"ribbon_lists", ribbon_lists, {-1, -1, -1}},
    };
    // Three distinct channels are used, so a list that sets black, grey or any single value would
    // show a difference. Only the first id of each table is called.
    const float before[3] = {0.3f, 0.6f, 0.9f};
    for (const Case& c : cases) {
        glColor3f(before[0], before[1], before[2]);
        glCallList(GLuint(c.list[0]));
        float now[4];
        glGetFloatv(GL_CURRENT_COLOR, now);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(now[k], c.after[0] < 0 ? before[k] : c.after[k], 1e-6) << c.name;
    }
}

// Every list restores the matrix it found; the stippled circle switches its stipple off.
TEST_F(ShapeListsTest, ListsLeaveTheMatrixAndTheStipple) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The translation makes the starting matrix non-identity, so a list that loads the identity
    // instead of restoring the matrix would be caught. The comparison is bitwise via memcmp.
    glTranslatef(1.0f, 2.0f, 3.0f);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (const ShapeBuildStep& step : shape_build_steps) {
        // Steps without an id table, and ids of 0, are skipped. Every other built list of every
        // step is called in turn.
        if (!step.ids) continue;
        for (int32_t k = 0; k < step.id_count; ++k) {
            if (step.ids[k] == 0) continue;
            glCallList(GLuint(step.ids[k]));
            glGetFloatv(GL_MODELVIEW_MATRIX, after);
            ASSERT_EQ(0, std::memcmp(before, after, sizeof before)) << step.table << "[" << k << "]";
        }
    }
    // Stippling is enabled before the call so that its being off afterwards proves the list turned
    // it off. The pattern 0x1111 and repeat 3 that the list set are still read back afterwards.
    glEnable(GL_LINE_STIPPLE);
    glCallList(GLuint(stippled_circle_list[0]));
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    GLint pattern = 0, repeat = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
    EXPECT_EQ(pattern, 0x1111);
    EXPECT_EQ(repeat, 3);
}

// "greyEnable" is 0 after a call, whatever it was before.
TEST_F(ShapeListsTest, GreyListsLeaveGreyEnableOff) {
    ASSERT_NE(grey_enable_location, -1);
    ASSERT_NE(ext::glGetUniformivARB, nullptr);
    for (const int32_t* list : {band_cylinder_lods_e, flat_prism_list}) {
        for (int mode = 1; mode <= 2; ++mode) {
            // For both programs 1 and 2, greyEnable is first forced to 1. The list must then leave
            // it at 0 in the bound program.
            ext::glUseProgramObjectARB(program_table[mode]);
            ext::glUniform1iARB(grey_enable_location, 1);
            glCallList(GLuint(list[0]));
            GLint value = -1;
            ext::glGetUniformivARB(program_table[mode], grey_enable_location, &value);
            EXPECT_EQ(value, 0) << "program " << mode;
            // The captured operations must begin by setting the uniform to 1 and end by setting it
            // to 0, with the integer value stored in f[0].
            const std::vector<glcap::Op>& ops = *glcap::captured_ops(list[0]);
            EXPECT_EQ(ops.front().kind, glcap::Op::uniform1i);
            EXPECT_EQ(ops.front().f[0], 1.0f);
            EXPECT_EQ(ops.back().kind, glcap::Op::uniform1i);
            EXPECT_EQ(ops.back().f[0], 0.0f);
        }
    }
    // Unbinds the program so that later tests start with no program object in use.
    ext::glUseProgramObjectARB(0);
}

// The doodle list holds the traced vertices turned into the y-z plane and halved.
TEST_F(ShapeListsTest, DoodleListsHoldTheirTrace) {
    // The list carries the traced vertex (x, y) as (0, 0.5y, 0.5x), moving the trace's x into z.
    // Every 97th vertex is sampled, with a tolerance that grows with the size of the coordinate.
    for (int32_t i : {0, 19}) {
        std::vector<Vec3> traced;
        trace_doodle(i, &traced);
        const std::vector<Block> blocks = blocks_of(doodle_lists[i]);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].mode, GLenum(GL_LINES));
        ASSERT_EQ(blocks[0].v.size(), traced.size());
        for (size_t k = 0; k < traced.size(); k += 97) {
            EXPECT_NEAR(blocks[0].v[k].x, 0.0f, 1e-4f * (1.0f + std::fabs(traced[k].x)));
            EXPECT_NEAR(blocks[0].v[k].y, 0.5f * traced[k].y, 1e-4f * (1.0f + std::fabs(traced[k].y)));
            EXPECT_NEAR(blocks[0].v[k].z, 0.5f * traced[k].x, 1e-4f * (1.0f + std::fabs(traced[k].x)));
        }
    }
}

TEST_F(ShapeListsTest, CallRibbonListNamesRibbonAModulo20) {
    // In mode 1, call_ribbon_list appends to the render queue instead of calling. Index 25 queues
    // ribbon 5, 19 queues ribbon 19, and -3 queues nothing, leaving two entries.
    deferred_draw_mode = 1;
    reset_render_pass();
    call_ribbon_list(25);
    call_ribbon_list(-3);
    call_ribbon_list(19);
    // The mode is restored before the assertions, so an early ASSERT exit cannot leave later tests
    // drawing in deferred mode.
    deferred_draw_mode = 0;
    ASSERT_EQ(queue_length.load(), 2u);
    EXPECT_EQ(render_queue[0].op, call_list);
    EXPECT_EQ(render_queue[0].value, ribbon_lists[5]);
    EXPECT_EQ(render_queue[1].value, ribbon_lists[19]);
    reset_render_pass();
}

}  // namespace
