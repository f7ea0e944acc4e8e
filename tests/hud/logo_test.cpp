// The logo picture: its stored characters, the pixel decoding and colouring, and the points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/shapes/logo_picture.h"

namespace {

// Each of the logo_char_count characters lies in 33..96, so taking 33 off leaves a six-bit digit
// 0..63, and strlen matching the count means no character inside the picture is zero.
TEST(LogoPicture, StoresTwentyThousandPrintableDigits) {
    ASSERT_EQ(std::strlen(logo_picture_chars), size_t(logo_char_count));
    for (int32_t k = 0; k < logo_char_count; ++k) {
        ASSERT_GE(logo_picture_chars[k], 33) << k;
        ASSERT_LE(logo_picture_chars[k], 33 + 63) << k;
    }
}

// The expected bytes come from reading four six-bit digits high first as 24 bits and cutting them
// into red, green and blue. Digits 7, 32, 17, 12 give red 7*4 + 32/16 = 30, green (32 mod 16)*16 +
// 17/4 = 4 and blue (17 mod 4)*64 + 12 = 76.
TEST(LogoPicture, DecodesFourDigitsIntoRgb) {
    struct Case {
        char c[5];
        LogoRgb rgb;
    };
    const Case cases[] = {
        {{33, 33, 33, 33, 0}, {0, 0, 0}},
        {{96, 96, 96, 96, 0}, {255, 255, 255}},
        {{33 + 63, 33 + 48, 33, 33, 0}, {255, 0, 0}},
        {{33, 33 + 15, 33 + 60, 33, 0}, {0, 255, 0}},
        {{33, 33, 33 + 3, 33 + 63, 0}, {0, 0, 255}},
        {{33 + 7, 33 + 32, 33 + 17, 33 + 12, 0}, {30, 4, 64 + 12}},
    };
    for (const Case& c : cases) {
        const LogoRgb p = decode_logo_pixel(c.c);
        EXPECT_EQ(p.r, c.rgb.r);
        EXPECT_EQ(p.g, c.rgb.g);
        EXPECT_EQ(p.b, c.rgb.b);
    }
}

// A pixel whose channels, each times 0.003921569, sum above 1 turns orange: red is |sin(sum +
// phase)|, green half of that, blue 0. White sums to 3.
TEST(LogoPicture, BrightPixelsTurnOrangeOthersKeepTheirColour) {
    float out[3];
    colour_logo_pixel({255, 255, 255}, 6.283f, out);
    const float sum = 3.0f * (255.0f * 0.003921569f);
    EXPECT_FLOAT_EQ(out[0], std::fabs(std::sin(sum + 6.283f)));
    EXPECT_FLOAT_EQ(out[1], out[0] * 0.5f);
    EXPECT_EQ(out[2], 0.0f);

    colour_logo_pixel({0, 0, 0}, 1.0f, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);

    // A sum of exactly 1.0 is not bright.
    ASSERT_EQ(255.0f * 0.003921569f, 1.0f);
    colour_logo_pixel({255, 0, 0}, 2.0f, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);

    // 30 + 80 + 140 scales to about 0.98, which is not bright, so blue keeps 140 scaled.
    colour_logo_pixel({30, 80, 140}, 2.0f, out);
    EXPECT_FLOAT_EQ(out[2], 140.0f * 0.003921569f);
}

// From 6.283 the phase steps to 6.283 + sqrt(0.06283) + 0.01 = 6.283 + 0.25066 + 0.01 = 6.54366.
TEST(LogoPicture, PhaseStepsBySquareRootOfAHundredth) {
    const float f1 = advance_logo_phase(6.283f);
    EXPECT_FLOAT_EQ(f1, float(std::sqrt(double(6.283f * 0.01f)) + double(6.283f) + 0.01));
    EXPECT_NEAR(f1, 6.54366f, 1e-4f);
}

// Points go row by row with x the column and y minus the row, so slot 100 starts row 1 and the
// last of 100 × 50 is (99, -49).
TEST(LogoPicture, PointsSpanTheGridFromTheOrigin) {
    std::vector<LogoPoint> points(size_t(logo_columns * logo_rows));
    fill_logo_points(points.data());
    EXPECT_EQ(points.front().x, 0);
    EXPECT_EQ(points.front().y, 0);
    EXPECT_EQ(points[99].x, 99);
    EXPECT_EQ(points[100].y, -1);
    EXPECT_EQ(points.back().x, 99);
    EXPECT_EQ(points.back().y, -49);
    // The picture has both bright (orange) and plain pixels, and the phase changes the orange.
    int orange = 0, plain = 0;
    float first_orange = -1.0f;
    bool orange_varies = false;
    for (const LogoPoint& p : points) {
        // This matches what the bright branch outputs; a plain pixel with blue 0 and green exactly
        // half its red would be counted as orange too.
        if (p.b == 0.0f && p.g == p.r * 0.5f && p.r > 0.0f) {
            ++orange;
            if (first_orange < 0.0f) first_orange = p.r;
            else if (p.r != first_orange) orange_varies = true;
        } else {
            ++plain;
        }
    }
    EXPECT_GT(orange, 500);
    EXPECT_GT(plain, 2500);
    EXPECT_TRUE(orange_varies);
}

}  // namespace
