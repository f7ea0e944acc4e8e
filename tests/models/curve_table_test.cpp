// The bent-curve table: directions, Hermite points, arc-length tables, the whole table's
// draws and digest, chains drawn and evaluated, and the compiled lists read back through
// GL feedback.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "models/shapes/curve_table.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"

namespace {

// Every test here reads and writes this one shared library, so a slot a test changes stays changed
// for later tests unless the test puts it back, as CurveChains does.
ModelLibrary& lib = model_library;

const Vec3 x_axis{1, 0, 0};

// Draws taken since crt_srand(seed), found by replaying the generator.
int64_t draws_since(uint32_t seed) {
    // Replays the step from the seed until it equals crt_rand_state, so the count is right only
    // while each draw advances the state by exactly this step. Ten million steps without a match
    // give -1.
    uint32_t s = seed;
    for (int64_t n = 0; n < 10000000; ++n) {
        if (s == crt_rand_state) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

// One FNV-1a step per byte: XOR the byte in, then multiply by the 64-bit FNV prime. Passing h back
// in chains several fields into one hash.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Every slot's vectors, lengths and parameter tables (list ids left out).
uint64_t table_digest() {
    // The 64-bit FNV offset basis. Slots are folded in table order, so any changed value or
    // swapped slot changes the digest.
    uint64_t h = 1469598103934665603ull;
    for (const CurveSlot& s : lib.curve_slots) {
        h = fnv(h, s.arc_params_3d, sizeof s.arc_params_3d);
        h = fnv(h, s.arc_params_2d, sizeof s.arc_params_2d);
        // Reads four Vec3 values from start_point onward, so it relies on three more vectors lying
        // right after start_point in CurveSlot.
        h = fnv(h, &s.start_point, 4 * sizeof(Vec3));
        // Reads two floats, length_2d and the float stored right after it.
        h = fnv(h, &s.length_2d, 2 * sizeof(float));
    }
    return h;
}

// Turns live draws on and reseeds before every build, so each call measures the same table. The
// returned vector holds each slot's table entry count, indexed like curve_slots.
std::vector<int32_t> prepare_seeded_table() {
    set_live_rand(true);
    crt_srand(909808);
    std::vector<int32_t> entries(k_curve_slot_count);
    prepare_curve_table(&lib, entries.data());
    return entries;
}


TEST(CurveTable, DirectionsStepByTheShortQuarter) {
    // Index 2 lands just short of the y axis, so its x is a tiny positive cosine rather than 0.
    const Vec3 d2 = curve_direction(2);
    // 2 x 0.785375 in single precision is 1.5707499981: a hair off the y axis.
    EXPECT_NEAR(d2.x, 4.632870e-5f, 1e-10f);
    EXPECT_EQ(d2.y, 1.0f);
    EXPECT_EQ(curve_direction(0).x, 1.0f);
    EXPECT_EQ(curve_direction(0).y, 0.0f);
    EXPECT_NEAR(curve_direction(4).x, -1.0f, 1e-7f);
    // Slots are laid out as (i * 8 + j) * 48 + k: (7, 7, 47) gives 63 * 48 + 47 = 3071, the last
    // of 3072 slots.
    EXPECT_EQ(curve_slot_index(7, 7, 47), k_curve_slot_count - 1);
    EXPECT_EQ(curve_slot_index(1, 2, 3), (8 + 2) * 48 + 3);
}

TEST(CurveTable, StraightPieceMeasuresOneWithEvenSteps) {
    CurveSlot slot{};
    // The arguments are the slot, the start and end points, and the two tangents. With all of them
    // on the x axis the piece is a straight unit segment, measured into 250 entries.
    const int32_t entries = measure_curve_slot(&slot, Vec3{}, x_axis, x_axis, x_axis);
    EXPECT_EQ(entries, 250);
    // x(t) = t along the straight piece.
    EXPECT_FLOAT_EQ(eval_hermite_point(slot, 0.3f).x, 0.3f);
    EXPECT_EQ(eval_hermite_point(slot, 0.0f).x, 0.0f);
    EXPECT_EQ(eval_hermite_point(slot, 1.0f).x, 1.0f);
    EXPECT_NEAR(slot.length_3d, 1.0f, 1e-4f);
    // With z zero everywhere, the projected and full lengths match exactly, and so do both
    // parameter tables.
    EXPECT_EQ(slot.length_2d, slot.length_3d);
    EXPECT_EQ(slot.arc_params_3d[0], 0.0f);
    for (int k = 1; k < 250; ++k) {
        // On a straight piece, equal arc steps are equal parameter steps, so entry k is k / 250 to
        // within 0.0011.
        ASSERT_NEAR(slot.arc_params_3d[k], k / 250.0f, 0.0011f) << k;
        ASSERT_EQ(slot.arc_params_2d[k], slot.arc_params_3d[k]);
    }
}

TEST(CurveTable, BendOutOfThePlaneIsLongerInThreeDimensions) {
    CurveSlot slot{};
    Vec3 up{0, 0, 1};
    // The end rises to z = 1 while both tangents stay in the plane, so the 3D length exceeds both
    // 1 and the projected length.
    measure_curve_slot(&slot, Vec3{}, up, x_axis, curve_direction(2));
    EXPECT_GT(slot.length_3d, slot.length_2d);
    EXPECT_GT(slot.length_3d, 1.0f);
    for (int k = 2; k < 250; ++k) {
        ASSERT_GT(slot.arc_params_3d[k], slot.arc_params_3d[k - 1]);
        ASSERT_GE(slot.arc_params_2d[k], slot.arc_params_2d[k - 1]);
    }
}

TEST(CurveTable, WholeTableDrawsItsEndsAndMatchesItsDigest) {
    const std::vector<int32_t> entries = prepare_seeded_table();
    // 64 direction pairs times the 34 slots from k = 14 to 47, times seven draws each, gives
    // 15232.
    EXPECT_EQ(draws_since(909808), 34 * 64 * 7);
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t j = 0; j < 8; ++j) {
            // Slot k = 12 is fixed: its end has x and z both 0.57735, and its tangents are
            // directions i and j.
            const CurveSlot& fixed = lib.curve_slots[curve_slot_index(i, j, 12)];
            EXPECT_FLOAT_EQ(fixed.end_point.x, 0.57735026f);
            EXPECT_FLOAT_EQ(fixed.end_point.z, 0.57735026f);
            EXPECT_EQ(fixed.start_tangent.x, curve_direction(i).x);
            EXPECT_EQ(fixed.end_tangent.y, curve_direction(j).y);
            for (int32_t k = 0; k < 48; ++k) {
                const CurveSlot& s = lib.curve_slots[curve_slot_index(i, j, k)];
                const float l = length3(s.end_point);
                // Slots below 14 end at unit distance from the start; the random ones end between
                // 0.5 and 1 away.
                if (k < 14) {
                    ASSERT_NEAR(l, 1.0f, 1e-6f);
                } else {
                    ASSERT_GE(l, 0.5f - 1e-6f);
                    ASSERT_LE(l, 1.0f + 1e-6f);
                }
                ASSERT_GE(entries[size_t(curve_slot_index(i, j, k))], 240);
            }
        }
    }
    // The first random bend: slot (0, 0, 14), from the first seven draws after the seed.
    const CurveSlot& first_bend = lib.curve_slots[14];
    EXPECT_FLOAT_EQ(first_bend.end_point.x, 0.46895245f);
    EXPECT_FLOAT_EQ(first_bend.end_point.y, 0.56740516f);
    EXPECT_FLOAT_EQ(first_bend.end_point.z, -0.58695906f);
    EXPECT_FLOAT_EQ(first_bend.length_3d, 1.0272776f);
    EXPECT_FLOAT_EQ(first_bend.arc_params_2d[125], 0.50049537f);
    // Pins every slot's vectors, lengths and tables at once, so a change in the draws or the
    // measuring shows up here even when the spot checks pass.
    EXPECT_EQ(table_digest(), 6425323129949110874ull);
}

TEST(CurveTable, ParallelMeasuringMatchesOneThread) {
    // Both builds reseed, so the thread count is the only difference between them; the digest must
    // not depend on how OpenMP splits the slots.
    prepare_seeded_table();
    const uint64_t many = table_digest();
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    prepare_seeded_table();
    omp_set_num_threads(threads);
    EXPECT_EQ(table_digest(), many);
}

// ---- Chains ----------------------------------------------------------------------------------

class CurveChains : public ::testing::Test {
protected:
    void SetUp() override {
        // Both slots are saved before being overwritten and are restored in TearDown, because lib
        // is shared with the other tests.
        saved_[0] = lib.curve_slots[0];
        saved_[1] = lib.curve_slots[diagonal_];
        // Slot 0 becomes the straight unit piece. Slot (0, 2, 12) ends on the unit diagonal,
        // leaving along x and arriving along direction 2.
        measure_curve_slot(&lib.curve_slots[0], Vec3{}, x_axis, x_axis, x_axis);
        Vec3 corner{1, 1, 1};
        normalize_vec3(&corner);
        measure_curve_slot(&lib.curve_slots[diagonal_], Vec3{}, corner, x_axis, curve_direction(2));
        // Marker ids only, with no GL list behind them: they show which slot each queued list call
        // came from.
        lib.curve_slots[0].list_ids[1] = 77;
        lib.curve_slots[diagonal_].list_ids[1] = 88;
    }
    void TearDown() override {
        lib.curve_slots[0] = saved_[0];
        lib.curve_slots[diagonal_] = saved_[1];
    }
    // A zero pose picks slot (0, 0, 0), the straight piece, for every triple.
    static CurveChainPose straight_pose() { return CurveChainPose{}; }
    static CurveChainPose mixed_pose() {
        CurveChainPose pose{};
        // Piece 1 takes slot (0, 2, 12), the diagonal piece; the other pieces stay straight.
        pose.triples[1][1] = 2;
        pose.triples[1][2] = 12;
        return pose;
    }
    // (0 * 8 + 2) * 48 + 12 = 108.
    const int32_t diagonal_ = curve_slot_index(0, 2, 12);
    CurveSlot saved_[2];
};

TEST_F(CurveChains, PointsAlongAChain) {
    struct Case {
        float t;
        Vec3 want;
    };
    const Vec3 start{10, 20, 30}, scale{2, 3, 4};
    // With x scale 2, each straight piece adds 2 to x: t = 2.5 gives 10 + 5 = 15 and t = 4 gives
    // 18. Values of t past 4 or below 0 stay at the chain's end or start.
    const Case cases[] = {
        {0.0f, {10, 20, 30}},  {2.5f, {15, 20, 30}}, {4.0f, {18, 20, 30}},
        {4.5f, {18, 20, 30}},  {-0.5f, {10, 20, 30}}, {0.25f, {10.5f, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Vec3 out;
        const Vec3 r = eval_curve_chain_point(&lib, &out, straight_pose(), c.t, scale, start);
        EXPECT_EQ(out.x, c.want.x);
        EXPECT_EQ(out.y, c.want.y);
        EXPECT_EQ(out.z, c.want.z);
        EXPECT_EQ(r.x, out.x);
    }
    // After the straight first piece, the second ends on the unit diagonal.
    Vec3 out;
    // Scale 1 from the origin: piece 0 ends at (1, 0, 0), and piece 1 adds the diagonal end,
    // giving (1.57735, 0.57735, 0.57735).
    eval_curve_chain_point(&lib, &out, mixed_pose(), 2.0f, Vec3{1, 1, 1}, Vec3{});
    EXPECT_FLOAT_EQ(out.x, 1.57735026f);
    EXPECT_FLOAT_EQ(out.y, 0.57735026f);
    EXPECT_FLOAT_EQ(out.z, 0.57735026f);
}

TEST_F(CurveChains, DrawingRecordsFourPlacedListCalls) {
    reset_render_pass();
    // Mode 1 puts the draws into render_queue, where the test reads each call's list and matrix.
    deferred_draw_mode = 1;
    load_identity_current_matrix();
    const int32_t depth = matrix_stack_depth;
    // The final 1 selects list_ids[1], which holds the markers 77 and 88.
    draw_curve_chain(&lib, mixed_pose(), Vec3{1, 2, 3}, Vec3{2, 2, 2}, 1);
    deferred_draw_mode = 0;
    EXPECT_EQ(matrix_stack_depth, depth);
    ASSERT_EQ(queue_length.load(), 4u);
    const int32_t lists[4] = {77, 88, 77, 77};
    // Start x 1 and scale 2: piece 0 sits at 1, piece 1 at 3, piece 2 at 3 + 2 * 0.57735 after the
    // diagonal, and piece 3 is 2 further on. y and z move only after the diagonal piece.
    const float xs[4] = {1.0f, 3.0f, 3.0f + 2 * 0.57735026f, 5.0f + 2 * 0.57735026f};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const RenderOp& op = render_queue[k];
        EXPECT_EQ(op.op, call_list);
        EXPECT_EQ(op.value, lists[k]);
        EXPECT_EQ(op.matrix[0], 2.0f);
        EXPECT_FLOAT_EQ(op.matrix[12], xs[k]);
        EXPECT_FLOAT_EQ(op.matrix[13], k < 2 ? 2.0f : 2.0f + 2 * 0.57735026f);
        EXPECT_FLOAT_EQ(op.matrix[14], k < 2 ? 3.0f : 3.0f + 2 * 0.57735026f);
    }
    // Empties the queue so later tests start without these ops.
    reset_render_pass();
}

// ---- Compiled lists --------------------------------------------------------------------------

class CurveListsGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        gltest::load_ortho_view(4, 4);
        model_hooks.show_progress = count_progress;
        progress_calls = 0;
    }
    void TearDown() override {
        model_hooks.show_progress = nullptr;
        GlTest::TearDown();
    }
    static void count_progress(int32_t code) {
        if (code == progress_curve_table) ++progress_calls;
    }
    // Maps a coordinate to window units as (v + 4) * 8, so the origin lands at 32.
    static float window(float v) { return (v + 4.0f) * 8.0f; }
    // Vertices of a line strip list: one more than its segments.
    static size_t strip_vertices(int32_t list) {
        return gltest::capture_feedback([&] { glCallList(GLuint(list)); }).size() + 1;
    }
    static inline int progress_calls = 0;
};

TEST_F(CurveListsGl, FourLevelsOfDetailFromP0ToP1) {
    CurveSlot slot{};
    const Vec3 end{-0.3f, 0.8f, 0.2f};
    build_curve_lists(&slot, Vec3{}, end, curve_direction(1), curve_direction(6));
    EXPECT_EQ(progress_calls, 1);
    // These are 250, 126, 85 and 64 segments for levels 0 to 3.
    const size_t want[4] = {251, 127, 86, 65};
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        ASSERT_NE(slot.list_ids[level], 0);
        const auto prims = gltest::capture_feedback([&] { glCallList(GLuint(slot.list_ids[level])); });
        ASSERT_EQ(prims.size() + 1, want[level]);
        EXPECT_FLOAT_EQ(prims.front().vertices[0].x, window(0.0f));
        EXPECT_FLOAT_EQ(prims.back().vertices[1].x, window(end.x));
        EXPECT_FLOAT_EQ(prims.back().vertices[1].y, window(end.y));
        if (level > 0) {
            // Lists 1..3 repeat P0: their first table point is entry 0.
            EXPECT_EQ(prims.front().vertices[1].x, prims.front().vertices[0].x);
        }
    }
    glDeleteLists(GLuint(slot.list_ids[0]), 1);
    for (int level = 1; level < 4; ++level) glDeleteLists(GLuint(slot.list_ids[level]), 1);
}

TEST_F(CurveListsGl, WholeTableAndChainFamilies) {
    set_live_rand(true);
    crt_srand(909808);
    build_curve_table(&lib);
    // One curve-table progress report per slot, 3072 in all.
    EXPECT_EQ(progress_calls, k_curve_slot_count);
    std::set<int32_t> ids;
    for (const CurveSlot& s : lib.curve_slots)
        for (int32_t id : s.list_ids) ids.insert(id);
    // 4 * 3072 distinct ids with no zero among them means every list was created.
    EXPECT_EQ(ids.size(), size_t(4 * k_curve_slot_count));
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(strip_vertices(lib.curve_slots[curve_slot_index(3, 5, 20)].list_ids[2]), 86u);

    crt_srand(4242);
    build_curve_chain_lists_a(&lib);
    // 20 * 4 * 8 = 640 draws for family a. Reseeding before family b lets its 48 * 4 * 8 = 1536
    // draws be counted on their own.
    EXPECT_EQ(draws_since(4242), 20 * 4 * 8);
    crt_srand(4242);
    build_curve_chain_lists_b(&lib);
    EXPECT_EQ(draws_since(4242), 48 * 4 * 8);
    for (const auto& variant : lib.curve_chain_lists_a)
        for (int32_t id : variant) EXPECT_TRUE(ids.insert(id).second);
    for (const auto& variant : lib.curve_chain_lists_b)
        for (int32_t id : variant) EXPECT_TRUE(ids.insert(id).second);
    // A chain list draws its four pieces: four strips of the level's vertex counts.
    const size_t chain_segments = gltest::capture_feedback([&] {
                                      glScalef(0.25f, 0.25f, 0.25f);  // keep the whole chain inside the view
                                      glCallList(GLuint(lib.curve_chain_lists_b[0][3]));
                                  }).size();
    // Four pieces of 64 segments each, the same as level 3 of a single slot.
    EXPECT_EQ(chain_segments, size_t(4 * 64));
}

}  // namespace
