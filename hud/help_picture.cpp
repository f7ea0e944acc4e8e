// The help picture's pixels: the ship's disc with its aim line over the four arrow keys and
// the four number keys, on a dark blue ground. Encoded at compile time.
#include "hud/help_picture.h"

#include <array>

namespace {

struct Rgb {
    int32_t r, g, b;
};

constexpr bool in_box(int32_t i, int32_t j, int32_t top, int32_t left, int32_t side) {
    return i >= top && i < top + side && j >= left && j < left + side;
}

constexpr bool on_box_edge(int32_t i, int32_t j, int32_t top, int32_t left, int32_t side) {
    return in_box(i, j, top, left, side) && !in_box(i, j, top + 1, left + 1, side - 2);
}

constexpr Rgb picture_pixel(int32_t i, int32_t j) {
    // The ship: a ring of radius 14 at (22, 49) with a yellow core and a white aim line up.
    const int32_t di = i - 22, dj = j - 49, d2 = di * di + dj * dj;
    if (dj >= -1 && dj <= 1 && di < -3 && di > -20) return {255, 255, 255};
    if (d2 >= 12 * 12 && d2 <= 14 * 14) return {230, 230, 230};
    if (d2 <= 5 * 5) return {255, 220, 0};
    // The arrow keys: up above left, down, right.
    constexpr int32_t keys[4][2] = {{44, 42}, {58, 28}, {58, 42}, {58, 56}};
    for (const auto& k : keys) {
        if (on_box_edge(i, j, k[0], k[1], 13)) return {255, 140, 0};
        if (in_box(i, j, k[0], k[1], 13)) return {60, 30, 10};
    }
    // The number keys 1..4 along the bottom, each in its own colour.
    constexpr Rgb number_colours[4] = {{255, 60, 60}, {60, 220, 60}, {80, 120, 255}, {220, 60, 220}};
    for (int32_t n = 0; n < 4; ++n) {
        if (on_box_edge(i, j, 73, 14 + n * 19, 9)) return number_colours[n];
    }
    return {0, 0, 20 + i / 2};
}

constexpr std::array<char, help_picture_length + 1> encode_picture() {
    std::array<char, help_picture_length + 1> out{};
    int32_t at = 0;
    for (int32_t i = 0; i < help_picture_rows; ++i) {
        for (int32_t j = 0; j < help_picture_columns; ++j) {
            const Rgb c = picture_pixel(i, j);
            out[at++] = char(33 + (c.r >> 2));
            out[at++] = char(33 + (((c.r & 3) << 4) | (c.g >> 4)));
            out[at++] = char(33 + (((c.g & 15) << 2) | (c.b >> 6)));
            out[at++] = char(33 + (c.b & 63));
        }
    }
    out[help_picture_length] = 0;
    return out;
}

constexpr std::array<char, help_picture_length + 1> encoded = encode_picture();

}  // namespace

const char* const help_picture_text = encoded.data();

void decode_picture_pixel(const char* c, int32_t rgb[3]) {
    const int32_t c0 = c[0] - 33, c1 = c[1] - 33, c2 = c[2] - 33, c3 = c[3] - 33;
    rgb[0] = (c0 * 4) | (c1 / 16);
    rgb[1] = ((c1 % 16) * 16) | (c2 / 4);
    rgb[2] = ((c2 % 4) * 64) | c3;
}
