// Mark blobs: the 512 lists of the first frame (no draws, their pieces, the guard), each mark's
// op stream by kind and size class, culling, the marks of a key, and the same pixels at once
// and replayed (mark_blobs.png in the build folder).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shapes/curve_table.h"
#include "models/shapes/shape_library.h"
#include "recorded_draw_support.h"
#include "objects/mark_blobs.h"
#include "support/fatal_exit_line.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "support/view_setting.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// A list of one point at (x, 0, 0).
int32_t compile_point_list(float x) {
    // compile_shape_list fills id with the new list. It starts at 0, so an id that was never set
    // would show up as 0.
    int32_t id = 0;
    compile_shape_list(&id, [&] {
        glBegin(GL_POINTS);
        glVertex3f(x, 0.0f, 0.0f);
        glEnd();
    });
    return id;
}

class MarkBlobLists : public gltest::GlTest {};

TEST_F(MarkBlobLists, FiveHundredTwelveListsOfTheirPiecesWithoutDraws) {
    // Stand-ins: swarm list (7, 3, v) is a point at x = v; the coarsest list of curve slot s a
    // point at x = s. Pieces then show which lists a blob calls.
    int32_t saved_swarms[50];
    // The 50 swarm ids of (7, 3) and the coarsest list (index 3) of every curve slot are saved
    // here and put back at the end of the test.
    for (int32_t v = 0; v < 50; ++v) saved_swarms[v] = model_library.swarm_list_ids[7][3][v];
    std::vector<int32_t> saved_curves(k_curve_slot_count);
    for (int32_t v = 0; v < 50; ++v) model_library.swarm_list_ids[7][3][v] = compile_point_list(float(v));
    for (int32_t s = 0; s < k_curve_slot_count; ++s) {
        saved_curves[size_t(s)] = model_library.curve_slots[s].list_ids[3];
        model_library.curve_slots[s].list_ids[3] = compile_point_list(float(s));
    }
    // Building the blob lists must take no random draws and must leave the compile guard at zero.
    EXPECT_EQ(rdtest::count_draws([] { build_blob_display_lists(&world); }), 0);
    EXPECT_EQ(list_compile_guard, 0);
    // Both tables are gathered into one set. A set size of 512 means no id repeats across or
    // within the tables, and the count check means no list was left at 0.
    std::set<int32_t> ids;
    for (int32_t c = 0; c < blob_classes; ++c)
        for (int32_t b = 0; b < blobs_per_class; ++b)
            ids.insert(world.mark_ring.mark_blob_lists[c][b]), ids.insert(world.mark_ring.curve_blob_lists[c][b]);
    EXPECT_EQ(ids.size(), 512u);
    EXPECT_EQ(ids.count(0), 0u);

    // The feedback window is 64 pixels wide. It maps x from -4000..4000 to 0..64, so a point at x
    // = 400 lands at (0.1 + 1) x 32 = 35.2.
    gltest::load_ortho_view(4000.0, 4000.0);
    // points_of returns one feedback record for each point the list draws, which is one per piece.
    auto points_of = [](int32_t list) {
        return gltest::capture_feedback([&] { glCallList(GLuint(list)); });
    };
    for (int32_t c : {0, 3, 7}) {
        for (int32_t b : {0, 5, 31}) {
            // Mark blob: 3 (c + 1) pieces, each a turned copy of swarm (7, 3, b mod 50).
            const auto mark = points_of(world.mark_ring.mark_blob_lists[c][b]);
            // Class c has 3 (c + 1) pieces. For example, class 7 has 24.
            EXPECT_EQ(int32_t(mark.size()), 3 * (c + 1));
            // Curve blob: 5 (c + 1) pieces from the origin, slot ((b + j) mod 8, (b + j + 3) mod 8,
            // (b + 2j - 14 floor(j / 14)) mod 48): the point at x = slot lands at window x.
            const auto curve = points_of(world.mark_ring.curve_blob_lists[c][b]);
            ASSERT_EQ(int32_t(curve.size()), 5 * (c + 1));
            for (int32_t j = 0; j < 5 * (c + 1); ++j) {
                // For blob 5, piece 0 is slot (5, 0, 5) and piece 1 is (6, 1, 7). At piece 14 the
                // last index drops by 14, giving (3, 6, 19).
                const int32_t slot = curve_slot_index((b + j) % 8, (b + j + 3) % 8, (b + 2 * j - 14 * (j / 14)) % 48);
                const float window_x = (float(slot) / 4000.0f + 1.0f) * 32.0f;
                EXPECT_NEAR(curve[size_t(j)].vertices[0].x, window_x, 1e-3f) << "class " << c << " blob " << b << " piece " << j;
            }
        }
    }
    // Piece j turns alike in every blob: blob 0 (swarm point at the origin) stays at the centre.
    for (const auto& p : points_of(world.mark_ring.mark_blob_lists[7][0])) EXPECT_NEAR(p.vertices[0].x, 32.0f, 1e-3f);
    // The original swarm and curve ids are put back so that later tests see them unchanged.
    for (int32_t v = 0; v < 50; ++v) model_library.swarm_list_ids[7][3][v] = saved_swarms[v];
    for (int32_t s = 0; s < k_curve_slot_count; ++s) model_library.curve_slots[s].list_ids[3] = saved_curves[size_t(s)];
}

TEST_F(MarkBlobLists, AListAlreadyOpenEnds9499) {
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            build_blob_display_lists(&world);
        },
        9499, "display list opened inside another");
}

// The fixture fills the blob tables with ids 10000 + 100c + b (depth blobs) and 20000 + 100c + b
// (curves). A recorded id then shows which class c and blob b were called. TearDown restores both
// tables.
class MarkBlobDraw : public gltest::GlTest {
protected:
    int32_t saved_marks[8][32], saved_curves[8][32];
    MarkEntry mark{};
    std::unique_ptr<Zone> zone;
    std::optional<viewtest::ViewSetting> view;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t c = 0; c < 8; ++c)
            for (int32_t b = 0; b < 32; ++b) {
                saved_marks[c][b] = world.mark_ring.mark_blob_lists[c][b];
                saved_curves[c][b] = world.mark_ring.curve_blob_lists[c][b];
                world.mark_ring.mark_blob_lists[c][b] = 10000 + 100 * c + b;
                world.mark_ring.curve_blob_lists[c][b] = 20000 + 100 * c + b;
            }
        // A new view setting and zone are made for each test. The zone origin (1000, 2000, 30)
        // appears in matrices only when draw is called with with_origin set.
        view.emplace();
        zone = std::make_unique<Zone>();
        zone->header.origin[0] = 1000.0f, zone->header.origin[1] = 2000.0f, zone->header.origin[2] = 30.0f;
        mark = MarkEntry{};
        mark.in_use = 1;
        mark.kind = 1;
        mark.seed = 45;  // mod 32 = 13, + 808 mod 32 = 21, mod 5 = 0 (red)
        mark.position[0] = 10.0f, mark.position[1] = 20.0f, mark.position[2] = 40.0f;
        mark.scale[0] = mark.scale[1] = mark.scale[2] = 50.0f;
        mark.size = 20.0f;
        mark.zone = zone.get();
        // The animation phase is reset for every test, so each one starts from the same phase.
        animation_phase[1] = 0.0f;
    }
    void TearDown() override {
        for (int32_t c = 0; c < 8; ++c)
            for (int32_t b = 0; b < 32; ++b) {
                world.mark_ring.mark_blob_lists[c][b] = saved_marks[c][b];
                world.mark_ring.curve_blob_lists[c][b] = saved_curves[c][b];
            }
        view.reset();
        rdtest::reset_layer();
        GlTest::TearDown();
    }
    // Records the ops of one draw_mark_blob call. By default the zone origin is not added.
    std::vector<RenderOp> draw(bool with_origin = false) {
        return rdtest::record_ops([&] { draw_mark_blob(&mark, with_origin); });
    }
};

TEST_F(MarkBlobDraw, KindOneIsADepthBlobABlackCurveAndAColouredCurveUnderTheStencil) {
    struct Case {
        uint8_t stage;
        int32_t blob_class, coloured_class;
        float factor;
    };
    // Stage 9 gives the same class and factor as stage 7, so both are capped there. The factor is
    // 1 + stage / 7, so stage 3 gives about 1.4286.
    const Case cases[] = {{0, 0, 0, 1.0f}, {3, 3, 1, 1.0f + 3.0f / 7.0f}, {7, 7, 2, 2.0f}, {9, 7, 2, 2.0f}};
    for (const Case& c : cases) {
        mark.size_class = c.stage;
        std::vector<RenderOp> ops;
        // Each kind-one mark takes exactly one random draw.
        EXPECT_EQ(rdtest::count_draws([&] { ops = draw(); }), 1);
        std::vector<uint8_t> kinds;
        for (const RenderOp& e : ops) kinds.push_back(e.op);
        // The ops come in this order: a colour-mask change, the depth blob, another colour-mask
        // change, the black curve, stencil test enabled, the coloured curve, and stencil test
        // disabled.
        const std::vector<uint8_t> expected = {color_mask, call_list, color_mask, call_list, enable_cap, call_list, disable_cap};
        ASSERT_EQ(kinds, expected);
        // Blob index 13 is 45 mod 32. The coloured curve uses 21, which is (45 + 808) mod 32.
        EXPECT_EQ(ops[1].value, 10000 + 100 * c.blob_class + 13);
        EXPECT_EQ(ops[3].value, 20000 + 100 * c.blob_class + 13);
        EXPECT_EQ(ops[5].value, 20000 + 100 * c.coloured_class + 21);
        EXPECT_EQ(ops[4].param, GL_STENCIL_TEST);
        EXPECT_EQ(ops[3].color[0], 0.0f) << "black curve";
        // Red must fall between 0.2 and 0.7, which is the range of 0.5u + 0.2 for a unit draw u.
        EXPECT_GE(ops[5].color[0], 0.2f);
        EXPECT_LE(ops[5].color[0], 0.7f);
        EXPECT_EQ(ops[5].color[1], 0.0f);
        // At the mark, lifted by half its size and 5, scaled by 1 + stage / 7 (and 0.666 for the
        // coloured curve).
        EXPECT_FLOAT_EQ(ops[1].matrix[14], 40.0f + 10.0f + 5.0f);
        EXPECT_NEAR(ops[1].matrix[0], 50.0f * c.factor, 1e-4f);
        EXPECT_NEAR(ops[5].matrix[0], 50.0f * c.factor * 0.666f, 1e-3f);
        // The coloured curve is stretched threefold along z. At stage 7 its z scale is 50 x 2 x 3
        // = 300 while its x scale is 66.6.
        EXPECT_NEAR(ops[5].matrix[10], 50.0f * c.factor * 3.0f, 1e-3f);
    }
}

// The loop looks at seeds 1 to 199 and keeps the last seed tried of each parity of seeded_value
// before both are found.
TEST_F(MarkBlobDraw, KindTwoDrawsItsGreyBlobOnlyForAnEvenSeededValue) {
    mark.kind = 2;
    mark.size_class = 6;
    int32_t even_seed = -1, odd_seed = -1;
    for (int32_t s = 1; s < 200 && (even_seed < 0 || odd_seed < 0); ++s)
        (seeded_value(s) % 2 == 0 ? even_seed : odd_seed) = s;
    for (int32_t seed : {even_seed, odd_seed}) {
        mark.seed = seed;
        const std::vector<RenderOp> ops = draw();
        const std::vector<int32_t> lists = rdtest::called_lists(ops);
        const bool even = seeded_value(seed) % 2 == 0;
        // An even value adds the grey class-2 blob in front, giving three list calls. Otherwise
        // only the two curves are called.
        ASSERT_EQ(lists.size(), even ? 3u : 2u) << seed;
        if (even) { EXPECT_EQ(lists[0], 10000 + 100 * 2 + seed % 32); }
        // Size class 6 chooses the black curve's class. The coloured curve always comes from class
        // 2, at index (seed + 808) mod 32.
        EXPECT_EQ(lists[lists.size() - 2], 20000 + 100 * 6 + seed % 32);
        EXPECT_EQ(lists.back(), 20000 + 100 * 2 + (seed + 808) % 32);
        EXPECT_EQ(rdtest::count_ops(ops, color_mask), 0);
        EXPECT_EQ(rdtest::count_ops(ops, enable_cap, 0), 1);
    }
}

// Seeds 100 to 104 cover each remainder mod 5 once. Seeding 5 again before computing c makes it
// equal to the draw's first random unit.
TEST_F(MarkBlobDraw, SeedPicksRedYellowOrBlue) {
    for (int32_t seed = 100; seed < 105; ++seed) {
        mark.seed = seed;
        set_live_rand(true);
        crt_srand(5);
        const std::vector<RenderOp> ops = draw();
        crt_srand(5);
        const float c = 0.5f * take_random_unit() + 0.2f;
        const float expected[5][3] = {{c, 0, 0}, {c, 0, 0}, {c, 0, 0}, {c, c, 0}, {0, 0, c}};
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(ops[5].color[k], expected[seed % 5][k]) << seed;
    }
}

TEST_F(MarkBlobDraw, OutOfViewNothingUnlessCullingIsOff) {
    struct Case {
        bool visible;
        uint8_t culling_off;
        int32_t kind;
        size_t ops;
        int64_t draws;
    };
    // A hidden mark with culling on gives no ops and takes no draws. With culling off it draws as
    // if visible. Visible marks of kinds 3 and 0 record nothing but still take one draw.
    const Case cases[] = {{false, 0, 1, 0, 0}, {false, 1, 1, 7, 1}, {true, 0, 1, 7, 1}, {true, 0, 3, 0, 1}, {true, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        if (c.visible) view->show_all();
        else view->hide_all();
        world.culling_off = c.culling_off;
        mark.kind = c.kind;
        std::vector<RenderOp> ops;
        EXPECT_EQ(rdtest::count_draws([&] { ops = draw(); }), c.draws);
        EXPECT_EQ(ops.size(), c.ops);
    }
}

TEST_F(MarkBlobDraw, TheOwnerOffsetAddsTheZoneOrigin) {
    const std::vector<RenderOp> free_mark = draw(true);
    // The mark's (10, 20, 40) plus the zone origin (1000, 2000, 30) gives x 1010 and y 2020. z
    // also gets half the size plus 5: 30 + 40 + 10 + 5.
    EXPECT_FLOAT_EQ(free_mark[1].matrix[12], 1010.0f);
    EXPECT_FLOAT_EQ(free_mark[1].matrix[13], 2020.0f);
    EXPECT_FLOAT_EQ(free_mark[1].matrix[14], 30.0f + 40.0f + 15.0f);
    const std::vector<RenderOp> keyed = draw(false);
    EXPECT_FLOAT_EQ(keyed[1].matrix[12], 10.0f);
}

TEST_F(MarkBlobDraw, MarksOfAKeyAreAllDrawnAndAnUnknownKeyDrawsNothing) {
    auto ring = std::make_unique<MarkRing>();
    const int32_t z = 2;
    // put copies the fixture's mark into a slot of zone z with the given key and x, and adds that
    // key-to-slot pair to the zone's index. Key 77 is added twice, in slots 3 and 11.
    auto put = [&](int32_t slot, int32_t key, float x) {
        MarkEntry m = mark;
        m.keyed = 1;
        m.key = key;
        m.position[0] = x;
        ring->entries[z][slot] = m;
        ring->key_indexes[z].emplace(key, slot);
    };
    put(3, 77, 100.0f);
    put(9, 78, 200.0f);
    put(11, 77, 300.0f);
    struct Case {
        int32_t key, zone;
        bool found;
        std::vector<float> xs;
    };
    // An unknown key in a known zone, or a known key asked for in another zone, both give false
    // and no ops.
    const Case cases[] = {{77, z, true, {100.0f, 300.0f}}, {78, z, true, {200.0f}}, {99, z, false, {}}, {77, 4, false, {}}};
    for (const Case& c : cases) {
        bool found = false;
        const std::vector<RenderOp> ops = rdtest::record_ops([&] { found = draw_marks_with_key(ring.get(), c.key, c.zone); });
        EXPECT_EQ(found, c.found) << c.key;
        std::vector<float> xs;
        for (const RenderOp& e : ops)
            if (e.op == call_list && e.value >= 10000 && e.value < 20000) xs.push_back(e.matrix[12]);
        EXPECT_EQ(xs, c.xs);
    }
}

class MarkBlobPixels : public gltest::GlProgramTest {};

TEST_F(MarkBlobPixels, MarksAtOnceAndReplayed) {
    rdtest::ensure_stand_in_composites();
    static bool built = false;
    // The blob lists are built once per process, and later runs of this test reuse them.
    if (!built) {
        build_blob_display_lists(&world);
        built = true;
    }
    auto zone = std::make_unique<Zone>();
    std::vector<MarkEntry> marks;
    // The six marks alternate between kinds 1 and 2 in a 3 x 2 grid, with x at -150, 0 and 150 and
    // y at ±80, and size classes 1 to 6.
    const int32_t kinds[6] = {1, 2, 1, 2, 1, 2};
    for (int32_t i = 0; i < 6; ++i) {
        MarkEntry m{};
        m.in_use = 1;
        m.kind = kinds[i];
        m.seed = 1000 + 37 * i;
        m.size_class = uint8_t(i + 1);
        m.position[0] = -150.0f + 150.0f * float(i % 3);
        m.position[1] = i < 3 ? 80.0f : -80.0f;
        m.scale[0] = m.scale[1] = m.scale[2] = 45.0f;
        m.size = 20.0f;
        m.zone = zone.get();
        marks.push_back(m);
    }
    constexpr int size = 160;
    auto view = [] {
        gltest::load_ortho_view(260.0, 2000.0);
        glEnable(GL_DEPTH_TEST);
    };
    // The marks are drawn twice, once directly and once by replaying the recorded queue. The two
    // pictures must match apart from differences no larger than a pixel, and more than 5% of the
    // pixels must be drawn.
    const rdtest::TwoPictures p = rdtest::draw_both_ways(size, size, view, [&] {
        for (const MarkEntry& m : marks) draw_mark_blob(&m, true);
    });
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 20);
    EXPECT_EQ(rdtest::differing_beyond_a_pixel(p.at_once, p.replayed, size, size), 0);
    EXPECT_TRUE(rdtest::write_picture("mark_blobs.png", size, size, p.at_once));
}

}  // namespace
