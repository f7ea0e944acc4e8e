// The tinted sprites' sphere shell: which quads the strides and the checker pick, how the
// detail thins the lattice, the draws it always takes, and the wire it draws over the quads.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <vector>

#include "gl/gl_wrappers.h"
#include "hud/hud_overlays.h"
#include "hud/tinted_sprites.h"
#include "math/random_stream.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/hud_sprites.h"

namespace {

HudSpriteRecord dome_patch() {
    HudSpriteRecord p{};
    p.detail = 0;
    p.radius = 100;
    p.segments = p.rings = 50;
    p.texture_step = 0.01f;
    p.texture_scale = 5.0f;
    p.stride_a = 7;
    p.stride_b = 11;
    p.plain_outline = 1;
    p.outline_colour[0] = 1.0f;
    return p;
}

int64_t count_draws(const std::function<void()>& op) {
    uint32_t s = crt_rand_state;
    op();
    for (int64_t n = 0; n < 1000; ++n) {
        if (s == crt_rand_state) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

TEST(SpherePatchQuads, StridesSevenAndElevenPickAboutOneInFive) {
    const HudSpriteRecord p = dome_patch();
    std::vector<int32_t> drawn;
    for (int32_t k = 0; k <= 22; ++k)
        if (sphere_patch_quad_drawn(p, k, 1, k)) drawn.push_back(k);
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 7, 11, 14, 21, 22}));
    int32_t n = 0;
    for (int32_t k = 0; k < 77 * 10; ++k) n += sphere_patch_quad_drawn(p, k, 1, k);
    EXPECT_EQ(n, 10 * (11 + 7 - 1));
}

TEST(SpherePatchQuads, StridesAreClampedAndTheCheckerSkipsOddColumnsOfEvenRows) {
    HudSpriteRecord p = dome_patch();
    p.stride_a = 0;   // 1: every quad
    p.stride_b = 5000;
    EXPECT_TRUE(sphere_patch_quad_drawn(p, 3, 0, 3));
    p.checker = 1;
    EXPECT_FALSE(sphere_patch_quad_drawn(p, 3, 0, 3));
    EXPECT_TRUE(sphere_patch_quad_drawn(p, 3, 1, 3));
    EXPECT_TRUE(sphere_patch_quad_drawn(p, 4, 0, 4));
}

class SpherePatchGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        bind_gl_thread();
        gltest::load_ortho_view(200.0, 200.0);
        set_live_rand(true);
        crt_srand(99);
    }
    // Lines of the wire: eight per drawn quad (four spokes, four edges).
    size_t wire_lines(const HudSpriteRecord& p) {
        const auto prims = gltest::capture_feedback([&] { draw_textured_sphere_patch(p); }, 1 << 23);
        size_t lines = 0;
        for (const auto& q : prims) lines += q.kind == GL_LINES;
        return lines;
    }
};

TEST_F(SpherePatchGl, DetailThinsTheLatticeAndTheCheckerHalvesEvenRows) {
    struct Case {
        int32_t detail;
        uint8_t checker;
        size_t quads;
    };
    // Detail 7 of 50: 36 quads round and 36 rows; the checker drops 18 of each even row.
    for (const Case& c : {Case{7, 0, 36 * 36}, Case{7, 1, 36 * 36 - 18 * 18}, Case{0, 0, 50 * 50}, Case{9, 0, 36 * 36}}) {
        HudSpriteRecord p = dome_patch();
        p.stride_a = p.stride_b = 1;
        p.detail = c.detail;
        p.checker = c.checker;
        EXPECT_EQ(wire_lines(p), 8 * c.quads) << c.detail << " " << int(c.checker);
    }
    HudSpriteRecord p = dome_patch();
    p.detail = 7;
    EXPECT_EQ(wire_lines(p), 8u * 287u);  // indexes 0..1295 that 7 or 11 divide: 186 + 118 - 17
}

TEST_F(SpherePatchGl, FourDrawsAlwaysEvenWhenNothingCanBeDrawn) {
    HudSpriteRecord p = dome_patch();
    EXPECT_EQ(count_draws([&] { draw_textured_sphere_patch(p); }), 4);
    p.segments = p.rings = 14;
    p.detail = 7;
    size_t lines = 1;
    EXPECT_EQ(count_draws([&] { lines = wire_lines(p); }), 4);
    EXPECT_EQ(lines, 0u);
    p.texture_scale = 0.0f;
    p.segments = p.rings = 50;
    EXPECT_EQ(count_draws([&] { draw_textured_sphere_patch(p); }), 4);
}

// A sprite: three draws for its colour, then the shell's four, drawn round its position.
TEST_F(SpherePatchGl, ATintedSpriteIsItsShellAtItsPositionInARandomColour) {
    HudSpriteRecord r = dome_patch();
    r.request = 1;
    r.radius = 20;
    r.position[0] = 150.0f;
    r.position[1] = -150.0f;
    std::vector<gltest::FeedbackPrimitive> prims;
    EXPECT_EQ(count_draws([&] { prims = gltest::capture_feedback([&] { draw_tinted_sprite(r); }, 1 << 23); }), 7);
    ASSERT_FALSE(prims.empty());
    // Window coordinates of the 1000 x 1000 view over a 64-pixel target: the sprite near (57, 7).
    for (const auto& q : prims)
        for (const auto& v : q.vertices) {
            EXPECT_NEAR(v.x, 32.0f + 150.0f * 32.0f / 200.0f, 32.0f * 21.0f / 200.0f);
            EXPECT_NEAR(v.y, 32.0f - 150.0f * 32.0f / 200.0f, 32.0f * 21.0f / 200.0f);
        }
    EXPECT_EQ(r.request, 1);  // the game frame clears it after drawing
}

}  // namespace
