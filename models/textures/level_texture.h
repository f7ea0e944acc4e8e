// The two animated 512 x 512 level textures and the frame's blended-effect requests. The
// simulation worker computes rows 0..255 and the half worker rows 256..511 of both images
// every game frame; the game frame uploads them before it wakes the workers again.
#pragma once

#include <cstdint>

constexpr int32_t level_texture_size = 512;
constexpr int32_t level_texture_bytes = level_texture_size * level_texture_size * 4;
constexpr int32_t effect_slot_capacity = 512;

// One blended-effect request; the object renderers fill it and the scene draws it.
struct EffectSlot {
    float corners[12];  // kinds 0, 2: corners A..D; kinds 1, 3: position then scale
    float colour[3];
    float alpha;
    uint8_t live;
    int32_t gl_name;  // kinds 0, 2: texture; kinds 1, 3: display list
    int32_t seed;
    int32_t kind;  // 0..3
};

struct LevelTexture {
    int32_t texture_name_a;
    int32_t texture_name_b;
    uint8_t image_a[level_texture_bytes];  // RGBA8, row-major
    uint8_t image_b[level_texture_bytes];
    EffectSlot effect_slot_table[effect_slot_capacity];
    int32_t effect_count;
};

// Static construction: clears both images and every slot (each slot's seed is one draw of
// the random stream), then generates both halves for level 0 at `phase`. No GL call.
void init_level_texture(LevelTexture* lt, float phase);

// Rows 0..255 (half 0, or any value but 1) or 256..511 (half 1) of both images, for
// `level_number` (mode (level / 2) mod 2) and the third animation phase. No random draw and
// no shared state besides the rows written.
void generate_level_texture_half(LevelTexture* lt, int32_t half, int32_t level_number, float phase);

// The alpha fade of a 13-pixel border of a 512 x 512 image (also the title's textures).
inline int32_t fade_border_alpha(int32_t i, int32_t j, int32_t a) {
    const float twelfth = 0.083333336f;
    if (i <= 12 || j <= 12) return int32_t(float(i < j ? i : j) * twelfth * float(a));
    if (i >= 500 || j >= 500) return int32_t(float(511 - (i > j ? i : j)) * twelfth * float(a));
    return a;
}

struct ModelLibrary;
// Game frame, main thread, before the workers are woken: both names deleted and made anew,
// images A and B uploaded into them, name A bound on texture unit 1 (unit 0 active after).
void upload_level_textures(ModelLibrary* lib);
