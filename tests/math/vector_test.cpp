/*
 * Checks vector normalisation, 2D rotation, 3x3 matrix products, axis-angle conversion and
 * direction warping, and pins how many random draws each takes. A vector too short to normalise
 * either falls back to the x axis, is replaced from random draws, or, in the _without_draw forms,
 * is left alone with a false result. Queued draws and draws_taken come from the shared fixture,
 * and an empty queue_draws({}) shows that a call takes no draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/random_stream.h"
#include "math/vector_math.h"
#include "math/draw_counting_support.h"

namespace {

using MathVector = MathDrawsFixture;


// The short-vector fallback is (1, 0), written both to the input and to out.
TEST_F(MathVector, NormalizeVec2OrXNeverDraws) {
    queue_draws({});
    Vec2 v{0.0f, 0.0f}, out{5.0f, 5.0f};
    normalize_vec2_or_x(&v, &out);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 0.0f);
    v = Vec2{3.0f, 4.0f};
    normalize_vec2_or_x(&v, &out);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.8f);
    // The input is normalised in place as well as copied to out.
    EXPECT_EQ(v.x, out.x);
    v = Vec2{9e-6f, 0.0f};  // below 1e-5: still (1, 0)
    normalize_vec2_or_x(&v, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(draws_taken(), 0u);
}

TEST_F(MathVector, NormalizeVec3ZeroDrawsThreeIntoPositiveOctant) {
    // A zero vector takes three draws, one per component, and they land in the positive octant: 0
    // gives a zero y and 30000 gives a z larger than the x from 100.
    queue_draws({100, 0, 30000});
    Vec3 v{0.0f, 0.0f, 0.0f};
    Vec3 r = normalize_vec3(&v);
    EXPECT_EQ(draws_taken(), 3u);
    EXPECT_NEAR(length3(v), 1.0f, 1e-6f);
    EXPECT_GE(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_GT(v.z, v.x);
    EXPECT_EQ(r.z, v.z);

    queue_draws({});
    // A length of 2e-5 is long enough, so there are no draws and the result is (0, 1, 0).
    v = Vec3{0.0f, 2e-5f, 0.0f};
    normalize_vec3(&v);
    EXPECT_EQ(draws_taken(), 0u);
    EXPECT_EQ(v.y, 1.0f);
}

TEST_F(MathVector, NormalizeVec2DrawsOnlyBelowThreshold) {
    struct Case {
        float length;
        uint32_t draws;
    };
    // The cut-off for drawing lies between 5e-8 and 2e-7. Zero and NaN also take the four draws,
    // since a NaN length never passes the length check.
    for (Case c : {Case{5e-8f, 4u}, Case{2e-7f, 0u}, Case{0.0f, 4u}, Case{NAN, 4u}, Case{7.0f, 0u}}) {
        queue_draws({32767, 20000, 0, 0});  // replacement (-1, 0)
        Vec2 v{c.length, 0.0f};
        normalize_vec2(&v);
        EXPECT_EQ(draws_taken(), c.draws) << c.length;
        // Without draws, a positive x normalises to 1, while the queued draws give the -1
        // replacement.
        EXPECT_FLOAT_EQ(v.x, c.draws ? -1.0f : 1.0f) << c.length;
        EXPECT_EQ(v.y, 0.0f);
    }
}

// The forms for parallel loops never draw: where normalize_vec2 / normalize_vec3 would draw
// they leave the vector and say so; elsewhere they give the very same bits.
TEST_F(MathVector, NormalizeWithoutDrawTakesNoneAndMatchesWhereNoneIsNeeded) {
    struct Case {
        float x, y, z;
        bool vec2_done, vec3_done;
    };
    // The vec3 cut-off is higher than the vec2 one: 2e-7 passes as a Vec2 but not as a Vec3, while
    // a vector about 2.06e-5 long passes in both.
    for (Case c : {Case{5e-8f, 0.0f, 0.0f, false, false}, Case{2e-7f, 0.0f, 0.0f, true, false},
                   Case{0.0f, 0.0f, 0.0f, false, false}, Case{NAN, 1.0f, 1.0f, false, false},
                   Case{3e-6f, 4e-6f, 2e-5f, true, true}, Case{0.3f, -7.1f, 1e-3f, true, true}}) {
        queue_draws({});
        Vec2 v2{c.x, c.y};
        Vec3 v3{c.x, c.y, c.z};
        EXPECT_EQ(normalize_vec2_without_draw(&v2), c.vec2_done) << c.x;
        EXPECT_EQ(normalize_vec3_without_draw(&v3), c.vec3_done) << c.x;
        EXPECT_EQ(draws_taken(), 0u) << c.x;
        Vec2 drawn2{c.x, c.y};
        Vec3 drawn3{c.x, c.y, c.z};
        normalize_vec2(&drawn2);
        normalize_vec3(&drawn3);
        if (c.vec2_done) {
            EXPECT_EQ(v2.x, drawn2.x) << c.x;
            EXPECT_EQ(v2.y, drawn2.y) << c.x;
        } else if (!std::isnan(c.x)) {
            EXPECT_EQ(v2.x, c.x);
            EXPECT_EQ(v2.y, c.y);
        }
        if (c.vec3_done) {
            EXPECT_EQ(v3.x, drawn3.x) << c.x;
            EXPECT_EQ(v3.z, drawn3.z) << c.x;
        } else if (!std::isnan(c.x)) {
            EXPECT_EQ(v3.z, c.z);
        }
    }
}

TEST_F(MathVector, MakeUnitVec2LeavesInputAlone) {
    Vec2 v{0.0f, -2.0f}, out;
    // Only out is written, so v keeps its length of 2.
    make_unit_vec2(v, &out);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(out.y, -1.0f);
}

TEST(MathVectorRotate, PositiveAngleTurnsXTowardsY) {
    Vec2 v{1.0f, 0.0f};
    // x gets a looser tolerance because the cosine of the float quarter turn is not exactly 0.
    rotate_vec2(&v, k_quarter_turn);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    rotate_vec2(&v, k_quarter_turn);
    EXPECT_NEAR(v.x, -1.0f, 1e-6f);
}

TEST(MathMatrix, AxisAngleRoundTrip) {
    Matrix3 m;
    // Axis +z with angle 1 must come back unchanged from the matrix.
    build_axis_angle_matrix3(&m, Vec3{0.0f, 0.0f, 1.0f}, 1.0f);
    Vec3 axis;
    float angle = -1.0f;
    extract_axis_angle(m, &axis, &angle);
    EXPECT_NEAR(axis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-6f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
    EXPECT_NEAR(angle, 1.0f, 1e-5f);

    // M v turns (1, 0, 0) towards +y about +z.
    build_axis_angle_matrix3(&m, Vec3{0.0f, 0.0f, 1.0f}, k_quarter_turn);
    // m[3] is the y component of the image of the x axis, so it reads 1 and m[0] reads 0 after a
    // quarter turn about +z.
    EXPECT_NEAR(m.m[3], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[0], 0.0f, 1e-4f);

    const float diagonal_axis = 1.0f / std::sqrt(3.0f);
    // A diagonal axis and angle 2 round-trip to within 1e-5.
    build_axis_angle_matrix3(&m, Vec3{diagonal_axis, diagonal_axis, diagonal_axis}, 2.0f);
    extract_axis_angle(m, &axis, &angle);
    EXPECT_NEAR(axis.x, diagonal_axis, 1e-5f);
    EXPECT_NEAR(axis.z, diagonal_axis, 1e-5f);
    EXPECT_NEAR(angle, 2.0f, 1e-5f);
}

TEST(MathMatrix, ExtractOfIdentityAndNoise) {
    Matrix3 identity;
    identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
    Vec3 axis{9, 9, 9};
    float angle = 9.0f;
    // With no rotation the result is the defined fallback, axis (1, 0, 0) with angle 0, and no
    // earlier values of axis or angle survive.
    extract_axis_angle(identity, &axis, &angle);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);
    EXPECT_EQ(angle, 0.0f);

    Matrix3 over = identity;  // trace above 3 by rounding: acos of more than 1
    over.m[0] = 1.0001f;
    // A trace of 3.0001 must still give angle 0 and axis x, not NaN.
    extract_axis_angle(over, &axis, &angle);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(angle, 0.0f);
}

TEST(MathMatrix, Products) {
    Matrix3 identity;
    identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
    Matrix3 a;
    // The matrix a holds 1..9 by row.
    for (int k = 0; k < 9; ++k) a.m[k] = float(k + 1);
    Matrix3 b = a;
    multiply_matrix3(&b, identity);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(b.m[k], a.m[k]);

    // a a with a as both arguments.
    Matrix3 sq = a;
    // Passing sq as both arguments must still give the true square. The first row, for example, is
    // 1*1+2*4+3*7 = 30, then 36 and 42.
    multiply_matrix3(&sq, sq);
    const float expected_sq[9] = {30, 36, 42, 66, 81, 96, 102, 126, 150};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(sq.m[k], expected_sq[k]);

    Matrix3 mixed = identity;
    // These are the exact entries the reversed product gives when both arguments are the same
    // matrix, which differ from the identity product.
    multiply_matrix3_reversed(&mixed, mixed);
    const float expected_mixed[9] = {3, 3, 3, 5, 4, 5, 3, 3, 4};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(mixed.m[k], expected_mixed[k]) << k;
}

TEST_F(MathVector, AxisAngleBetween) {
    queue_draws({});
    Vec3 axis;
    float angle = 0.0f;
    // The angle is returned as well as stored. From x to y it is a quarter turn about +z.
    float r = compute_axis_angle_between(Vec3{1, 0, 0}, Vec3{0, 1, 0}, &axis, &angle);
    EXPECT_EQ(r, angle);
    EXPECT_FLOAT_EQ(angle, std::acos(0.0f));
    EXPECT_EQ(axis.z, 1.0f);
    EXPECT_EQ(draws_taken(), 0u);
    // Parallel vectors: the cross product is zero, so the axis is random (three draws).
    compute_axis_angle_between(Vec3{1, 0, 0}, Vec3{1, 0, 0}, &axis, &angle);
    EXPECT_EQ(draws_taken(), 3u);
    EXPECT_EQ(angle, 0.0f);
}

TEST(MathMatrix, QuarterTurnComposition) {
    struct Case {
        Vec2 heading;
        float theta;
    };
    const Case cases[] = {
        {{1.0f, 0.0f}, 0.0f},
        {{0.0f, 1.0f}, std::acos(0.0f)},
        {{0.0f, -1.0f}, k_full_turn - std::acos(0.0f)},
    };
    for (const Case& c : cases) {
        Matrix3 work, rz, rx;
        work.m[4] = 77.0f;  // ignored
        Vec3 axis;
        float angle;
        // The result must equal Rz(heading angle) times Rx(quarter turn) bit for bit, whatever the
        // work matrix held before. Headings map to angles in [0, full turn), so (0, -1) gives full
        // turn minus a quarter.
        compose_quarter_turn_axis_angle(&work, &axis, &angle, c.heading);
        build_axis_angle_matrix3(&rz, Vec3{0, 0, 1}, c.theta);
        build_axis_angle_matrix3(&rx, Vec3{1, 0, 0}, k_quarter_turn);
        multiply_matrix3(&rz, rx);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(work.m[k], rz.m[k]) << c.theta << " " << k;
        Vec3 ea;
        float eangle;
        extract_axis_angle(rz, &ea, &eangle);
        EXPECT_EQ(axis.x, ea.x);
        EXPECT_EQ(angle, eangle);
    }
    Matrix3 work;
    Vec3 axis;
    float angle;
    // Heading (1, 0) leaves only the quarter turn about x.
    compose_quarter_turn_axis_angle(&work, &axis, &angle, Vec2{1.0f, 0.0f});
    EXPECT_NEAR(axis.x, 1.0f, 1e-6f);
    EXPECT_NEAR(angle, k_quarter_turn, 1e-5f);
}

TEST(MathWarp, TimeZeroGivesOneDirection) {
    // At time 0 the warp ignores the direction and gives (1, 1, z0) normalised.
    const float z0 = std::sin(std::cos(1.0f)) + std::cos(std::sin(1.0f));
    const float len = std::sqrt(2.0f + z0 * z0);
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{0, -3, 4}, Vec3{0.2f, 0.5f, -0.1f}}) {
        Vec3 out;
        warp_direction(&out, 0, &d, 0.0f);
        EXPECT_NEAR(out.x, 1.0f / len, 1e-6f);
        EXPECT_NEAR(out.y, 1.0f / len, 1e-6f);
        EXPECT_NEAR(out.z, z0 / len, 1e-6f);
        EXPECT_NEAR(length3(d), 1.0f, 1e-6f);  // input normalised in place
    }
}

TEST(MathWarp, ModesOneAndTwoAgreeAndDifferFromZero) {
    for (float t : {0.1f, 0.37f, 2.0f}) {
        Vec3 d1{0.3f, -0.8f, 0.5f}, d2 = d1, d0 = d1, o1, o2, o0;
        // Modes 1 and 2 give identical unit results, and both differ from mode 0.
        warp_direction(&o1, 1, &d1, t);
        warp_direction(&o2, 2, &d2, t);
        warp_direction(&o0, 0, &d0, t);
        EXPECT_EQ(o1.x, o2.x);
        EXPECT_EQ(o1.y, o2.y);
        EXPECT_EQ(o1.z, o2.z);
        EXPECT_NEAR(length3(o1), 1.0f, 1e-6f);
        EXPECT_NE(o1.x, o0.x);
    }
}

TEST_F(MathVector, WarpOfShortDirectionKeepsItAndDrawsNothing) {
    queue_draws({});
    Vec3 d{0.0f, 0.0f, 0.0f}, out;
    // A zero direction is not normalised and takes no draws, yet the output is still unit length.
    warp_direction(&out, 0, &d, 0.5f);
    EXPECT_EQ(draws_taken(), 0u);
    EXPECT_NEAR(length3(out), 1.0f, 1e-6f);  // cos(0)+sin(0)... is long enough
    EXPECT_EQ(d.x, 0.0f);
}

}  // namespace
