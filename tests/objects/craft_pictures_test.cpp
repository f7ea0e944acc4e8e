// The fourteen craft looks on the first frame's real lists: recorded and replayed they give
// the pixels drawn at once (but for the sprinkled points that only an immediate draw shows),
// and a sheet of every look and of one craft's states goes to the build folder
// (craft_looks.png, craft_states.png).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <optional>
#include <vector>

#include "objects/craft_drawing.h"
#include "object_gl_support.h"
#include "gl/shader_state.h"
#include "support/view_setting.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using namespace objtest;

constexpr int32_t cell_side = 128;

Zone* picture_zone() {
    static Zone* zone = [] {
        Zone* z = new Zone();
        z->header.seed = 4321;
        z->header.zone_index = 0;
        return z;
    }();
    return zone;
}

Craft picture_craft(int32_t look, int32_t kind) {
    Craft c;
    init_craft_record(&c);
    c.craft_appearance = look;
    c.kind = static_cast<CraftKind>(kind);
    c.zone = picture_zone();
    c.radius = 20.0f;
    c.height = 0.0f;
    c.seed = 5000 + 37 * look;
    c.health = c.max_health = 20;
    c.colour[0] = 0.2f, c.colour[1] = 0.8f, c.colour[2] = 0.9f;
    c.heading = Vec2{0.6f, 0.8f};
    c.low_drag = 1;
    return c;
}

class CraftPictures : public ObjectPictureTest {
protected:
    CraftPictures() : ObjectPictureTest(cell_side) {}
    float saved_phase[4];
    Vec3 saved_eye = eye_position;
    std::optional<viewtest::ViewSetting> view;

    void SetUp() override {
        ObjectPictureTest::SetUp();
        if (HasFatalFailure()) return;
        view.emplace();
        std::copy(animation_phase, animation_phase + 4, saved_phase);
        animation_phase[0] = 0.3f, animation_phase[1] = 0.42f, animation_phase[2] = 0.5f;
        frame_counter = 8;
        eye_position = Vec3{0.0f, -300.0f, 300.0f};
    }
    void TearDown() override {
        view.reset();
        std::copy(saved_phase, saved_phase + 4, animation_phase);
        eye_position = saved_eye;
        ObjectPictureTest::TearDown();
    }
    // The origin from above and in front.
    void begin_craft_cell() { begin_cell(-70.0, 70.0, -50.0, 90.0, 600.0, 55.0f); }
};

// Looks, the points their sprinkles draw only at once, and whether they turn by angles that
// are not multiples of 90 degrees (a recorded turn converts degrees with 3.1415 / 180, GL
// with pi / 180, which moves a few edge pixels: at most 1 in 50 of those drawn).
const struct {
    int32_t look, kind;
    int32_t sprinkled;
    bool turned;
} looks[] = {{1, 1, 15, false},  {2, 1, 0, false},  {3, 1, 15, false}, {5, 1, 0, false},   {6, 1, 0, false},
             {7, 3, 0, true},    {8, 2, 15, false}, {9, 4, 0, true},   {10, 5, 0, false},  {11, 1, 0, true},
             {12, 3, 0, true},   {13, 1, 0, true},  {13, 7, 0, true},  {14, 5, 15, false}, {0, 1, 0, false}};

TEST_F(CraftPictures, RecordedAndReplayedLooksMatchDrawingAtOnce) {
    PictureSheet sheet(cell_side, 5, 3);
    int32_t n = 0;
    for (const auto& l : looks) {
        Craft at_once = picture_craft(l.look, l.kind);
        Craft recorded = at_once;
        begin_craft_cell();
        set_live_rand(true);
        crt_srand(77);
        draw_craft(at_once);
        const std::vector<uint8_t> direct = end_cell();
        begin_craft_cell();
        record_pass_from_gl_matrix([&] {
            crt_srand(77);  // the generator is the thread's own
            draw_craft(recorded);
        });
        const std::vector<uint8_t> replayed = end_cell();
        const int32_t drawn = drawn_pixels(replayed);
        EXPECT_GT(drawn, 40) << "look " << l.look;
        EXPECT_LE(differing_pixels(direct, replayed), l.sprinkled + (l.turned ? drawn / 50 : 0))
            << "look " << l.look << " kind " << l.kind;
        EXPECT_EQ(std::memcmp(&at_once, &recorded, sizeof(Craft)), 0) << "the same fields written both ways";
        sheet.put(n % 5, n / 5, replayed);
        ++n;
    }
    EXPECT_TRUE(sheet.write("craft_looks.png"));
}

TEST_F(CraftPictures, StatesOfOneCraft) {
    // Alive, appearing (3 of 10), hit (frame 4 of its ring), dying (burst at 5 of 10), and
    // culled beyond the eye limit (nothing but its object column when it bobs).
    PictureSheet sheet(cell_side, 5, 1);
    for (int32_t state = 0; state < 5; ++state) {
        Craft c = picture_craft(9, 4);
        switch (state) {
            case 1: c.fan_active = 1, c.fan_step = 3, c.fan_steps = 10; break;
            case 2: c.hit_flash = 1, c.hit_type = craft_hit_weapon, c.hit_flash_frame = 4; break;
            case 3: c.dead = 1, c.death_animating = 1, c.death_style = craft_death_ring, c.death_frame = 5, c.death_length = 10; break;
            case 4: eye_position = Vec3{0.0f, -9000.0f, 300.0f}, c.low_drag = 0; break;
            default: break;
        }
        begin_craft_cell();
        set_live_rand(true);
        record_pass_from_gl_matrix([&] {
            crt_srand(78);
            draw_craft(c);
        });
        const std::vector<uint8_t> p = end_cell();
        EXPECT_GT(drawn_pixels(p), 20) << "state " << state;
        sheet.put(state, 0, p);
        eye_position = Vec3{0.0f, -300.0f, 300.0f};
    }
    EXPECT_TRUE(sheet.write("craft_states.png"));
}

}  // namespace
