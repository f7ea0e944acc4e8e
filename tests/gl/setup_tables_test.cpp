// Index tables, particle texture coordinates and the shader source texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/gl_setup.h"
#include "gl/shader_programs.h"
#include "platform/platform.h"

namespace {

// fill_lod_index_tables fills table t with the multiples of 2^t, and its length is 1 << (23 - t).
// For t = 3, that is 1,048,576 entries: 0, 8, 16 and so on.
TEST(GlSetupTables, LodTablesHoldEveryStrideBelowTheBufferSize) {
    fill_lod_index_tables();
    // Slot 0 holds no table, so lod types run from 1 to lod_type_count.
    EXPECT_EQ(lod_index_tables[0], nullptr);
    for (int t = 1; t <= lod_type_count; ++t) {
        SCOPED_TRACE(t);
        const int32_t length = lod_index_table_length(t);
        EXPECT_EQ(length, 1 << (23 - t));
        const uint32_t* table = lod_index_tables[t];
        int32_t wrong = 0;
        // Mismatches are counted rather than asserted one by one, so a bad table gives one failure
        // instead of millions.
        for (int32_t k = 0; k < length; ++k)
            if (table[k] != static_cast<uint32_t>(k) * (1u << t)) ++wrong;
        EXPECT_EQ(wrong, 0);
        // The next value would reach the point range.
        EXPECT_LT(table[length - 1], static_cast<uint32_t>(lod_index_point_range));
        EXPECT_GE(table[length - 1] + (1u << t), static_cast<uint32_t>(lod_index_point_range));
    }
    // 1 << (23 - 7) = 65536 entries; the last one is 65535 × 128 = 8388480.
    EXPECT_EQ(lod_index_table_length(7), 65536);
    EXPECT_EQ(lod_index_tables[7][65535], 8388480u);
    EXPECT_EQ(lod_index_table_length(1), 4194304);
    // 4194303 × 2 = 8388606. Both ends fall just under 2^23 = 8388608.
    EXPECT_EQ(lod_index_tables[1][4194303], 8388606u);
}

// Each quad takes 8 floats: the corners (0,0), (1,0), (1,1), (0,1) in that order.
TEST(GlSetupTables, ParticleQuadsRunRoundTheUnitSquare) {
    fill_particle_texcoords();
    const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    int32_t wrong = 0;
    for (int32_t q = 0; q < particle_quad_capacity; ++q)
        if (std::memcmp(&particle_texcoords[q * 8], corners, sizeof(corners)) != 0) ++wrong;
    EXPECT_EQ(wrong, 0);
    // 6,400,000 bytes of 4-byte floats is 1,600,000 floats, or 200,000 quads of 8.
    EXPECT_EQ(sizeof(particle_texcoords), 6400000u);
}

struct VertexCopyCase {
    const char* text;
    const char* expected;
};

// copy_vertex_source copies the bytes before the first '@' and returns their count.
TEST(GlSetupSources, VertexCopyStopsAtTheFirstAtSign) {
    const VertexCopyCase cases[] = {
        {"void main() {}\n@\r\n", "void main() {}\n"},
        {"no marker at all", "no marker at all"},
        {"@everything after", ""},
        {"one@two@three", "one"},
        {"", ""},
    };
    for (const VertexCopyCase& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t size = std::strlen(c.text);
        // The buffer is prefilled with 'x', so STREQ passes only if the copy writes a terminator
        // right after the n bytes.
        std::string out(size + 1, 'x');
        const size_t n = copy_vertex_source(reinterpret_cast<const unsigned char*>(c.text), size, out.data());
        EXPECT_EQ(n, std::strlen(c.expected));
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

TEST(GlSetupSources, FragmentTextIsHandedOverByLengthAndEndsInALineComment) {
    plat::ResourceBytes r;
    ASSERT_TRUE(plat::find_resource("QUEFX", "TBIN", &r));
    ASSERT_GT(r.size, 0u);
    const std::string text(reinterpret_cast<const char*>(r.data), r.size);
    // The fragment text has no NUL, so it can only be handed over with its length.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    const size_t last_line = text.rfind('\n');
    ASSERT_NE(last_line, std::string::npos);
    EXPECT_EQ(text.compare(last_line + 1, 2, "//"), 0) << "last line: " << text.substr(last_line + 1);

    ShaderSources sources;
    load_shader_sources(&sources);
    // load_shader_sources points at the resource bytes themselves, not at a copy.
    EXPECT_EQ(sources.fragment, reinterpret_cast<const char*>(r.data));
    EXPECT_EQ(sources.fragment_length, static_cast<int32_t>(r.size));
}

TEST(GlSetupSources, VertexTextHasOneAtSignThreeBytesBeforeItsEnd) {
    plat::ResourceBytes r;
    ASSERT_TRUE(plat::find_resource("GEOMSHD", "TBIN", &r));
    ASSERT_GT(r.size, 3u);
    const std::string text(reinterpret_cast<const char*>(r.data), r.size);
    // The '@' sits three bytes before the end, and the loaded vertex text is everything before it.
    EXPECT_EQ(text.find('@'), r.size - 3);
    EXPECT_EQ(text.find('@'), text.rfind('@'));

    ShaderSources sources;
    load_shader_sources(&sources);
    EXPECT_EQ(std::string(sources.vertex), text.substr(0, r.size - 3));
}

}  // namespace
