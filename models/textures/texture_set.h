// The procedural texture set made once on the first frame: 38 numbered slots with their
// 128-pixel copies, four sprites and two 4096 x 4096 textures. Pixels are computed in the
// library's work images and uploaded; every random draw is taken on the calling thread in a
// fixed order, and the loops that draw nothing run in parallel with the same result.
#pragma once

#include <cstdint>

#include "math/float_convert.h"
#include "math/vector_math.h"
#include "models/model_library.h"

constexpr int32_t texture_work_size = 1024;
constexpr int32_t large_texture_size = 4096;
constexpr int32_t small_texture_size = 128;

// An RGBA8 pixel as one little-endian word.
constexpr uint32_t pack_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// One step of generate_textures, in its fixed order.
struct TextureBuildStep {
    const char* name;
    void (*build)(ModelLibrary* lib);
};
constexpr int32_t texture_build_step_count = 21;
extern const TextureBuildStep texture_build_steps[texture_build_step_count];

// Runs the steps in order (main thread, GL context current, recording off). The store must be
// loaded; the large work image is freed at the end (and made again by a later call).
void generate_textures(ModelLibrary* lib);

// Starts making the pictures of the set that take no draws (both interference fields, the wave
// picture and the detail pattern) on a thread of their own, so that the next generate_textures
// takes them ready instead of making them: same pixels, same codes in the same order. Call on
// the GL thread, ahead of generate_textures; a call while some are pending does nothing.
void start_texture_prework();
// Of the last prework: the seconds its thread took for all its pictures, and those the GL
// thread spent waiting for them (for the benchmarks).
struct TexturePreworkTimes {
    double made_seconds = 0.0, waited_seconds = 0.0;
};
TexturePreworkTimes texture_prework_times();

// ---- Pixel generators (no GL) ------------------------------------------------------------

// Writes pixel(index, point) at each point of sample shape s scaled to k pixels, anchored at
// (row0, col0) of the 1024 x 1024 image; indexes are clamped to the image.
template <class Pixel>
void plot_sample_shape(const ModelLibrary* lib, int32_t s, int32_t k, int32_t row0, int32_t col0, Pixel pixel);

// The grey interference field over an n x n image; `code` is shown before every row that is a
// multiple of `every` (every 0: none).
void fill_interference_field(uint8_t* image, int32_t n, int32_t every, int32_t code);

// Nodes taken from sample shapes and the segments joining each node to its nearest later one.
constexpr int32_t sample_chain_capacity = 800;
struct SampleChain {
    Vec2 nodes[sample_chain_capacity];
    Vec2 radii[sample_chain_capacity];  // x used
    Vec2 segment_a[sample_chain_capacity], segment_b[sample_chain_capacity];
    int32_t segment_count;
};
// `shapes` shapes of the store into `capacity` nodes of an n x n picture; `code` before the
// shapes in `code_shapes` (a bit per shape index).
void build_sample_chain(const ModelLibrary* lib, SampleChain* chain, int32_t n, int32_t capacity, int32_t shapes,
                        uint32_t code_shapes, int32_t code);
// `count` random discs (three draws each) packed around the chain as transparent white;
// `code` before every `every`-th disc.
void pack_discs(uint8_t* image, int32_t n, const SampleChain& chain, int32_t count, float even_radius,
                float odd_radius, int32_t every, int32_t code);
// Two million random pixels of a 1024 x 1024 image turned transparent white (two draws each).
void whiten_random_pixels(uint8_t* image, int32_t code);

// Slot 40's picture into the 1024 x 1024 image (no draw). Exit 178781 for a degenerate normal.
void generate_wave_texture(ModelLibrary* lib, uint8_t* image, int32_t size);
// The 4096 x 4096 detail pattern (no draw).
void fill_detail_texture(uint8_t* image);
// The 128 x 128 sprite of 60 grey rings; `five_times` draws each ring at five centres.
void draw_ring_sprite(uint8_t* image, bool five_times);

// ---- Implementation of the template ----------------------------------------------------------

template <class Pixel>
void plot_sample_shape(const ModelLibrary* lib, int32_t s, int32_t k, int32_t row0, int32_t col0, Pixel pixel) {
    const RectRecord& bounds = lib->sample_bounds[s];
    const float w = bounds.c2.x - bounds.c0.x < 0.0f ? bounds.c0.x - bounds.c2.x : bounds.c2.x - bounds.c0.x;
    const float h = bounds.c0.y - bounds.c1.y < 0.0f ? bounds.c1.y - bounds.c0.y : bounds.c0.y - bounds.c1.y;
    const int32_t half = k / 2 - 1;
    auto to_pixels = [&](float v, float extent) {
        const int32_t p = truncate_to_int32(v / extent * float(k));
        return p < -half ? -half : (p > half ? half : p);
    };
    const int32_t count = lib->sample_point_counts[s];
    for (int32_t i = 0; i < count; ++i) {
        const SamplePoint& pt = lib->sample_points[s][i];
        const int32_t px = to_pixels(pt.x, w);
        const int32_t py = to_pixels(pt.y, h);
        int64_t index = int64_t(row0 + py) * texture_work_size + col0 + px;
        if (index < 0) index = 0;
        if (index > int64_t(texture_work_size) * texture_work_size - 1)
            index = int64_t(texture_work_size) * texture_work_size - 1;
        pixel(int32_t(index), pt);
    }
}
