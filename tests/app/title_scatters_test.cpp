// Title frames that copy their object scatters from an earlier frame draw what frames that draw
// them straight draw, across a change of seeds (the object library of the level fixture).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/frame_state.h"
#include "app/title_screen.h"
#include "app/title_test_support.h"
#include "hud/text_items.h"
#include "math/random_stream.h"
#include "support/level_fixture.h"
#include "world/world.h"

namespace {

using leveltest::LevelTest;

// Frames 8 to 12 from the same start: 8 straight (entered anew), 9 keeps a copy, 10 changes a
// seed and keeps a new copy, 11 and 12 copy it. With `straight` every frame draws them.
std::vector<std::vector<uint8_t>> title_frames(bool straight, int width, int height) {
    std::memset(title_fresh_pixels, 0, sizeof title_fresh_pixels);
    std::memset(title_feedback_pixels, 0, sizeof title_feedback_pixels);
    deactivate_text_items();
    frame_counter = 8;
    for (float& p : animation_phase) p = 0.25f;
    random_stream.random_cursor = 0;
    forget_title_scatters();
    std::vector<std::vector<uint8_t>> shots;
    for (int i = 0; i < 5; ++i) {
        if (straight) forget_title_scatters();
        run_title_screen(nullptr);
        shots.push_back(gltest::read_pixels_rgba(0, 0, width, height));
    }
    deactivate_text_items();
    return shots;
}

TEST_F(LevelTest, TitleFramesWithCopiedScattersEqualFramesDrawnStraight) {
    prepare_title_frames();
    const uint8_t live = random_stream.use_live_rand;
    random_stream.use_live_rand = 0;
    const auto straight = title_frames(true, target_width, target_height);
    const auto copied = title_frames(false, target_width, target_height);
    random_stream.use_live_rand = live;
    for (size_t i = 0; i < straight.size(); ++i) EXPECT_EQ(straight[i], copied[i]) << "frame " << 8 + i;
    // The frames differ from each other, so equal frames are not empty ones.
    EXPECT_NE(straight[3], straight[4]);
}

}  // namespace
