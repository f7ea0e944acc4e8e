// Quad emitters while recording: corners, texture coordinates, flags and random draws.
#include <gtest/gtest.h>

#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "layer_state_support.h"

namespace {

// The corners of the unit square in the z = 0 plane, taken round the square in order: (0,0),
// (0,1), (1,1), (1,0).
const Vec3 p1{0, 0, 0}, p2{0, 1, 0}, p3{1, 1, 0}, p4{1, 0, 0};
const Vec3 grey{0.5f, 0.5f, 0.5f};

// Texture coordinates in drawing order (c0, c2, c1, c3), as 8 floats.
struct DrawnCoords {
    float uv[4][2];
};

// Reorders the stored texture coordinates into drawing order, so each expectation can be written
// as the corners go round.
DrawnCoords drawn_coords(const QuadCommand& q) {
    DrawnCoords d;
    const int order[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        d.uv[i][0] = q.texcoords[order[i]][0];
        d.uv[i][1] = q.texcoords[order[i]][1];
    }
    return d;
}

void expect_coords(const QuadCommand& q, const float expected[4][2]) {
    const DrawnCoords d = drawn_coords(q);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.uv[i][0], expected[i][0]) << "vertex " << i;
        EXPECT_FLOAT_EQ(d.uv[i][1], expected[i][1]) << "vertex " << i;
    }
}

// Maps a seed key to a value with no generator draw, e.g. 7 gives 7000, so the windows it places
// can be checked by hand.
int32_t seeded_for_test(int32_t key) { return key * 1000; }

// Live draws from a known seed, so draws_taken can count exactly how many draws each emitter made.
class GlQuadList : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        set_live_rand(true);
        crt_srand(4242);
    }
};

// Draws taken since a seed: replays the generator until it meets the current state.
int draws_taken(uint32_t seed) {
    // Steps the generator's linear congruential recurrence from the seed until it matches the live
    // state; more than 1000 draws, or a state never reached, gives -1.
    const uint32_t now = crt_rand_state;
    uint32_t s = seed;
    for (int n = 0; n < 1000; ++n) {
        if (s == now) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

TEST_F(GlQuadList, EmitQuadDrawsP1P4P3P2WithTheUnitSquare) {
    // Texture 9, alpha 0.6; the colour is passed separately.
    emit_quad(9, p1, p2, p3, p4, grey, 0.6f);
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(render_queue[0].op, draw_quad);
    // One queue entry and one quad record: the op names the record by its index in the quad list.
    EXPECT_EQ(quad_record_index, 1u);
    const QuadCommand& q = quad_list[0];
    // c0 = p1, c1 = p3, c2 = p4, c3 = p2.
    EXPECT_EQ(q.corners[0][0], p1.x);
    EXPECT_EQ(q.corners[1][0], p3.x);
    EXPECT_EQ(q.corners[1][1], p3.y);
    EXPECT_EQ(q.corners[2][0], p4.x);
    EXPECT_EQ(q.corners[2][1], p4.y);
    EXPECT_EQ(q.corners[3][1], p2.y);
    const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    expect_coords(q, unit);
    // Plain quads draw with alpha testing on and one colour for all corners.
    EXPECT_EQ(q.alpha_test, 1);
    EXPECT_EQ(q.use_corner_colors, 0);
    EXPECT_EQ(q.alpha, 0.6f);
    EXPECT_EQ(q.texture, 9u);
    // Zero draws: a plain quad uses no randomness.
    EXPECT_EQ(draws_taken(4242), 0);
}

TEST_F(GlQuadList, OrientedTypesTurnTheSquare) {
    // Types 4 and 0 leave the square as it is; type 2 turns it half a turn and type 1 a quarter,
    // as the expectations below show.
    emit_quad_oriented(4, 1, p1, p2, p3, p4, grey, 1.0f);
    emit_quad_oriented(0, 1, p1, p2, p3, p4, grey, 1.0f);
    emit_quad_oriented(2, 1, p1, p2, p3, p4, grey, 1.0f);
    emit_quad_oriented(1, 1, p1, p2, p3, p4, grey, 1.0f);
    const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float half[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    const float quarter[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    expect_coords(quad_list[0], unit);
    expect_coords(quad_list[1], unit);
    expect_coords(quad_list[2], half);
    expect_coords(quad_list[3], quarter);
}

TEST_F(GlQuadList, TiledIsFaintWithoutAlphaTest) {
    // The repeat (4, 2) scales u to 0..4 and v to 0..2, and the square is also turned.
    emit_quad_tiled(3, 1, p1, p2, p3, p4, grey, Vec2{4.0f, 2.0f});
    const QuadCommand& q = quad_list[0];
    // Tiled quads draw faint, at alpha 0.2, with alpha testing off whatever alpha is passed.
    EXPECT_EQ(q.alpha, 0.2f);
    EXPECT_EQ(q.alpha_test, 0);
    const float turned[4][2] = {{0, 2}, {0, 0}, {4, 0}, {4, 2}};
    expect_coords(q, turned);
}

TEST_F(GlQuadList, WindowsByArgumentAndByType) {
    // A window of size 0.25 at (0.5, 0.125) covers u from 0.5 to 0.75 and v from 0.125 to 0.375.
    emit_quad_window(1, p1, p2, p3, p4, 0.25f, grey, 0.5f, 0.125f);
    // By type, type 7 keeps the window unturned but switches alpha testing off; type 2 turns it
    // half a turn.
    emit_quad_window_oriented(7, 1, p1, p2, p3, p4, 0.25f, grey, 0.5f, 0.125f);
    emit_quad_window_oriented(2, 1, p1, p2, p3, p4, 0.25f, grey, 0.5f, 0.125f);
    const float window[4][2] = {{0.5f, 0.125f}, {0.75f, 0.125f}, {0.75f, 0.375f}, {0.5f, 0.375f}};
    const float half[4][2] = {{0.75f, 0.375f}, {0.5f, 0.375f}, {0.5f, 0.125f}, {0.75f, 0.125f}};
    expect_coords(quad_list[0], window);
    EXPECT_EQ(quad_list[0].alpha_test, 1);
    expect_coords(quad_list[1], window);
    EXPECT_EQ(quad_list[1].alpha_test, 0);
    expect_coords(quad_list[2], half);
}

TEST_F(GlQuadList, SeededWindowNeedsNoDraw) {
    // Key 0 gives a window at the origin; key 7 gives u = 7000 / 32767 - 0.25 and v = 8000 / 32767
    // - 0.25.
    emit_quad_seeded_window(seeded_for_test, 1, p1, p2, p3, p4, 0.25f, 0, grey, 0.5f);
    emit_quad_seeded_window(seeded_for_test, 1, p1, p2, p3, p4, 0.25f, 7, grey, 0.5f);
    emit_quad_seeded_window(seeded_for_test, 1, p1, p2, p3, p4, 0.25f, 7, grey, 0.5f);
    EXPECT_EQ(drawn_coords(quad_list[0]).uv[0][0], 0.0f);
    EXPECT_EQ(drawn_coords(quad_list[0]).uv[0][1], 0.0f);
    EXPECT_FLOAT_EQ(drawn_coords(quad_list[1]).uv[0][0], 7000.0f / 32767.0f - 0.25f);
    EXPECT_FLOAT_EQ(drawn_coords(quad_list[1]).uv[0][1], 8000.0f / 32767.0f - 0.25f);
    // The same key gives the same window each time, because no generator state is involved.
    EXPECT_EQ(0, std::memcmp(quad_list[1].texcoords, quad_list[2].texcoords,
                             sizeof quad_list[1].texcoords));
    EXPECT_EQ(draws_taken(4242), 0);
}

TEST_F(GlQuadList, StackTakesOneDrawPerQuadAndClimbs) {
    // A count of 0 records nothing and draws nothing.
    emit_quad_stack(seeded_for_test, 1, p1, p2, p3, p4, 0.25f, 3, grey, 0, 0.5f, 2.0f);
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(draws_taken(4242), 0);

    emit_quad_stack(seeded_for_test, 1, p1, p2, p3, p4, 0.25f, 3, grey, 3, 0.5f, 2.0f);
    EXPECT_EQ(queue_length.load(), 3u);
    // One draw per quad, three quads, three draws.
    EXPECT_EQ(draws_taken(4242), 3);
    crt_srand(4242);
    for (int i = 0; i < 3; ++i) {
        // Each quad's shade f lies between 0.5 and 1 and scales the colour 0.5; each quad's z
        // climbs by 0.5 from 2.0.
        const float f = unit_from_draw(crt_rand()) * 0.5f + 0.5f;
        EXPECT_EQ(quad_list[i].corners[0][2], 2.0f + 0.5f * i);
        EXPECT_EQ(quad_list[i].color[0], 0.5f * f);
    }
}

TEST_F(GlQuadList, RandomWindowsTakeFourDraws) {
    // Four draws: the size of u and its sign, then the size of v and its sign, each size scaled by
    // 1 - 0.25 = 0.75.
    emit_quad_random_window(1, p1, p2, p3, p4, 0.25f, grey);
    EXPECT_EQ(draws_taken(4242), 4);
    crt_srand(4242);
    const int32_t d1 = crt_rand(), d2 = crt_rand(), d3 = crt_rand(), d4 = crt_rand();
    float u = unit_from_draw(d1) * 0.75f;
    if (sign_flip_from_draw(d2)) u = -u;
    float v = unit_from_draw(d3) * 0.75f;
    if (sign_flip_from_draw(d4)) v = -v;
    EXPECT_EQ(drawn_coords(quad_list[0]).uv[0][0], u);
    // Corner 2 is the window's far corner, so its v is the drawn v plus the window size 0.25.
    EXPECT_EQ(drawn_coords(quad_list[0]).uv[2][1], v + 0.25f);

    crt_srand(4242);
    // From the same seed, the jittered quad takes the same four draws and so gets the same u; it
    // draws with alpha testing off.
    emit_quad_jittered(1, p1, p2, p3, p4, grey);
    EXPECT_EQ(draws_taken(4242), 4);
    EXPECT_EQ(quad_list[1].alpha_test, 0);
    EXPECT_EQ(drawn_coords(quad_list[1]).uv[0][0], u);  // 0.75 x d1 again
}

}  // namespace

namespace {

TEST_F(GlQuadList, RectangleQuadGivesEachCornerItsOwnColour) {
    RectRecord r;
    make_rect(&r, 0.0f, 0.0f, 2.0f, 1.0f);
    const Vec3 k0{1, 0, 0}, k1{0, 1, 0}, k2{0, 0, 1}, k3{1, 1, 0};
    // A rectangle record gives the corners: they keep its x and y, take 5.0 as z, and each gets
    // its own colour.
    append_quad_command(r, k0, k1, k2, k3, 5.0f, 3, 2.0f, 0);
    append_quad_command_rotated(r, k0, k1, k2, k3, 5.0f, 3, 2.0f, 1, 5);
    const QuadCommand& q = quad_list[0];
    // Corner colours are on, and the alpha reads 1 here although 2.0 is passed.
    EXPECT_EQ(q.use_corner_colors, 1);
    EXPECT_EQ(q.alpha, 1.0f);
    // Drawing order c0, c2, c1, c3 = r.c0, r.c1, r.c3, r.c2.
    const Vec2 drawn[4] = {r.c0, r.c1, r.c3, r.c2};
    const int order[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[order[i]][0], drawn[i].x) << i;
        EXPECT_EQ(q.corners[order[i]][1], drawn[i].y) << i;
        EXPECT_EQ(q.corners[order[i]][2], 5.0f) << i;
    }
    // Corner colours of c1, c2, c3: r.c3 -> k3, r.c1 -> k1, r.c2 -> k2 (drawn last).
    EXPECT_EQ(q.color[0], 1.0f);
    EXPECT_EQ(q.corner_colors[0][1], 1.0f);  // k3 = (1, 1, 0)
    EXPECT_EQ(q.corner_colors[0][0], 1.0f);
    EXPECT_EQ(q.corner_colors[1][1], 1.0f);  // k1 = (0, 1, 0)
    EXPECT_EQ(q.corner_colors[1][0], 0.0f);
    EXPECT_EQ(q.corner_colors[2][2], 1.0f);  // k2 = (0, 0, 1)
    // With texture scale 2 the plain coordinates run over 0..2 on both axes.
    const float plain[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    expect_coords(q, plain);
    const float turned[4][2] = {{2, 0}, {2, 2}, {0, 2}, {0, 0}};  // rotation 5 = 1
    expect_coords(quad_list[1], turned);
    EXPECT_EQ(quad_list[1].alpha_test, 1);
}

}  // namespace
