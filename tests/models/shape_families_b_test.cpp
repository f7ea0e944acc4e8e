// Start-up shape families: spheres, the textured sphere section, dotted squares, random line
// and point sets, wave frames, streaks, bars and the ring composite.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/shapes/shape_library.h"
#include "models/shapes/sphere_grid.h"
#include "models/shapes/textured_sphere.h"
#include "platform/platform.h"
#include "stream_draws_support.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"

namespace {

// ---- The sphere grid (no GL) -----------------------------------------------------------

TEST(SphereGrid, LevelCountsFollowTheRoundingOfTheWalk) {
    // n is the level input; bands and full are the expected counts over 6.283 radians, half over
    // 3.1415 and wedge over 0.785375, with wedge 0 meaning unchecked.
    struct Case {
        int32_t n, bands, full, half, wedge;
    };
    // Bands and full segments equal n or run one above it (20 gives 21, 50 gives 51) as the walk
    // rounds; the half-turn count is about half the full one, and the band count is the same
    // whatever the angle.
    const Case cases[] = {
        {32, 32, 32, 17, 4}, {30, 30, 30, 15, 4}, {28, 28, 28, 14, 4}, {26, 26, 26, 13, 4},
        {24, 24, 24, 12, 3}, {22, 22, 22, 11, 3}, {20, 21, 21, 10, 3}, {18, 18, 18, 9, 3},
        {50, 51, 51, 26, 0}, {48, 49, 49, 24, 0}, {46, 46, 46, 24, 0}, {44, 44, 44, 22, 0},
        {42, 42, 42, 21, 0}, {40, 41, 41, 21, 0}, {38, 38, 38, 19, 0}, {36, 37, 37, 18, 0},
    };
    for (const Case& c : cases) {
        const SphereGrid full = make_sphere_level_grid(c.n, 6.283f);
        const SphereGrid half = make_sphere_level_grid(c.n, 3.1415f);
        EXPECT_EQ(full.bands, c.bands) << c.n;
        EXPECT_EQ(half.bands, c.bands) << c.n;
        EXPECT_EQ(full.segments, c.full) << c.n;
        EXPECT_EQ(half.segments, c.half) << c.n;
        if (c.wedge > 0) {
            EXPECT_EQ(make_sphere_level_grid(c.n, 0.785375f).segments, c.wedge) << c.n;
        }
    }
    // make_sphere_grid takes explicit steps, the second twice the first in both calls; each gives
    // a square grid, 150 by 150 and 46 by 46.
    const SphereGrid fine = make_sphere_grid(0.020943332f, 0.041886665f, 6.324887f);
    EXPECT_EQ(fine.bands, 150);
    EXPECT_EQ(fine.segments, 150);
    const SphereGrid section = make_sphere_grid(0.068293475f, 0.13658695f, 6.419587f);
    EXPECT_EQ(section.bands, 46);
    EXPECT_EQ(section.segments, 46);
}

TEST(SphereGrid, PointsLieOnTheUnitSphereFromThePoleWithLongitudeZeroExact) {
    const SphereGrid g = make_sphere_level_grid(20, 6.283f);
    // Every grid point lies at unit length within 1e-5.
    for (const Vec3& p : g.points) ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5f);
    // Band 0's top corners meet at the pole: its cells are triangles.
    for (int32_t l = 0; l < g.segments; ++l) {
        // Corners 0 and 1 of every band-0 cell are exactly the +y pole.
        for (int32_t k = 0; k < 2; ++k) {
            const Vec3& p = g.corner(0, l, k);
            ASSERT_EQ(p.x, 0.0f);
            ASSERT_EQ(p.y, 1.0f);
            ASSERT_EQ(p.z, 0.0f);
        }
    }
    // Edge 0 is longitude 0 exactly; the extra segment overlaps the first.
    for (int32_t b = 1; b <= g.bands; ++b) {
        // Corner 3 of segment 0 has z exactly 0 and x exactly the positive root of 1 - y squared
        // in every band, so the first edge carries no rounding in z.
        const Vec3& p = g.corner(b - 1, 0, 3);
        ASSERT_EQ(p.z, 0.0f);
        ASSERT_EQ(p.x, std::sqrt(1.0f - p.y * p.y));
    }
    // Band 5's last segment reaches positive z, past longitude 0 again.
    EXPECT_GT(g.corner(5, g.segments - 1, 1).z, 0.0f);
    // The extra band runs past the -y pole and comes back up.
    EXPECT_GT(g.corner(g.bands - 1, 0, 3).y, g.corner(g.bands - 1, 0, 0).y);
}

// Each normal must be of unit length and have positive dot product with the sum of its cell's four
// corners, on band 0 too, where two corners coincide and the top edge has no length.
TEST(SphereGrid, FaceNormalsPointAwayFromTheCentreEvenOnPoleTriangles) {
    for (int32_t n : {32, 20, 50}) {
        const SphereGrid g = make_sphere_level_grid(n, 6.283f);
        for (int32_t b = 0; b < g.bands; ++b) {
            for (int32_t l = 0; l < g.segments; ++l) {
                const Vec3 nrm = compute_sphere_face_normal(g, b, l);
                Vec3 c;
                for (int32_t k = 0; k < 4; ++k) {
                    c.x += g.corner(b, l, k).x;
                    c.y += g.corner(b, l, k).y;
                    c.z += g.corner(b, l, k).z;
                }
                ASSERT_NEAR(dot3(nrm, nrm), 1.0f, 1e-5f);
                ASSERT_GT(dot3(nrm, c), 0.0f) << n << " " << b << " " << l;
            }
        }
    }
    const SphereGrid g = make_sphere_level_grid(32, 6.283f);
    // The first pole cell's normal points almost straight up.
    EXPECT_GT(compute_sphere_face_normal(g, 0, 0).y, 0.9f);
}

TEST(SphereGrid, TextureCoordinates) {
    struct Case {
        Vec3 p;
        float k, s, t;
    };
    // Both s and t scale with k: the k = 5 case is five times the one above it (0.85241324 x 5 =
    // 4.2620602), and points mirrored in z share t while their s values add to 1.
    const Case cases[] = {
        {{0, 1, 0}, 5, 0.0f, 0.0f},               // on the y axis: s = 0; in the xy-plane: t = 0
        {{0, -2, 0}, 1, 0.0f, 0.0f},              // not normalised on input
        {{-1, 0, 0}, 1, 0.5000147f, 0.0f},
        {{1, 0, 0}, 1, 1.0000001f, 0.0f},         // longitude 0 wraps to the far edge
        {{0.6f, 0, 0.8f}, 1, 0.14758676f, 0.29517594f},
        {{0.6f, 0, -0.8f}, 1, 0.85241324f, 0.29517594f},
        {{0.6f, 0, -0.8f}, 5, 4.2620602f, 1.4758797f},
        // A corner of the n = 50 grid whose unit dot product rounds to just above 1.
        {{0.844311893f, 0.535852015f, 0}, 1, 1.0000001f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a call that left s or t unset fail.
        float s = -1.0f, t = -1.0f;
        compute_sphere_texcoords(c.p, c.k, &s, &t);
        EXPECT_NEAR(s, c.s, 2e-6f) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_NEAR(t, c.t, 2e-6f) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(SphereGrid, TextureCoordinatesStayFiniteWhereRoundingPassesOne) {
    // Every corner of every textured level, and the section grid.
    std::vector<SphereGrid> grids;
    // Eight levels, n = 50 down to 36.
    for (int32_t n = 50; n >= 36; n -= 2) grids.push_back(make_sphere_level_grid(n, 6.283f));
    grids.push_back(make_sphere_grid(0.068293475f, 0.13658695f, 6.419587f));
    for (const SphereGrid& g : grids) {
        for (const Vec3& p : g.points) {
            float s, t;
            compute_sphere_texcoords(p, 5.0f, &s, &t);
            ASSERT_TRUE(std::isfinite(s) && std::isfinite(t)) << p.x << " " << p.y << " " << p.z;
            ASSERT_GE(t, 0.0f);
            ASSERT_LE(t, 2.5001f);
            ASSERT_GE(s, 0.0f);
            ASSERT_LE(s, 5.0001f);
        }
    }
}

TEST(SphereGrid, CornerGrey) {
    // The +y pole gives 0.16664; over the half-turn n = 50 grid every grey must stay in 0..0.3 and
    // the values spread by more than 0.15.
    EXPECT_NEAR(compute_sphere_corner_grey(Vec3{0, 1, 0}), 0.16664f, 1e-5f);
    const SphereGrid g = make_sphere_level_grid(50, 3.1415f);
    float lo = 1.0f, hi = 0.0f;
    for (const Vec3& p : g.points) {
        const float grey = compute_sphere_corner_grey(p);
        lo = std::min(lo, grey);
        hi = std::max(hi, grey);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 0.3f);
    EXPECT_GT(hi - lo, 0.15f);  // a pattern, not a flat grey
}

// ---- Compiled lists ----------------------------------------------------------------------

// What a list draws, by GL feedback under an orthographic view of half size `extent`.
struct Drawn {
    // Counts of feedback primitives by kind; polygons counts triangles, so a quad adds two.
    int32_t points = 0;
    int32_t lines = 0;
    int32_t polygons = 0;
    std::vector<Vec3> vertices;  // object coordinates of every emitted vertex, in order
};

// Draws in feedback mode under an orthographic box of half size extent with identity modelview,
// then walks the tokens back into primitive counts and object-space vertices; the unprojection
// below is valid only while those two matrices are in place.
Drawn capture_drawing(const std::function<void()>& draw, float extent) {
    // 4 << 20 floats is 4,194,304 values; an overflow makes glRenderMode return a negative count,
    // caught below.
    std::vector<GLfloat> buffer(4 << 20);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL_3D feedback gives only x, y and z per vertex, hence the strides of 3.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns how many values were written; the projection is reset at once
    // so later drawing is unaffected.
    const GLint count = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    Drawn out;
    EXPECT_GE(count, 0) << "feedback buffer overflow";
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto read_vertex = [&](GLint at) {
        // Window x and y go back to -1..1 through the viewport, then times extent to object units;
        // depth 0..1 maps to -1..1 and is negated, since glOrtho with near -extent and far extent
        // flips z.
        const float x = (buffer[size_t(at)] - float(viewport[0])) / float(viewport[2]) * 2.0f - 1.0f;
        const float y = (buffer[size_t(at) + 1] - float(viewport[1])) / float(viewport[3]) * 2.0f - 1.0f;
        const float z = buffer[size_t(at) + 2] * 2.0f - 1.0f;
        out.vertices.push_back(Vec3{x * extent, y * extent, -z * extent});
    };
    for (GLint i = 0; i < count;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POINT_TOKEN) {
            ++out.points;
            read_vertex(i);
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++out.lines;
            read_vertex(i);
            read_vertex(i + 3);
            i += 6;
        } else if (token == GL_POLYGON_TOKEN) {
            ++out.polygons;
            // A polygon token is followed by its vertex count, then that many vertices.
            const GLint n = GLint(buffer[size_t(i++)]);
            for (GLint v = 0; v < n; ++v, i += 3) read_vertex(i);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one value, skipped.
            ++i;
        } else {
            // An unknown token's length is unknown too, so parsing stops.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

// Extent 2 is enough for shapes within the unit range; larger lists pass their own.
Drawn capture_list(int32_t id, float extent = 2.0f) {
    return capture_drawing([id] { glCallList(GLuint(id)); }, extent);
}

class ShapeFamilies : public gltest::GlTest {
protected:
    // Each test gets the built families; the build itself runs once, on the first set-up.
    void SetUp() override {
        gltest::GlTest::SetUp();
        // If the base fixture failed fatally, nothing is bound or built.
        if (HasFatalFailure()) return;
        bind_gl_thread();
        built();
    }
    void TearDown() override {
        // Resets the deferred mode, the render pass, the compile guard and the live random mode
        // that single tests change, so none leaks into the next test.
        deferred_draw_mode = 0;
        reset_render_pass();
        list_compile_guard = 0;
        set_live_rand(true);
        gltest::GlTest::TearDown();
    }
    // Every family of this file built once per program, in the start-up order, from the
    // start-up seed.
    static void built() {
        // Once per program: later tests reuse the lists the first set-up made, and a test that
        // rebuilds a family leaves its newest lists in the table.
        static bool done = false;
        if (done) return;
        done = true;
        set_live_rand(true);
        crt_srand(123456);
        for (const auto& step : builders()) step.build();
    }

public:
    struct Builder {
        const char* name;
        void (*build)();
        // Zero marks a builder that takes no random draws.
        int64_t draws;
    };
    // Start-up order; the draw counts are the contract.
    static const std::vector<Builder>& builders() {
        // built() runs these in this order from one seed, so each builder's draws start where the
        // previous one left the generator.
        static const std::vector<Builder> table = {
            {"fill_random_offset_table", fill_random_offset_table, 10000},
            {"build_sine_wave_lists", build_sine_wave_lists, 0},
            {"build_ripple_ribbon_lists", build_ripple_ribbon_lists, 0},
            {"build_ripple_arc_lists", build_ripple_arc_lists, 0},
            {"build_yellow_point_ring_list", build_yellow_point_ring_list, 2940},
            {"build_burst_lines_list", build_burst_lines_list, 588},
            {"build_random_line_lists_b", build_random_line_lists_b, 42300},
            {"build_coloured_point_lists", build_coloured_point_lists, 13500},
            {"build_tick_grid_lists", build_tick_grid_lists, 800},
            {"build_tick_grid_lists_half", build_tick_grid_lists_half, 800},
            {"build_textured_bar_lists", build_textured_bar_lists, 800},
            {"build_jitter_circle_lists", build_jitter_circle_lists, 11136},
            {"build_ring_composite_list", build_ring_composite_list, 3168},
            {"build_random_line_lists", build_random_line_lists, 117090},
            {"build_streak_quad_lists", build_streak_quad_lists, 289950},
            {"build_sphere_lods", build_sphere_lods, 0},
            {"build_half_shell_lods", build_half_shell_lods, 0},
            {"build_wedge_shell_lods", build_wedge_shell_lods, 0},
            {"build_checker_sphere_lods", build_checker_sphere_lods, 0},
            {"build_noisy_sphere_lods", build_noisy_sphere_lods, 5787},
            {"build_textured_sphere_lods_b", build_textured_sphere_lods_b, 0},
            {"build_textured_sphere_lods_a", build_textured_sphere_lods_a, 0},
            {"build_textured_sphere_lods_d", build_textured_sphere_lods_d, 0},
            {"build_textured_sphere_lods_e", build_textured_sphere_lods_e, 0},
            {"build_textured_sphere_lods_c", build_textured_sphere_lods_c, 0},
            {"build_fine_sphere_list", build_fine_sphere_list, 0},
            {"build_dotted_square_lists", build_dotted_square_lists, 217760},
        };
        return table;
    }
};

TEST_F(ShapeFamilies, EveryBuilderTakesItsDraws) {
    for (const Builder& b : builders()) {
        // Rebuilding makes new lists; the tables then name the newest.
        const StreamDraws d = measure_stream_draws(b.build);
        EXPECT_EQ(d.live, b.draws) << b.name;
        // The same count in table mode: no draw was taken on another thread.
        EXPECT_EQ(int64_t(d.table_moves), b.draws % 100000) << b.name;
        EXPECT_EQ(list_compile_guard, 0) << b.name;
    }
}

TEST_F(ShapeFamilies, RandomOffsetRowsAreOneDrawEach) {
    // Each row takes one draw, copied into all three columns; from seed 123456 the first five rows
    // are fixed, and every row lies in 0..0.2.
    crt_srand(123456);
    fill_random_offset_table();
    const float first[] = {0.0608966351f, 0.139274284f, 0.0619525723f, 0.0977629945f, 0.0470351279f};
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(random_offset_table[r][c], first[r]) << r << " " << c;
    for (const auto& row : random_offset_table) {
        ASSERT_EQ(row[0], row[1]);
        ASSERT_EQ(row[0], row[2]);
        ASSERT_GE(row[0], 0.0f);
        ASSERT_LE(row[0], 0.2f);
    }
}

// With list_compile_guard set to 1 before the builder runs, it must end the process with 9499.
TEST_F(ShapeFamilies, OpeningAListInsideAnotherExits9499) {
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            build_textured_bar_lists();
        },
        9499, "display list opened inside another");
}

struct ListCase {
    const char* name;
    // table and index pick the list to capture; points, lines and quads are its expected feedback
    // counts.
    const int32_t* table;
    int32_t index;
    int32_t points, lines, quads;  // a quad reaches feedback as two triangles
};

TEST_F(ShapeFamilies, ListsHoldTheirPrimitives) {
    // Streak lists add 15 stem quads to their density's count; for the checker level 0, 26 even
    // bands keep 13 of 26 segments and 25 odd bands keep all 26, so 338 + 650 = 988 quads.
    const ListCase cases[] = {
        {"random_line_lists density 0", random_line_lists, 0, 0, 750, 0},
        {"random_line_lists density 1", random_line_lists, 19, 0, 188, 0},
        {"random_line_lists density 7", random_line_lists, 79, 0, 35, 0},
        {"random_line_lists_b density 0", random_line_lists_b, 0, 0, 225, 0},
        {"random_line_lists_b density 3", random_line_lists_b, 39, 0, 57, 0},
        {"jitter_circle_lists spacing 0", jitter_circle_lists, 7, 0, 63, 0},
        {"jitter_circle_lists spacing 1", jitter_circle_lists, 8, 0, 42, 0},
        {"jitter_circle_lists spacing 7", jitter_circle_lists, 63, 0, 14, 0},
        {"burst_lines_list", burst_lines_list, 0, 0, 42, 0},
        {"yellow_point_ring_list", yellow_point_ring_list, 0, 420, 0, 0},
        {"coloured_point_lists", coloured_point_lists, 9, 150, 0, 0},
        {"tick_grid_lists", tick_grid_lists, 0, 0, 20, 0},
        {"tick_grid_lists_half", tick_grid_lists_half, 9, 0, 20, 0},
        {"dotted_square_lists density 0", dotted_square_lists, 0, 2000, 0, 0},
        {"dotted_square_lists density 2", dotted_square_lists, 40, 668, 0, 0},
        {"dotted_square_lists density 7", dotted_square_lists, 159, 252, 0, 0},
        {"sine_wave_lists", sine_wave_lists, 0, 0, 62, 0},
        {"ripple_arc_lists", ripple_arc_lists, 19, 0, 31, 0},
        {"ripple_ribbon_lists", ripple_ribbon_lists, 3, 0, 0, 31},
        {"textured_bar_lists", textured_bar_lists, 4, 0, 0, 20},
        {"streak_quad_lists density 0", streak_quad_lists, 9, 0, 0, 1500 + 15},
        {"streak_quad_lists density 1", streak_quad_lists, 10, 0, 0, 300 + 15},
        {"streak_quad_lists density 7", streak_quad_lists, 79, 0, 0, 60 + 15},
        {"ring_composite_list", ring_composite_list, 0, 0, 352 * 20, 0},
        {"sphere_lods level 0", sphere_lods, 0, 0, 0, 32 * 32},
        {"sphere_lods level 6", sphere_lods, 6, 0, 0, 21 * 21},
        {"sphere_lods level 7", sphere_lods, 7, 0, 0, 18 * 18},
        {"half_shell_lods level 0", half_shell_lods, 0, 0, 0, 32 * 17},
        {"wedge_shell_lods level 0", wedge_shell_lods, 0, 0, 0, 32 * 4},
        {"wedge_shell_lods level 7", wedge_shell_lods, 7, 0, 0, 18 * 3},
        // Even bands keep only their even segments: 51 bands x 26 half-turn segments.
        {"checker_sphere_lods level 0", checker_sphere_lods, 0, 0, 0, 26 * 13 + 25 * 26},
        {"textured_sphere_lods_a level 0", textured_sphere_lods_a, 0, 0, 0, 26 * 13 + 25 * 26},
        {"textured_sphere_lods_b level 7", textured_sphere_lods_b, 7, 0, 0, 19 * 9 + 18 * 18},
        {"textured_sphere_lods_c level 0", textured_sphere_lods_c, 0, 0, 0, 51 * 51},
        {"textured_sphere_lods_d level 0", textured_sphere_lods_d, 0, 0, 0, 26 * 26 + 25 * 51},
        // Odd bands keep only their even segments.
        {"textured_sphere_lods_e level 0", textured_sphere_lods_e, 0, 0, 0, 26 * 51 + 25 * 26},
        {"textured_sphere_lods_e level 1", textured_sphere_lods_e, 1, 0, 0, 25 * 49 + 24 * 25},
        {"fine_sphere_list", fine_sphere_list, 0, 0, 0, 150 * 150},
    };
    for (const ListCase& c : cases) {
        // Extent 32 holds the largest lists, such as the 20-unit tick grid, inside the feedback
        // box.
        const Drawn d = capture_list(c.table[c.index], 32.0f);
        // A failure inside the capture, such as an overflow or unknown token, stops the loop at
        // the case that caused it.
        ASSERT_FALSE(HasFailure()) << c.name;
        EXPECT_EQ(d.points, c.points) << c.name;
        EXPECT_EQ(d.lines, c.lines) << c.name;
        EXPECT_EQ(d.polygons, 2 * c.quads) << c.name;
    }
}


// The larger of |x| and |y|: exactly 0.5 on the edge of the unit square centred at the origin.
float max_abs_xy(Vec3 v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

TEST_F(ShapeFamilies, PointAndLineSetsStayInTheirShapes) {
    // Tolerance for the round trip through window coordinates.
    constexpr float eps = 1e-4f;
    // Dotted squares: every point on the boundary of the unit square at the origin.
    for (int32_t id : {dotted_square_lists[0], dotted_square_lists[159]}) {
        for (const Vec3& v : capture_list(id).vertices) {
            ASSERT_NEAR(max_abs_xy(v), 0.5f, eps);
            ASSERT_NEAR(v.z, 0.0f, eps);
        }
    }
    // Cloud segments: first end in the square at z = 0, second within 0.05 of it at 0.5..1.
    for (int32_t id : {random_line_lists[0], random_line_lists_b[39]}) {
        const Drawn d = capture_list(id);
        // Each line adds its two vertices in order, so pairs are read from even indexes.
        for (size_t i = 0; i + 1 < d.vertices.size(); i += 2) {
            const Vec3 a = d.vertices[i], b = d.vertices[i + 1];
            ASSERT_LE(max_abs_xy(a), 0.5f + eps);
            ASSERT_NEAR(a.z, 0.0f, eps);
            ASSERT_LE(std::fabs(b.x - a.x), 0.05f + eps);
            ASSERT_LE(std::fabs(b.y - a.y), 0.05f + eps);
            ASSERT_GE(b.z, 0.5f - eps);
            ASSERT_LE(b.z, 1.0f + eps);
        }
    }
    // The crown and the yellow ring: x and y within 0.9 +- 0.1 of the ring, heights +-0.5.
    for (int32_t id : {burst_lines_list[0], yellow_point_ring_list[0]}) {
        for (const Vec3& v : capture_list(id).vertices) {
            const float r = std::sqrt(v.x * v.x + v.y * v.y);
            ASSERT_LE(r, 1.0f + 0.1f + eps);
            ASSERT_GE(r, 0.8f - 0.1f - eps);
            ASSERT_LE(std::fabs(v.z), 0.5f + eps);
        }
    }
    // Line grids reach at most their scale from the axes.
    for (const auto& [id, scale] : {std::pair{tick_grid_lists[3], 20.0f}, std::pair{tick_grid_lists_half[3], 0.5f}}) {
        // Extent 32 keeps the 20-unit grid inside the box; a reach above half the scale catches a
        // grid drawn too small.
        const Drawn d = capture_list(id, 32.0f);
        float reach = 0.0f;
        for (const Vec3& v : d.vertices) reach = std::max(reach, max_abs_xy(v));
        EXPECT_LE(reach, scale * (1.0f + eps)) << scale;
        EXPECT_GT(reach, scale * 0.5f) << scale;
    }
    // Textured bars: 0.03 wide, never leaving -0.5..0.53.
    for (const Vec3& v : capture_list(textured_bar_lists[0]).vertices) {
        ASSERT_GE(std::min(v.x, v.y), -0.5f - eps);
        ASSERT_LE(std::max(v.x, v.y), 0.53f + eps);
    }
}

TEST_F(ShapeFamilies, WaveFramesStartWhereThePhasePutsThem) {
    // Only the first emitted vertex of each frame is compared.
    auto first = [](int32_t id) { return capture_list(id).vertices.front(); };
    const Vec3 s0 = first(sine_wave_lists[0]), s5 = first(sine_wave_lists[5]);
    EXPECT_NEAR(s0.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s0.y, 0.0f, 1e-5f);
    // Frame 5 starts at y = 1 where frame 0 starts at the origin.
    EXPECT_NEAR(s5.y, 1.0f, 1e-5f);
    for (int32_t i : {0, 7, 19}) {
        const Vec3 a = first(ripple_arc_lists[i]);
        EXPECT_NEAR(a.x, -0.5f, 1e-5f) << i;
        // Arc i starts at x = -0.5 and height 0.2 sin(0.31415 i), which is zero for i = 0.
        EXPECT_NEAR(a.z, 0.2f * std::sin(float(i) * 0.31415f), 1e-5f) << i;
    }
    // The arch tops out near x = 0, and the ribbon's inner edge lies at 0.95 of the outer.
    const Drawn arc = capture_list(ripple_arc_lists[0]);
    const auto top = std::max_element(arc.vertices.begin(), arc.vertices.end(),
                                      [](Vec3 a, Vec3 b) { return a.z < b.z; });
    EXPECT_NEAR(top->x, 0.0f, 0.1f);
    EXPECT_NEAR(top->z, 1.0f, 0.25f);
    std::set<std::pair<float, float>> ribbon;
    for (const Vec3& v : capture_list(ripple_ribbon_lists[0]).vertices) ribbon.insert({v.x, v.z});
    // 64 distinct (x, z) pairs fit 32 cross-sections with an outer and inner point each, one more
    // than the 31 quads counted for ribbon 3.
    EXPECT_EQ(ribbon.size(), 64u);
}

TEST_F(ShapeFamilies, StreakDensitiesShareTheirStems) {
    // The stems are the last 15 quads of a list: lists j and j + 10k draw the same ones.
    auto stems = [](int32_t id) {
        const std::vector<Vec3> v = capture_list(id).vertices;
        // 15 * 6 vertices: each stem quad reaches feedback as two triangles of three.
        return std::vector<Vec3>(v.end() - 15 * 6, v.end());
    };
    for (int32_t j : {0, 6}) {
        const std::vector<Vec3> base = stems(streak_quad_lists[j]);
        for (int32_t k : {1, 7}) {
            // j + 10k is the same stem index at a different density, for k = 1 and 7.
            const std::vector<Vec3> other = stems(streak_quad_lists[j + 10 * k]);
            ASSERT_EQ(base.size(), other.size());
            for (size_t i = 0; i < base.size(); ++i) {
                ASSERT_EQ(base[i].x, other[i].x) << j << " " << k;
                ASSERT_EQ(base[i].y, other[i].y) << j << " " << k;
            }
        }
    }
    // Neighbouring lists 0 and 1 draw different stems.
    EXPECT_NE(stems(streak_quad_lists[0])[0].x, stems(streak_quad_lists[1])[0].x);
}

TEST_F(ShapeFamilies, NoisyCellsLieOnTheFarSideOfZ) {
    // Reseeding and rebuilding fixes the level-0 result at 248 kept cells.
    crt_srand(123456);
    build_noisy_sphere_lods();
    const Drawn d = capture_list(noisy_sphere_lods[0]);
    EXPECT_EQ(d.polygons, 2 * 248);
    // Kept cells have a mean z above 0.5, so no corner lies far below it.
    for (const Vec3& v : d.vertices) ASSERT_GT(v.z, 0.2f);
    // Each of the eight levels keeps some cells and drops most.
    for (int32_t k = 0; k < 8; ++k) {
        // Each quad is two feedback triangles, hence the halving.
        const int32_t quads = capture_list(noisy_sphere_lods[k]).polygons / 2;
        EXPECT_GT(quads, 50) << k;
        EXPECT_LT(quads, 400) << k;
    }
}

TEST_F(ShapeFamilies, PreparedSpheresDoNotDependOnTheThreadCount) {
    // Captured as built with the default OpenMP thread count, then rebuilt with one thread and
    // compared byte for byte; the count is restored before capturing so later tests run as before.
    const std::vector<Vec3> many = capture_list(textured_sphere_lods_c[0]).vertices;
    const std::vector<Vec3> fine_many = capture_list(fine_sphere_list[0]).vertices;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    build_textured_sphere_lods_c();
    build_fine_sphere_list();
    omp_set_num_threads(threads);
    const std::vector<Vec3> one = capture_list(textured_sphere_lods_c[0]).vertices;
    const std::vector<Vec3> fine_one = capture_list(fine_sphere_list[0]).vertices;
    ASSERT_EQ(many.size(), one.size());
    ASSERT_EQ(fine_many.size(), fine_one.size());
    EXPECT_EQ(0, std::memcmp(many.data(), one.data(), many.size() * sizeof(Vec3)));
    EXPECT_EQ(0, std::memcmp(fine_many.data(), fine_one.data(), fine_many.size() * sizeof(Vec3)));
}

// ---- The textured sphere section ------------------------------------------------------

class TexturedSection : public ShapeFamilies {
protected:
    int32_t ids[150];
    RectRecord bounds[150];
    void SetUp() override {
        ShapeFamilies::SetUp();
        for (int32_t i = 0; i < 150; ++i) {
            // Ids 5000 to 5149, each paired with the same 100 by 50 rectangle.
            ids[i] = 5000 + i;
            make_rect(&bounds[i], -50.0f, -25.0f, 50.0f, 25.0f);  // 100 wide, 50 high
        }
    }
    // The number of windows drawn at a phase, without objects: feedback triangles halved into
    // quads.
    int32_t windows(int32_t phase_value) {
        return capture_drawing([&] { draw_textured_sphere_section(phase_value, ids, bounds, 0); }, 2.0f)
                   .polygons /
               2;
    }
};

TEST_F(TexturedSection, WithoutObjectsItDrawsTwiceAndKeepsTheCurrentState) {
    // Without objects the section takes exactly two draws, the same in both modes.
    const StreamDraws d = measure_stream_draws([&] { draw_textured_sphere_section(0, ids, bounds, 0); });
    EXPECT_EQ(d.live, 2);
    EXPECT_EQ(d.table_moves, 2u);

    // A 2 by 2 texture is bound and set to clamp, so the wrap modes read back below show what the
    // section left.
    const GLuint texture = gltest::make_nearest_texture(2, 2, nullptr);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    draw_textured_sphere_section(0, ids, bounds, 0);
    GLint wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    // The section leaves both wrap modes at GL_REPEAT, while the colour and normal set before it
    // come back unchanged.
    EXPECT_EQ(wrap_s, GL_REPEAT);
    EXPECT_EQ(wrap_t, GL_REPEAT);
    GLfloat colour[4], normal[3];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(normal[2], 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexturedSection, WindowsFollowThePhase) {
    const int32_t at_zero = windows(0);
    // Phase 0 opens 400 windows, under the bound of 23 x 23; phase 12000 opens a different,
    // non-zero number.
    EXPECT_EQ(at_zero, 400);
    EXPECT_LE(at_zero, 23 * 23);
    const int32_t other = windows(12000);
    EXPECT_NE(other, at_zero);
    EXPECT_GT(other, 0);
    EXPECT_LE(other, 23 * 23);
}

TEST_F(TexturedSection, ObjectsSitOnWindowsAtEvenIndexesScaledToTheCell) {
    // With deferred_draw_mode at 1 the object calls are read back from render_queue, then the mode
    // is set back to 0.
    deferred_draw_mode = 1;
    reset_render_pass();
    const StreamDraws d = measure_stream_draws([&] {
        // The pass is reset inside the measured call, so the queue read below holds only the last
        // run's ops.
        reset_render_pass();
        draw_textured_sphere_section(0, ids, bounds, 1);
    });
    deferred_draw_mode = 0;
    std::vector<const RenderOp*> calls;
    for (uint32_t i = 0; i < queue_length.load(); ++i)
        if (render_queue[i].op == call_list) calls.push_back(&render_queue[i]);
    // One object call per window, matching the count drawn without objects at the same phase.
    ASSERT_EQ(int32_t(calls.size()), windows(0));
    // Two draws for the section, plus six per object.
    EXPECT_EQ(d.live, 2 + 6 * int64_t(calls.size()));
    // The pole cell (band 0, segment 1, m = 4) is a window at phase 0.
    EXPECT_EQ(calls.front()->value, 5004);
    std::set<int32_t> used;
    for (const RenderOp* op : calls) {
        // Only even-indexed ids are used: 5000, 5002 and so on.
        ASSERT_EQ((op->value - 5000) % 2, 0);
        used.insert(op->value);
        // x is scaled to the rectangle's width and y to its height: 100 against 50.
        const float* m = op->matrix;
        // Column lengths of the queued matrix give the x and y scales: fitting 100 by 50 into one
        // cell scales y twice as much as x, so sy / sx = 2.
        const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        const float sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
        ASSERT_NEAR(sy / sx, 2.0f, 1e-4f);
        ASSERT_GT(sx, 0.0f);
    }
    // Between 61 and 75 distinct objects, of the 75 even ids from 5000 to 5148.
    EXPECT_LE(used.size(), 75u);
    EXPECT_GT(used.size(), 60u);
    // The queue is cleared so later tests start empty.
    reset_render_pass();
}

// ---- Every family draws -------------------------------------------------------------------

TEST_F(ShapeFamilies, EveryFamilyDrawsSomething) {
    struct Case {
        const char* name;
        int32_t id;
        float extent;
    };
    const Case cases[] = {
        {"sphere_lods", sphere_lods[0], 1.5f},
        {"half_shell_lods", half_shell_lods[0], 1.5f},
        {"wedge_shell_lods", wedge_shell_lods[0], 1.5f},
        {"checker_sphere_lods", checker_sphere_lods[0], 1.5f},
        {"noisy_sphere_lods", noisy_sphere_lods[0], 1.5f},
        {"textured_sphere_lods_a", textured_sphere_lods_a[0], 1.5f},
        {"textured_sphere_lods_b", textured_sphere_lods_b[0], 1.5f},
        {"textured_sphere_lods_c", textured_sphere_lods_c[0], 1.5f},
        {"textured_sphere_lods_d", textured_sphere_lods_d[0], 1.5f},
        {"textured_sphere_lods_e", textured_sphere_lods_e[0], 1.5f},
        {"fine_sphere_list", fine_sphere_list[0], 1.5f},
        {"dotted_square_lists", dotted_square_lists[0], 1.0f},
        {"yellow_point_ring_list", yellow_point_ring_list[0], 1.5f},
        {"burst_lines_list", burst_lines_list[0], 1.5f},
        {"random_line_lists", random_line_lists[0], 1.0f},
        {"random_line_lists_b", random_line_lists_b[0], 1.0f},
        {"coloured_point_lists", coloured_point_lists[0], 24.0f},
        {"tick_grid_lists", tick_grid_lists[0], 24.0f},
        {"tick_grid_lists_half", tick_grid_lists_half[0], 1.0f},
        {"jitter_circle_lists", jitter_circle_lists[0], 1.5f},
        {"sine_wave_lists", sine_wave_lists[0], 1.5f},
        {"ripple_arc_lists", ripple_arc_lists[0], 1.5f},
        {"ripple_ribbon_lists", ripple_ribbon_lists[0], 1.5f},
        {"streak_quad_lists", streak_quad_lists[0], 1.5f},
        {"textured_bar_lists", textured_bar_lists[0], 1.0f},
        {"ring_composite_list", ring_composite_list[0], 1.0f},
    };
    for (const Case& c : cases) {
        // Each family is drawn fresh in white under a box of its own extent, then read back from
        // the colour buffer.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-c.extent, c.extent, -c.extent, c.extent, -c.extent, c.extent);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Wave frames and the arch lie in the xz-plane: look along y.
        if (std::string(c.name).rfind("ripple", 0) == 0) glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glCallList(GLuint(c.id));
        const std::vector<uint8_t> px = gltest::read_pixels_rgba(0, 0, target_width, target_height);
        int32_t lit = 0;
        // A pixel counts as lit if any colour channel is non-zero; more than 20 must be lit.
        for (size_t i = 0; i < px.size(); i += 4) lit += (px[i] | px[i + 1] | px[i + 2]) != 0;
        EXPECT_GT(lit, 20) << c.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    }
    // The projection is reset so later tests start from identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace
