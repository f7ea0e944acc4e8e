// Effect slots: the queue and its full table, the texture choice, and each kind as the
// blended pass draws it (op stream, and the same pixels at once and replayed for the quads).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "models/model_library.h"
#include "recorded_draw_support.h"
#include "objects/effect_slots.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"

namespace {

class EffectSlots : public gltest::GlTest {
protected:
    std::unique_ptr<LevelTexture> table = std::make_unique<LevelTexture>();
    const float corners[12] = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        table->texture_name_a = 31;
        table->texture_name_b = 32;
        table->effect_count = 0;
    }
    void TearDown() override {
        rdtest::reset_layer();
        GlTest::TearDown();
    }
};

TEST_F(EffectSlots, FiveHundredTenSlotsAFrameAndFurtherRequestsAreDropped) {
    for (int32_t k = 0; k < effect_slot_limit; ++k)
        ASSERT_EQ(queue_effect_entry(table.get(), 0, corners, colour, 0.8f, 0, 1, 0, k), k);
    EXPECT_EQ(table->effect_count, 510);
    // The full table drops the request instead of ending the program, and keeps what it holds.
    table->effect_slot_table[510] = EffectSlot{};
    EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.5f, 0, 1, 0, 999), -1);
    EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.5f, 0, 1, 0, 999), -1);
    EXPECT_EQ(table->effect_count, 510);
    EXPECT_EQ(table->effect_slot_table[510].live, 0);
    EXPECT_EQ(table->effect_slot_table[509].seed, 509);
    // The frame's reset makes room again.
    clear_effect_slots(table.get());
    EXPECT_EQ(queue_effect_entry(table.get(), 1, corners, colour, 0.5f, 1, 0, 77, 5), 0);
}

TEST_F(EffectSlots, TheSlotHoldsWhatWasQueuedAndItsTexture) {
    struct Case {
        uint8_t own;
        int32_t select, own_name, gl_name;
    };
    const Case cases[] = {{0, 0, 5, 31}, {0, 1, 5, 32}, {0, 3, 5, 32}, {0, 4, 5, 31}, {1, 1, 555, 555}};
    for (const Case& c : cases) {
        table->effect_count = 7;
        EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.3f, c.own, c.select, c.own_name, 42), 7);
        const EffectSlot& s = table->effect_slot_table[7];
        EXPECT_EQ(s.gl_name, c.gl_name);
        EXPECT_EQ(s.live, 1);
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.seed, 42);
        EXPECT_EQ(s.alpha, 0.3f);
        EXPECT_EQ(std::memcmp(s.corners, corners, sizeof corners), 0);
        EXPECT_EQ(s.colour[2], 0.6f);
        EXPECT_EQ(table->effect_count, 8);
    }
}

TEST_F(EffectSlots, EachKindAsTheBlendedPassDrawsIt) {
    current_shader_state.effects_prog_value = 7;
    const float at_scale[12] = {5, 6, 7, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    struct Case {
        int32_t kind;
        std::vector<uint8_t> ops;
    };
    const Case cases[] = {
        {0, {draw_quad}},
        {1, {begin_texgen, call_list, end_texgen}},
        {2, {apply_shader, draw_quad, pop_to_base_shader}},
        {3, {apply_shader, begin_texgen, call_list, end_texgen, pop_to_base_shader}},
        {4, {}},
    };
    for (const Case& c : cases) {
        table->effect_count = 0;
        const bool list_kind = c.kind == 1 || c.kind == 3;
        const int32_t slot = queue_effect_entry(table.get(), c.kind, list_kind ? at_scale : corners, colour, 0.4f,
                                                list_kind ? 1 : 0, 1, 900, 10);
        const std::vector<RenderOp> ops = rdtest::record_ops([&] { draw_effect_slot(table.get(), table->effect_slot_table[slot]); });
        std::vector<uint8_t> kinds;
        for (const RenderOp& e : ops) kinds.push_back(e.op);
        EXPECT_EQ(kinds, c.ops) << "kind " << c.kind;
        if (list_kind) {
            EXPECT_EQ(ops[c.kind == 1 ? 0 : 1].param, c.kind == 1 ? 32 : model_library.detail_texture_4096);
            const RenderOp& call = ops[c.kind == 1 ? 1 : 2];
            EXPECT_EQ(call.value, 900);
            EXPECT_EQ(call.matrix[12], 5.0f);
            EXPECT_EQ(call.matrix[0], 2.0f);
            EXPECT_EQ(call.matrix[10], 4.0f);
            EXPECT_EQ(call.color[3], 0.4f);
        }
        if (c.kind == 2) {
            EXPECT_EQ(shader_state_list[0].prog_value, 7);
            EXPECT_EQ(shader_state_list[0].mode, 1);
            const QuadCommand& q = quad_list[0];
            EXPECT_EQ(q.texture, 32u);
            EXPECT_EQ(q.alpha, 0.4f);
            // A at (0,0) drawn first, B (0, 10) second with coordinates (0, 1).
            EXPECT_EQ(q.corners[0][1], 0.0f);
            EXPECT_EQ(q.corners[2][1], 10.0f);
            EXPECT_EQ(q.texcoords[2][1], 1.0f);
            EXPECT_EQ(q.texcoords[1][0], 1.0f);
        }
        if (c.kind == 0) {
            EXPECT_EQ(quad_list[0].texture, 32u);
            EXPECT_EQ(quad_list[0].alpha, 0.4f);
        }
    }
    current_shader_state.effects_prog_value = 0;
    // Prog 0 is the fixed function.
    table->effect_count = 0;
    queue_effect_entry(table.get(), 2, corners, colour, 0.4f, 0, 1, 0, 10);
    rdtest::record_ops([&] { draw_effect_slot(table.get(), table->effect_slot_table[0]); });
    EXPECT_EQ(shader_state_list[0].mode, 0);
}

class EffectSlotPixels : public gltest::GlProgramTest {};

TEST_F(EffectSlotPixels, SeededQuadsAtOnceAndReplayed) {
    auto table = std::make_unique<LevelTexture>();
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
        texels[size_t(4 * i)] = uint8_t(16 * (i % 16));
        texels[size_t(4 * i + 1)] = uint8_t(16 * (i / 16));
        texels[size_t(4 * i + 2)] = 200;
        texels[size_t(4 * i + 3)] = 255;
    }
    const GLuint texture = gltest::make_nearest_texture(16, 16, texels.data());
    table->texture_name_b = int32_t(texture);
    table->effect_count = 0;
    const float a[12] = {-0.9f, -0.9f, 0, -0.9f, 0.0f, 0, 0.0f, 0.0f, 0, 0.0f, -0.9f, 0};
    const float b[12] = {0.1f, 0.1f, 0, 0.1f, 0.9f, 0, 0.9f, 0.9f, 0, 0.9f, 0.1f, 0};
    const float white[3] = {1, 1, 1}, yellow[3] = {1, 1, 0};
    queue_effect_entry(table.get(), 0, a, white, 1.0f, 0, 1, 0, 5);
    queue_effect_entry(table.get(), 0, b, yellow, 1.0f, 0, 1, 0, 123);
    constexpr int size = 64;
    auto view = [] { gltest::load_ortho_view(1.0, 1.0); };
    const rdtest::TwoPictures p = rdtest::draw_both_ways(size, size, view, [&] {
        for (int32_t k = 0; k < table->effect_count; ++k) draw_effect_slot(table.get(), table->effect_slot_table[k]);
    });
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 4);
    EXPECT_EQ(rdtest::differing_pixels(p.at_once, p.replayed), 0);
    glDeleteTextures(1, &texture);
}

}  // namespace
