// The two animated level textures (modes by level, halves, border fades) and the snapshot
// point grid of render job 0.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gl/line_buffer.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/stream_draws_support.h"
#include "models/texture_test_support.h"
#include "models/textures/level_texture.h"
#include "models/textures/snapshot_grid.h"
#include "support/fatal_exit_line.h"

namespace {

struct Images {
    uint64_t a, b;
};

// Hashes the whole of both images, so any changed byte shows up.
Images images_of(const LevelTexture& lt) {
    return Images{textest::fnv1a(lt.image_a, sizeof lt.image_a), textest::fnv1a(lt.image_b, sizeof lt.image_b)};
}

// Kept on the heap: each image is 512 * 512 * 4 = 1,048,576 bytes, as at() indexes it.
std::unique_ptr<LevelTexture> generated(int32_t level_number, float phase) {
    auto lt = std::make_unique<LevelTexture>();
    generate_level_texture_half(lt.get(), 0, level_number, phase);
    generate_level_texture_half(lt.get(), 1, level_number, phase);
    return lt;
}

uint8_t at(const uint8_t* image, int32_t row, int32_t column, int32_t channel) {
    // RGBA rows of 512 pixels: row 1, column 2, channel 3 is byte (512 + 2) * 4 + 3 = 2059.
    return image[(row * 512 + column) * 4 + channel];
}

TEST(LevelTexture, ConstructionSeedsEverySlotAndMakesBothHalves) {
    auto lt = std::make_unique<LevelTexture>();
    // Filling the struct with 0x5a first means any field that init leaves unset fails the checks
    // below.
    std::memset(lt.get(), 0x5a, sizeof *lt);
    set_live_rand(true);
    crt_srand(17);
    init_level_texture(lt.get(), 0.25f);
    EXPECT_EQ(count_live_steps(17, crt_rand_state), 512);
    crt_srand(17);
    for (const EffectSlot& slot : lt->effect_slot_table) {
        // Reseeding with 17 and drawing again shows that the slots take their seeds from
        // successive draws, in table order.
        EXPECT_EQ(slot.seed, crt_rand());
        EXPECT_EQ(slot.live, 0);
        EXPECT_EQ(slot.kind, 0);
        EXPECT_EQ(slot.corners[11], 0.0f);
    }
    EXPECT_EQ(lt->effect_count, 0);
    const Images level0 = images_of(*generated(0, 0.25f));
    // Construction builds both halves as level 0 at the given phase.
    EXPECT_EQ(images_of(*lt).a, level0.a);
    EXPECT_EQ(images_of(*lt).b, level0.b);
}

TEST(LevelTexture, ModeFollowsEveryOtherPairOfLevels) {
    const Images mode0 = images_of(*generated(0, 0.25f));
    const Images mode1 = images_of(*generated(2, 0.25f));
    EXPECT_EQ(mode0.a, 0x157d102a3e4fd83aull);
    EXPECT_EQ(mode0.b, 0x4eb9cdcae3320d17ull);
    EXPECT_EQ(mode1.a, 0xcac043a197e73c20ull);
    EXPECT_EQ(mode1.b, 0xd67d9cff012276bcull);
    // The mode is (level / 2) % 2: levels 0, 1, 4, 5 and 8 give mode 0, and levels 2, 3, 6 and 7
    // give mode 1. Only image A is compared for the other levels.
    for (int32_t level_number : {1, 4, 5, 8}) {
        EXPECT_EQ(images_of(*generated(level_number, 0.25f)).a, mode0.a) << level_number;
    }
    for (int32_t level_number : {3, 6, 7}) {
        EXPECT_EQ(images_of(*generated(level_number, 0.25f)).a, mode1.a) << level_number;
    }
    // Another phase moves the picture.
    EXPECT_NE(images_of(*generated(0, 0.75f)).a, mode0.a);
}

TEST(LevelTexture, ModeOneHasNoThirdValue) {
    auto lt = generated(2, 0.4f);
    // In mode 1, channel 2 of image A is 255 for every pixel.
    for (int32_t i = 0; i < 512 * 512; ++i) ASSERT_EQ(lt->image_a[i * 4 + 2], 255) << i;
}

TEST(LevelTexture, BorderFades) {
    for (int32_t level_number : {0, 2}) {
        auto lt = generated(level_number, 0.3f);
        for (const uint8_t* image : {lt->image_a, lt->image_b}) {
            // Alpha is 0 on every edge, including the corners.
            EXPECT_EQ(at(image, 0, 0, 3), 0);
            EXPECT_EQ(at(image, 511, 511, 3), 0);
            EXPECT_EQ(at(image, 0, 300, 3), 0);
            EXPECT_EQ(at(image, 300, 511, 3), 0);
        }
        // Image B's alpha is its grey, faded at the border.
        const uint8_t* b = lt->image_b;
        EXPECT_EQ(at(b, 13, 13, 3), at(b, 13, 13, 0));
        EXPECT_EQ(at(b, 256, 499, 3), at(b, 256, 499, 0));
        // Row 12 is at the end of the fade, so its alpha equals the grey or is one below it.
        const int32_t grey = at(b, 12, 100, 0), alpha = at(b, 12, 100, 3);
        EXPECT_TRUE(alpha == grey || alpha == grey - 1) << grey << " " << alpha;
        // Rows 6 and 505 are each 6 from an edge, so alpha is about half the grey: a grey of 200
        // gives 100.
        EXPECT_EQ(at(b, 6, 200, 3), int32_t(6.0f * 0.083333336f * float(at(b, 6, 200, 0))));
        EXPECT_EQ(at(b, 505, 200, 3), int32_t(6.0f * 0.083333336f * float(at(b, 505, 200, 0))));
    }
}

TEST(LevelTexture, EachHalfWritesItsOwnRows) {
    struct Case {
        int32_t half, first_row;
    };
    const auto whole = generated(0, 0.6f);
    // Half 0 writes rows 0 to 255 and half 1 writes rows 256 to 511. Half 7 writes the same rows
    // as half 0.
    for (const Case& c : {Case{0, 0}, Case{1, 256}, Case{7, 0}}) {
        auto lt = std::make_unique<LevelTexture>();
        std::memset(lt->image_a, 0xee, sizeof lt->image_a);
        std::memset(lt->image_b, 0xee, sizeof lt->image_b);
        generate_level_texture_half(lt.get(), c.half, 0, 0.6f);
        for (int32_t row = 0; row < 512; ++row) {
            const bool mine = row >= c.first_row && row < c.first_row + 256;
            // A row is 512 * 4 = 2048 bytes. Rows a half does not write keep the 0xee fill in
            // image B.
            const size_t offset = size_t(row) * 2048;
            if (mine)
                ASSERT_EQ(0, std::memcmp(lt->image_a + offset, whole->image_a + offset, 2048)) << c.half << " " << row;
            else
                ASSERT_EQ(lt->image_b[offset + 100], 0xee) << c.half << " " << row;
        }
    }
}

// ---- Snapshot point grid ----------------------------------------------------------------------

struct SnapshotGridTest : ::testing::Test {
    void SetUp() override {
        reset_render_jobs();
        // Buffer b is filled with b * 20, so a point's colour shows which buffer it was read from:
        // buffer 5 gives 100 / 255.
        for (int32_t b = 0; b < k_snapshot_ring_size; ++b) fill_ring(b, uint8_t(b * 20));
    }
    static void fill_ring(int32_t buffer, uint8_t value) {
        std::memset(model_library.snapshot_ring[buffer], value, k_snapshot_bytes);
    }
    // Points are read from where job 0 starts in the line buffer, three floats each.
    static const float* colour(int32_t point) { return line_buffer.colors + render_job_start[0] + point * 3; }
    static const float* position(int32_t point) { return line_buffer.positions + render_job_start[0] + point * 3; }
    static void convert(uint32_t frame, bool invert, bool halve, bool doubled, bool threshold) {
        job_point_count = 0;
        // Records job 0 the same way as the real job: its start before conversion and its point
        // count after.
        render_job_start[0] = line_buffer_index;
        convert_image_to_point_grid(&model_library, frame, invert, halve, doubled, threshold);
        render_job_count[0] = job_point_count;
    }
};

TEST_F(SnapshotGridTest, ReadsTheSnapshotOfTenFramesBefore) {
    struct Case {
        uint32_t frame;
        int32_t buffer;
    };
    // The cases expect buffer 0 for frames 0, 10 and 1000, and buffer 5 for frame 25; each frame
    // gives a grid of 100 * 100 points.
    for (const Case& c : {Case{0, 0}, Case{10, 0}, Case{11, 1}, Case{19, 9}, Case{25, 5}, Case{1000, 0}}) {
        convert(c.frame, false, false, false, false);
        EXPECT_EQ(render_job_count[0], 10000);
        EXPECT_FLOAT_EQ(colour(0)[0], float(c.buffer * 20) / 255.0f) << c.frame;
    }
}

TEST_F(SnapshotGridTest, RowsAlongXColumnsDownY) {
    uint8_t* image = model_library.snapshot_ring[0];
    // The snapshot is 100 pixels square, RGB, with 300 bytes per row.
    image[99 * 300 + 99 * 3 + 1] = 255;  // row 99, column 99, green
    convert(0, false, false, false, false);
    // Point index is row * 100 + column, with x = -0.5 + row * 0.01 and y = 0.5 - column * 0.01.
    // The last point, row 99 and column 99, is at (0.49, -0.49).
    EXPECT_EQ(position(0)[0], -0.5f);
    EXPECT_EQ(position(0)[1], 0.5f);
    EXPECT_EQ(position(0)[2], 0.0f);
    const int32_t last = 99 * 100 + 99;
    EXPECT_FLOAT_EQ(position(last)[0], 0.49f);
    EXPECT_FLOAT_EQ(position(last)[1], -0.49f);
    EXPECT_EQ(colour(last)[1], 1.0f);
    EXPECT_FLOAT_EQ(position(1)[1], 0.49f);   // the next column
    EXPECT_FLOAT_EQ(position(100)[0], -0.49f);  // the next row
}

TEST_F(SnapshotGridTest, Treatments) {
    struct Case {
        uint8_t value;
        bool invert, halve, doubled, threshold;
        float expected;
    };
    // Halving wins over doubling, doubling clamps at 1, and thresholding turns values above 0.5
    // white. For example 129 / 255 goes to 1, while 127 / 255 and an exact 0.5 go to 0. Inverting
    // comes before the threshold, so inverted white is black.
    const Case cases[] = {
        {102, false, false, false, false, float(102.0 / 255.0)},
        {102, true, false, false, false, float(1.0 - double(float(102.0 / 255.0)))},
        {102, false, true, true, false, float(102.0 / 255.0) * 0.5f},  // halving wins
        {200, false, false, true, false, 1.0f},                       // doubled and clamped
        {100, false, false, true, false, float(100.0 / 255.0) * 2.0f},
        {255, false, true, false, true, 0.0f},  // an average of exactly 0.5 is black
        {129, false, false, false, true, 1.0f},
        {127, false, false, false, true, 0.0f},
        {255, true, false, false, true, 0.0f},  // white inverted and thresholded
        {0, true, false, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        fill_ring(0, c.value);
        convert(3, c.invert, c.halve, c.doubled, c.threshold);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(colour(4321)[k], c.expected) << int(c.value) << c.invert << c.halve << c.doubled << c.threshold;
    }
}

TEST_F(SnapshotGridTest, JobZeroTakesTheZonesTreatmentFromTheSeededTable) {
    fill_ring(0, 70);
    const float plain = float(70.0 / 255.0);
    line_buffer_index = 300;  // points of earlier jobs
    // Keys 9..12 read 23034, 5705, 29087, 22225: inverted only.
    record_snapshot_grid_job(&model_library, 5, 9);
    // The job starts at the current index, 300, and adds 10000 points of three floats each.
    EXPECT_EQ(render_job_start[0], 300);
    EXPECT_EQ(render_job_count[0], 10000);
    EXPECT_EQ(line_buffer_index, 300 + 30000);
    EXPECT_EQ(colour(0)[0], float(1.0 - double(plain)));
    // Keys 10..13 are all odd: untouched. Key 1009 reads the entries of key 9.
    record_snapshot_grid_job(&model_library, 5, 10);
    EXPECT_EQ(colour(9999)[2], plain);
    record_snapshot_grid_job(&model_library, 5, 1009);
    EXPECT_EQ(colour(9999)[2], float(1.0 - double(plain)));
    // Keys 1..4 read 1528, 3822, 22162, 13101: halved (not doubled) and thresholded.
    fill_ring(0, 255);
    // White halved is 0.5, which the threshold turns black, as in the treatment cases.
    record_snapshot_grid_job(&model_library, 5, 1);
    EXPECT_EQ(colour(0)[1], 0.0f);
}

TEST_F(SnapshotGridTest, FullLineBufferEndsTheProcess) {
    // A line buffer with room for only 50 more points cannot hold a 10000-point grid, so the
    // conversion must end the process with the expected code and message.
    EXPECT_FATAL_EXIT(
        {
            line_buffer_index = line_buffer_floats - 3 * 50;
            convert(0, false, false, false, false);
        },
        5421, "line buffer or job points full");
}

}  // namespace
