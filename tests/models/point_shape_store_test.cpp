// Loading the sampled point-shape store: the real image, and images that must be refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "models/model_library.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"

namespace {

// Zero-initialised; the loader touches only the store fields.
ModelLibrary scratch;

// Appends n raw bytes from p in host byte order, so every image built here carries the machine's
// own int32 and float layout.
void put(std::vector<unsigned char>& out, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

// An image with the given point counts (point k of sample s at (s, k) coloured by s / 255)
// and bounds +-(s + 1), with `extra` bytes added (or removed when negative) at the end.
std::vector<unsigned char> make_image(int32_t n, const std::vector<int32_t>& counts, int extra = 0) {
    // Writes the sample count n, then for each entry of counts its int32 point count and that many
    // SamplePoint records, then one 32-byte bounds record of eight floats per entry; n is written
    // apart from counts.size(), so a case can make them disagree.
    std::vector<unsigned char> out;
    put(out, &n, 4);
    for (size_t s = 0; s < counts.size(); ++s) {
        put(out, &counts[s], 4);
        for (int32_t k = 0; k < counts[s]; ++k) {
            const SamplePoint p{float(s), float(k), float(s) / 255.0f, 0.5f, 1.0f};
            put(out, &p, sizeof p);
        }
    }
    for (size_t s = 0; s < counts.size(); ++s) {
        const float h = float(s + 1);
        // For s = 2, h = 3: the first corner's x is -3 and the third's y is 3, as the copy test
        // reads back.
        const float corners[8] = {-h, h, -h, -h, h, h, h, -h};
        put(out, corners, sizeof corners);
    }
    // A negative extra of -40 on make_image(1, {3}) removes more than the 32-byte bounds record,
    // so part of the points go too.
    if (extra >= 0)
        out.insert(out.end(), size_t(extra), 0);
    else
        out.resize(out.size() - size_t(-extra));
    return out;
}

// The image with the int32 at byte `offset` replaced.
std::vector<unsigned char> with_count(std::vector<unsigned char> image, size_t offset, int32_t value) {
    // Offset 4 is the first sample's point count, just after the sample count.
    std::memcpy(image.data() + offset, &value, 4);
    return image;
}

// The checker returns an empty optional for a sound image, else the reason for refusal; the huge
// count is refused for its range, not for the size it implies.
TEST(PointShapeStore, ChecksEveryCountAgainstTheImageSize) {
    using Refusal = std::optional<plat::ExitPlace>;
    const Refusal sound;
    const Refusal without_samples = plat::ExitPlace::point_store_without_samples;
    const Refusal too_many_samples = plat::ExitPlace::point_store_too_many_samples;
    const Refusal sample_size = plat::ExitPlace::point_store_sample_size;
    const Refusal size_mismatch = plat::ExitPlace::point_store_size_mismatch;
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        Refusal expected;
    };
    const std::vector<int32_t> hundred(100, 0);
    const std::vector<int32_t> hundred_one(101, 0);
    // The cut case declares three samples but gives one count of 2; trimming 32 bytes drops its
    // only bounds record, so the bytes end just where the second count is due.
    const Case cases[] = {
        {"two samples", make_image(2, {3, 0}), sound},
        {"a hundred empty samples", make_image(100, hundred), sound},
        {"a sample of 16,384 points", make_image(1, {16384}), sound},
        {"no sample", make_image(0, {}), without_samples},
        {"a negative sample count", make_image(-1, {}), without_samples},
        {"101 samples", make_image(101, hundred_one), too_many_samples},
        {"a sample of 16,385 points", make_image(1, {16385}), sample_size},
        {"a negative point count", make_image(2, {4, -1}), sample_size},
        {"one byte short of the bounds", make_image(2, {3, 5}, -1), size_mismatch},
        {"one byte too many", make_image(2, {3, 5}, 1), size_mismatch},
        {"points cut off", make_image(1, {3}, -40), size_mismatch},
        {"the image ends where a count is due", make_image(3, {2}, -32), size_mismatch},
        {"a huge count", with_count(make_image(1, {0}), 4, INT32_MAX), sample_size},
    };
    for (const Case& c : cases) {
        // Every case fails on the same line, so the trace names which one did.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_point_shape_image(c.image.data(), c.image.size()), c.expected);
    }
    // Three bytes cannot hold the leading int32 and count as a size mismatch; a null pointer of
    // length 0 counts as having no samples instead.
    const unsigned char three[3] = {1, 0, 0};
    EXPECT_EQ(check_point_shape_image(three, 3), size_mismatch);
    EXPECT_EQ(check_point_shape_image(nullptr, 0), without_samples);
}

// Point 3 of sample 2 must read (2, 3) with r = 2 / 255; the empty middle sample checks that a
// zero count moves the reader on to the next count.
TEST(PointShapeStore, CopiesCountsPointsAndBounds) {
    const std::vector<unsigned char> img = make_image(3, {2, 0, 4});
    scratch.bturtles_data = img.data();
    scratch.bturtles_size = img.size();
    load_point_shape_store(&scratch);
    EXPECT_EQ(scratch.sample_count, 3);
    EXPECT_EQ(scratch.sample_point_counts[0], 2);
    EXPECT_EQ(scratch.sample_point_counts[1], 0);
    EXPECT_EQ(scratch.sample_point_counts[2], 4);
    const SamplePoint& p = scratch.sample_points[2][3];
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.r, 2.0f / 255.0f);
    EXPECT_EQ(p.b, 1.0f);
    EXPECT_EQ(scratch.sample_bounds[2].c0.x, -3.0f);
    EXPECT_EQ(scratch.sample_bounds[2].c2.y, 3.0f);
    EXPECT_EQ(scratch.sample_bounds[1].c3.y, -2.0f);
}

TEST(PointShapeStore, LoadsTheEmbeddedImage) {
    plat::ResourceBytes r;
    ASSERT_TRUE(plat::find_resource("BTURTLES", "TBIN", &r));
    scratch.bturtles_data = r.data;
    scratch.bturtles_size = r.size;
    // Slot 99 lies past the 99 samples; clearing it before and checking it after shows no count
    // was written there.
    scratch.sample_point_counts[99] = 0;
    load_point_shape_store(&scratch);
    ASSERT_EQ(scratch.sample_count, 99);
    int32_t total = 0;
    for (int s = 0; s < 99; ++s) total += scratch.sample_point_counts[s];
    EXPECT_EQ(total, 80400);
    EXPECT_EQ(scratch.sample_point_counts[99], 0);
    // The last bounds record closes the image.
    RectRecord last;
    // Copied to a local first, since the resource bytes need not be aligned for a RectRecord.
    std::memcpy(&last, r.data + r.size - sizeof last, sizeof last);
    EXPECT_EQ(std::memcmp(&scratch.sample_bounds[98], &last, sizeof last), 0);
}

struct PointShapeStoreDeath : ::testing::Test {
    // The threadsafe style re-runs the test binary for each death check instead of forking the
    // running process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The last case's five trailing bytes make its size disagree with its counts.
TEST_F(PointShapeStoreDeath, BadImagesEndTheProcessWithTheirCodes) {
    struct Case {
        std::vector<unsigned char> image;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {make_image(0, {}), 53662, "point-shape store without samples"},
        {make_image(101, std::vector<int32_t>(101, 0)), 53663, "point-shape store with more than 100 samples"},
        {make_image(1, {16385}), 53664, "point-shape sample size outside 0 to 16384"},
        {make_image(1, {7}, 5), 53665, "point-shape store size does not match its counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_FATAL_EXIT(
            {
                scratch.bturtles_data = c.image.data();
                scratch.bturtles_size = c.image.size();
                load_point_shape_store(&scratch);
            },
            c.code, c.text);
    }
}

TEST_F(PointShapeStoreDeath, NoImageAtAllHasNoSample) {
    EXPECT_FATAL_EXIT(
        {
            scratch.bturtles_data = nullptr;
            scratch.bturtles_size = 0;
            load_point_shape_store(&scratch);
        },
        53662, "point-shape store without samples");
}

}  // namespace
