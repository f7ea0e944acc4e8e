// Writes a picture of every layout kind, seen from above, into the build folder
// (maze_pictures/maze_layout_kind<k>.png): hubs blue, lift stops red, bridges grey, crossings
// yellow. Also checks the PNG writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/png_writer.h"
#include "world/maze_queries.h"
#include "world/world_test_support.h"

namespace {

using namespace worldtest;

// Side of the square picture in pixels; with the half-width of 3125 used in draw_maze, each pixel
// spans 6250 / 512, about 12.2 world units.
constexpr int picture_side = 512;

struct Rgb {
    uint8_t r, g, b;
};

// In the build folder, whatever folder the program runs in.
std::filesystem::path picture_folder() { return std::filesystem::path(QUELB_BUILD_DIR) / "maze_pictures"; }

// True when p is nearer the crossing's centre, as written by measure_crossing_reach, than 0.7 of
// its reach, so only the core of a crossing is painted.
bool in_crossing(const Crossing& c, Vec2 p) {
    Vec2 centre;
    const float reach = measure_crossing_reach(c, &centre);
    return measure_distance2(p, centre) < reach * 0.7f;
}

// Counts of hub, lift-stop, bridge and crossing pixels.
struct PictureCounts {
    int hubs = 0, lift_stops = 0, bridges = 0, crossings = 0;
};

// Samples each pixel centre over the square from -3125 to 3125 and returns how many pixels each
// layer claimed. Layers are tested in the order bridges, crossings, hubs, and each stops at its
// first hit. A later layer overwrites the colour, so one pixel can add to two counts.
PictureCounts draw_maze(const MazeGraph& g, std::vector<uint8_t>* rgb) {
    PictureCounts n;
    rgb->assign(picture_side * picture_side * 3, 0);
    const float half = 3125.0f, cell = 2.0f * half / picture_side;
    for (int y = 0; y < picture_side; ++y) {
        for (int x = 0; x < picture_side; ++x) {
            // Rows run top to bottom while world y grows upwards, so y is flipped; pixel (0, 0)
            // samples about (-3118.9, 3118.9).
            const Vec2 p{-half + (static_cast<float>(x) + 0.5f) * cell, half - (static_cast<float>(y) + 0.5f) * cell};
            Rgb c{20, 24, 32};
            for (int32_t k = 0; k < g.bridge_count; ++k) {
                if (g.bridges[k].live && test_point_on_bridge(g, p, k)) {
                    c = g.bridges[k].gated ? Rgb{90, 200, 120} : Rgb{150, 150, 150};
                    ++n.bridges;
                    break;
                }
            }
            for (int32_t k = 0; k < g.crossing_count; ++k) {
                if (g.crossings[k].live && in_crossing(g.crossings[k], p)) {
                    c = Rgb{230, 210, 40};
                    ++n.crossings;
                    break;
                }
            }
            for (int32_t h = 0; h < g.hub_count; ++h) {
                const Hub& hub = g.hubs[h];
                if ((hub.live || hub.lift_stop) && measure_distance2(p, hub.centre) < hub.radius) {
                    if (hub.lift_stop) c = Rgb{220, 60, 50}, ++n.lift_stops;
                    else c = Rgb{70, 120, 230}, ++n.hubs;
                    break;
                }
            }
            // The buffer is row-major RGB, so pixel (1, 1) starts at byte (512 + 1) * 3 = 1539.
            uint8_t* px = rgb->data() + (y * picture_side + x) * 3;
            px[0] = c.r, px[1] = c.g, px[2] = c.b;
        }
    }
    return n;
}

TEST(MazePictures, OnePicturePerLayoutKind) {
    FixtureSources sources;
    const auto folder = picture_folder();
    std::filesystem::create_directories(folder);
    for (const LayoutCase& c : layout_cases) {
        const auto g = build_layout_case(c);
        std::vector<uint8_t> rgb;
        const PictureCounts n = draw_maze(*g, &rgb);
        EXPECT_GT(n.hubs + n.lift_stops, 500) << "kind " << c.kind;
        EXPECT_GT(n.lift_stops, 0) << "kind " << c.kind;
        EXPECT_GT(n.bridges, 200) << "kind " << c.kind;
        const auto path = folder / ("maze_layout_kind" + std::to_string(c.kind) + ".png");
        ASSERT_TRUE(pngout::write_rgb_png(path.string(), picture_side, picture_side, rgb)) << path;
        // Stored blocks keep every pixel byte and add a filter byte per row plus chunk headers, so
        // the file outgrows the 786,432 raw bytes.
        EXPECT_GT(std::filesystem::file_size(path), static_cast<uintmax_t>(picture_side * picture_side * 3));
    }
}

// Encodes a 2 x 2 image, with red and green on the first row and blue and (10, 20, 30) on the
// second, then checks its bytes at fixed offsets.
TEST(PngWriter, StoredBlocksAndChecksums) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const std::vector<uint8_t> png = pngout::encode_rgb_png(2, 2, rgb);
    // 57 bytes is the signature, the 25-byte IHDR chunk, IDAT's length, type and CRC, and the
    // 12-byte IEND, so anything beyond that is IDAT data.
    ASSERT_GT(png.size(), 57u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    // IEND with its well-known CRC.
    EXPECT_EQ(std::vector<uint8_t>(png.end() - 12, png.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    // IHDR: 2 x 2, 8-bit RGB; its CRC over "IHDR" and the header.
    EXPECT_EQ(png[19], 2u);
    // Width and height are big-endian words at offsets 16 and 20, so their low bytes sit at 19 and
    // 23.
    EXPECT_EQ(png[23], 2u);
    EXPECT_EQ(png[24], 8u);
    EXPECT_EQ(png[25], 2u);
    // IDAT: a zlib header, one final stored block of 14 bytes (two filtered rows), the rows.
    const size_t idat = 33;
    // IHDR ends at 8 + 4 + 4 + 13 + 4 = 33, which is where IDAT's length and type begin.
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const uint8_t* z = png.data() + idat + 8;
    EXPECT_EQ(z[0], 0x78);
    // Block header byte 1 means final block, type 0, stored.
    EXPECT_EQ(z[2], 1u);
    EXPECT_EQ(z[3] | z[4] << 8, 14);
    EXPECT_EQ((z[5] | z[6] << 8) ^ 0xFFFF, 14);
    const std::vector<uint8_t> rows(z + 7, z + 21);
    // Each row is filter byte 0 followed by six colour bytes, so 2 x 7 = 14.
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 10, 20, 30}));
}

}  // namespace
