// The logo picture and its point list.
#include "models/shapes/logo_picture.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"

// Builds a display list of coloured points from a character-art picture. At compile time each
// character is mapped to a palette colour and packed into four printable characters in
// logo_picture_chars. At start-up fill_logo_points unpacks each pixel and turns bright colours
// into a shimmer whose phase advances pixel by pixel. build_logo_image_list then draws one point
// per pixel at its column and negated row. logo_list holds the list id and stays 0 until the
// builder runs.
int32_t logo_list = 0;

namespace {

// The picture drawn by palette: the game's name over a row of hubs joined by bridges.
//   .  background (a dark blue that lightens downwards)   =  frame
//   O  letters (bright: drawn as shimmering orange)         S  letter shadow
//   o  hub rings   +  hub cores   *  hub centres (bright)   -  bridges   |  branches
constexpr const char* logo_art[logo_rows] = {
        "..================================================================================================..",
        ".=................................................................................................=.",
        "=..................................................................................................=",
        "=..................................................................................................=",
        "=.....OOOOOOOOOOOO....OOO............OOO.OOOOOOOOOOOOOOOOOO.OOOOOOOOO..........OOOOOOOOOOOOOOOOOO..=",
        "=.....OOOOOOOOOOOOS...OOOS...........OOOSOOOOOOOOOOOOOOOOOOSOOOOOOOOOS.........OOOOOOOOOOOOOOOOOOS.=",
        "=.....OOOOOOOOOOOOS...OOOS...........OOOSOOOOOOOOOOOOOOOOOOSOOOOOOOOOS.........OOOOOOOOOOOOOOOOOOS.=",
        "=..OOO.SSSSSSSSSSSOOO.OOOS...........OOOSOOOSSSSSSSSSSSSSSSS.SSOOOSSSS.........OOOSSSSSSSSSSSSOOOS.=",
        "=..OOOS...........OOOSOOOS...........OOOSOOOS..................OOOS............OOOS...........OOOS.=",
        "=..OOOS...........OOOSOOOS...........OOOSOOOS..................OOOS............OOOS...........OOOS.=",
        "=..OOOS...........OOOSOOOS...........OOOSOOOOOOOOOOOOOOOOOO....OOOS............OOOOOOOOOOOOOOO.SSS.=",
        "=..OOOS...........OOOSOOOS...........OOOSOOOOOOOOOOOOOOOOOOS...OOOS............OOOOOOOOOOOOOOOS....=",
        "=..OOOS...........OOOSOOOS...........OOOSOOOOOOOOOOOOOOOOOOS...OOOS............OOOOOOOOOOOOOOOS....=",
        "=..OOOS.....OOO...OOOSOOOS...........OOOSOOOSSSSSSSSSSSSSSSS...OOOS............OOOSSSSSSSSSSSSOOO..=",
        "=..OOOS.....OOOS..OOOSOOOS...........OOOSOOOS..................OOOS............OOOS...........OOOS.=",
        "=..OOOS.....OOOS..OOOSOOOS...........OOOSOOOS..................OOOS............OOOS...........OOOS.=",
        "=..OOOS......SSOOOOOOSOOOS...........OOOSOOOS..................OOOS.....OOO....OOOS...........OOOS.=",
        "=..OOOS........OOOOOOSOOOS...........OOOSOOOS..................OOOS.....OOOS...OOOS...........OOOS.=",
        "=..OOOS........OOOOOOSOOOS...........OOOSOOOS..................OOOS.....OOOS...OOOS...........OOOS.=",
        "=...SSOOOOOOOOOOOOOOOS.SSOOOOOOOOOOOO.SSSOOOOOOOOOOOOOOOOOO.OOOOOOOOOOOOOOOS...OOOOOOOOOOOOOOO.SSS.=",
        "=.....OOOOOOOOOOOOOOOS...OOOOOOOOOOOOS...OOOOOOOOOOOOOOOOOOSOOOOOOOOOOOOOOOS...OOOOOOOOOOOOOOOS....=",
        "=.....OOOOOOOOOOOOOOOS...OOOOOOOOOOOOS...OOOOOOOOOOOOOOOOOOSOOOOOOOOOOOOOOOS...OOOOOOOOOOOOOOOS....=",
        "=......SSSSSSSSSSSSSSS....SSSSSSSSSSSS....SSSSSSSSSSSSSSSSSS.SSSSSSSSSSSSSSS....SSSSSSSSSSSSSSS....=",
        "=..................................................................................................=",
        "=..................................................................................................=",
        "=..................................................................................................=",
        "=..................................................................................................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.......ooooo...............ooooo...............ooooo...............ooooo...............ooooo......=",
        "=.....ooo...ooo...........ooo...ooo...........ooo...ooo...........ooo...ooo...........ooo...ooo....=",
        "=....oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo...=",
        "=...oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo..=",
        "=...o.....+.....o-------o.....+.....o-------o.....+.....o-------o.....+.....o-------o.....+.....o..=",
        "=...o....+*+....o.......o....+*+....o.......o....+*+....o.......o....+*+....o.......o....+*+....o..=",
        "=...o.....+.....o-------o.....+.....o-------o.....+.....o-------o.....+.....o-------o.....+.....o..=",
        "=...oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo..=",
        "=....oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo.........oo.......oo...=",
        "=.....ooo...ooo...........ooo...ooo...........ooo...ooo...........ooo...ooo...........ooo...ooo....=",
        "=.......ooooo...............ooooo...............ooooo...............ooooo...............ooooo......=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=.............................|...................|...................|............................=",
        "=..................................................................................................=",
        ".=................................................................................................=.",
        "..================================================================================================..",
};

struct PaletteEntry {
    char key;
    int32_t r, g, b;
};

constexpr PaletteEntry palette[] = {
    {'=', 30, 80, 140}, {'O', 255, 244, 220}, {'S', 24, 24, 70},  {'o', 0, 170, 80},
    {'+', 120, 60, 70}, {'*', 255, 220, 90},  {'-', 60, 70, 120}, {'|', 40, 110, 90},
};

// Keys are found by linear search. Any key not in the palette, '.' included, falls to the
// background, whose blue rises by one per row from 24 at row 0.
constexpr LogoRgb art_colour(char key, int32_t row) {
    for (const PaletteEntry& p : palette)
        if (p.key == key) return LogoRgb{p.r, p.g, p.b};
    return LogoRgb{8, 4, 24 + row};  // background
}

struct LogoChars {
    char c[logo_char_count + 1];
};

constexpr LogoChars encode_logo() {
    LogoChars out{};
    int32_t n = 0;
    for (int32_t row = 0; row < logo_rows; ++row) {
        for (int32_t col = 0; col < logo_columns; ++col) {
            const LogoRgb p = art_colour(logo_art[row][col], row);
            // Each component must fit in 0 to 255 for this packing. The 24 bits split into four
            // 6-bit digits, highest first, each offset by 33 into the characters 33 to 96. For
            // example, the row 0 background (8, 4, 24) gives bits 525336 and digits 2, 0, 16, 24.
            const int32_t bits = (p.r << 16) | (p.g << 8) | p.b;
            for (int32_t k = 0; k < 4; ++k) out.c[n++] = char(33 + ((bits >> (18 - 6 * k)) & 63));
        }
    }
    // The trailing NUL ends the string, which is why LogoChars holds logo_char_count + 1 chars.
    out.c[n] = 0;
    return out;
}

constexpr bool art_is_whole() {
    for (const char* row : logo_art) {
        int32_t n = 0;
        while (row[n] != 0) ++n;
        if (n != logo_columns) return false;
    }
    return true;
}
// The check runs at compile time, so a row of the wrong length stops the build instead of shifting
// every later pixel in the packed string.
static_assert(art_is_whole(), "every logo row has 100 pixels");

// Being constexpr, the whole packed string is fixed at compile time.
constexpr LogoChars logo_store = encode_logo();

}  // namespace

const char* const logo_picture_chars = logo_store.c;

LogoRgb decode_logo_pixel(const char* four) {
    const int32_t d0 = four[0] - 33, d1 = four[1] - 33, d2 = four[2] - 33, d3 = four[3] - 33;
    // Reverses the packing: r takes d0's six bits and d1's top two, g takes d1's low four and d2's
    // top four, and b takes d2's low two and all of d3. Digits 2, 0, 16, 24 give back (8, 4, 24).
    return LogoRgb{(d0 * 4) | (d1 >> 4), ((d1 & 15) * 16) | (d2 >> 2), ((d2 & 3) * 64) | d3};
}

void colour_logo_pixel(LogoRgb rgb, float f, float out[3]) {
    // Multiplying by 0.003921569 maps 255 to about 1.0.
    const float r = float(rgb.r) * 0.003921569f;
    const float g = float(rgb.g) * 0.003921569f;
    const float b = float(rgb.b) * 0.003921569f;
    const float sum = b + g + r;
    // Only colours whose scaled sum exceeds 1 are replaced. In the palette these are the letters
    // (sum about 2.82) and the hub centres (about 2.22); every other key keeps its colour.
    if (sum > 1.0f) {
        // The shimmer is |sin(sum + f)| in red and half of that in green, so it depends on both
        // the phase and the pixel's own colour.
        const float bright = std::fabs(std::sin(sum + f));
        out[0] = bright;
        out[1] = bright * 0.5f;
        out[2] = 0.0f;
    } else {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
}

float advance_logo_phase(float f) {
    const float small = f * 0.01f;
    // The phase grows by 0.01 + sqrt(0.01 f) per pixel. From 6.283 the first step adds about
    // 0.261, giving about 6.544, and the steps lengthen as f grows.
    return float(std::sqrt(double(small)) + double(f) + 0.01);
}

void fill_logo_points(LogoPoint* out) {
    // f starts at 6.283 and advances once per pixel in row-major order, so neighbouring bright
    // pixels get different shades.
    float f = 6.283f;
    int32_t n = 0;
    for (int32_t row = 0; row < logo_rows; ++row) {
        for (int32_t col = 0; col < logo_columns; ++col) {
            const LogoRgb rgb = decode_logo_pixel(logo_picture_chars + 4 * n);
            float c[3];
            colour_logo_pixel(rgb, f, c);
            // y is the negated row, so row 0 is at the top and rows run downward; out needs room
            // for logo_columns × logo_rows points.
            out[n] = LogoPoint{col, -row, c[0], c[1], c[2]};
            f = advance_logo_phase(f);
            ++n;
        }
    }
}

void build_logo_image_list() {
    // Because points is static, the full picture buffer is not on the stack.
    static LogoPoint points[logo_columns * logo_rows];
    fill_logo_points(points);
    // Each call asks glGenLists for a new id and stores it in logo_list.
    logo_list = static_cast<int32_t>(glGenLists(1));
    open_guarded_list(static_cast<uint32_t>(logo_list));
    glBegin(GL_POINTS);
    for (const LogoPoint& p : points) {
        set_gl_color(p.r, p.g, p.b);
        // Integer vertices give one unit per pixel: x runs from 0 to columns - 1 and y from 0 down
        // to 1 - rows.
        glVertex2i(p.x, p.y);
    }
    glEnd();
    close_guarded_list();
}
