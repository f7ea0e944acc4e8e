// The HUD drawn from a World record, no level built: the gauges' discs and needles, the
// infection count, the level code and the level number's digit follow the World's values.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_frame.h"
#include "gl/layer_state_support.h"
#include "hud/hud_test_support.h"
#include "hud/screen_lists.h"
#include "hud/vector_font.h"
#include "models/shapes/shape_library.h"
#include "support/gl_fixture.h"
#include "world/level_codes.h"
#include "world/world.h"

namespace {

constexpr int32_t disc_id = 11;
constexpr int32_t font_base = 1000;  // the outline set while recording (RecordedTextTest)

// Infection mode, with its count drawn; health, bombs and wind out of 100.
std::unique_ptr<World> hud_world(int32_t health, int32_t bombs, int32_t wind, int32_t infections_left) {
    auto w = std::make_unique<World>();
    PlayerShip& s = w->ship;
    s.gauges.health_max = s.gauges.bombs_max = s.gauges.wind_max = 100;
    s.gauges.health = health;
    s.gauges.bombs = bombs;
    s.gauges.wind = wind;
    // With 5 destroyed, a target of 5 + infections_left leaves infections_left as the count the
    // HUD is expected to draw: 12 left gives a target of 17 and the glyphs '1' and '2'.
    w->infections_destroyed = 5;
    w->infections_target = 5 + infections_left;
    return w;
}

// The program-wide values the HUD reads, put back after each test.
class HudGlobals {
public:
    // Each member is read from its global in the initialiser list before the body overwrites some
    // of them, so the destructor can restore the values that were there before the test.
    HudGlobals()
        : level_(level), mode_(game_mode), frame_(frame_counter), paused_(game_paused), code_(current_level_code),
          disc_(disc_list[0]), fonts_{font_list_bases[0], font_list_bases[1]} {
        game_mode = GameMode::infection;
        game_paused = 0;
        // Frame 100 is the "now" that the flash timers in the disc test are measured against.
        frame_counter = 100;
        std::memcpy(current_level_code.letters, "bdfh", 4);
    }
    // This also puts back disc_list[0] and font_list_bases, which the fixtures change only after
    // this object has saved them.
    ~HudGlobals() {
        level = level_;
        game_mode = mode_;
        frame_counter = frame_;
        game_paused = paused_;
        current_level_code = code_;
        disc_list[0] = disc_;
        font_list_bases[0] = fonts_[0];
        font_list_bases[1] = fonts_[1];
    }

private:
    int32_t level_;
    GameMode mode_;
    uint32_t frame_;
    uint8_t paused_;
    LevelCode code_;
    int32_t disc_;
    int32_t fonts_[2];
};

class HudOfWorldRecorded : public hudtest::RecordedTextTest {
protected:
    std::unique_ptr<HudGlobals> globals;
    void SetUp() override {
        RecordedTextTest::SetUp();
        globals = std::make_unique<HudGlobals>();
        // This is set after HudGlobals has saved the old disc list, so the recorded disc calls
        // carry disc_id and the old list id comes back at teardown.
        disc_list[0] = disc_id;
    }
    void TearDown() override {
        // The globals are restored before the base fixture tears down, the reverse of SetUp's
        // order.
        globals.reset();
        RecordedTextTest::TearDown();
    }
};

// These are the list-call values the recorded HUD should hold for text: one call per character,
// each offset from font_base by the glyph index.
std::vector<int32_t> glyph_calls(const std::string& text) {
    std::vector<int32_t> out;
    for (char c : text) out.push_back(font_base + glyph_index_of(c));
    return out;
}

TEST_F(HudOfWorldRecorded, CountCodeAndDigitFollowTheWorld) {
    struct Case {
        int32_t level, infections_left;
        const char* count;
        char digit;
    };
    // The cases include an empty count (0 left, drawn as "0") and a two-digit count.
    const Case cases[] = {{0, 7, "7", '0'}, {3, 12, "12", '3'}, {47, 0, "0", '4'}};
    for (const Case& c : cases) {
        reset_render_pass();
        level = c.level;
        const auto w = hud_world(50, 50, 50, c.infections_left);
        draw_hud(w.get());
        std::vector<RenderOp> glyphs;
        // Only values inside the glyph range are kept, so disc calls (value 11) and other lists
        // drop out.
        for (const RenderOp& op : hudtest::recorded_list_calls())
            if (op.value >= font_base && op.value < font_base + font_glyph_count) glyphs.push_back(op);
        std::vector<int32_t> values;
        for (const RenderOp& op : glyphs) values.push_back(op.value);
        // The glyphs are expected in drawing order: the count, then the four code letters, then
        // the level digit.
        EXPECT_EQ(values, glyph_calls(std::string(c.count) + "bdfh" + c.digit)) << c.level;
        ASSERT_FALSE(glyphs.empty());
        // In an 800x600 window with y flipped, the count starts at x = 800 * 0.037 = 29.6 and y =
        // 599 - 579 = 20. The digit is at x = 160 and y = 599 - 30 = 569.
        const hudtest::WindowPoint count = hudtest::window_point_of(glyphs.front());
        EXPECT_NEAR(count.x, 800.0 * 0.037, 0.01);
        EXPECT_NEAR(count.y, 599.0 - 600.0 * 0.965, 0.01);
        const hudtest::WindowPoint digit = hudtest::window_point_of(glyphs.back());
        EXPECT_NEAR(digit.x, 800.0 * 0.2, 0.01);
        EXPECT_NEAR(digit.y, 599.0 - 600.0 * 0.05, 0.01);
        // Each push the HUD made is expected to have been popped by the end.
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

TEST_F(HudOfWorldRecorded, GoalModeDrawsNoCount) {
    // In goal mode the count is left out, so only the code and the digit "5" remain.
    game_mode = GameMode::goal;
    level = 5;
    const auto w = hud_world(50, 50, 50, 9);
    draw_hud(w.get());
    std::vector<int32_t> values;
    for (const RenderOp& op : hudtest::recorded_list_calls())
        if (op.value >= font_base && op.value < font_base + font_glyph_count) values.push_back(op.value);
    EXPECT_EQ(values, glyph_calls("bdfh5"));
}

// Each gauge has its outer disc grey by its own flash timers, and its inner disc in its colour.
TEST_F(HudOfWorldRecorded, GaugeDiscsFollowTheirFlashTimers) {
    const auto w = hud_world(50, 50, 50, 1);
    w->ship.gauges.flash_timers[flash_health_gain] = 200;  // frame 100 of a gain until 200
    w->ship.gauges.flash_timers[flash_bombs_loss] = 400;   // frame 100 of a loss until 400
    draw_hud(w.get());
    struct Gauge {
        float fx, grey, colour[3];
    };
    // The gauges sit at 89%, 93% and 97% across. Health has a live gain timer and expects grey
    // 0.75. Bombs has a live loss timer and expects 0.375. Wind has no timer and expects 0.5. The
    // inner discs are green, red and blue at 0.4.
    const Gauge gauges[] = {
        {0.89f, 0.75f, {0.0f, 0.4f, 0.0f}}, {0.93f, 0.375f, {0.4f, 0.0f, 0.0f}}, {0.97f, 0.5f, {0.0f, 0.0f, 0.4f}}};
    const auto ops = hudtest::recorded_list_calls();
    for (const Gauge& g : gauges) {
        int outer = 0, inner = 0;
        for (const RenderOp& op : ops) {
            if (op.value != disc_id) continue;
            const hudtest::WindowPoint p = hudtest::window_point_of(op);
            // Each gauge's discs share one anchor: x is 712, 744 or 776, and y is 599 - 585 = 14.
            if (std::fabs(p.x - 800.0 * g.fx) > 0.01 || std::fabs(p.y - (599.0 - 600.0 * 0.975)) > 0.01) continue;
            // The first entry of the recorded matrix tells the discs apart: 13 for the outer disc
            // and 10 for the inner one.
            if (op.matrix[0] == 13.0f) {
                ++outer;
                for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(op.color[k], g.grey) << g.fx;
            } else {
                ++inner;
                EXPECT_FLOAT_EQ(op.matrix[0], 10.0f);
                for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(op.color[k], g.colour[k]) << g.fx;
            }
        }
        // Exactly one disc of each kind is expected per gauge, so a repeated or missing disc fails
        // here.
        EXPECT_EQ(outer, 1) << g.fx;
        EXPECT_EQ(inner, 1) << g.fx;
    }
}

// The needles are direct GL lines: drawn at once in feedback mode, in window coordinates.
class HudOfWorldNeedles : public GlLayerContextTest<gltest::GlTest> {
protected:
    std::unique_ptr<HudGlobals> globals;
    void SetUp() override {
        GlLayerContextTest::SetUp();
        if (HasFatalFailure()) return;
        globals = std::make_unique<HudGlobals>();
        // No disc and no glyph lists: the feedback holds the needles and their marks alone.
        disc_list[0] = 0;
        font_list_bases[0] = font_list_bases[1] = 0x7fff0000;
        // The viewport and the window view both match 640x480, so feedback vertices come out in
        // window pixels with y counted upward.
        glViewport(0, 0, width, height);
        hudtest::set_window_view(width, height);
    }
    void TearDown() override {
        globals.reset();
        GlLayerContextTest::TearDown();
    }
    static constexpr int width = 640, height = 480;

    struct Line {
        float x0, y0, x1, y1;
    };
    // The lines the HUD of w draws at once.
    std::vector<Line> feedback_lines(World* w) {
        // If the HUD emits more than 8192 floats, glRenderMode returns a negative count, which the
        // check below reports.
        std::vector<GLfloat> buffer(8192);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw_hud(w);
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer too small";
        std::vector<Line> lines;
        // With GL_3D each vertex is three floats. A line token is followed by two vertices, a
        // polygon token by its vertex count and that many vertices, and a pass-through token by
        // one value.
        for (GLint i = 0; i < n;) {
            const GLint token = GLint(buffer[i++]);
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                // The x and y of each end are kept, and each z at i + 2 and i + 5 is skipped.
                lines.push_back(Line{buffer[i], buffer[i + 1], buffer[i + 3], buffer[i + 4]});
                i += 6;
            } else if (token == GL_POLYGON_TOKEN) {
                i += 1 + 3 * GLint(buffer[i]);
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                i += 1;
            } else {
                i += 3;  // a point, bitmap or pixel token: one vertex
            }
        }
        return lines;
    }
};

TEST_F(HudOfWorldNeedles, EachGaugesNeedleTurnsByItsValue) {
    struct Case {
        int32_t health, bombs, wind;
    };
    const Case cases[] = {{25, 50, 60}, {75, 10, 90}};
    for (const Case& c : cases) {
        const auto w = hud_world(c.health, c.bombs, c.wind, 3);
        const std::vector<Line> lines = feedback_lines(w.get());
        const struct {
            float fx;
            int32_t value;
        } gauges[] = {{0.89f, c.health}, {0.93f, c.bombs}, {0.97f, c.wind}};
        // anchor_y = 479 - 468 = 11, and the anchors' x values are 569.6, 595.2 and 620.8.
        const float anchor_y = float(height - 1) - float(height) * 0.975f;
        for (const auto& g : gauges) {
            std::vector<Line> from_anchor;
            for (const Line& l : lines)
                if (std::fabs(l.x0 - float(width) * g.fx) < 0.01f && std::fabs(l.y0 - anchor_y) < 0.01f)
                    from_anchor.push_back(l);
            // Exactly two lines start at each anchor: the needle and the mark. Any other line from
            // the same point fails here.
            ASSERT_EQ(from_anchor.size(), 2u) << g.fx;
            // The needle first, then the mark straight up.
            const Line& needle = from_anchor[0];
            const Line& mark = from_anchor[1];
            EXPECT_NEAR(mark.x1, mark.x0, 0.01f);
            EXPECT_GT(mark.y1, mark.y0 + 1.0f);
            // atan2(dx, dy) measures clockwise from straight up, so health 25 gives 90 degrees,
            // pointing right.
            const double degrees =
                std::atan2(double(needle.x1 - needle.x0), double(needle.y1 - needle.y0)) * 180.0 / M_PI;
            // The angle is compared to 3.6 degrees per unit, modulo 360. Wind 60 expects 216, and
            // atan2's -144 differs from it by -360, which remainder turns into 0.
            EXPECT_NEAR(std::remainder(degrees - 3.6 * g.value, 360.0), 0.0, 0.5) << g.fx << " " << g.value;
        }
    }
}

}  // namespace
