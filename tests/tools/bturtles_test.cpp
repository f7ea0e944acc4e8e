// The embedded point-shape store: its layout and figures, and a contact sheet of the 99
// shapes written to the build folder (bturtles_sheet.png) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "math/rect.h"
#include "models/model_library.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"
#include "support/png_writer.h"

namespace {

// One shape as the test reads it: its points in stored order, and the rectangle record that
// follows the point lists of all shapes.
struct Shape {
    std::vector<SamplePoint> points;
    RectRecord bounds;
};

// Each test fetches the resource afresh; only the first test checks that data is non-null before
// reading it.
plat::ResourceBytes image() {
    plat::ResourceBytes r;
    plat::find_resource("BTURTLES", "TBIN", &r);
    return r;
}

// The image read the way the loader reads it (after check_point_shape_image accepted it).
std::vector<Shape> read_shapes(const plat::ResourceBytes& r) {
    // The layout is a 32-bit shape count, then for each shape a 32-bit point count and that many
    // SamplePoints back to back, then one RectRecord per shape in the same order. memcpy reads the
    // counts whatever their alignment in the bytes.
    int32_t n;
    std::memcpy(&n, r.data, 4);
    std::vector<Shape> shapes(static_cast<size_t>(n));
    size_t offset = 4;
    for (Shape& s : shapes) {
        int32_t m;
        std::memcpy(&m, r.data + offset, 4);
        offset += 4;
        s.points.resize(size_t(m));
        std::memcpy(s.points.data(), r.data + offset, size_t(m) * sizeof(SamplePoint));
        offset += size_t(m) * sizeof(SamplePoint);
    }
    // The rectangles start only after the last point list, so this pass must follow the first.
    for (Shape& s : shapes) {
        std::memcpy(&s.bounds, r.data + offset, sizeof(RectRecord));
        offset += sizeof(RectRecord);
    }
    return shapes;
}

TEST(PointShapeImage, HasTheSizeAndCountsOfTheStore) {
    const plat::ResourceBytes r = image();
    ASSERT_NE(r.data, nullptr);
    // 1611568 is 4 + 99×4 count bytes, plus 80400 points of 20 bytes (x, y, r, g, b as floats),
    // plus 99 rectangles of 32 bytes (four corners).
    EXPECT_EQ(r.size, 1611568u);
    ASSERT_EQ(check_point_shape_image(r.data, r.size), std::nullopt);
    const std::vector<Shape> shapes = read_shapes(r);
    ASSERT_EQ(shapes.size(), 99u);
    size_t total = 0, smallest = SIZE_MAX, largest = 0;
    int at_most_500 = 0;
    for (const Shape& s : shapes) {
        total += s.points.size();
        smallest = std::min(smallest, s.points.size());
        largest = std::max(largest, s.points.size());
        if (s.points.size() <= 500) ++at_most_500;
    }
    EXPECT_EQ(total, 80400u);
    EXPECT_EQ(smallest, 89u);
    EXPECT_EQ(largest, 7165u);
    // The small-shape texture picks only shapes of at most 500 points.
    EXPECT_GE(at_most_500, 5);
}

TEST(PointShapeImage, BoundsAreCentredTightAndHoldEveryPoint) {
    const std::vector<Shape> shapes = read_shapes(image());
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        const RectRecord& b = shapes[i].bounds;
        // c2 is the (+hw, +hh) corner and the other three are its exact mirrors. So the rectangle
        // is centred on the origin: c0 is top-left, c1 bottom-left, c3 bottom-right.
        const float hw = b.c2.x, hh = b.c2.y;
        ASSERT_GT(hw, 0.0f);
        ASSERT_GT(hh, 0.0f);
        EXPECT_EQ(b.c0.x, -hw);
        EXPECT_EQ(b.c0.y, hh);
        EXPECT_EQ(b.c1.x, -hw);
        EXPECT_EQ(b.c1.y, -hh);
        EXPECT_EQ(b.c3.x, hw);
        EXPECT_EQ(b.c3.y, -hh);
        // Containing every point is not enough. The largest |x| and |y| must equal the half-sizes
        // exactly, so the rectangle is tight.
        float reach_x = 0, reach_y = 0;
        for (const SamplePoint& p : shapes[i].points) {
            ASSERT_LE(std::fabs(p.x), hw);
            ASSERT_LE(std::fabs(p.y), hh);
            reach_x = std::max(reach_x, std::fabs(p.x));
            reach_y = std::max(reach_y, std::fabs(p.y));
        }
        EXPECT_EQ(reach_x, hw);
        EXPECT_EQ(reach_y, hh);
    }
}

TEST(PointShapeImage, ColoursAreWholeStepsOfOne255th) {
    for (const Shape& s : read_shapes(image())) {
        for (const SamplePoint& p : s.points) {
            for (float v : {p.r, p.g, p.b}) {
                ASSERT_GE(v, 0.0f);
                ASSERT_LE(v, 1.0f);
                // A value passes only if it survives a round trip through a byte: 0.5 gives 127.5,
                // which rounds to 128, and 128/255 is not 0.5.
                ASSERT_EQ(float(std::lround(v * 255.0f)) / 255.0f, v);
            }
        }
    }
}

// Mazes and platforms are laid out along the points in order: the points follow drawn
// strokes, so most steps from one point to the next are short.
TEST(PointShapeImage, PointsFollowTheirStrokes) {
    const std::vector<Shape> shapes = read_shapes(image());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        // A short step is under 5% of the rectangle's full width plus height: half-sizes 1 and 0.5
        // give 0.05 × 1.5 × 2 = 0.15.
        const float reach = 0.05f * (s.bounds.c2.x + s.bounds.c2.y) * 2.0f;
        size_t short_steps = 0;
        for (size_t k = 1; k < s.points.size(); ++k) {
            const float d = std::hypot(s.points[k].x - s.points[k - 1].x, s.points[k].y - s.points[k - 1].y);
            if (d < reach) ++short_steps;
        }
        // At least 80% of steps must be short, compared in integers: 101 points need 80 short
        // steps of 100. The smallest shape has 89 points, so size() - 1 never wraps.
        EXPECT_GE(short_steps * 10, (s.points.size() - 1) * 8) << "shape " << i;
    }
}

// Draws every shape in a 10 x 10 grid of 160-pixel cells, in its own colours.
TEST(PointShapeImage, WritesAContactSheet) {
    constexpr int cell = 160, columns = 10, size = cell * columns;
    std::vector<uint8_t> rgb(size_t(size) * size * 3, 0);
    const std::vector<Shape> shapes = read_shapes(image());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        // Fits the larger half-size into 148 of the cell's 160 pixels: a half-size of 2 gives 37
        // pixels per unit.
        const float scale = float(cell - 12) / (2.0f * std::max(s.bounds.c2.x, s.bounds.c2.y));
        // The origin is the cell centre, with row i / 10, so 99 shapes fill nine rows and nine
        // cells of the tenth.
        const int ox = int(i % columns) * cell + cell / 2, oy = int(i / columns) * cell + cell / 2;
        for (const SamplePoint& p : s.points) {
            // Image rows grow downward, so y is negated.
            const int px = ox + int(p.x * scale), py = oy - int(p.y * scale);
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Each point is a 2×2 dot. Points lie within the bounds, so they stay within
                    // 75 pixels of the centre and inside the image.
                    uint8_t* q = &rgb[(size_t(py + dy) * size + size_t(px + dx)) * 3];
                    q[0] = uint8_t(std::lround(p.r * 255.0f));
                    q[1] = uint8_t(std::lround(p.g * 255.0f));
                    q[2] = uint8_t(std::lround(p.b * 255.0f));
                }
            }
        }
    }
    const std::filesystem::path path = std::filesystem::path(QUELB_BUILD_DIR) / "bturtles_sheet.png";
    ASSERT_TRUE(pngout::write_rgb_png(path.string(), size, size, rgb));
    EXPECT_GT(std::filesystem::file_size(path), size_t(size) * size * 3);
    std::printf("contact sheet: %s\n", path.string().c_str());
}

}  // namespace
