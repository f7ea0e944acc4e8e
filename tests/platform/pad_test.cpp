// The platform's pad code against a controller that SDL itself reports (SDL's virtual game
// controller): plugged in after start-up, read through the poll, pulled out and plugged in again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/virtual_pad.h"
#include "support/gl_fixture.h"
#include "support/pad_inputs.h"

namespace {

using plat::PadAxis;
using plat::PadButton;

constexpr uint32_t pad_bit(int n) { return 1u << (n - 1); }

// The poll of a game frame, after the main loop's pump.
bool pump_and_poll(plat::JoystickState* out) {
    plat::pump_events();
    return plat::read_joystick(out);
}

void expect_centred(const plat::JoystickState& s, const char* when) {
    EXPECT_EQ(s.x, 32767u) << when;
    EXPECT_EQ(s.y, 32767u) << when;
    EXPECT_EQ(s.buttons, 0u) << when;
}

// The window made (SDL up, no pad open yet); the pad pulled out after each case.
struct VirtualPadTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gltest::ensure_gl_context()) << "no window (is there a display? run under xvfb-run)";
        plat::pump_events();
        // The test's window is hidden, so behind: the pad reads as it does in front.
        EXPECT_EQ(plat::foreground_window(), nullptr);
    }
    void TearDown() override {
        plat::detach_virtual_pad();
        plat::pump_events();
    }
};

TEST_F(VirtualPadTest, PluggedInItIsOpenedByItsHotPlugEventAndPulledOutItIsClosed) {
    using padtest::held, padtest::pushed;
    plat::JoystickState s;
    EXPECT_FALSE(pump_and_poll(&s));
    expect_centred(s, "no pad");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "plugged in" : "plugged in again");
        ASSERT_TRUE(plat::attach_virtual_pad());
        EXPECT_FALSE(plat::read_joystick(&s)) << "opened before its event was pumped";
        ASSERT_TRUE(pump_and_poll(&s)) << "the hot-plug event opened no pad";
        expect_centred(s, "at rest");
        padtest::set_pad({pushed(PadAxis::left_x, -32768), held(PadButton::south)});
        ASSERT_TRUE(pump_and_poll(&s));
        EXPECT_EQ(s.x, 0u);
        EXPECT_EQ(s.buttons, pad_bit(2));
        // Pulled out while pushed and held: the poll fails and reads centred with no buttons,
        // before and after the removal event.
        plat::detach_virtual_pad();
        EXPECT_FALSE(plat::read_joystick(&s));
        expect_centred(s, "pulled out, its event not yet pumped");
        EXPECT_FALSE(pump_and_poll(&s));
        expect_centred(s, "pulled out");
    }
}

TEST_F(VirtualPadTest, ThePollMapsSticksDpadFacesShouldersTriggersStartAndBack) {
    using padtest::held, padtest::pushed;
    // The controls turn and thrust below 25535 and above 40000: just inside those limits a push
    // of 7233 reads as a stick at rest, 7234 as a stick pushed.
    struct Case {
        const char* name;
        std::vector<padtest::PadInput> inputs;
        uint32_t x, y, buttons;
    } cases[] = {
        {"at rest", {}, 32767, 32767, 0},
        {"stick left", {pushed(PadAxis::left_x, -32768)}, 0, 32767, 0},
        {"stick right", {pushed(PadAxis::left_x, 32767)}, 65535, 32767, 0},
        {"stick up", {pushed(PadAxis::left_y, -32768)}, 32767, 0, 0},
        {"stick down", {pushed(PadAxis::left_y, 32767)}, 32767, 65535, 0},
        {"stick left past the dead zone", {pushed(PadAxis::left_x, -7234)}, 25534, 32767, 0},
        {"stick left within the dead zone", {pushed(PadAxis::left_x, -7233)}, 25535, 32767, 0},
        {"stick right past the dead zone", {pushed(PadAxis::left_x, 7234)}, 40001, 32767, 0},
        {"stick right within the dead zone", {pushed(PadAxis::left_x, 7233)}, 40000, 32767, 0},
        {"stick up past the dead zone", {pushed(PadAxis::left_y, -7234)}, 32767, 25534, 0},
        {"stick up within the dead zone", {pushed(PadAxis::left_y, -7233)}, 32767, 25535, 0},
        {"stick down past the dead zone", {pushed(PadAxis::left_y, 7234)}, 32767, 40001, 0},
        {"stick down within the dead zone", {pushed(PadAxis::left_y, 7233)}, 32767, 40000, 0},
        {"d-pad left", {held(PadButton::dpad_left)}, 0, 32767, 0},
        {"d-pad right", {held(PadButton::dpad_right)}, 65535, 32767, 0},
        {"d-pad up", {held(PadButton::dpad_up)}, 32767, 0, 0},
        {"d-pad down", {held(PadButton::dpad_down)}, 32767, 65535, 0},
        {"d-pad over the stick", {pushed(PadAxis::left_x, 32767), held(PadButton::dpad_left)}, 0, 32767, 0},
        {"west face", {held(PadButton::west)}, 32767, 32767, pad_bit(1)},
        {"south face", {held(PadButton::south)}, 32767, 32767, pad_bit(2)},
        {"east face", {held(PadButton::east)}, 32767, 32767, pad_bit(3)},
        {"north face", {held(PadButton::north)}, 32767, 32767, pad_bit(4)},
        {"left shoulder", {held(PadButton::left_shoulder)}, 32767, 32767, pad_bit(5)},
        {"right shoulder", {held(PadButton::right_shoulder)}, 32767, 32767, pad_bit(6)},
        {"left trigger", {pushed(PadAxis::left_trigger, 32767)}, 32767, 32767, pad_bit(7)},
        {"right trigger", {pushed(PadAxis::right_trigger, 32767)}, 32767, 32767, pad_bit(8)},
        {"triggers half pulled", {pushed(PadAxis::left_trigger, 17000), pushed(PadAxis::right_trigger, 17000)},
         32767, 32767, pad_bit(7) | pad_bit(8)},
        {"triggers barely pulled", {pushed(PadAxis::left_trigger, 16000), pushed(PadAxis::right_trigger, 16000)},
         32767, 32767, 0},
        {"back", {held(PadButton::back)}, 32767, 32767, pad_bit(9)},
        {"start", {held(PadButton::start)}, 32767, 32767, pad_bit(10)},
        {"right stick, stick clicks and guide",
         {pushed(PadAxis::right_x, -32768), pushed(PadAxis::right_y, 32767), held(PadButton::left_stick),
          held(PadButton::right_stick), held(PadButton::guide)},
         32767, 32767, 0},
        {"stick and every button at once",
         {pushed(PadAxis::left_x, 32767), pushed(PadAxis::left_y, -32768), held(PadButton::west), held(PadButton::south),
          held(PadButton::east), held(PadButton::north), held(PadButton::left_shoulder), held(PadButton::right_shoulder),
          pushed(PadAxis::left_trigger, 32767), pushed(PadAxis::right_trigger, 32767), held(PadButton::back),
          held(PadButton::start)},
         65535, 0, 0x3ffu},
    };
    ASSERT_TRUE(plat::attach_virtual_pad());
    plat::JoystickState s;
    for (const Case& c : cases) {
        padtest::set_pad(c.inputs);
        ASSERT_TRUE(pump_and_poll(&s)) << c.name;
        EXPECT_EQ(s.x, c.x) << c.name;
        EXPECT_EQ(s.y, c.y) << c.name;
        EXPECT_EQ(s.buttons, c.buttons) << c.name;
        // The poll reads the pad's state, not its changes: a second poll reads the same.
        plat::JoystickState again;
        ASSERT_TRUE(pump_and_poll(&again)) << c.name;
        EXPECT_EQ(again.x, s.x) << c.name;
        EXPECT_EQ(again.y, s.y) << c.name;
        EXPECT_EQ(again.buttons, s.buttons) << c.name;
    }
}

}  // namespace
