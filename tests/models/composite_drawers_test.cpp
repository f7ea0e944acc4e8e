// The composite draw calls in recorded mode, checked on the RenderQueue they fill.
#include "models/composite_test_support.h"

#include <cstring>

namespace {

using namespace comptest;

// Where a recorded op's matrix takes the point (x, y, z).
Vec3 place(const RenderOp& op, float x, float y, float z) {
    // The op matrix is a column-major 4x4 with the translation in elements 12..14, applied here to
    // a point with w = 1.
    const float* m = op.matrix;
    return Vec3{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The test passes only if the drawer restored an identity current matrix and popped everything it
// pushed.
bool identity_matrix_now() {
    float identity[16];
    make_scale_matrix(1, 1, 1, identity);
    return std::memcmp(identity, current_matrix, sizeof identity) == 0 && matrix_stack_depth == 0;
}

TEST_F(CompositeTest, MirroredObjectsClampTheirLevelAndWrapTheirVariant) {
    const float colour[3] = {1.0f, 0.5f, 0.0f};
    struct Case {
        int32_t variant, level;
        int32_t bank, expected_level, expected_variant;
    };
    // Levels are clamped to 0..7 (9 gives 7, -1 gives 0) and variants wrap at 150 (151 gives 1).
    // The bool picks bank 1, where variant 40 is kept.
    const Case cases[] = {{3, 9, 0, 7, 3}, {3, -1, 0, 0, 3}, {151, 2, 0, 2, 1}, {40, 5, 1, 5, 40}};
    for (const Case& c : cases) {
        const std::vector<RenderOp> ops = record_ops([&] { draw_mirrored_object(lib, c.variant, c.level, c.bank == 1, colour, 0.5f); });
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].value, lib->mirrored_object_lists[c.bank][c.expected_level][c.expected_variant]);
        if (c.bank == 1) {
            // In bank 1 the colour is scaled by the last argument: (1, 0.5, 0) times 0.5.
            EXPECT_FLOAT_EQ(ops[0].color[0], 0.5f);
            EXPECT_FLOAT_EQ(ops[0].color[1], 0.25f);
            EXPECT_FLOAT_EQ(ops[0].color[2], 0.0f);
        }
    }
}

TEST_F(CompositeTest, TrailsAreCalledAtUnitSize) {
    // The arguments are consistent with wrapping: set 7 mod 5 = 2 and trail 45 mod 40 = 5.
    const std::vector<RenderOp> ops = record_ops([&] { draw_object_trail(lib, 7, 45); });
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].value, lib->object_trail_lists[2][5]);
    // Bounds are stored flat at set * 40 + trail. Their c2 corner (xmax, ymax) must land on (0.5,
    // 0.5), so the trail is scaled to unit size.
    const RectRecord& b = lib->object_trail_bounds[2 * 40 + 5];
    const Vec3 corner = place(ops[0], b.c2.x, b.c2.y, 0.0f);
    EXPECT_NEAR(corner.x, 0.5f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.5f, 1e-5f);
    EXPECT_TRUE(identity_matrix_now());
}

TEST_F(CompositeTest, TrailWalksOfNoStepsClampedOrSeeded) {
    ModelLibrary* l = composites().lib;
    TrailWalk walk{};
    walk.group = 3;
    walk.size = 0.03f;
    walk.use_random = true;
    RectRecord bounds{{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    // A walk of zero steps calls nothing but still resets the bounds, so the 9s become zeros.
    EXPECT_TRUE(called_lists(record_ops([&] { draw_object_trail_path(l, walk, &bounds); })).empty());
    for (const Vec2& c : {bounds.c0, bounds.c1, bounds.c2, bounds.c3}) EXPECT_TRUE(c.x == 0 && c.y == 0);

    // Clamped: every point in -0.5 .. 0.5 however far the walk drifts.
    walk.count = 3000;
    walk.clamp = true;
    walk.start = Vec2{0.45f, -0.45f};
    const std::vector<RenderOp> ops = record_ops([&] { draw_object_trail_path(l, walk, &bounds); });
    ASSERT_EQ(called_lists(ops).size(), 3000u);
    bool reached_edge = false;
    for (int32_t i = 0; i < 3000; ++i) {
        for (int a = 0; a < 2; ++a) {
            EXPECT_LE(std::fabs(l->trail_path_points[i][a]), 0.5f);
            // At least one coordinate must sit exactly on 0.5, which shows that clamping happened
            // rather than the walk staying inside by chance.
            reached_edge |= std::fabs(l->trail_path_points[i][a]) == 0.5f;
        }
        // Each recorded object is translated to the matching point of the library's scratch path.
        const Vec3 at = place(ops[size_t(i)], 0, 0, 0);
        EXPECT_EQ(at.x, l->trail_path_points[i][0]);
        EXPECT_EQ(at.y, l->trail_path_points[i][1]);
    }
    EXPECT_TRUE(reached_edge);

    // Seeded, without sparse flips: the same seed walks the same path.
    walk.use_random = false;
    walk.clamp = false;
    walk.seed = 4242;
    const std::vector<RenderOp> first = record_ops([&] { draw_object_trail_path(l, walk, &bounds); });
    const std::vector<RenderOp> again = record_ops([&] { draw_object_trail_path(l, walk, &bounds); });
    ASSERT_EQ(first.size(), again.size());
    // Seeded walks are compared byte for byte, so even the rounding must repeat.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(first[i].matrix, again[i].matrix, sizeof first[i].matrix), 0);
}

TEST_F(CompositeTest, ScattersRepeatForTheSameSeedAndStayNearTheOrigin) {
    // A negative count draws nothing.
    EXPECT_TRUE(record_ops([&] { draw_object_scatter(lib, -1, 1, 0, 0.05f, 7); }).empty());
    const std::vector<RenderOp> a = record_ops([&] { draw_object_scatter(lib, 30, 2, 4, 0.05f, 7); });
    const std::vector<RenderOp> b = record_ops([&] { draw_object_scatter(lib, 30, 2, 4, 0.05f, 7); });
    const std::vector<RenderOp> c = record_ops([&] { draw_object_scatter(lib, 30, 2, 4, 0.05f, 8); });
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(c.size(), 30u);
    int32_t moved = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::memcmp(a[i].matrix, b[i].matrix, sizeof a[i].matrix), 0);
        EXPECT_EQ(a[i].value, b[i].value);
        moved += std::memcmp(a[i].matrix, c[i].matrix, sizeof a[i].matrix) != 0;
        const Vec3 at = place(a[i], 0, 0, 0);
        EXPECT_LE(std::fabs(at.x), 0.5f);
        EXPECT_LE(std::fabs(at.y), 0.5f);
    }
    // Most of the 30 placements must move when the seed changes.
    EXPECT_GT(moved, 25) << "another seed, another scatter";
    EXPECT_TRUE(identity_matrix_now());
}

TEST_F(CompositeTest, SwarmsAdvanceTheirCountersByNineAnObject) {
    swarm_key_counters[0] = 304;
    swarm_key_counters[1] = 809;
    // Zero objects leave both counters alone.
    EXPECT_TRUE(record_ops([&] { draw_object_swarm(lib, 0, 1, 1); }).empty());
    EXPECT_EQ(swarm_key_counters[0], 304u);
    EXPECT_EQ(swarm_key_counters[1], 809u);
    const std::vector<RenderOp> ops = record_ops([&] { draw_object_swarm(lib, 5, 3, 2); });
    // Each object advances both counters by 9, so 5 objects add 45.
    EXPECT_EQ(swarm_key_counters[0], 304u + 45u);
    EXPECT_EQ(swarm_key_counters[1], 809u + 45u);
    ASSERT_EQ(ops.size(), 5u);
    for (const RenderOp& op : ops) {
        const Vec3 at = place(op, 0, 0, 0);
        EXPECT_LE(std::fabs(at.x), 0.425f);
        EXPECT_LE(std::fabs(at.y), 0.425f);
        EXPECT_EQ(at.z, 0.0f);
    }
    EXPECT_TRUE(identity_matrix_now());
}

TEST_F(CompositeTest, PieceChainsRunEachRungFromEdgeToEdge) {
    const Vec2 p{0.7f, 0.1f}, q{0.2f, 0.6f}, r{0.6f, 0.085f}, s{0.17f, 0.51f};
    // Eight rungs are evenly spaced at t = c / 8. The level 9 and group -2 arguments come out as
    // level 6 and group 0.
    const std::vector<RenderOp> ops = record_ops([&] { draw_piece_chain(lib, p, q, r, s, 9, -2, 3); });
    ASSERT_EQ(ops.size(), 8u);
    for (size_t c = 0; c < 8; ++c) {
        const int32_t id = ops[c].value;
        EXPECT_TRUE(id >= lib->piece_list_ids[6][0][0] && id <= lib->piece_list_ids[6][0][7]) << "level 6, group 0";
        const float t = float(c) * 0.125f;
        const Vec3 e1 = place(ops[c], 0, 0, 0), e2 = place(ops[c], 1, 0, 0), up = place(ops[c], 0, 1, 0);
        // Each rung's origin is interpolated from r towards p, and its unit-x end from s towards
        // q.
        EXPECT_NEAR(e1.x, r.x + (p.x - r.x) * t, 1e-6f);
        EXPECT_NEAR(e1.y, r.y + (p.y - r.y) * t, 1e-6f);
        EXPECT_EQ(e1.z, 1.0f);
        // The turn is given in true degrees and read back with 3.1415: 3e-5 of the angle short.
        EXPECT_NEAR(e2.x, s.x + (q.x - s.x) * t, 1e-4f);
        EXPECT_NEAR(e2.y, s.y + (q.y - s.y) * t, 1e-4f);
        EXPECT_NEAR(up.z - e1.z, 1.0f, 1e-5f) << "the piece's y axis stands up";
    }
}

TEST_F(CompositeTest, SpiralClustersPlaceSeventySixObjectsOnEightTurns) {
    // Group 2 in style 0 gives 76 objects, all on the circle of radius 0.5 (x² + y² = 0.25),
    // rising from z 0 to z 1.
    const std::vector<RenderOp> ops = record_ops([&] { draw_spiral_cluster(lib, 2, 0, 500, 0.15f, 0.07f); });
    ASSERT_EQ(ops.size(), 76u);
    const Vec3 first = place(ops.front(), 0, 0, 0), last = place(ops.back(), 0, 0, 0);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.5f);
    EXPECT_EQ(first.z, 0.0f);
    EXPECT_NEAR(last.z, 1.0f, 1e-4f);
    for (const RenderOp& op : ops) {
        const Vec3 at = place(op, 0, 0, 0);
        EXPECT_NEAR(at.x * at.x + at.y * at.y, 0.25f, 1e-5f);
        EXPECT_EQ(object_of(lib, op.value).group, 2);
        EXPECT_EQ(object_of(lib, op.value).level, -1);
    }
    EXPECT_TRUE(identity_matrix_now());
}

}  // namespace
