// The title screen: its two animated textures (pixels, names, thread counts), a drawn title
// frame, and the keys that leave it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "app/title_test_support.h"
#include "hud/text_items.h"
#include "math/random_stream.h"
#include "models/texture_test_support.h"
#include "support/gl_fixture.h"
#include "world/world.h"
#include "world/zones.h"

namespace {

struct TitleDigests {
    uint64_t fresh, feedback;
};

class TitleScreenTest : public gltest::GlProgramTest {
protected:
    // Two title frames from zeroed images at phases 0.3 and 0.301.
    static std::vector<TitleDigests> two_frames() {
        std::memset(title_fresh_pixels, 0, sizeof title_fresh_pixels);
        std::memset(title_feedback_pixels, 0, sizeof title_feedback_pixels);
        std::vector<TitleDigests> out;
        for (float phase : {0.3f, 0.301f}) {
            animation_phase[2] = phase;
            generate_title_textures();
            out.push_back({textest::fnv1a(title_fresh_pixels, sizeof title_fresh_pixels),
                           textest::fnv1a(title_feedback_pixels, sizeof title_feedback_pixels)});
        }
        return out;
    }
};

uint8_t at(const uint8_t* image, int32_t row, int32_t column, int32_t channel) {
    return image[(row * 512 + column) * 4 + channel];
}

TEST_F(TitleScreenTest, TexturesPinnedOnAnyThreadCount) {
    const int saved = omp_get_max_threads();
    // The rows run on the title's own helper threads, not in OpenMP's loops: the thread
    // sanitizer's build runs every count too.
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        const std::vector<TitleDigests> frames = two_frames();
        EXPECT_EQ(frames[0].fresh, 0x50847447b6389a11ull) << threads;
        EXPECT_EQ(frames[0].feedback, 0xf259775b695d7545ull) << threads;
        EXPECT_EQ(frames[1].fresh, 0xb29e07cf1d68547cull) << threads;
        EXPECT_EQ(frames[1].feedback, 0xa487f898f2d021cfull) << threads;
    }
    omp_set_num_threads(saved);
}

TEST_F(TitleScreenTest, FeedbackAveragesWithItsComplementAndBordersFade) {
    two_frames();
    // The uploads hold the images: A the feedback image, B the fresh one.
    const textest::TextureImage a = textest::read_texture(int32_t(title_texture_a));
    const textest::TextureImage b = textest::read_texture(int32_t(title_texture_b));
    ASSERT_EQ(a.width, 512);
    EXPECT_EQ(0, std::memcmp(a.pixels.data(), title_feedback_pixels, a.pixels.size()));
    EXPECT_EQ(0, std::memcmp(b.pixels.data(), title_fresh_pixels, b.pixels.size()));
    for (const uint8_t* image : {title_fresh_pixels, title_feedback_pixels}) {
        EXPECT_EQ(at(image, 0, 0, 3), 0);
        EXPECT_EQ(at(image, 511, 511, 3), 0);
        EXPECT_EQ(at(image, 200, 0, 3), 0);
        EXPECT_EQ(at(image, 511, 30, 3), 0);
    }
    // The fresh image is grey; the second feedback frame's green is 255 - (first green + e1) / 2,
    // with e1 = 255 - fresh grey.
    std::vector<uint8_t> first(title_feedback_pixels, title_feedback_pixels + sizeof title_feedback_pixels);
    animation_phase[2] = 0.5f;
    generate_title_textures();
    for (int32_t p = 0; p < 512 * 512; p += 1013) {
        const uint8_t* fresh = title_fresh_pixels + p * 4;
        EXPECT_EQ(fresh[0], fresh[1]);
        EXPECT_EQ(fresh[0], fresh[2]);
        const int32_t e1 = 255 - fresh[1];
        EXPECT_EQ(title_feedback_pixels[p * 4 + 1], 255 - (first[p * 4 + 1] + e1) / 2) << p;
    }
}

TEST_F(TitleScreenTest, FirstFrameMakesNamesLaterFramesReplaceThem) {
    generate_title_textures();
    const uint32_t before_a = title_texture_a, before_b = title_texture_b;
    // After a restart of the program's first frame nothing is deleted.
    title_first_frame = 1;
    generate_title_textures();
    EXPECT_EQ(title_first_frame, 0);
    EXPECT_TRUE(glIsTexture(before_a));
    EXPECT_TRUE(glIsTexture(before_b));
    const uint32_t a = title_texture_a, b = title_texture_b;
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    generate_title_textures();
    for (uint32_t old : {a, b})
        if (old != title_texture_a && old != title_texture_b) {
            EXPECT_FALSE(glIsTexture(old)) << old;
        }
    EXPECT_TRUE(glIsTexture(title_texture_a));
    EXPECT_TRUE(glIsTexture(title_texture_b));
}

bool f1_held = false, f2_held = false;
int16_t title_keys(int vk) {
    if (vk == plat::vk::fkey(1) && f1_held) return int16_t(0x8000);
    if (vk == plat::vk::fkey(2) && f2_held) return int16_t(0x8000);
    return 0;
}

// A title frame drawn into the test's target: the picture moves from frame to frame, and keys
// do nothing while the window is in the background.
TEST_F(TitleScreenTest, FramesDrawAMovingPictureAndIgnoreKeysInTheBackground) {
    build_startup_data();
    prepare_title_frames();
    const KeyReader saved_reader = frame_key_reader;
    frame_key_reader = title_keys;
    f1_held = f2_held = true;
    // Whole frames with the image rows shared among helper threads, as on a machine of
    // several processors.
    const int saved_threads = omp_get_max_threads();
    omp_set_num_threads(4);
    std::vector<uint8_t> frames[2];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 20; ++i) run_title_screen(nullptr);
        frames[k] = gltest::read_pixels_rgba(0, 0, target_width, target_height);
    }
    omp_set_num_threads(saved_threads);
    frame_key_reader = saved_reader;
    EXPECT_EQ(frame_phase(), FramePhase::title);
    size_t lit = 0;
    for (size_t i = 0; i < frames[1].size(); i += 4) lit += (frames[1][i] | frames[1][i + 1] | frames[1][i + 2]) != 0;
    EXPECT_GT(lit, size_t(target_width * target_height / 4));
    EXPECT_NE(frames[0], frames[1]);
    deactivate_text_items();
}

}  // namespace
