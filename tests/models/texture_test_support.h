// Texture tests: the point-shape store loaded from the embedded image, digests, GL read-backs
// of uploaded textures and one run of the whole texture set from a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/stream_draws_support.h"
#include "models/textures/texture_set.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"

namespace textest {

// ThreadSanitizer cannot see OpenMP's own synchronisation, so under it the parallel loops run
// on the one thread the environment gives them and the thread-count variations are skipped.
#if defined(__SANITIZE_THREAD__)
constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool under_thread_sanitizer = true;
#else
constexpr bool under_thread_sanitizer = false;
#endif
#else
constexpr bool under_thread_sanitizer = false;
#endif

// The thread counts a test tries: `counts`, or none under ThreadSanitizer.
inline std::vector<int> thread_counts(std::initializer_list<int> counts) {
    if (under_thread_sanitizer) return {};
    return std::vector<int>(counts);
}

inline uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

inline uint64_t digest(const std::vector<uint8_t>& bytes) { return fnv1a(bytes.data(), bytes.size()); }

// The store of the program's own "BTURTLES" image in the model library.
inline void load_embedded_store() {
    plat::ResourceBytes bytes;
    ASSERT_TRUE(plat::find_resource("BTURTLES", "TBIN", &bytes));
    model_library.bturtles_data = bytes.data;
    model_library.bturtles_size = bytes.size;
    load_point_shape_store(&model_library);
    ASSERT_EQ(model_library.sample_count, 99);
}

// The pixels of level 0 of a texture name, RGBA8, first row first.
struct TextureImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint32_t pixel(int32_t row, int32_t column) const {
        uint32_t v;
        std::memcpy(&v, pixels.data() + (size_t(row) * width + column) * 4, 4);
        return v;
    }
};

// The texture's RGBA as sampling sees it: a luminance-alpha texture (a grey upload) gives
// (L, L, L, A), where a plain RGBA read would give (L, 0, 0, A).
inline TextureImage read_texture(int32_t name) {
    TextureImage out;
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    const size_t pixels = size_t(out.width) * out.height;
    out.pixels.resize(pixels * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (format == GL_LUMINANCE8_ALPHA8) {
        std::vector<uint8_t> la(pixels * 2);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
        for (size_t p = 0; p < pixels; ++p) {
            out.pixels[4 * p] = out.pixels[4 * p + 1] = out.pixels[4 * p + 2] = la[2 * p];
            out.pixels[4 * p + 3] = la[2 * p + 1];
        }
    } else {
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// One run of generate_textures from the seed 909808 on `threads` threads, from a zero work
// image: the draws it took, the loading-screen codes it showed and every texture it made.
// With `made_ahead` the pictures without draws are started on their own thread first.
struct TextureSetRun {
    int64_t draws = 0;
    int32_t texture_count = 0;
    std::vector<int32_t> codes;
    TextureImage slots[80], small[80];
    TextureImage sprite_128, sprite_32, ring_128, ring_32, field, detail;
    int32_t texture_ids[80], small_texture_ids[80];
    bool large_image_freed = false;
};

inline std::vector<int32_t>* recorded_codes = nullptr;
inline void record_code(int32_t code) { recorded_codes->push_back(code); }

inline void run_texture_set(TextureSetRun* run, int threads, bool made_ahead = false) {
    ModelLibrary* lib = &model_library;
    std::memset(lib->texture_pixels, 0, k_texture_pixels_bytes);
    std::memset(lib->texture_ids, 0, sizeof lib->texture_ids);
    std::memset(lib->small_texture_ids, 0, sizeof lib->small_texture_ids);
    lib->texture_count = 0;
    const int saved_threads = omp_get_max_threads();
    omp_set_num_threads(threads);
    recorded_codes = &run->codes;
    model_hooks.show_progress = record_code;
    set_live_rand(true);
    crt_srand(909808);
    if (made_ahead) start_texture_prework();
    generate_textures(lib);
    run->draws = count_live_steps(909808, crt_rand_state, 200000000);
    model_hooks.show_progress = nullptr;
    omp_set_num_threads(saved_threads);
    run->texture_count = lib->texture_count;
    run->large_image_freed = lib->large_texture_pixels == nullptr;
    std::memcpy(run->texture_ids, lib->texture_ids, sizeof run->texture_ids);
    std::memcpy(run->small_texture_ids, lib->small_texture_ids, sizeof run->small_texture_ids);
    for (int32_t n = 0; n < 80; ++n) {
        if (lib->texture_ids[n] != 0) run->slots[n] = read_texture(lib->texture_ids[n]);
        if (lib->small_texture_ids[n] != 0) run->small[n] = read_texture(lib->small_texture_ids[n]);
    }
    run->sprite_128 = read_texture(lib->sprite_texture_128);
    run->sprite_32 = read_texture(lib->sprite_texture_32);
    run->ring_128 = read_texture(lib->ring_sprite_texture_128);
    run->ring_32 = read_texture(lib->ring_sprite_texture_32);
    run->field = read_texture(lib->field_texture_4096);
    run->detail = read_texture(lib->detail_texture_4096);
    // Other tests of this program expect the large work image.
    if (!lib->large_texture_pixels)
        lib->large_texture_pixels = static_cast<unsigned char*>(std::calloc(k_large_texture_pixels_bytes, 1));
}

}  // namespace textest
