// The texture generators one by one: the field, the node chain, the disc packing (against a
// plain disc-by-disc drawing), the specks, the plotting of sample shapes, and the uploads.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/geometry.h"
#include "models/textures/texture_upload.h"
#include "models/texture_test_support.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"

namespace {

using textest::digest;

// Every pixel gets fill's four bytes in memory order, so pixel_at reads the same value back
// whatever the host byte order.
std::vector<uint8_t> image_of(int32_t n, uint32_t fill) {
    std::vector<uint8_t> out(size_t(n) * n * 4);
    for (size_t i = 0; i < out.size(); i += 4) std::memcpy(&out[i], &fill, 4);
    return out;
}

uint32_t pixel_at(const std::vector<uint8_t>& image, int32_t n, int32_t row, int32_t column) {
    uint32_t v;
    std::memcpy(&v, &image[(size_t(row) * n + column) * 4], 4);
    return v;
}

TEST(InterferenceField, FirstPixelAlphaAndDigests) {
    struct Case {
        int32_t n;
        uint64_t digest;
    };
    // The image starts filled with a non-zero pattern, so a pixel the field leaves unwritten would
    // change the digest and the alpha check.
    for (const Case& c : {Case{1024, 0x173461412f818586ull}, Case{4096, 0x1aa728744c796e72ull}}) {
        std::vector<uint8_t> image = image_of(c.n, 0xdeadbeefu);
        fill_interference_field(image.data(), c.n, 0, 0);
        // a = 0, L = 0 and ry = 0 give v = 0.
        EXPECT_EQ(pixel_at(image, c.n, 0, 0), pack_rgba(0, 0, 0, 100)) << c.n;
        // Every pixel of the field is grey (equal red, green and blue) with alpha 100.
        for (size_t i = 0; i < image.size(); i += 4) {
            ASSERT_EQ(image[i + 3], 100) << c.n;
            ASSERT_TRUE(image[i] == image[i + 1] && image[i] == image[i + 2]);
        }
        EXPECT_EQ(digest(image), c.digest) << c.n;
    }
}

// The chain of a shape with fewer points than nodes: the rest stay at (0, 0) and join the
// chain like the others.
TEST(SampleChain, ShortShapeLeavesNodesAtTheCorner) {
    textest::load_embedded_store();
    static SampleChain chain;
    // Every shape of the store has more points than nodes: the shape the seed picks is cut to
    // ten points for the test.
    ModelLibrary& lib = model_library;
    set_live_rand(true);
    crt_srand(5);
    // The shape is picked with the same first draw after seed 5 that build_sample_chain makes:
    // that draw mod sample_count. Reseeding before the build replays it so the cut shape is the
    // one used.
    const int32_t pick = crt_rand() % lib.sample_count;
    const int32_t saved_count = lib.sample_point_counts[pick];
    lib.sample_point_counts[pick] = 10;
    crt_srand(5);
    build_sample_chain(&lib, &chain, 1024, 30, 1, 0, 0);
    // The point count is put back so later tests see the store unchanged.
    lib.sample_point_counts[pick] = saved_count;
    // One draw for the shape, two per node.
    EXPECT_EQ(count_live_steps(5, crt_rand_state), 1 + 2 * 10);
    for (int32_t k = 10; k < 30; ++k) {
        EXPECT_EQ(chain.nodes[k].x, 0.0f);
        EXPECT_EQ(chain.nodes[k].y, 0.0f);
    }
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_GE(chain.radii[k].x, 0.5f);
        EXPECT_LE(chain.radii[k].x, 30.0f);
    }
    // Thirty nodes give 29 segments, corner nodes included.
    EXPECT_EQ(chain.segment_count, 29);
    // Node 9 is joined to its nearest later node, one of the corner nodes; those join each other.
    EXPECT_EQ(chain.segment_b[9].x, 0.0f);
    EXPECT_EQ(chain.segment_b[9].y, 0.0f);
    EXPECT_EQ(chain.segment_a[20].x, 0.0f);
}

// The Part's own way: every disc tested against every segment and node, then drawn as nested
// circles of radius trunc(r) down to 1, one after another.
void pack_discs_one_by_one(std::vector<uint8_t>& image, int32_t n, const SampleChain& chain, int32_t count,
                           float even_radius, float odd_radius) {
    // Reference drawing takes three draws per disc in a fixed order: x, y, then radius. Discs at
    // even index scale by even_radius, odd ones by odd_radius.
    for (int32_t i = 0; i < count; ++i) {
        const float cx = take_random_unit() * float(n);
        const float cy = take_random_unit() * float(n);
        const float r = take_random_unit() * (i % 2 == 0 ? even_radius : odd_radius);
        bool blocked = false;
        // The same index k walks the segments and the nodes. A disc is blocked within r + 5 of a
        // segment or within r plus the node's radius of a node.
        for (int32_t k = 0; k < chain.segment_count && !blocked; ++k)
            blocked = measure_point_segment_distance(chain.segment_a[k], chain.segment_b[k], Vec2{cx, cy}) < r + 5.0f ||
                      std::sqrt((cx - chain.nodes[k].x) * (cx - chain.nodes[k].x) +
                                (cy - chain.nodes[k].y) * (cy - chain.nodes[k].y)) < r + chain.radii[k].x;
        if (blocked) continue;
        // Truncating r means a radius below 1 draws nothing, yet its three draws were already
        // taken.
        for (int32_t radius = int32_t(r); radius >= 1; --radius)
            rasterize_circle(int32_t(cx), int32_t(cy), radius, reinterpret_cast<int32_t*>(image.data()), n, n,
                             int32_t(pack_rgba(255, 255, 255, 0)));
    }
}

TEST(PackDiscs, SameAsDrawingEachDiscInTurnOnAnyThreadCount) {
    textest::load_embedded_store();
    static SampleChain chain;
    struct Case {
        int32_t n, capacity, shapes, discs;
        float even, odd;
    };
    for (const Case& c : {Case{1024, 30, 1, 4000, 100.0f, 20.0f}, Case{1024, 800, 10, 6000, 75.0f, 15.0f},
                          Case{4096, 30, 1, 3000, 100.0f, 20.0f}}) {
        crt_srand(77);
        build_sample_chain(&model_library, &chain, c.n, c.capacity, c.shapes, 0, 0);
        // The generator state after the chain is saved, so every thread count starts the disc
        // draws from the same place as the reference.
        const uint32_t state = crt_rand_state;
        std::vector<uint8_t> expected = image_of(c.n, pack_rgba(10, 20, 30, 100));
        pack_discs_one_by_one(expected, c.n, chain, c.discs, c.even, c.odd);
        const uint32_t end_state = crt_rand_state;
        const int saved = omp_get_max_threads();
        std::vector<int> counts = textest::thread_counts({1, 2, 8});
        // If thread_counts returns no counts, the current maximum is tested alone.
        if (counts.empty()) counts.push_back(saved);
        for (int threads : counts) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> image = image_of(c.n, pack_rgba(10, 20, 30, 100));
            // The state is reset before each run because pack_discs advances it.
            crt_rand_state = state;
            pack_discs(image.data(), c.n, chain, c.discs, c.even, c.odd, 0, 0);
            EXPECT_EQ(crt_rand_state, end_state) << "three draws a disc";
            EXPECT_TRUE(image == expected) << c.n << " " << c.capacity << " on " << threads << " threads";
        }
        omp_set_num_threads(saved);
    }
}

TEST(PackDiscs, DiscsBelowOnePixelDrawNothingButTakeTheirDraws) {
    // Zero segments means the node loop, bounded by segment_count, also checks nothing, so no disc
    // is blocked.
    static SampleChain chain;  // no segments
    chain.segment_count = 0;
    std::vector<uint8_t> image = image_of(1024, pack_rgba(1, 2, 3, 100));
    const std::vector<uint8_t> before = image;
    crt_srand(3);
    pack_discs(image.data(), 1024, chain, 500, 0.99f, 0.99f, 0, 0);
    // 500 discs at three draws each make 1500 draws; radii below 0.99 truncate to 0, so the image
    // stays as before.
    EXPECT_EQ(count_live_steps(3, crt_rand_state), 1500);
    EXPECT_TRUE(image == before);
}

TEST(WhitenRandomPixels, NeverTouchesTransparentPixels) {
    std::vector<uint8_t> image = image_of(1024, pack_rgba(9, 9, 9, 100));
    // Even rows become transparent (alpha 0) with their own colour, which must survive unchanged.
    for (int32_t row = 0; row < 1024; row += 2)
        for (int32_t col = 0; col < 1024; ++col) std::memcpy(&image[(size_t(row) * 1024 + col) * 4], "\x05\x06\x07\x00", 4);
    crt_srand(11);
    whiten_random_pixels(image.data(), 0);
    // Two draws per speck, x then y (as one_by_one below takes them), so 2,000,000 specks take
    // 4,000,000.
    EXPECT_EQ(count_live_steps(11, crt_rand_state), 4000000);
    int32_t whitened = 0;
    for (int32_t row = 0; row < 1024; ++row)
        for (int32_t col = 0; col < 1024; ++col) {
            const uint32_t p = pixel_at(image, 1024, row, col);
            if (row % 2 == 0) {
                ASSERT_EQ(p, pack_rgba(5, 6, 7, 0));
            } else {
                // An opaque pixel is either untouched or set to white with alpha 0.
                ASSERT_TRUE(p == pack_rgba(9, 9, 9, 100) || p == pack_rgba(255, 255, 255, 0));
                whitened += p != pack_rgba(9, 9, 9, 100);
            }
        }
    // About 1 - e^-2 of the opaque half.
    EXPECT_GT(whitened, 400000);
    // 2,000,000 specks over 1,048,576 pixels average about 1.91 per pixel. About 85% of the
    // 524,288 opaque pixels, near 446,000, should be hit, inside both bounds.
    EXPECT_LT(whitened, 480000);
}

// Against the specks one by one in draw order, from live draws and from the table, on any
// thread count: the same picture and the stream left in the same place.
TEST(WhitenRandomPixels, SameAsEachSpeckInTurnOnAnyThreadCount) {
    std::vector<uint8_t> start = image_of(1024, pack_rgba(9, 9, 9, 100));
    // Every seventh pixel is transparent, so some specks land where they must change nothing.
    for (int32_t i = 0; i < 1024 * 1024; i += 7) std::memcpy(&start[size_t(i) * 4], "\x01\x02\x03\x00", 4);
    auto one_by_one = [](std::vector<uint8_t>* image) {
        for (int32_t i = 0; i < 2000000; ++i) {
            const int32_t x = take_random_int() % 1024;
            const int32_t y = take_random_int() % 1024;
            uint8_t* p = &(*image)[(size_t(y) * 1024 + x) * 4];
            // A speck on a transparent pixel still takes its two draws.
            if (p[3] != 0) std::memcpy(p, "\xff\xff\xff\x00", 4);
        }
    };
    // The table is filled with a fixed pattern, each value below 32768, so table mode draws known
    // values.
    for (int32_t i = 0; i < int32_t(k_random_table_size); ++i) random_stream.random_table[i] = (i * 7919) % 32768;
    const int saved = omp_get_max_threads();
    std::vector<int> counts = textest::thread_counts({1, 3, 8});
    if (counts.empty()) counts.push_back(saved);
    // Both modes are checked: live mode against the final generator state, table mode against the
    // final cursor. Each run compares both.
    for (bool live : {true, false}) {
        set_live_rand(live);
        // Starting the cursor at 5 rather than 0 tests that the cursor's starting position is
        // respected.
        set_random_cursor(5);
        crt_srand(4242);
        std::vector<uint8_t> expected = start;
        one_by_one(&expected);
        const uint32_t end_state = crt_rand_state, end_cursor = get_random_cursor();
        for (int threads : counts) {
            omp_set_num_threads(threads);
            set_random_cursor(5);
            crt_srand(4242);
            std::vector<uint8_t> image = start;
            whiten_random_pixels(image.data(), 0);
            EXPECT_TRUE(image == expected) << (live ? "live" : "table") << " on " << threads << " threads";
            EXPECT_EQ(crt_rand_state, end_state);
            EXPECT_EQ(get_random_cursor(), end_cursor);
        }
    }
    omp_set_num_threads(saved);
    set_live_rand(true);
}

TEST(PlotSampleShape, ScalesIntoItsCellAndClampsToTheImage) {
    // A separate library holds the scratch shape, so model_library's samples stay untouched.
    static ModelLibrary* scratch = new ModelLibrary{};
    scratch->sample_count = 1;
    scratch->sample_point_counts[0] = 4;
    // Bounds 2 wide and 4 high: x = 1 reaches half the scale, beyond is clamped.
    make_rect(&scratch->sample_bounds[0], -1.0f, -2.0f, 1.0f, 2.0f);
    const SamplePoint points[4] = {{0.0f, 0.0f, 0, 0, 0}, {1.0f, 2.0f, 0, 0, 0}, {-5.0f, -9.0f, 0, 0, 0}, {0.25f, -0.5f, 0, 0, 0}};
    std::memcpy(scratch->sample_points[0], points, sizeof points);
    std::vector<int32_t> at;
    // Arguments after the shape are scale, row and column; the callback gets row x 1024 + column.
    // Point (0, 0), the bounds' centre, lands on the anchor. Corner (1, 2) lands 63 right and 63
    // down, (-5, -9) is clamped to 63 the other way, and (0.25, -0.5) lands at column +16, row
    // -16.
    plot_sample_shape(scratch, 0, 128, 64, 64, [&](int32_t index, const SamplePoint&) { at.push_back(index); });
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0], 64 * 1024 + 64);
    EXPECT_EQ(at[1], (64 + 63) * 1024 + 64 + 63);
    EXPECT_EQ(at[2], (64 - 63) * 1024 + 64 - 63);
    EXPECT_EQ(at[3], (64 - 16) * 1024 + 64 + 16);
    // An anchor beyond the image lands on its first or last pixel.
    at.clear();
    // What is clamped is the whole index, not each axis. Row -200 with column 5 gives a negative
    // index, which lands on 0.
    plot_sample_shape(scratch, 0, 64, -200, 5, [&](int32_t index, const SamplePoint&) { at.push_back(index); });
    EXPECT_EQ(at[0], 0);
    at.clear();
    // Row 1023 with column 1030 runs past the last pixel, so both of the first two points land on
    // index 1024 x 1024 - 1.
    plot_sample_shape(scratch, 0, 64, 1023, 1030, [&](int32_t index, const SamplePoint&) { at.push_back(index); });
    EXPECT_EQ(at[1], 1024 * 1024 - 1);
    // A column beyond 1023 continues on the next row.
    EXPECT_EQ(at[0], 1024 * 1024 - 1);
    at.clear();
    plot_sample_shape(scratch, 0, 64, 10, 1030, [&](int32_t index, const SamplePoint&) { at.push_back(index); });
    // Row 10, column 1030 gives 10 x 1024 + 1030 = 11 x 1024 + 6: the column overflows into the
    // next row unclamped.
    EXPECT_EQ(at[0], 11 * 1024 + 6);
}

// Slot 40's picture (the whole set checks 2 and 8 threads).
TEST(WaveTexture, SamePictureOnOneAndThreeThreadsWithoutDraws) {
    const int saved = omp_get_max_threads();
    std::vector<uint8_t> wave(size_t(1024) * 1024 * 4);
    std::vector<int> counts = textest::thread_counts({1, 3});
    if (counts.empty()) counts.push_back(saved);
    for (int threads : counts) {
        omp_set_num_threads(threads);
        // The state is read before each run so any draw by the generator would show.
        const uint32_t state = crt_rand_state;
        generate_wave_texture(&model_library, wave.data(), 1024);
        EXPECT_EQ(crt_rand_state, state) << "no draws";
        EXPECT_EQ(digest(wave), 0x3a123a1f65a78d9bull) << threads;
    }
    omp_set_num_threads(saved);
}

// ---- Uploads ---------------------------------------------------------------------------------

class TextureUploadTest : public gltest::GlTest {};

TEST_F(TextureUploadTest, SizesWrapModesAndFilters) {
    std::vector<uint8_t> big(size_t(4096) * 4096 * 4);
    // Each byte depends on its offset, so an upload read from the wrong start or with the wrong
    // row length gives different bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + i / 4096);
    GLuint names[5];
    glGenTextures(5, names);
    upload_texture_repeat(&model_library, int32_t(names[0]), big.data(), 2, 2);
    upload_texture_clamp(&model_library, int32_t(names[1]), big.data() + 64, 3, 5);
    upload_texture_4096(&model_library, int32_t(names[2]), big.data());
    upload_texture_512(&model_library, int32_t(names[3]), big.data() + 4);
    upload_texture_repeat(&model_library, int32_t(names[4]), big.data(), 1024, 1024);
    struct Case {
        GLuint name;
        int32_t width, height;
        GLint wrap;
        const uint8_t* source;
    };
    // Only the clamp upload uses GL_CLAMP; every other upload, of any size, uses GL_REPEAT.
    const Case cases[] = {{names[0], 2, 2, GL_REPEAT, big.data()},
                          {names[1], 3, 5, GL_CLAMP, big.data() + 64},
                          {names[2], 4096, 4096, GL_REPEAT, big.data()},
                          {names[3], 512, 512, GL_REPEAT, big.data() + 4},
                          {names[4], 1024, 1024, GL_REPEAT, big.data()}};
    for (const Case& c : cases) {
        // read_texture returns width x height x 4 tightly packed bytes. That is why each upload is
        // compared as one contiguous run from its source.
        const textest::TextureImage t = textest::read_texture(int32_t(c.name));
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        // A 2 x 2 upload takes the first sixteen bytes: the first four pixels of the first row.
        EXPECT_EQ(0, std::memcmp(t.pixels.data(), c.source, t.pixels.size())) << c.width;
        glBindTexture(GL_TEXTURE_2D, c.name);
        GLint s = 0, tw = 0, mag = 0, min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &tw);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(s, c.wrap);
        EXPECT_EQ(tw, c.wrap);
        EXPECT_EQ(mag, GL_LINEAR);
        EXPECT_EQ(min, GL_LINEAR);
    }
    // Texturing ends off; the last name stays bound.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[4]);
    // The staging copies hold the last upload through them and keep the rest.
    EXPECT_EQ(0, std::memcmp(clamp_staging_pixels(), big.data() + 64, 3 * 5 * 4));
    EXPECT_EQ(0, std::memcmp(repeat_staging_pixels(), big.data(), size_t(1024) * 1024 * 4));
    // A smaller upload through the repeat staging copy overwrites only its own 16 bytes. The bytes
    // after it still hold the earlier 1024 x 1024 image.
    upload_texture_repeat(&model_library, int32_t(names[0]), big.data() + 8, 2, 2);
    EXPECT_EQ(0, std::memcmp(repeat_staging_pixels(), big.data() + 8, 16));
    EXPECT_EQ(0, std::memcmp(repeat_staging_pixels() + 16, big.data() + 16, 1000));
    glDeleteTextures(5, names);
}

// The 64 x 64 target after a quad stretched over 50 x 50 pixels with the texture, linearly
// filtered, and blended over grey.
std::vector<uint8_t> draw_stretched(GLuint name) {
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    // The non-white colour modulates the texture, so each colour channel is scaled differently.
    glColor4f(1.0f, 0.8f, 0.6f, 1.0f);
    glBegin(GL_QUADS);
    // Texture coordinates run past 1 (0.1 to 2.3 across, 0.2 to 1.7 up), so the repeat wrap and
    // linear filtering both take part in the sampled colours.
    glTexCoord2f(0.1f, 0.2f), glVertex2f(3, 5);
    glTexCoord2f(2.3f, 0.2f), glVertex2f(53, 5);
    glTexCoord2f(2.3f, 1.7f), glVertex2f(53, 55);
    glTexCoord2f(0.1f, 1.7f), glVertex2f(3, 55);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    std::vector<uint8_t> out(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(TextureUploadTest, GreyImagesTakeHalfTheMemoryAndSampleAlike) {
    std::vector<uint8_t> grey(size_t(16) * 16 * 4);
    for (size_t p = 0; p < grey.size() / 4; ++p) {
        // Equal red, green and blue make the image grey, so the upload stores it as luminance with
        // alpha.
        grey[4 * p] = grey[4 * p + 1] = grey[4 * p + 2] = uint8_t(p * 37 + p / 16);
        grey[4 * p + 3] = uint8_t(p * 11);
    }
    std::vector<uint8_t> tinted = grey;
    // One changed channel makes the image no longer grey, so it must be stored as RGBA8 and read
    // back with that byte intact.
    tinted[4 * 100 + 1] ^= 1;  // one pixel's green off by one
    GLuint names[3];
    glGenTextures(3, names);
    upload_texture_repeat(&model_library, int32_t(names[0]), grey.data(), 16, 16);
    upload_texture_repeat(&model_library, int32_t(names[1]), tinted.data(), 16, 16);
    // The same grey image stored as RGBA8.
    glBindTexture(GL_TEXTURE_2D, names[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The same grey image uploaded straight as RGBA8 serves as the reference for sampling.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    const auto format = [](GLuint name) {
        GLint f = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &f);
        return f;
    };
    EXPECT_EQ(format(names[0]), GL_LUMINANCE8_ALPHA8);
    EXPECT_EQ(format(names[1]), GL_RGBA8);
    EXPECT_EQ(0, std::memcmp(textest::read_texture(int32_t(names[0])).pixels.data(), grey.data(), grey.size()));
    EXPECT_EQ(0, std::memcmp(textest::read_texture(int32_t(names[1])).pixels.data(), tinted.data(), tinted.size()));
    // Filtered, tinted and blended draws of the luminance-alpha texture and the RGBA8 one must
    // match byte for byte.
    EXPECT_EQ(draw_stretched(names[0]), draw_stretched(names[2]));
    glDeleteTextures(3, names);
}

// Grey images of every upload's size (an odd row length, the staging size, the large one) are
// stored as luminance and alpha and read back as they were given.
TEST_F(TextureUploadTest, GreyImagesOfEverySizeReadBackAsGiven) {
    struct Case {
        int32_t width, height;
        void (*upload)(ModelLibrary*, int32_t, const uint8_t*, int32_t, int32_t);
    };
    // The 4096 upload takes no size, so a lambda fits it to the shared signature and ignores width
    // and height.
    const Case cases[] = {{3, 5, upload_texture_clamp},
                          {1024, 1024, upload_texture_repeat},
                          {4096, 4096, [](ModelLibrary* lib, int32_t name, const uint8_t* pixels, int32_t, int32_t) {
                               upload_texture_4096(lib, name, pixels);
                           }}};
    for (const Case& c : cases) {
        const size_t count = size_t(c.width) * size_t(c.height);
        std::vector<uint8_t> grey(count * 4);
        for (size_t p = 0; p < count; ++p) {
            // The divided terms vary the pattern from row to row, so a wrong row length or offset
            // would not read back the same bytes.
            grey[4 * p] = grey[4 * p + 1] = grey[4 * p + 2] = uint8_t(p * 37 + p / 4093);
            grey[4 * p + 3] = uint8_t(p * 11 + p / 251);
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        c.upload(&model_library, int32_t(name), grey.data(), c.width, c.height);
        GLint format = 0;
        // The format is read from whatever is bound, which relies on the upload leaving its name
        // bound.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_LUMINANCE8_ALPHA8) << c.width;
        const textest::TextureImage t = textest::read_texture(int32_t(name));
        ASSERT_EQ(t.pixels.size(), grey.size()) << c.width;
        EXPECT_EQ(0, std::memcmp(t.pixels.data(), grey.data(), grey.size())) << c.width;
        glDeleteTextures(1, &name);
    }
}

TEST_F(TextureUploadTest, NameZeroLoadsTheDefaultTexture) {
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Name 0 binds the default texture, and the upload fills it like any other name.
    upload_texture_repeat(&model_library, 0, pixels, 2, 2);
    const textest::TextureImage t = textest::read_texture(0);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(0, std::memcmp(t.pixels.data(), pixels, 16));
}

TEST_F(TextureUploadTest, ImageLargerThanTheStagingCopyEndsTheProcess) {
    static uint8_t pixels[16];
    // Both a width one past the 1024 staging image and a negative width must end the process with
    // code 34726 and this message.
    EXPECT_FATAL_EXIT(upload_texture_repeat(&model_library, 0, pixels, 1025, 1024), 34726,
                      "texture size outside its staging image");
    EXPECT_FATAL_EXIT(upload_texture_clamp(&model_library, 0, pixels, -2, 2), 34726,
                      "texture size outside its staging image");
}

}  // namespace
