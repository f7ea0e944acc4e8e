// What the fragment variants and the vertex program draw, read back from the driver.
// The variants that look up textures at (s, t, p) are drawn at one texture coordinate on
// 8 x 8 textures that hold the case's colour only in the texels the variant must read and
// another colour everywhere else: a lookup at a scaled or swapped coordinate reads the other
// colour and changes the result. The other units hold one colour throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gl/gl_setup.h"
#include "gl/shader_programs.h"
#include "tests/support/gl_fixture.h"

namespace {

using ShaderVariants = gltest::GlProgramTest;

struct Texel {
    uint8_t r, g, b, a;
};

constexpr Texel white{255, 255, 255, 255};
constexpr Texel black{0, 0, 0, 255};
constexpr Texel clear_black{0, 0, 0, 0};
// Clear colour: no case draws magenta, so it marks a discarded fragment.
constexpr float clear_colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};

// The texture coordinate of every quad, and the two float parameters.
constexpr float S = 0.6640625f, T = 0.9140625f, P = 0.3f;
constexpr float F0 = 1.0f, F1 = 0.5f;
constexpr int grid = 8;

// Which texels of units 1..3 a family of variants reads at (S, T, P) with F0 and F1.
enum class Reads { anywhere, tints_300, tint_301, tints_310, tints_310_alpha_code, tints_401, patterns_500,
                   unit_2_at_st };
struct TexelAt {
    int unit, i, j;  // column i (along s), row j (along t)
};
std::vector<TexelAt> texels_read(Reads reads) {
    switch (reads) {
    case Reads::tints_300: return {{1, 2, 6}, {2, 5, 7}};                    // U2(s, t), U1(2s, 2t)
    case Reads::tint_301: return {{1, 5, 1}, {2, 2, 6}};                     // U2(2s, 2t), U1(0.333 + 2s, ...)
    case Reads::tints_310: return {{1, 5, 1}, {2, 5, 7}, {3, 7, 2}};         // U3(t, p), U2(s, t), U1
    case Reads::tints_310_alpha_code: return {{1, 1, 5}, {2, 7, 5}, {3, 7, 2}};  // U2(t, s), U1(.., t ..)
    case Reads::tints_401: return {{1, 2, 6}, {2, 5, 7}, {3, 6, 2}};         // and U3(2t, 2s)
    case Reads::patterns_500: return {{1, 4, 2}, {1, 3, 5}, {2, 5, 3}, {3, 6, 2}};
    case Reads::unit_2_at_st: return {{2, 5, 7}};
    case Reads::anywhere: break;
    }
    return {};
}

GLuint make_repeating_texture(int size, const std::vector<Texel>& texels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// One texture on each of units 0..3 (texturing stays disabled: the shaders read the units
// themselves): unit u holds texels[u] where the family reads it and `elsewhere` in its other
// texels, or texels[u] throughout when the family does not read it.
struct UnitTextures {
    GLuint names[4] = {0, 0, 0, 0};
    UnitTextures(const Texel (&texels)[4], Reads reads = Reads::anywhere, Texel elsewhere = black) {
        const std::vector<TexelAt> read = texels_read(reads);
        for (int unit = 0; unit < 4; ++unit) {
            const bool marked = std::any_of(read.begin(), read.end(), [&](const TexelAt& at) { return at.unit == unit; });
            std::vector<Texel> image(grid * grid, marked ? elsewhere : texels[unit]);
            for (const TexelAt& at : read)
                if (at.unit == unit) image[size_t(at.j * grid + at.i)] = texels[unit];
            ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
            names[unit] = make_repeating_texture(grid, image);
        }
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    ~UnitTextures() { glDeleteTextures(4, names); }
};

// A quad over the whole target (under identity matrices; `size` sets its corners at
// +-size) with one colour and one texture coordinate.
void draw_full_quad(const float (&colour)[4], float s, float t, float p, float size = 1.0f) {
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glTexCoord3f(s, t, p);
    glBegin(GL_QUADS);
    glVertex3f(-size, -size, 0.0f);
    glVertex3f(size, -size, 0.0f);
    glVertex3f(size, size, 0.0f);
    glVertex3f(-size, size, 0.0f);
    glEnd();
}

void clear_target() {
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Compares a read-back pixel with an expected colour (clamped as the framebuffer does),
// within two steps of 8 bits.
::testing::AssertionResult pixel_near(gltest::Rgba8 got, const float (&want)[4]) {
    const uint8_t g[4] = {got.r, got.g, got.b, got.a};
    for (int i = 0; i < 4; ++i) {
        const float w = std::clamp(want[i], 0.0f, 1.0f) * 255.0f;
        if (std::fabs(static_cast<float>(g[i]) - w) > 2.0f)
            return ::testing::AssertionFailure()
                   << "got (" << int(g[0]) << ", " << int(g[1]) << ", " << int(g[2]) << ", " << int(g[3])
                   << ") want (" << want[0] * 255 << ", " << want[1] * 255 << ", " << want[2] * 255 << ", "
                   << want[3] * 255 << ")";
    }
    return ::testing::AssertionSuccess();
}

// ---- Fragment variants ---------------------------------------------------------------

enum class Halving { none, rows, columns };

struct FragmentCase {
    const char* what;
    int prog;
    float colour[4];
    float expected[4];  // at an odd column of an odd row
    Texel units[4] = {white, white, white, white};
    bool discarded = false;
    Halving halving = Halving::none;
    int tex_enable = 0;
    int grey_enable = 0;
    int dark_enable = 0;
    Reads reads = Reads::anywhere;
    Texel elsewhere = black;
};

void use_fragment_program(const FragmentCase& c) {
    ext::glUseProgramObjectARB(program_table[1]);
    ext::glUniform1iARB(prog_location, c.prog);
    ext::glUniform1iARB(tex_enable_location, c.tex_enable);
    ext::glUniform1iARB(grey_enable_location, c.grey_enable);
    ext::glUniform1iARB(dark_enable_location, c.dark_enable);
    ext::glUniform1fARB(l_f0_location, F0);
    ext::glUniform1fARB(l_f1_location, F1);
}

void run_fragment_case(const FragmentCase& c) {
    SCOPED_TRACE(c.what);
    UnitTextures textures(c.units, c.reads, c.elsewhere);
    use_fragment_program(c);
    clear_target();
    draw_full_quad(c.colour, S, T, P);
    ext::glUseProgramObjectARB(0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    if (c.discarded) {
        EXPECT_TRUE(pixel_near(gltest::read_pixel(31, 31), clear_colour));
        EXPECT_TRUE(pixel_near(gltest::read_pixel(30, 30), clear_colour));
        return;
    }
    EXPECT_TRUE(pixel_near(gltest::read_pixel(31, 31), c.expected));
    const float half[4] = {c.expected[0] / 2, c.expected[1] / 2, c.expected[2] / 2, c.expected[3] / 2};
    // Halve-rows halves even rows; halve-columns even columns; no other variant halves.
    EXPECT_TRUE(pixel_near(gltest::read_pixel(31, 30), c.halving == Halving::rows ? half : c.expected));
    EXPECT_TRUE(pixel_near(gltest::read_pixel(30, 31), c.halving == Halving::columns ? half : c.expected));
}

TEST_F(ShaderVariants, PlainTexturedGreyedAndDarkened) {
    const FragmentCase cases[] = {
        {"prog 0 is the vertex colour", 0, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"texEnable multiplies by unit 0", 0, {1.0f, 0.5f, 0.25f, 1.0f}, {0.4f, 0.4f, 0.25f, 0.6f},
         {{102, 204, 255, 153}, white, white, white}, false, Halving::none, 1},
        {"unknown prog leaves the colour", 999, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"dark divides all four by 3", 0, {0.9f, 0.6f, 0.3f, 0.9f}, {0.3f, 0.2f, 0.1f, 0.3f},
         {white, white, white, white}, false, Halving::none, 0, 0, 1},
        {"grey after the variant, then dark", 5, {0.9f, 0.3f, 0.6f, 0.9f}, {0.1f, 0.1f, 0.1f, 0.3f},
         {white, white, white, white}, false, Halving::none, 0, 1, 1},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

TEST_F(ShaderVariants, ChannelTreatments) {
    const FragmentCase cases[] = {
        {"1 greys", 1, {0.3f, 0.6f, 0.9f, 0.5f}, {0.6f, 0.6f, 0.6f, 0.5f}},
        {"3 greys and doubles green", 3, {0.1f, 0.2f, 0.3f, 1.0f}, {0.2f, 0.4f, 0.2f, 1.0f}},
        {"6 drops green", 6, {0.3f, 0.6f, 0.9f, 0.5f}, {0.3f, 0.0f, 0.9f, 0.5f}},
        {"8 rotates to b, r, g", 8, {0.1f, 0.2f, 0.3f, 1.0f}, {0.3f, 0.1f, 0.2f, 1.0f}},
        {"9 rotates to g, b, r", 9, {0.1f, 0.2f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.1f, 1.0f}},
        {"10 glows orange", 10, {0.3f, 0.3f, 0.9f, 0.5f}, {1.0f, 0.666f, 0.333f, 0.5f}},
        {"11 glows olive, scaled", 11, {0.1f, 0.1f, 0.1f, 0.8f}, {0.14892f, 0.14892f, 0.0f, 0.35777f}},
        {"12 above the threshold is white", 12, {0.2f, 0.1f, 0.05f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"12 below the threshold is black", 12, {0.05f, 0.05f, 0.05f, 0.7f}, {0.0f, 0.0f, 0.0f, 0.7f}},
        {"102 keeps a sixth of the sum in blue", 102, {0.6f, 0.6f, 0.6f, 0.4f}, {0.0f, 0.0f, 0.3f, 0.4f}},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

// Unit 1 holds a 2 x 2 pattern repeating every 10 pixels: at pixel (3, 8) the lookup at
// window coordinates / 10 reads texel (0, 1), at (8, 3) texel (1, 0); swapped coordinates, or
// twice or half of them, read other texels.
TEST_F(ShaderVariants, RealTimeTextureAtWindowCoordinates) {
    const Texel pattern[4] = {{102, 51, 153, 255},   // (0, 0): (0.4, 0.2, 0.6)
                              {51, 102, 153, 255},   // (1, 0): (0.2, 0.4, 0.6)
                              {153, 102, 51, 255},   // (0, 1): (0.6, 0.4, 0.2)
                              {51, 153, 102, 255}};  // (1, 1): (0.2, 0.6, 0.4)
    struct WindowCase {
        const char* what;
        int prog;
        float colour[4];
        float at_3_8[4];
        float at_8_3[4];
    };
    const WindowCase cases[] = {
        {"50 tints and triples", 50, {0.5f, 0.5f, 0.5f, 0.2f}, {0.9f, 0.6f, 0.3f, 0.6f}, {0.3f, 0.6f, 0.9f, 0.6f}},
        {"51 tints and sums", 51, {0.5f, 0.5f, 0.5f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.2f}},
        {"53 tints, sum in green", 53, {0.5f, 0.5f, 0.5f, 0.2f}, {0.0f, 0.6f, 0.0f, 0.2f}, {0.0f, 0.6f, 0.0f, 0.2f}},
        {"55 tints, three times the sum", 55, {0.25f, 0.25f, 0.25f, 0.2f}, {0.9f, 0.9f, 0.9f, 0.2f},
         {0.9f, 0.9f, 0.9f, 0.2f}},
    };
    const Texel units[4] = {white, white, white, white};
    UnitTextures textures(units);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glDeleteTextures(1, &textures.names[1]);
    textures.names[1] = make_repeating_texture(2, std::vector<Texel>(pattern, pattern + 4));
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        FragmentCase program{c.what, c.prog, {}, {}};
        use_fragment_program(program);
        clear_target();
        draw_full_quad(c.colour, S, T, P);
        ext::glUseProgramObjectARB(0);
        EXPECT_TRUE(pixel_near(gltest::read_pixel(3, 8), c.at_3_8));
        EXPECT_TRUE(pixel_near(gltest::read_pixel(8, 3), c.at_8_3));
    }
}

TEST_F(ShaderVariants, DependentLookupsKeepOnlyABand) {
    const Texel k{204, 153, 102, 255};  // (0.8, 0.6, 0.4): cubed sums to 0.792
    const FragmentCase cases[] = {
        {"200 blue", 200, {0.5f, 0.5f, 0.05f, 1.0f}, {0.0f, 0.0f, 0.512f, 1.0f}, {white, k, white, white}},
        {"201 narrow band, quarter grey", 201, {0.5f, 0.5f, 0.05f, 1.0f}, {0.128f, 0.128f, 0.128f, 1.0f},
         {white, k, white, white}},
        {"202 grey", 202, {0.5f, 0.5f, 0.05f, 1.0f}, {0.512f, 0.512f, 0.512f, 1.0f}, {white, k, white, white}},
        {"200 outside the band", 200, {0.5f, 0.5f, 0.05f, 1.0f}, {}, {white, white, white, white}, true},
        {"200 discards blue", 200, {0.5f, 0.5f, 0.5f, 1.0f}, {}, {white, k, white, white}, true},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

TEST_F(ShaderVariants, TintsWithHalvedRowsOrColumns) {
    const Texel u1{204, 204, 204, 255};   // 0.8
    const Texel u2{153, 153, 153, 255};   // 0.6
    const Texel u3{255, 255, 255, 255};
    const Texel u3_clear{255, 255, 255, 0};
    const Texel grey2{51, 51, 51, 255};   // 0.2
    const Halving rows = Halving::rows, columns = Halving::columns;
    // Elsewhere black gives a = 0: no tint, or a discard. In the 310 family a clear texel
    // elsewhere turns to the alpha-code reads, an opaque one away from them.
    const FragmentCase cases[] = {
        // a = 0.48
        {.what = "300 reddish", .prog = 300, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.68f, 0.12f, 0.0f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tints_300},
        {.what = "301 bluish", .prog = 301, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.0f, 0.12f, 0.48f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tint_301},
        {.what = "302 orange", .prog = 302, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.68f, 0.84f, 0.0f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tints_300},
        {.what = "300 discards blue", .prog = 300, .colour = {0.2f, 0.6f, 0.5f, 1.0f}, .expected = {},
         .units = {white, u1, u2, u3}, .discarded = true},
        // a = 0.6: int(60) % 8 = 4
        {.what = "310 bright", .prog = 310, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.8f, 0.0f, 0.0f, 1.0f},
         .units = {white, u2, white, u3}, .halving = columns, .reads = Reads::tints_310, .elsewhere = clear_black},
        {.what = "312 with the alpha code: dimmed first", .prog = 312, .colour = {0.3f, 0.6f, 0.0f, 1.0f},
         .expected = {0.6999f, 0.4998f, 0.0f, 1.0f}, .units = {white, u2, white, u3_clear}, .halving = columns,
         .reads = Reads::tints_310_alpha_code},
        // a = 0.2: darkened by a
        {.what = "311 middle", .prog = 311, .colour = {0.5f, 0.4f, 0.05f, 1.0f}, .expected = {0.3f, 0.2f, 0.0f, 1.0f},
         .units = {white, grey2, white, u3}, .halving = columns, .reads = Reads::tints_310, .elsewhere = clear_black},
        // a = 0: int(0) % 8 = 0, brightened (elsewhere white would tint)
        {.what = "310 code multiple of 8", .prog = 310, .colour = {0.4f, 0.2f, 0.0f, 1.0f},
         .expected = {0.6f, 0.3f, 0.0f, 1.0f}, .units = {white, black, white, u3}, .halving = columns,
         .reads = Reads::tints_310, .elsewhere = white},
        {.what = "400 reddish", .prog = 400, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.68f, 0.12f, 0.0f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tints_300},
        {.what = "400 too dark", .prog = 400, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {},
         .units = {white, black, u2, u3}, .discarded = true, .reads = Reads::tints_300, .elsewhere = white},
        // a = 0.24
        {.what = "401 lighter", .prog = 401, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.44f, 0.84f, 0.24f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tints_401},
        {.what = "402 reddish", .prog = 402, .colour = {0.2f, 0.6f, 0.0f, 1.0f}, .expected = {0.44f, 0.36f, 0.0f, 1.0f},
         .units = {white, u1, u2, u3}, .halving = rows, .reads = Reads::tints_401},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

TEST_F(ShaderVariants, PatternsFromUnitsTwoAndThree) {
    const Texel q{204, 0, 0, 255};       // 0.8 red, opaque
    const Texel w{153, 0, 0, 255};       // 0.6 red
    const Texel rt{51, 204, 0, 255};     // r 0.2 < g 0.8: v = 0.16
    const Texel rt_off{204, 51, 0, 255};
    const Reads patterns = Reads::patterns_500;
    // Where the grey x is 0.1 or more, elsewhere black makes it 0; where it is less, the
    // coloured texels of unit 1 elsewhere fail the comparison and the opaque red of unit 3
    // raises x.
    const FragmentCase cases[] = {
        {.what = "500 grey from the pattern", .prog = 500, .colour = {0.2f, 0.6f, 0.0f, 0.7f},
         .expected = {0.48f, 0.48f, 0.48f, 0.7f}, .units = {white, rt, w, q}, .reads = patterns},
        {.what = "500 red where the pattern is dark", .prog = 500, .colour = {0.2f, 0.6f, 0.0f, 0.7f},
         .expected = {0.16f, 0.0f, 0.0f, 0.7f}, .units = {white, rt, w, black}, .reads = patterns, .elsewhere = rt_off},
        {.what = "501 green", .prog = 501, .colour = {0.2f, 0.6f, 0.0f, 0.7f}, .expected = {0.0f, 0.08f, 0.0f, 0.7f},
         .units = {white, rt, w, black}, .reads = patterns, .elsewhere = rt_off},
        {.what = "503 yellow", .prog = 503, .colour = {0.2f, 0.6f, 0.0f, 0.7f}, .expected = {0.16f, 0.16f, 0.0f, 0.7f},
         .units = {white, rt, w, black}, .reads = patterns, .elsewhere = rt_off},
        {.what = "500 dark stays black", .prog = 500, .colour = {0.2f, 0.6f, 0.0f, 0.7f},
         .expected = {0.0f, 0.0f, 0.0f, 0.7f}, .units = {white, rt_off, w, black}},
        {.what = "500 discards blue", .prog = 500, .colour = {0.2f, 0.6f, 0.2f, 0.7f}, .expected = {},
         .units = {white, rt, w, q}, .discarded = true},
        {.what = "600 lifted", .prog = 600, .colour = {0.1f, 0.1f, 0.1f, 0.5f}, .expected = {0.866f, 0.866f, 0.866f, 0.5f},
         .units = {white, white, {51, 0, 0, 255}, white}, .reads = Reads::unit_2_at_st},
        {.what = "600 capped at 1", .prog = 600, .colour = {0.1f, 0.1f, 0.1f, 0.5f}, .expected = {1.0f, 1.0f, 1.0f, 0.5f},
         .units = {white, white, {153, 0, 0, 255}, white}, .reads = Reads::unit_2_at_st},
        {.what = "601 a third", .prog = 601, .colour = {0.1f, 0.1f, 0.1f, 0.5f},
         .expected = {0.1998f, 0.1998f, 0.1998f, 0.5f}, .units = {white, white, {153, 0, 0, 255}, white},
         .reads = Reads::unit_2_at_st},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

TEST_F(ShaderVariants, BrightnessBands) {
    const FragmentCase cases[] = {
        {"700 lower band", 700, {0.7f, 0.7f, 0.7f, 1.0f}, {0.7f, 0.7f, 0.0f, 1.0f}},
        {"701 lower band", 701, {0.7f, 0.7f, 0.7f, 1.0f}, {0.7f, 0.35f, 0.0f, 1.0f}},
        {"702 lower band", 702, {0.7f, 0.7f, 0.7f, 1.0f}, {0.2333f, 0.2333f, 0.2333f, 1.0f}},
        {"700 upper band", 700, {0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.0f, 0.0f, 1.0f}},
        {"701 upper band", 701, {0.9f, 0.9f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.9f, 1.0f}},
        {"702 upper band", 702, {0.9f, 0.9f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"700 too dark", 700, {0.5f, 0.5f, 0.5f, 1.0f}, {}, {white, white, white, white}, true},
        // int(0) is a multiple of every N: the sparkle branch keeps the fragment.
        {"701 sparkle", 701, {0.0f, 0.0f, 0.0f, 0.6f}, {0.0f, 0.0f, 0.0f, 0.6f}},
    };
    for (const FragmentCase& c : cases) run_fragment_case(c);
}

// ---- Vertex program --------------------------------------------------------------------

struct VertexCase {
    const char* what;
    int mode;           // 3 vertex-only, 2 combined
    float colour[4];
    float eye[3];       // glep0..2
    float expected[4];
    float size = 1.0f;  // the quad's corners, scaled back to the target by the modelview
};

TEST_F(ShaderVariants, VertexProgramShadesAndFadesWithDistance) {
    // vtnrt (unit 1) k.r = 0.4; vtn1 (unit 2) n = 0.2, halved to 0.1. In the combined program
    // every sampler reads unit 0: (0.4, 0.4, 0.4, 0.4), so n = 0.2 there.
    const Texel units[4] = {{102, 102, 102, 102}, {102, 0, 0, 255}, {51, 51, 51, 51}, white};
    UnitTextures textures(units);
    const VertexCase cases[] = {
        // c = 0.5, alpha 0.9; rgb = c / 3 + c x 0.4
        {"near the eye", 3, {0.6f, 0.6f, 0.6f, 1.0f}, {0, 0, 0}, {0.36667f, 0.36667f, 0.36667f, 0.9f}},
        {"negative channel raised to 0", 3, {0.05f, 0.6f, 0.6f, 1.0f}, {0, 0, 0}, {0.0f, 0.36667f, 0.36667f, 0.9f}},
        {"half way to the fade distance", 3, {0.6f, 0.6f, 0.6f, 1.0f}, {1500, 0, 0},
         {0.18333f, 0.18333f, 0.18333f, 0.45f}},
        {"beyond 3000 everything is 0", 3, {0.6f, 0.6f, 0.6f, 1.0f}, {0, 5000, 0}, {0.0f, 0.0f, 0.0f, 0.0f}},
        // The fade measures the projected position, not the vertex's own 2,000 units.
        {"far vertices projected near the eye", 3, {0.6f, 0.6f, 0.6f, 1.0f}, {0, 0, 0},
         {0.36667f, 0.36667f, 0.36667f, 0.9f}, 2000.0f},
        // c = 0.4, alpha 0.8; rgb = c / 3 + c x 0.4
        {"combined program reads unit 0", 2, {0.6f, 0.6f, 0.6f, 1.0f}, {0, 0, 0},
         {0.29333f, 0.29333f, 0.29333f, 0.8f}},
    };
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.what);
        ext::glUseProgramObjectARB(program_table[c.mode]);
        ext::glUniform1iARB(vprog_location, 0);
        if (c.mode == 2) {  // the fragment uniforms exist only there
            ext::glUniform1iARB(prog_location, 0);
            ext::glUniform1iARB(tex_enable_location, 0);
            ext::glUniform1iARB(grey_enable_location, 0);
            ext::glUniform1iARB(dark_enable_location, 0);
        }
        for (int i = 0; i < 3; ++i) ext::glUniform1fARB(glep_locations[i], c.eye[i]);
        ext::glUniform1fARB(glep_locations[3], 0.0f);
        clear_target();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(1.0f / c.size, 1.0f / c.size, 1.0f);
        draw_full_quad(c.colour, S, T, P, c.size);
        glLoadIdentity();
        ext::glUseProgramObjectARB(0);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(pixel_near(gltest::read_pixel(31, 31), c.expected));
        EXPECT_TRUE(pixel_near(gltest::read_pixel(2, 60), c.expected));
    }
}

TEST_F(ShaderVariants, CombinedProgramAppliesBothShaders) {
    const Texel units[4] = {{102, 102, 102, 102}, white, white, white};
    UnitTextures textures(units);
    ext::glUseProgramObjectARB(program_table[2]);
    ext::glUniform1iARB(vprog_location, 0);
    ext::glUniform1iARB(prog_location, 6);  // green dropped after the vertex shading
    ext::glUniform1iARB(tex_enable_location, 0);
    ext::glUniform1iARB(grey_enable_location, 0);
    ext::glUniform1iARB(dark_enable_location, 0);
    for (int i = 0; i < 4; ++i) ext::glUniform1fARB(glep_locations[i], 0.0f);
    clear_target();
    const float colour[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    draw_full_quad(colour, S, T, P);
    ext::glUseProgramObjectARB(0);
    const float expected[4] = {0.29333f, 0.0f, 0.29333f, 0.8f};
    EXPECT_TRUE(pixel_near(gltest::read_pixel(31, 31), expected));
    ext::glUseProgramObjectARB(program_table[1]);
    ext::glUniform1iARB(prog_location, 0);
    ext::glUseProgramObjectARB(0);
}

}  // namespace

namespace {

// Uniform values are compiled into display lists and replayed under whichever program is
// current: the shared locations make the same list work in both fragment programs.
TEST_F(ShaderVariants, UniformInADisplayListActsUnderEitherFragmentProgram) {
    const Texel units[4] = {white, white, white, white};
    UnitTextures textures(units);
    const float colour[4] = {0.9f, 0.3f, 0.6f, 1.0f};
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    ext::glUniform1iARB(grey_enable_location, 1);
    draw_full_quad(colour, S, T, P);
    ext::glUniform1iARB(grey_enable_location, 0);
    glEndList();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ext::glUseProgramObjectARB(program_table[mode]);
        ext::glUniform1iARB(prog_location, 0);
        ext::glUniform1iARB(tex_enable_location, 0);
        ext::glUniform1iARB(dark_enable_location, 0);
        ext::glUniform1iARB(grey_enable_location, 0);
        if (mode == 2) {
            ext::glUniform1iARB(vprog_location, 0);
            for (int i = 0; i < 4; ++i) ext::glUniform1fARB(glep_locations[i], 0.0f);
        }
        clear_target();
        glCallList(list);
        ext::glUseProgramObjectARB(0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const gltest::Rgba8 p = gltest::read_pixel(31, 31);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        EXPECT_GT(p.r, 0);
    }
    glDeleteLists(list, 1);
}

}  // namespace

// ---- Family programs -------------------------------------------------------------------

namespace {

// A quad over the whole target whose corners differ in colour and texture coordinate, so
// that its pixels read many texels and cross every threshold of the treatments.
void draw_graded_quad() {
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    const float colours[4][4] = {
        {0.05f, 0.9f, 0.3f, 1.0f}, {0.95f, 0.1f, 0.02f, 0.8f}, {0.5f, 0.5f, 0.9f, 0.6f}, {0.8f, 0.75f, 0.7f, 1.0f}};
    const float coords[4][3] = {{-0.3f, 0.1f, 0.0f}, {1.7f, -0.2f, 0.5f}, {2.1f, 1.9f, 1.0f}, {0.2f, 1.3f, 0.25f}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glColor4fv(colours[i]);
        glTexCoord3fv(coords[i]);
        glVertex3f(corners[i][0], corners[i][1], 0.0f);
    }
    glEnd();
}

// 16 x 16 texels of a fixed mixture, different on each unit.
GLuint make_mixed_texture(uint32_t seed) {
    std::vector<Texel> texels(16 * 16);
    uint32_t x = seed;
    for (Texel& t : texels) {
        x = x * 1664525u + 1013904223u;
        t = Texel{uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x >> 1)};
    }
    return make_repeating_texture(16, texels);
}

std::vector<uint8_t> draw_with(GLhandleARB program, int prog, const int (&switches)[3]) {
    ext::glUseProgramObjectARB(program);
    ext::glUniform1iARB(prog_location, prog);
    ext::glUniform1iARB(tex_enable_location, switches[0]);
    ext::glUniform1iARB(grey_enable_location, switches[1]);
    ext::glUniform1iARB(dark_enable_location, switches[2]);
    ext::glUniform1fARB(l_f0_location, 0.7f);
    ext::glUniform1fARB(l_f1_location, 1.3f);
    clear_target();
    draw_graded_quad();
    ext::glUseProgramObjectARB(0);
    return gltest::read_pixels_rgba(0, 0, 64, 64);  // the fixture's target
}

// Every value of every family, and values of none, drawn by the program built for it and by
// the generic program, with the switches off and on: the same pixels, bit for bit.
TEST_F(ShaderVariants, FamilyProgramsDrawTheGenericProgramsPixels) {
    GLuint names[4];
    for (int unit = 0; unit < 4; ++unit) {
        ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        names[unit] = make_mixed_texture(0x1234u + 977u * uint32_t(unit));
    }
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    std::vector<int> progs = {0, 13, 49, 56, 103, 313, 504, 602, 703, 999, -1};
    for (const TreatmentFamily& f : treatment_families)
        for (int prog = f.first; prog <= f.last; ++prog) progs.push_back(prog);
    const int switch_sets[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
    for (int prog : progs) {
        const GLhandleARB family = family_programs[treatment_program_slot(prog)];
        ASSERT_NE(family, 0u);
        for (const auto& switches : switch_sets) {
            SCOPED_TRACE(prog * 1000 + switches[0] * 100 + switches[1] * 10 + switches[2]);
            const std::vector<uint8_t> generic = draw_with(program_table[1], prog, switches);
            const std::vector<uint8_t> own = draw_with(family, prog, switches);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_TRUE(generic == own);
        }
    }
    glDeleteTextures(4, names);
}

// Each value finds the program of its family, and a value of none the program without a
// treatment.
TEST_F(ShaderVariants, EachValueHasTheProgramOfItsFamily) {
    const struct {
        int prog, slot;
    } cases[] = {{0, 0},   {1, 1},   {12, 1},  {13, 0},  {50, 2},  {55, 2},   {100, 3}, {202, 4}, {300, 5},
                 {302, 5}, {303, 0}, {310, 6}, {402, 7}, {503, 8}, {601, 9},  {602, 0}, {700, 10}, {702, 10},
                 {703, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(treatment_program_slot(c.prog), c.slot) << c.prog;
    for (int a = 0; a < family_program_count; ++a)
        for (int b = a + 1; b < family_program_count; ++b) EXPECT_NE(family_programs[a], family_programs[b]);
}

}  // namespace
