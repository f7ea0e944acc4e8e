// The text-item table: adding, the full table, lifetimes and movement, and what one frame of
// draw_text_items records per kind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "math/random_stream.h"
#include "hud/text_items.h"
#include "hud/vector_font.h"
#include "hud_test_support.h"

namespace {

// The text is copied without a terminator, and nothing here checks that it fits the item's buffer.
// The colour (1, 0.5, 0.25) is the one the colour checks below expect.
TextItem make_item(const char* text, int32_t kind, uint8_t anchored, float decay) {
    TextItem t = make_blank_text_item();
    t.length = static_cast<int32_t>(std::strlen(text));
    std::memcpy(t.text, text, size_t(t.length));
    t.kind = kind;
    t.screen_anchored = anchored;
    t.decay = decay;
    t.r = 1.0f;
    t.g = 0.5f;
    t.b = 0.25f;
    return t;
}

class TextItemTable : public hudtest::RecordedTextTest {  // every drawer records: no GL needed
protected:
    void SetUp() override {
        RecordedTextTest::SetUp();
        // Both SetUp and TearDown re-initialise the shared table, so slots and counts never carry
        // from one test to the next.
        init_text_items();
    }
    void TearDown() override {
        init_text_items();
        RecordedTextTest::TearDown();
    }
    // One frame, with a fresh queue.
    void run_frame() {
        // Clears the recording so that recorded_ops holds only this frame.
        reset_render_pass();
        draw_text_items();
    }
    int32_t active_count() const {
        int32_t n = 0;
        for (const TextItem& t : text_items) n += t.active != 0;
        return n;
    }
};

TEST_F(TextItemTable, RecordIs2048BytesAndStartsBlank) {
    EXPECT_EQ(sizeof(TextItem), 2048u);
    for (const TextItem& t : text_items) {
        EXPECT_EQ(t.active, 0);
        EXPECT_EQ(t.screen_anchored, 1);
        EXPECT_EQ(t.life, 1.0f);
        EXPECT_EQ(t.kind, 0);
    }
    EXPECT_EQ(text_items_drawn, 0);
}

TEST_F(TextItemTable, ScreenItemIsAnchoredAtFullLifeAndCutsLongTexts) {
    // The arguments are text, kind, r, g, b, x, y, decay and vx; vy stays 0. The item is not
    // active until it is added.
    const TextItem t = make_screen_text_item("abc", text_kind_halo, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                             0.01f, -0.02f);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.screen_anchored, 1);
    EXPECT_EQ(std::string(t.text, size_t(t.length)), "abc");
    EXPECT_EQ(t.kind, text_kind_halo);
    EXPECT_EQ(t.r, 0.1f);
    EXPECT_EQ(t.g, 0.2f);
    EXPECT_EQ(t.b, 0.3f);
    EXPECT_EQ(t.x, 0.4f);
    EXPECT_EQ(t.y, 0.5f);
    EXPECT_EQ(t.life, 1.0f);
    EXPECT_EQ(t.decay, 0.01f);
    EXPECT_EQ(t.vx, -0.02f);
    EXPECT_EQ(t.vy, 0.0f);

    // A text ten bytes longer than the buffer is cut to exactly text_item_text_size bytes.
    const std::string long_text(text_item_text_size + 10, 'q');
    const TextItem cut = make_screen_text_item(long_text.c_str(), text_kind_plain, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(cut.length, text_item_text_size);
}

TEST_F(TextItemTable, AddTakesTheFirstFreeSlotAndDropsWhenFull) {
    EXPECT_EQ(add_text_item(make_item("one", 1, 1, 0.1f)), 0);
    EXPECT_EQ(add_text_item(make_item("two", 1, 1, 0.1f)), 1);
    text_items[0].active = 0;
    // The search starts at slot 0, so the freed slot 0 is reused before slot 2.
    EXPECT_EQ(add_text_item(make_item("three", 1, 1, 0.1f)), 0);
    EXPECT_EQ(std::string(text_items[0].text, size_t(text_items[0].length)), "three");
    EXPECT_EQ(text_items[0].active, 1);

    for (int k = 2; k < text_item_capacity; ++k) add_text_item(make_item("fill", 1, 1, 0.1f));
    ASSERT_EQ(active_count(), text_item_capacity);
    TextItem before[3];
    // Snapshots the first three records to prove that a rejected add writes nothing.
    std::memcpy(before, text_items, sizeof before);
    EXPECT_EQ(add_text_item(make_item("dropped", 2, 0, 0.5f)), -1);
    EXPECT_EQ(0, std::memcmp(before, text_items, sizeof before));
    EXPECT_EQ(std::string(text_items[499].text, 4), "fill");
}

TEST_F(TextItemTable, DeactivatingFreesEverySlot) {
    for (int k = 0; k < 10; ++k) add_text_item(make_item("x", 1, 1, 0.01f));
    deactivate_text_items();
    EXPECT_EQ(active_count(), 0);
    EXPECT_EQ(add_text_item(make_item("y", 1, 1, 0.01f)), 0);
}

TEST_F(TextItemTable, LifetimesByDecay) {
    struct Case {
        float decay;
        int frames;  // frames in which the item is drawn
    };
    // The counts fit "draw, then subtract decay, free once life is at or below 0". With 0.3, life
    // goes 1.0, 0.7, 0.4, 0.1, -0.2, so it is drawn four times. With 0.25 it reaches exactly 0 on
    // the fourth frame and is freed there.
    const Case cases[] = {{1.1f, 1}, {1.0f, 1}, {0.5f, 2}, {0.3f, 4}, {0.25f, 4}};
    for (const Case& c : cases) {
        init_text_items();
        add_text_item(make_item("ab", 1, 1, c.decay));
        int drawn = 0;
        for (int f = 0; f < 10 && text_items[0].active; ++f) {
            run_frame();
            drawn += text_items_drawn;
        }
        EXPECT_EQ(drawn, c.frames) << c.decay;
        // Life ends at exactly 0 even when the last step overshoots, as 0.3 would at -0.2.
        EXPECT_EQ(text_items[0].life, 0.0f);
    }
}

TEST_F(TextItemTable, ScrollLineMovesLeftAndLivesAboutAThousandFrames) {
    TextItem t = make_item("scroll", 3, 1, 0.001f);
    t.vx = -0.01f;
    t.x = 0.95f;
    t.y = 0.95f;
    add_text_item(t);
    run_frame();
    // One frame moves x by 0.006 for a vx of -0.01; y stays put because vy is 0.
    EXPECT_NEAR(text_items[0].x, 0.95f - 0.006f, 1e-6f);
    EXPECT_FLOAT_EQ(text_items[0].y, 0.95f);
    int frames = 1;
    while (text_items[0].active && frames < 2000) {
        // Ages the item without drawing. From life 1 with decay 0.001 this is about 1000 steps,
        // and the tolerance absorbs float rounding in the repeated subtraction.
        advance_text_item(&text_items[0]);
        ++frames;
    }
    EXPECT_NEAR(frames, 1000, 2);
}

TEST_F(TextItemTable, DrawnCountIncludesItemsFreedThisFrame) {
    // Decay 1.1 frees this item during the first frame, yet it still counts as drawn. The kind 7
    // item is counted too.
    add_text_item(make_item("once", 1, 1, 1.1f));
    add_text_item(make_item("stays", 1, 0, 0.01f));
    add_text_item(make_item("odd kind", 7, 1, 0.01f));
    run_frame();
    EXPECT_EQ(text_items_drawn, 3);
    EXPECT_EQ(active_count(), 2);
    run_frame();
    EXPECT_EQ(text_items_drawn, 2);
}

TEST_F(TextItemTable, ModelItemsAreDepthTestedAndScreenItemsDrawnOverEverything) {
    add_text_item(make_item("b", 1, 1, 0.1f));  // slot 0, window-anchored
    add_text_item(make_item("a", 1, 0, 0.1f));  // slot 1, model space
    run_frame();
    const auto ops = hudtest::recorded_ops();
    // lighting off, model pass, depth test off, screen pass, depth test on, lighting on.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops.front().op, disable_cap);
    EXPECT_EQ(ops.front().param, GL_LIGHTING);
    EXPECT_EQ(ops.back().op, enable_cap);
    EXPECT_EQ(ops.back().param, GL_LIGHTING);
    std::vector<size_t> depth_off, depth_on, glyph_a, glyph_b;
    for (size_t k = 0; k < ops.size(); ++k) {
        if (ops[k].param == GL_DEPTH_TEST && ops[k].op == disable_cap) depth_off.push_back(k);
        if (ops[k].param == GL_DEPTH_TEST && ops[k].op == enable_cap) depth_on.push_back(k);
        // The glyph list is the kind's base plus the letter's offset from 'a': 'a' gives 1000 and
        // 'b' gives 1001.
        if (ops[k].op == call_list && ops[k].value == 1000 + 0) glyph_a.push_back(k);
        if (ops[k].op == call_list && ops[k].value == 1000 + 1) glyph_b.push_back(k);
    }
    ASSERT_EQ(depth_off.size(), 1u);
    ASSERT_EQ(depth_on.size(), 1u);
    // There is exactly one depth-test pair, so every anchored item shares a single pass drawn over
    // everything.
    ASSERT_LT(depth_off[0], depth_on[0]);
    // Kind 1 draws each glyph twice (halo and face).
    ASSERT_EQ(glyph_a.size(), 2u);
    ASSERT_EQ(glyph_b.size(), 2u);
    for (size_t k : glyph_a) EXPECT_LT(k, depth_off[0]) << "model-space 'a'";
    for (size_t k : glyph_b) EXPECT_TRUE(k > depth_off[0] && k < depth_on[0]) << "anchored 'b'";
    // The lighting guard and the matrix stack both return to zero, so each disable and push was
    // balanced.
    EXPECT_EQ(lighting_off_guard, 0);
    EXPECT_EQ(matrix_stack_depth, 0);
}

TEST_F(TextItemTable, KindsDrawTheirPasses) {
    struct Case {
        int32_t kind;
        int32_t list_base;
        int calls;        // list calls for one glyph
        float z;          // model-space z of the glyph
    };
    // Kinds 1 and 3 use base 1000 and kind 2 uses base 2000, each with two passes at z 0. Kind 4
    // has a single pass at z -1000, and kinds 0 and 5 draw nothing. The letter 'c' adds 2 to the
    // base.
    const Case cases[] = {{1, 1000, 2, 0.0f}, {2, 2000, 2, 0.0f}, {3, 1000, 2, 0.0f},
                          {4, 1000, 1, -1000.0f}, {0, 0, 0, 0.0f}, {5, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        init_text_items();
        TextItem t = make_item("c", c.kind, 0, 0.5f);  // life 1.0: colour x 1.0
        t.x = 3.0f;
        t.y = 4.0f;
        add_text_item(t);
        run_frame();
        const auto calls = hudtest::recorded_list_calls();
        ASSERT_EQ(int(calls.size()), c.calls) << c.kind;
        for (const RenderOp& op : calls) {
            EXPECT_EQ(op.value, c.list_base + 2) << c.kind;
            // The translation x equals the item's x of 3.
            EXPECT_FLOAT_EQ(op.matrix[12], 3.0f);
            EXPECT_FLOAT_EQ(op.matrix[14], c.z) << c.kind;
        }
        if (c.kind == 1 || c.kind == 2) {
            // The first pass has red 0.1; the second uses the item's own colour, scaled by 1.0 at
            // full life.
            EXPECT_FLOAT_EQ(calls[0].color[0], 0.1f);
            EXPECT_FLOAT_EQ(calls[1].color[0], 1.0f);
            EXPECT_FLOAT_EQ(calls[1].color[1], 0.5f);
            EXPECT_FLOAT_EQ(calls[1].color[2], 0.25f);
        }
        if (c.kind == 4) {
            // Kind 4's single pass carries the item's own green.
            EXPECT_FLOAT_EQ(calls[0].color[1], 0.5f);
        }
    }
}

TEST_F(TextItemTable, ColourDimsWithLife) {
    TextItem t = make_item("c", 1, 0, 0.0f);
    // With decay 0 the item never ages. At life 0.5 the face colour is scaled by 0.75, so red 1.0
    // gives 0.75 and green 0.5 gives 0.375.
    t.life = 0.5f;
    add_text_item(t);
    run_frame();
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].color[0], 0.75f);
    EXPECT_FLOAT_EQ(calls[1].color[1], 0.375f);
}

TEST_F(TextItemTable, FlickerTakesOneDrawPerItemAndFrame) {
    crt_srand(77);
    fill_random_table();
    set_live_rand(false);
    // Table mode from cursor 0 makes each draw predictable. Only the three kind 3 items take a
    // draw, one each per frame, so the cursor goes 0, 3, 6.
    set_random_cursor(0);
    for (int k = 0; k < 3; ++k) add_text_item(make_item("f", 3, 1, 0.01f));
    add_text_item(make_item("g", 1, 1, 0.01f));  // no draw
    run_frame();
    EXPECT_EQ(get_random_cursor(), 3u);
    const auto calls = hudtest::recorded_list_calls();
    // Four items with two passes each give 8 calls.
    ASSERT_EQ(calls.size(), 8u);
    // The first draw reads random_table[1]; it maps into 0.5..1 and becomes both red and green of
    // the first item's face pass, regardless of the item's green of 0.5.
    const float k = float(random_stream.random_table[1]) / 32767.0f * 0.5f + 0.5f;
    EXPECT_FLOAT_EQ(calls[1].color[0], k);
    EXPECT_FLOAT_EQ(calls[1].color[1], k);
    run_frame();
    EXPECT_EQ(get_random_cursor(), 6u);
    set_live_rand(true);
}

}  // namespace
