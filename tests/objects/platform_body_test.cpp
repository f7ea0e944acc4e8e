// The platform body: height offsets, the colour-grid lookup, list mode, the build-mode steps'
// draws and quads, and the Items along an outline.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "objects/platform_body.h"
#include "objects/platform_body_steps.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

int64_t count_draws(const std::function<void()>& op) {
    uint32_t s = crt_rand_state;
    op();
    for (int64_t n = 0; n < 10000000; ++n) {
        if (s == crt_rand_state) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

TEST(HeightOffsets, HoldTheirValuesBeforeMain) {
    EXPECT_EQ(height_offset_base, 0.0f);
    EXPECT_EQ(height_offset_plus_5, 5.0f);
    EXPECT_EQ(height_offset_plus_10, 10.0f);
    EXPECT_EQ(height_offset_minus_5, -5.0f);
    EXPECT_EQ(height_offset_minus_20, -20.0f);
}

TEST(ColourGridLookup, CornersEdgesAndBlends) {
    static float grid[10000][3];
    for (int k = 0; k < 10000; ++k) grid[k][0] = grid[k][1] = grid[k][2] = static_cast<float>(k);
    float out[3];
    // (x_b, y_b) is cell (0, 0), unblended.
    sample_zone_colour_grid(grid, 100.0f, 100.0f, out, -100.0f, 100.0f, -100.0f, 100.0f);
    EXPECT_EQ(out[0], 0.0f);
    // The far corner reads row 99 and column 99; its neighbours stay in the grid.
    sample_zone_colour_grid(grid, -100.0f, -100.0f, out, -100.0f, 100.0f, -100.0f, 100.0f);
    EXPECT_FLOAT_EQ(out[0], 9999.0f);
    // Outside the rectangle the edge cells; NaN reads as 0.
    sample_zone_colour_grid(grid, -500.0f, 500.0f, out, -100.0f, 100.0f, -100.0f, 100.0f);
    EXPECT_FLOAT_EQ(out[0], 99.0f);
    sample_zone_colour_grid(grid, NAN, NAN, out, -100.0f, 100.0f, -100.0f, 100.0f);
    EXPECT_EQ(out[0], 0.0f);
    // Half a cell right of cell (0, 0): (lerp(0, 1, 0.5) + 0 + lerp(0, 101, 0.25)) / 3.
    const float x = 100.0f - 200.0f * 0.5f / 99.0f;
    sample_zone_colour_grid(grid, x, 100.0f, out, -100.0f, 100.0f, -100.0f, 100.0f);
    EXPECT_NEAR(out[0], (0.5f + 101.0f * 0.25f) * 0.33333334f, 1e-3f);
}

class PlatformBody : public gltest::GlTest {
protected:
    Item* items = nullptr;  // zone 0's store, where the outline's Items go
    std::unique_ptr<Outline> o = std::make_unique<Outline>();
    const float black[3] = {0.0f, 0.0f, 0.0f};
    int32_t saved_tube = 0;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        // Zone 0 of the World with its records zeroed (no draws); a zone teardown or the exit
        // handlers free it.
        if (world.zone_slots[0] == nullptr) world.zone_slots[0] = new Zone();
        world.zone_slots[0]->item_count = 0;
        items = world.zone_slots[0]->items;
        set_live_rand(true);
        crt_srand(31337);
        init_outline(o.get());
        deferred_draw_mode = 0;
        reset_render_pass();
        saved_tube = tube_list[0];
        tube_list[0] = 777777;  // a list id the posts can be told by
    }
    void TearDown() override {
        tube_list[0] = saved_tube;
        deferred_draw_mode = 0;
        reset_render_pass();
        set_live_rand(true);
        GlTest::TearDown();
    }
    void round_outline(int32_t sides, float radius) {
        make_polygon_outline(o.get(), Vec2{0.0f, 0.0f}, sides, radius, 0);
        o->top_height = 60.0f;
        o->show_top = 0;
        o->lift_ring = 0;
    }
    // Build mode with the quad emitters and list calls recorded: the ops it records and the
    // primitives its direct GL calls make.
    std::vector<gltest::FeedbackPrimitive> build_recorded(bool far = false, bool plain = false) {
        reset_render_pass();
        gltest::load_ortho_view(1000.0, 1000.0);
        return gltest::capture_feedback([&] {
            deferred_draw_mode = 1;
            draw_platform_body(o.get(), false, plain, black, false, false, far, true);
            deferred_draw_mode = 0;
        });
    }
    int32_t recorded(uint8_t op, int32_t value = -1) const {
        int32_t n = 0;
        for (uint32_t k = 0; k < queue_length.load(); ++k)
            n += render_queue[k].op == op && (value == -1 || render_queue[k].value == value);
        return n;
    }
};

TEST_F(PlatformBody, ListModeCallsOneBodyListOnly) {
    round_outline(15, 100.0f);
    o->list_ids[0] = 11;
    o->list_ids[1] = 12;
    o->blocked = o->hub_marker = o->lift_ring = o->show_top = 1;
    deferred_draw_mode = 1;
    EXPECT_EQ(count_draws([&] { draw_platform_body(o.get(), true, false, black, true, true, true, true); }), 0);
    draw_platform_body(o.get(), true, false, black, false, false, false, false);
    deferred_draw_mode = 0;
    ASSERT_EQ(queue_length.load(), 2u);
    EXPECT_EQ(render_queue[0].op, call_list);
    EXPECT_EQ(render_queue[0].value, 12);
    EXPECT_EQ(render_queue[1].value, 11);
}

// A flat pad: 16 cells of a tile and an under-quad, turned and again: 64 quads and 32 draws
// of their stacks, after the two set-up draws; no bands, hair lines, corner lines or Items.
TEST_F(PlatformBody, AFlatPadIsSixtyFourQuads) {
    round_outline(15, 100.0f);
    o->blocked = 1;
    o->block_kind = 2;
    int64_t draws = 0;
    std::vector<gltest::FeedbackPrimitive> direct;
    draws = count_draws([&] { direct = build_recorded(); });
    EXPECT_EQ(draws, 2 + 32);
    EXPECT_EQ(recorded(draw_quad), 64);
    EXPECT_TRUE(direct.empty());
    EXPECT_EQ(world.zone_slots[0]->item_count, 0);
    // A sphere pad of the same outline has its bands and hair lines, posts none, and its Items.
    o->block_kind = 0;
    direct = build_recorded();
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(recorded(call_list, 777777), 0);
    EXPECT_GT(world.zone_slots[0]->item_count, 0);
}

// Posts stand on even segments of 15 or more, never on the last of an odd count.
TEST_F(PlatformBody, PostsOnEvenSegments) {
    struct Case {
        int32_t sides;
        float radius;
        int32_t posts;
    };
    for (const Case& c : {Case{15, 100.0f, 7}, Case{16, 100.0f, 8}, Case{15, 10.0f, 0}, Case{3, 100.0f, 1}}) {
        round_outline(c.sides, c.radius);
        build_recorded();
        EXPECT_EQ(recorded(call_list, 777777), c.posts) << c.sides << " " << c.radius;
    }
}

TEST_F(PlatformBody, FenceRingsOnlyBeyondFifty) {
    for (float r : {50.0f, 51.0f}) {
        round_outline(8, r);
        const uint32_t state = crt_rand_state;
        const int64_t without = count_draws([&] { build_recorded(); });
        const int32_t quads_without = recorded(draw_quad);
        o->lift_ring = 1;
        crt_srand(state);
        const int64_t with = count_draws([&] { build_recorded(); });
        if (r == 50.0f) {
            EXPECT_EQ(with, without);
        } else {
            // Eight or nine steps round the ring: two draws and three stacked quads each.
            EXPECT_GE(recorded(draw_quad) - quads_without, 24);
            EXPECT_EQ(with - without, (recorded(draw_quad) - quads_without) / 3 * 5);
        }
    }
}

// The floor disc of a square outline has four vertices, each taking a draw with a plain floor.
TEST_F(PlatformBody, FloorDiscVertices) {
    round_outline(4, 100.0f);
    o->show_top = 1;
    const uint32_t state = crt_rand_state;
    const int64_t sampled = count_draws([&] { build_recorded(true, false); });
    crt_srand(state);
    const int64_t plain = count_draws([&] { build_recorded(true, true); });
    EXPECT_EQ(plain - sampled, 4);
}

// ---- Items along the outline ----------------------------------------------------------

class OutlineItems : public PlatformBody {
protected:
    // Table-mode draws: entry 1 is the first draw, then the given values, then `rest`.
    void set_draws(std::initializer_list<int32_t> first, int32_t rest) {
        for (uint32_t k = 0; k < k_random_table_size; ++k) random_stream.random_table[k] = rest;
        uint32_t k = 1;
        for (int32_t v : first) random_stream.random_table[k++] = v;
        set_live_rand(false);
        set_random_cursor(0);
    }
    BodyBuild build() const {
        BodyBuild b{};
        b.outline = o.get();
        return b;
    }
    int32_t items_on(int32_t segment) const {
        const OutlineSegment& s = o->segments[segment];
        int32_t n = 0;
        for (int32_t k = 0; k < world.zone_slots[0]->item_count; ++k) {
            const Item& it = items[k];
            const Vec2 p{it.position[0], it.position[1]};
            const Vec2 d = sub_vec2(p, s.start), e = sub_vec2(s.end, s.start);
            // Strictly inside: an Item at a shared end belongs to no segment here.
            n += std::fabs(d.x * e.y - d.y * e.x) < 1e-2f * measure_length2(e) && dot2(d, e) > 0.01f * dot2(e, e) &&
                 dot2(d, e) < 0.99f * dot2(e, e);
        }
        return n;
    }
};

TEST_F(OutlineItems, ThreeOnEverySegmentOfASmallPlainRim) {
    round_outline(6, 150.0f);
    o->blocked = 1;  // a pad of kind 0
    set_draws({static_cast<int32_t>(0.7f * 32767.0f)}, 1000);
    add_outline_items(build());
    // Steps of a third: two Items inside each segment and one at (or just past) its end.
    for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(items_on(s), 2) << s;
    EXPECT_GE(world.zone_slots[0]->item_count, 6 * 3);
    EXPECT_LE(world.zone_slots[0]->item_count, 6 * 4);
    const Item& it = items[0];
    EXPECT_EQ(it.object_group, 3);
    EXPECT_EQ(it.id, o->id);
    EXPECT_EQ(it.draw_kind, 0);
    EXPECT_EQ(it.use_colour + it.rotate + it.visible, 3);
    EXPECT_EQ(it.draw_copy + it.copy_composite + it.flag_byte + it.lod_bias, 0);
    EXPECT_FLOAT_EQ(it.position[2], 60.0f * 0.5f - 9.0f);
    EXPECT_NEAR(it.colour[0], 1000.0f / 32767.0f * 0.1f + 0.1f, 1e-6f);
}

TEST_F(OutlineItems, SparseRimsCarryItemsOnEveryThirdSegment) {
    round_outline(9, 150.0f);
    o->blocked = 1;
    set_draws({3000, 30000}, 1000);  // a sparse rim (P), kind 0 (Q clear)
    add_outline_items(build());
    for (int32_t s = 0; s < 9; ++s) EXPECT_EQ(items_on(s) > 0, s % 3 == 0) << s;
    EXPECT_EQ(items[0].draw_kind, 0);
    // With rim Items every segment carries them, bright and dark in turn; Q gives kind 4.
    world.zone_slots[0]->item_count = 0;
    o->bent = 1;
    set_draws({3000, 100}, 1000);
    add_outline_items(build());
    for (int32_t s = 0; s < 9; ++s) EXPECT_GT(items_on(s), 0) << s;
    EXPECT_EQ(items[0].draw_kind, 4);
    EXPECT_GE(items[0].colour[0], 0.6f);
    EXPECT_LE(items[1].colour[0], 0.2f);
    EXPECT_GE(items[2].colour[0], 0.6f);
}

TEST_F(OutlineItems, ShortSegmentsAndAFullZone) {
    round_outline(6, 0.5f);  // segments of 0.5
    o->blocked = 1;
    set_live_rand(true);
    add_outline_items(build());
    EXPECT_EQ(world.zone_slots[0]->item_count, 0);
    round_outline(6, 150.0f);
    world.zone_slots[0]->item_count = item_capacity - 1;
    crt_srand(5);
    const int64_t draws = count_draws([&] { add_outline_items(build()); });
    EXPECT_EQ(world.zone_slots[0]->item_count, item_capacity);
    world.zone_slots[0]->item_count = 0;
    crt_srand(5);
    EXPECT_EQ(count_draws([&] { add_outline_items(build()); }), draws);
    EXPECT_GT(world.zone_slots[0]->item_count, 1);
}

}  // namespace
