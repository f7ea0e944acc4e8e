/*
 * Builds the two RGBA level images from sines and cosines of each pixel's row, column and a phase,
 * and uploads them as GL textures. generate_level_texture_half works out the per-call constants
 * once into a HalfConstants, then calls shade_pixel for each pixel of one 256-row half, and
 * shade_pixel writes the same pixel of both images. The level number picks one of two formula
 * sets. init_level_texture clears the images and effect slots and then fills both halves.
 * upload_level_textures replaces both GL names and uploads whatever the halves hold at that
 * moment.
 */
#include "models/textures/level_texture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "gl/gl_ext.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/textures/texture_upload.h"
#include "models/textures/texture_work.h"

namespace {

// Maps 0 to 255 and 1 to 1, since 254.9 truncates to 254; 0.5 gives 255 - 127 = 128.
uint8_t inverted_byte(float x) { return uint8_t(255 - truncate_to_int32(double(x) * 254.9)); }

// What one call computes once.
struct HalfConstants {
    // mode picks the formula branch in shade_pixel; w and its multiples depend only on the phase,
    // so they are computed once per call rather than once per pixel.
    int32_t mode;
    float w, w3, w5, w7, w11, w_over_512, w_squared_over_512;
};

void shade_pixel(const HalfConstants& k, int32_t i, int32_t j, uint8_t* a_px, uint8_t* b_px) {
    const float fi = float(i), fj = float(j);
    float u, v, a1, a2, m, t;
    if (k.mode == 0) {
        m = 7.0f * std::sin((fj / 512.0f + k.w_over_512) * 6.283f);
        t = 5.0f * std::sin((fi + m) / 512.0f * 6.283f);
        u = std::cos(std::sin(m) + t) + std::sin(k.w7 + m);
        v = std::sin(std::cos(k.w3 + t) + t) + std::cos(m + k.w);
        a1 = std::cos(v + k.w7);
        a2 = std::sin(u);
    } else {
        m = 7.0f * std::sin((fj / 512.0f + k.w_squared_over_512) * 6.283f);
        // fabs keeps the acos argument in 0..1, so t stays between 0 and 2.5 times pi.
        t = 5.0f * std::acos(std::fabs(std::sin((fi + m) / 512.0f)));
        u = std::sin(std::sin(m * m) + t) + std::sin(m - k.w11);
        v = std::cos(std::cos(k.w5 + t) + t) + std::cos(m + k.w);
        a1 = std::cos((v + k.w11) * t);
        a2 = std::sin(-u);
    }
    // sqrt(v * v) is |v|, so s1 is the square root of |u| * |v|.
    float s1 = std::sqrt(std::sqrt(v * v) * std::sqrt(u * u));
    float s2 = std::sqrt(std::sqrt((a1 + a2) * (a1 + a2)) + s1);
    // In mode 1 s3 is 0, so image A's blue byte is always 255 and p averages s1 and s2 with a
    // zero.
    float s3 = k.mode == 0 ? std::sqrt(s2 * s1) : 0.0f;
    s1 = clamp_unit(s1);
    s2 = clamp_unit(s2);
    s3 = clamp_unit(s3);
    // Unlike the colour bytes, p is not inverted: a mean of 1 gives 254.
    const int32_t p = truncate_to_int32(double(std::pow((s3 + s2 + s1) / 3.0f, 0.666f)) * 254.9);
    const uint8_t grey = inverted_byte(s2);
    b_px[0] = b_px[1] = b_px[2] = grey;
    // Both alphas fade over the 13-pixel border; at row 6, column 100, alpha is 6 / 12 of the
    // value, half the grey.
    b_px[3] = uint8_t(fade_border_alpha(i, j, grey));
    a_px[0] = inverted_byte(s1);
    a_px[1] = grey;
    a_px[2] = inverted_byte(s3);
    a_px[3] = uint8_t(fade_border_alpha(i, j, p));
}

}  // namespace

void init_level_texture(LevelTexture* lt, float phase) {
    std::memset(lt->image_a, 0, sizeof lt->image_a);
    std::memset(lt->image_b, 0, sizeof lt->image_b);
    // Each slot takes one random draw in table order, so init consumes one draw per slot.
    for (EffectSlot& slot : lt->effect_slot_table) {
        std::memset(&slot, 0, sizeof slot);
        slot.seed = take_random_int();
    }
    lt->effect_count = 0;
    generate_level_texture_half(lt, 0, 0, phase);
    generate_level_texture_half(lt, 1, 0, phase);
}

void generate_level_texture_half(LevelTexture* lt, int32_t half, int32_t level_number, float phase) {
    HalfConstants k;
    // Levels 0 and 1 give mode 0, levels 2 and 3 give mode 1, levels 4 and 5 give mode 0 again.
    k.mode = (level_number / 2) % 2 != 0 ? 1 : 0;
    k.w = std::sin((phase + 0.5f) * 6.283f);
    k.w3 = 3.0f * k.w;
    k.w5 = 5.0f * k.w;
    k.w7 = 7.0f * k.w;
    k.w11 = 11.0f * k.w;
    k.w_over_512 = k.w / 512.0f;
    k.w_squared_over_512 = k.w * k.w / 512.0f;
    // Only half 1 starts at row 256; any other value writes rows 0..255.
    const int32_t first = half == 1 ? level_texture_size / 2 : 0;
    for (int32_t i = first; i < first + level_texture_size / 2; ++i) {
        for (int32_t j = 0; j < level_texture_size; ++j) {
            // Row i, column j, 4 bytes per pixel: i = 256, j = 3 gives (131072 + 3) * 4 = 524300.
            const int32_t at = (i * level_texture_size + j) * 4;
            shade_pixel(k, i, j, lt->image_a + at, lt->image_b + at);
        }
    }
}

void upload_level_textures(ModelLibrary* lib) {
    LevelTexture& lt = lib->level_texture;
    for (int32_t* name : {&lt.texture_name_a, &lt.texture_name_b}) {
        // glDeleteTextures silently ignores 0 and unused names, so the first upload needs no
        // special case.
        GLuint id = GLuint(*name);
        glDeleteTextures(1, &id);
        glGenTextures(1, &id);
        *name = int32_t(id);
    }
    upload_texture_512(lib, lt.texture_name_a, lt.image_a);
    upload_texture_512(lib, lt.texture_name_b, lt.image_b);
    // Without the extension the bind goes to whichever unit is active; with it, unit 0 is made
    // active again afterwards.
    if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, GLuint(lt.texture_name_a));
    if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}
