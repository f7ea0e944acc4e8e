// The whole texture set from the object library's seed: every texture pinned by digest, its
// draws and its loading-screen codes, the same on 2 and 8 threads.
#include "models/texture_test_support.h"
#include "support/gl_fixture.h"

#include <cstdio>
#include <string>

#include "support/fatal_exit_line.h"
#include "support/png_writer.h"

namespace {

using textest::TextureSetRun;

// Fixture whose tests share one texture-set run through first_run(), so the long generation
// happens once per process, whichever test asks first.
class TextureSetTest : public gltest::GlTest {
protected:
    // Builds the shared run on first call and returns it after that. The embedded store is loaded
    // before run_texture_set, and the run uses the default OpenMP thread count. Tests may read it
    // but must not change it, since later tests compare against the same object.
    static TextureSetRun& first_run() {
        // Kept for the whole process, so every test sees the same pictures, draws and codes.
        static TextureSetRun* run = nullptr;
        if (!run) {
            run = new TextureSetRun;
            textest::load_embedded_store();
            textest::run_texture_set(run, omp_get_max_threads());
        }
        return *run;
    }
};

// Tiles of 128 pixels: each texture shrunk by point sampling, laid over a grey checker so that
// its transparency shows.
void write_contact_sheet(const TextureSetRun& r, const std::string& path) {
    // Tiles come in slot order, made slots only, then the six named textures. With 38 made slots
    // that is 44 tiles.
    std::vector<const textest::TextureImage*> tiles;
    for (int n = 0; n < 80; ++n)
        if (r.texture_ids[n]) tiles.push_back(&r.slots[n]);
    for (const textest::TextureImage* t : {&r.sprite_128, &r.sprite_32, &r.ring_128, &r.ring_32, &r.field, &r.detail})
        tiles.push_back(t);
    // With 44 tiles the sheet has (44 + 7) / 8 = 6 rows: 8 * 132 = 1056 wide by 6 * 132 = 792
    // high, gaps filled with grey 32.
    const int tile = 128, columns = 8, gap = 4;
    const int rows = int(tiles.size() + columns - 1) / columns;
    const int width = columns * (tile + gap), height = rows * (tile + gap);
    std::vector<uint8_t> rgb(size_t(width) * height * 3, 32);
    for (size_t k = 0; k < tiles.size(); ++k) {
        const textest::TextureImage& t = *tiles[k];
        const int x0 = int(k % columns) * (tile + gap), y0 = int(k / columns) * (tile + gap);
        for (int y = 0; y < tile; ++y)
            for (int x = 0; x < tile; ++x) {
                // Point sampling: a 1024 texture gives row 8 for y = 1, a 4096 texture gives row
                // 32, and a 2 x 2 texture gives row 1 from y = 64 on.
                const uint32_t p = t.pixel(y * t.height / tile, x * t.width / tile);
                // Checker of 16-pixel squares alternating between greys 96 and 160.
                const int back = ((x / 16 + y / 16) % 2) ? 96 : 160;
                // pixel() copies the bytes R, G, B, A into a word, so on a little-endian host
                // alpha is the top byte and red the lowest.
                const int a = int(p >> 24);
                uint8_t* out = &rgb[(size_t(y0 + y) * width + x0 + x) * 3];
                // Blends each channel over the checker. For example, channel 255 with alpha 127
                // over grey 96 gives (255 * 127 + 96 * 128) / 255 = 175.
                for (int c = 0; c < 3; ++c) out[c] = uint8_t((int((p >> (8 * c)) & 255u) * a + back * (255 - a)) / 255);
            }
    }
    // The sheet is only for looking at; a failed write fails the test, but only after the digests
    // have been checked.
    EXPECT_TRUE(pngout::write_rgb_png(path, width, height, rgb));
}

// Pinned digests of one slot's texture and of its small copy; small_copy 0 means the small copy is
// not checked.
struct SlotDigest {
    int32_t slot;
    uint64_t picture, small_copy;
};

// Slot 24's small name is its own; slots 9 and 23 are 2 x 2.
constexpr SlotDigest slot_digests[] = {
    {0, 0x041ee92e0ac31228ull, 0xf9cb592d11c1958cull},  {1, 0xb0f65bc78ac02cf7ull, 0xec9cd7c52bc051dfull},
    {2, 0xda9bb7f047b0b729ull, 0x30229e361b834f88ull},  {3, 0x4b33839844acdef3ull, 0x6afaa8ab28b8dae3ull},
    {4, 0x35cd096f9e032313ull, 0xe4ecc184568e0513ull},  {5, 0x51c2b9a4634c57f6ull, 0x9a0cf12e0539e986ull},
    {6, 0x532313cbc516868aull, 0xb5059489780b194aull},  {7, 0xb40ca57020aa9197ull, 0x8dd69d94be409503ull},
    {8, 0x4001cbb2d7fc45c3ull, 0x14225a9a18980e07ull},  {9, 0x3b70dc5b2eef35a3ull, 0x3b70dc5b2eef35a3ull},
    {10, 0x874580ee49d75b6full, 0x9ee6a8a4a4889abfull}, {11, 0x97efa14d3da00b9dull, 0x47a09a61d62a7e9bull},
    {12, 0xe16ac39d3a742822ull, 0x8f7bd7db67a66000ull}, {13, 0x791c0b3a55923b69ull, 0x26381db8d1edf090ull},
    {14, 0xe876ffba20846aa7ull, 0x3c6011cdb30bcc9full}, {15, 0xbbab5d0af9b6b4b3ull, 0xf5093a4624f5133aull},
    {16, 0x0fd76a5692e1ca1dull, 0x4190f67fa4eb365eull}, {17, 0xd6385e9556e2ce59ull, 0x2dfeecbaf0030065ull},
    {18, 0x9bad9d8e9368b1a8ull, 0x288a697dc6adb16dull}, {19, 0x87175bcf254bdcd0ull, 0x6c853880637ffc52ull},
    {20, 0xa5f92f767086ff17ull, 0x4243d98b9e246efeull}, {21, 0xd30af21d5888ffe1ull, 0xa8be8bfa23a52873ull},
    {22, 0xa125c005af694091ull, 0x19fbf5c58539f68dull}, {23, 0x295f8d022d7d7523ull, 0},
    {24, 0xc4e8abfa4543d433ull, 0xc4e8abfa4543d433ull}, {25, 0x41ae6679dd87a93eull, 0x75f2bb4ad868930aull},
    {26, 0x13d2c452f58481caull, 0x6cdef2d857de83efull}, {27, 0x5c7765d7031bd413ull, 0x5cdc61240cdfc5f2ull},
    {28, 0x88d7e6aaad0a5f3eull, 0xeb7be16e03bc5a5eull}, {29, 0x993846d79ef6a0c7ull, 0x5cfb013483d31f15ull},
    {30, 0xd096ddda048d8531ull, 0x68c97cdb3062b04bull}, {31, 0xdfd1b4e3eeaf16f0ull, 0x6179ed4a47ff0756ull},
    {32, 0x17c2f8d8cbcc1085ull, 0xab9c6a98e891ea58ull}, {33, 0xca2980e086211256ull, 0x5839b16f447ef25bull},
    {34, 0xcfaf173be3db3b06ull, 0x9bc4919e78caf922ull}, {35, 0x19eeff3a2cfb2c88ull, 0x9027cd53dde8ce93ull},
    {36, 0x3c5fa6f7984bc453ull, 0xdcc6b984deb26338ull}, {40, 0x3a123a1f65a78d9bull, 0xdc1b454ef13f3428ull},
};

// A named texture of the run, picked by a pointer to member, with its expected width and digest.
struct NamedDigest {
    const char* name;
    const textest::TextureImage TextureSetRun::*image;
    int32_t size;
    uint64_t digest;
};

const NamedDigest other_digests[] = {
    {"sprite_texture_128", &TextureSetRun::sprite_128, 128, 0x45d37b5aef6dbc63ull},
    {"sprite_texture_32", &TextureSetRun::sprite_32, 32, 0x7e35dac5518c2783ull},
    {"ring_sprite_texture_128", &TextureSetRun::ring_128, 128, 0xe2b7128aee732623ull},
    {"ring_sprite_texture_32", &TextureSetRun::ring_32, 32, 0x0fcd56645c8e5c83ull},
    {"field_texture_4096", &TextureSetRun::field, 4096, 0x2ae1075c95afe74cull},
    {"detail_texture_4096", &TextureSetRun::detail, 4096, 0x3c2087c92a9fe665ull},
};

// Every texture of a run against the pinned digests.
void expect_pinned_pictures(const TextureSetRun& r, const char* what) {
    // The table covers slots 0 to 36 and 40, which is 38 slots and matches texture_count.
    for (const SlotDigest& d : slot_digests) {
        // The digest is FNV-1a over the read-back RGBA bytes; `what` names the run in failure
        // messages.
        EXPECT_EQ(textest::digest(r.slots[d.slot].pixels), d.picture) << what << " slot " << d.slot;
        if (d.small_copy != 0) {
            EXPECT_EQ(textest::digest(r.small[d.slot].pixels), d.small_copy) << what << " small copy " << d.slot;
        }
    }
    for (const NamedDigest& d : other_digests) {
        // Only the width is checked here; the height is covered only by the digest.
        EXPECT_EQ((r.*d.image).width, d.size) << d.name;
        EXPECT_EQ(textest::digest((r.*d.image).pixels), d.digest) << what << " " << d.name;
    }
}

TEST_F(TextureSetTest, EveryTextureMatchesItsDigest) {
    const TextureSetRun& r = first_run();
    expect_pinned_pictures(r, "default threads");
    // Written after the checks, into the build directory named by the macro.
    write_contact_sheet(r, std::string(QUELB_BUILD_DIR) + "/textures_contact_sheet.png");
}

TEST_F(TextureSetTest, DrawsCountAndNames) {
    const TextureSetRun& r = first_run();
    // The draw count must match exactly; any change in the random draws of generation moves it.
    EXPECT_EQ(r.draws, 62427523);
    EXPECT_EQ(r.texture_count, 38);
    EXPECT_TRUE(r.large_image_freed);
    for (int32_t n = 0; n < 80; ++n) {
        // Exactly slots 0 to 36 and 40 have names, 38 in all; every other slot up to 79 stays 0.
        const bool made = n <= 36 || n == 40;
        EXPECT_EQ(r.texture_ids[n] != 0, made) << n;
        // Every made slot has a small name except slot 23.
        EXPECT_EQ(r.small_texture_ids[n] != 0, made && n != 23) << n;
    }
    // Slot 24's small name is the same texture name as its full one.
    EXPECT_EQ(r.small_texture_ids[24], r.texture_ids[24]);
}

TEST_F(TextureSetTest, SizesAndTheSmallCopies) {
    const TextureSetRun& r = first_run();
    for (const SlotDigest& d : slot_digests) {
        // The three 2 x 2 slots have no 128-wide reduction to check. Slot 9's copy is itself, 23
        // has none, and 24 shares its name.
        const bool tiny = d.slot == 9 || d.slot == 23 || d.slot == 24;
        EXPECT_EQ(r.slots[d.slot].width, tiny ? 2 : 1024) << d.slot;
        EXPECT_EQ(r.slots[d.slot].height, tiny ? 2 : 1024) << d.slot;
        if (tiny) continue;
        // Every eighth pixel of every eighth row.
        const textest::TextureImage& small = r.small[d.slot];
        ASSERT_EQ(small.width, 128) << d.slot;
        for (int32_t j = 0; j < 128; ++j)
            for (int32_t i = 0; i < 128; ++i)
                ASSERT_EQ(small.pixel(j, i), r.slots[d.slot].pixel(8 * j, 8 * i)) << d.slot << " " << j << "," << i;
    }
}

TEST_F(TextureSetTest, TinySlots) {
    const TextureSetRun& r = first_run();
    // i walks the four pixels (0,0), (0,1), (1,0), (1,1) through i / 2 and i % 2.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.slots[24].pixel(i / 2, i % 2), pack_rgba(255, 255, 255, 255)) << i;
        // Slot 23 is the first four pixels of slot 22's first row.
        EXPECT_EQ(r.slots[23].pixel(i / 2, i % 2), r.slots[22].pixel(0, i)) << i;
        // Slot 9: white or black dots, half transparent.
        EXPECT_EQ(r.slots[9].pixel(i / 2, i % 2) >> 24, 127u) << i;
    }
    // Compares whole byte vectors; this matches the equal pair of digests pinned for slot 9.
    EXPECT_EQ(r.small[9].pixels, r.slots[9].pixels);
}

TEST_F(TextureSetTest, SpritesAndTheirReductions) {
    const TextureSetRun& r = first_run();
    for (const auto* pair : {&r.sprite_128, &r.ring_128}) {
        const textest::TextureImage& big = *pair;
        const textest::TextureImage& small = pair == &r.sprite_128 ? r.sprite_32 : r.ring_32;
        for (int32_t j = 0; j < 32; ++j)
            for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(small.pixel(j, i), big.pixel(4 * j, 4 * i)) << j << "," << i;
        EXPECT_EQ(small.pixel(16, 16), big.pixel(64, 64));
    }
    // The innermost ring is the brightest; the centre stays clear; ring 60 is the darkest.
    EXPECT_EQ(r.sprite_128.pixel(64, 64), 0u);
    // One row below the centre is the innermost ring.
    EXPECT_EQ(r.sprite_128.pixel(65, 64), pack_rgba(255, 255, 255, 127));
    // Row 124 is 60 rows from the centre.
    EXPECT_EQ(r.sprite_128.pixel(124, 64), pack_rgba(78, 78, 78, 39));
    EXPECT_EQ(r.sprite_128.pixel(0, 0), 0u);
    // The disc sprite leaves gaps between its rings that the ring sprite fills.
    int32_t gaps_disc = 0, gaps_ring = 0;
    // The window 10 to 117 holds the whole disc of radius 50 around (64, 64), which spans 14 to
    // 114.
    for (int32_t y = 10; y < 118; ++y)
        for (int32_t x = 10; x < 118; ++x) {
            const int32_t dx = x - 64, dy = y - 64;
            // Pixels outside radius 50 and the centre, which is always clear, are left out.
            if (dx * dx + dy * dy > 50 * 50 || (x == 64 && y == 64)) continue;
            gaps_disc += r.sprite_128.pixel(y, x) == 0u;
            gaps_ring += r.ring_128.pixel(y, x) == 0u;
        }
    EXPECT_GT(gaps_disc, 0);
    // The ring sprite must have fewer clear pixels in the same disc than the disc sprite.
    EXPECT_LT(gaps_ring, gaps_disc);
}

TEST_F(TextureSetTest, PicturesOfTheSlots) {
    const TextureSetRun& r = first_run();
    // Slot 1's border is cleared; slot 6 is opaque black but for the shape holes.
    for (int32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(r.slots[1].pixel(0, i), 0u);
        ASSERT_EQ(r.slots[1].pixel(1023, i), 0u);
        ASSERT_EQ(r.slots[1].pixel(i, 0), 0u);
        ASSERT_EQ(r.slots[1].pixel(i, 1023), 0u);
    }
    int32_t holes = 0;
    // Walks all 1,048,576 pixels of slot 6; each must be opaque black or all zero.
    for (size_t p = 0; p < size_t(1024) * 1024; ++p) {
        const uint32_t v = r.slots[6].pixel(int32_t(p / 1024), int32_t(p % 1024));
        ASSERT_TRUE(v == pack_rgba(0, 0, 0, 255) || v == 0u);
        holes += v == 0u;
    }
    // More than 10000 holes, about 1% of the picture.
    EXPECT_GT(holes, 10000);
    // The interference fields keep alpha 100 where neither disc nor speck touched them, and the
    // even slot only adds transparent white to its odd twin.
    for (int32_t a : {11, 25}) {
        const textest::TextureImage& odd = r.slots[a];
        const textest::TextureImage& even = r.slots[a + 1];
        int32_t field = 0, specks = 0;
        for (int32_t row = 0; row < 1024; ++row)
            for (int32_t col = 0; col < 1024; ++col) {
                const uint32_t o = odd.pixel(row, col), e = even.pixel(row, col);
                // Every pixel of the odd slot is either in the field at alpha 100 or transparent
                // white.
                ASSERT_TRUE((o >> 24) == 100u || o == pack_rgba(255, 255, 255, 0)) << a;
                // Where the pair differs, the even slot always holds transparent white.
                if (o != e) {
                    ASSERT_EQ(e, pack_rgba(255, 255, 255, 0));
                    ++specks;
                }
                field += (o >> 24) == 100u;
            }
        EXPECT_GT(field, 1000) << a;
        EXPECT_GT(specks, 100) << a;
    }
    // The wave texture: white opaque where its mask is set, softened greys, and its last row and
    // column clear.
    for (int32_t i = 0; i < 1024; ++i) {
        // Only alpha is checked on the last row and column.
        ASSERT_EQ(r.slots[40].pixel(1023, i) >> 24, 0u);
        ASSERT_EQ(r.slots[40].pixel(i, 1023) >> 24, 0u);
    }
    // The detail texture's greys are 0 or at least 200.
    for (size_t p = 0; p < size_t(4096) * 4096; p += 97) {
        const uint32_t v = r.detail.pixel(int32_t(p / 4096), int32_t(p % 4096));
        const uint32_t g = v & 255u;
        ASSERT_TRUE(g == 0u || g >= 200u) << p;
        // Green equals red, so the sampled pixels are grey.
        ASSERT_EQ((v >> 8) & 255u, g);
    }
}

TEST_F(TextureSetTest, LoadingScreenCodesInOrder) {
    struct Run {
        int32_t code, count;
    };
    // Runs of equal codes in the order shown, each with its length.
    std::vector<Run> expected = {{32, 8}, {33, 30}, {34, 11}, {35, 10}, {36, 1}, {37, 11}, {39, 1}, {38, 10},
                                 {40, 1}, {41, 1},  {42, 1},  {43, 1},  {44, 1}, {45, 1},  {46, 1}, {47, 8},
                                 {48, 1}, {49, 1},  {50, 8},  {51, 1},  {52, 1}, {53, 1},  {54, 1}, {55, 1},
                                 {56, 11}, {57, 1}, {58, 16}, {59, 1},  {60, 5}, {61, 1}};
    // Six repeats of the same four-run group.
    for (int pair = 0; pair < 6; ++pair)
        for (Run run : {Run{62, 1}, Run{63, 100}, Run{64, 1}, Run{65, 2000}}) expected.push_back(run);
    for (Run run : {Run{66, 1}, Run{67, 11}, Run{68, 1}}) expected.push_back(run);
    // Then six repeats of a seven-run group.
    for (int pair = 0; pair < 6; ++pair)
        for (Run run : {Run{69, 1}, Run{70, 103}, Run{71, 2}, Run{72, 94}, Run{74, 1}, Run{73, 2000}, Run{75, 1}})
            expected.push_back(run);
    for (Run run : {Run{91, 1}, Run{93, 205}, Run{95, 103}, Run{96, 103}, Run{97, 8}, Run{98, 103}, Run{99, 103},
                    Run{76, 1}, Run{77, 2}, Run{78, 1}, Run{79, 2}, Run{80, 1}, Run{81, 1}, Run{82, 41}, Run{83, 1},
                    Run{84, 50}, Run{85, 1}, Run{90, 410}})
        expected.push_back(run);
    std::vector<Run> shown;
    // Run-length encodes the recorded codes; for example, 32, 32, 33 becomes {32, 2}, {33, 1}.
    for (int32_t c : first_run().codes) {
        if (!shown.empty() && shown.back().code == c)
            ++shown.back().count;
        else
            shown.push_back(Run{c, 1});
    }
    // The sizes are checked first, so the loop below never indexes past either vector.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].code, expected[i].code) << i;
        EXPECT_EQ(shown[i].count, expected[i].count) << i << " code " << expected[i].code;
    }
}

// The pictures made ahead on their own thread: the same pictures, draws and codes.
TEST_F(TextureSetTest, PicturesMadeAheadAreTheSame) {
    // A separate run on the default thread count. It resets the library's ids and work image
    // first, so the shared run's read-back pictures are untouched.
    TextureSetRun run;
    textest::run_texture_set(&run, omp_get_max_threads(), true);
    EXPECT_EQ(run.draws, 62427523);
    expect_pinned_pictures(run, "made ahead");
    // The codes must match the shared run exactly, including their order.
    EXPECT_EQ(run.codes, first_run().codes);
}

// Without its thread the pictures would be waited for with no frame drawn: the process ends.
TEST(TexturePreworkDeathTest, ThreadNotCreatedEndsTheProcess) {
    // The block sets the platform to refuse new threads and then asks for the prework thread; the
    // macro expects the process to end with 909 and the message given.
    EXPECT_FATAL_EXIT(
        {
            plat::refuse_thread_creation = true;
            start_texture_prework();
        },
        909, "texture prework thread not created");
}

// The parallel loops give the same pictures on any number of threads. The first run's count is
// not run again: its pictures are checked as they are.
TEST_F(TextureSetTest, SamePicturesOnTwoAndEightThreads) {
    // Under ThreadSanitizer the thread-count variations are not run.
    if (textest::under_thread_sanitizer) GTEST_SKIP() << "OpenMP's threads are invisible to the sanitizer";
    const int first_threads = omp_get_max_threads();
    for (int threads : {2, 8}) {
        // When the default count is 2 or 8, the shared run stands in for that count instead of
        // generating again.
        if (threads == first_threads) {
            EXPECT_EQ(first_run().draws, 62427523) << threads;
            expect_pinned_pictures(first_run(), "first run");
            continue;
        }
        TextureSetRun run;
        // Each run sets the OpenMP thread count for itself and restores the previous count
        // afterwards.
        textest::run_texture_set(&run, threads);
        EXPECT_EQ(run.draws, 62427523) << threads;
        expect_pinned_pictures(run, threads == 2 ? "2 threads" : "8 threads");
    }
}

}  // namespace
