// The tile meshes and the ground of a landscape built from fixed inputs: quads and their draws,
// vertices, mesh records, islands, their kinds and the shore cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fatal_exit_line.h"
#include "world/landscape_test_support.h"

namespace {

using landtest::ZonePtr;
using worldtest::LiveDrawsTest;

struct MeshTest : LiveDrawsTest {
    ZonePtr zone = landtest::make_zone(7);
    Landscape* l = nullptr;
    void SetUp() override {
        LiveDrawsTest::SetUp();
        reset_mesh_table();
        l = landtest::attach_bare_landscape(zone.get());
        for (LandscapeCell& c : l->cells) c.flags = 0;
    }
    void TearDown() override {
        reset_mesh_table();
        LiveDrawsTest::TearDown();
    }
    LandscapeMeshStyle style(int32_t shading = 1) const {
        LandscapeMeshStyle s{};
        s.shading_style = shading;
        s.double_lighting = false;
        s.scale = l->height_scale;
        s.base_height = 12.0f;
        s.zone_index = 3;
        s.mesh_base = 100;
        return s;
    }
    // Ground on [i0, i1) x [j0, j1), heights rising along i.
    void raise(int32_t i0, int32_t i1, int32_t j0, int32_t j1) {
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = j0; j < j1; ++j) {
                l->cells[landscape_index(i, j)].flags = cell_ground;
                l->heights[landscape_index(i, j)] = 0.5f + 0.001f * static_cast<float>(i - i0);
            }
    }
};

TEST_F(MeshTest, FourDrawsPerQuadWithAndWithoutRelief) {
    // A 10 x 10 block of ground inside tile (2, 3): every cell with a ground corner makes a
    // quad, 11 x 11 of them.
    raise(300, 310, 400, 410);
    for (bool relief : {true, false}) {
        reset_mesh_table();
        l->relief = relief;
        restart_count(5);
        EXPECT_EQ(build_landscape_meshes(l, style()), 121);
        EXPECT_EQ(draws(), 4 * 121);
        const int32_t t = 2 * 8 + 3;
        for (int32_t k = 0; k < landscape_tile_count; ++k) {
            if (k != t) {
                EXPECT_EQ(l->tile_line_index_counts[0][k], 0) << k;
            }
        }
        EXPECT_GT(l->tile_line_index_counts[0][t], 0);
        EXPECT_EQ(l->tile_line_index_counts[0][t] % 2, 0);
        // Records are columns major: tile (ti, tj) is record base + tj x 8 + ti.
        const MeshRecord& m = mesh_table[100 + 3 * 8 + 2];
        EXPECT_EQ(m.in_use, relief ? 1 : 0);
        int32_t used = 0;
        for (const MeshRecord& r : mesh_table) used += r.in_use;
        EXPECT_EQ(used, relief ? 1 : 0);
        if (!relief) continue;
        EXPECT_EQ(m.key, 3);
        EXPECT_EQ(m.zone_index, 3);
        EXPECT_EQ(m.vertex_counts[0], 4u * 121u);
        EXPECT_EQ(m.index_counts[0], static_cast<uint32_t>(l->tile_line_index_counts[0][t]));
        EXPECT_EQ(m.positions[0], l->tile_vertices[0][t]);
        EXPECT_EQ(m.client_arrays, 1);
        EXPECT_EQ(m.has_colors, 1);
        EXPECT_EQ(m.has_normals, 1);
        // Tile centre: an eighth of the arena per tile, half a tile in.
        EXPECT_FLOAT_EQ(m.centre[0], -3125.0f + 2.0f * 781.25f + 390.625f);
        EXPECT_FLOAT_EQ(m.centre[1], -3125.0f + 3.0f * 781.25f + 390.625f);
        EXPECT_EQ(m.centre[2], 12.0f);
        EXPECT_NEAR(m.radius, 0.8f * 0.5f * std::sqrt(2.0f) * 781.25f, 0.01f);
        EXPECT_EQ(m.extent[0], 6250.0f);
    }
}

TEST_F(MeshTest, OneGroundCornerMakesAFullQuad) {
    l->relief = 1;
    l->cells[landscape_index(600, 600)].flags = cell_ground;
    for (int32_t di = 0; di < 2; ++di)
        for (int32_t dj = 0; dj < 2; ++dj) l->heights[landscape_index(600 + di, 600 + dj)] = 0.25f * (1 + di + 2 * dj);
    EXPECT_EQ(build_landscape_meshes(l, style()), 4);  // the cells whose corner it is
    // The quad of cell (600, 600) is the last of its tile's four (cells (599, 599), (599, 600),
    // (600, 599), (600, 600) in scan order): corners c00, c01, c11, c10 with their own heights.
    const int16_t* v = l->tile_vertices[0][4 * 8 + 4] + 3 * 12;
    const int32_t expect_z[4] = {static_cast<int32_t>(0.25f * 32767.0f), static_cast<int32_t>(0.75f * 32767.0f),
                                 static_cast<int32_t>(1.0f * 32767.0f), static_cast<int32_t>(0.5f * 32767.0f)};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[3 * k + 2], expect_z[k]) << k;
    EXPECT_EQ(v[0], static_cast<int16_t>(-3125.0f + 600.0f * 6250.0f / 1024.0f));
    EXPECT_EQ(v[4], static_cast<int16_t>(-3125.0f + 601.0f * 6250.0f / 1024.0f));
    // The normals lean away from the rise and point up.
    const int8_t* n = l->tile_normals[0][4 * 8 + 4] + 3 * 12;
    EXPECT_GT(n[2], 0);
    EXPECT_LT(n[0], 0);
    EXPECT_LT(n[1], 0);
    EXPECT_EQ(l->tile_colours[0][4 * 8 + 4][4 * 12 + 3], 255);
}

TEST_F(MeshTest, VertexHeightsAreRawWhateverTheScale) {
    l->relief = 1;
    raise(130, 140, 130, 140);
    build_landscape_meshes(l, style());
    const int32_t t = 1 * 8 + 1;
    const std::vector<int16_t> vertices(l->tile_vertices[0][t], l->tile_vertices[0][t] + 3 * 4 * 121);
    const std::vector<int8_t> normals(l->tile_normals[0][t], l->tile_normals[0][t] + 3 * 4 * 121);
    LandscapeMeshStyle steep = style();
    steep.scale = 1000.0f;
    build_landscape_meshes(l, steep);
    EXPECT_EQ(std::vector<int16_t>(l->tile_vertices[0][t], l->tile_vertices[0][t] + 3 * 4 * 121), vertices);
    EXPECT_NE(std::vector<int8_t>(l->tile_normals[0][t], l->tile_normals[0][t] + 3 * 4 * 121), normals);
}

TEST_F(MeshTest, DegenerateRectangleEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the parallel loops' threads do not fork
    l->cells[landscape_index(10, 10)].flags = cell_ground;
    l->rect.c2.x = l->rect.c0.x;  // no width: every normal has length 0
    EXPECT_FATAL_EXIT(build_landscape_meshes(l, style()), 7878, "landscape normal of zero length");
}

// The ground of one zone built from fixed inputs (layout 2, seed 303, level 3), without GL.
TEST(LandscapeGround, IslandsKindsShoreCellsAndDraws) {
    ZonePtr z = landtest::make_zone(303, 2);
    reset_mesh_table();
    const uint32_t start = crt_rand_state;
    build_landscape_ground(z.get(), false);
    const Landscape& l = *z->landscape;
    // 256 island seeds, 4 clearings and 18 lines (8 + 72), 4 for the mesh styles, 4 per quad.
    int64_t quads = 0;
    for (int32_t m = 0; m < landscape_tile_count; ++m) quads += mesh_table[m].vertex_counts[0] / 4;
    EXPECT_EQ(quads, 383600);
    EXPECT_EQ(worldtest::count_draws_between(start, crt_rand_state, 5000000), 256 + 80 + 4 + 4 * quads);

    choose_island_kinds(z->landscape);
    ASSERT_EQ(l.island_count, 24);
    std::string kinds;
    for (int32_t k = 1; k < l.island_count; ++k) {
        const LandscapeIsland& is = l.islands[k];
        kinds += is.textured ? 'T' : is.decorated ? 'D' : l.island_cell_counts[k] > island_list_cell_limit ? 'B' : 'P';
    }
    // T textured, D decorated, P plain, B too big for lists.
    EXPECT_EQ(kinds, "DPPBPTPPTPPPPPPPPPTPPPT");
    EXPECT_EQ(l.island_cell_counts[4], 70149);
    EXPECT_EQ(l.island_cell_counts[6], 940);
    EXPECT_EQ(l.islands[6].min_cell[0], 224);
    EXPECT_EQ(l.islands[6].max_cell[1], 134);
    // Kept islands have more than 852 cells and a decoration size in 200..400.
    for (int32_t k = 1; k < l.island_count; ++k) EXPECT_GT(l.island_cell_counts[k], 852);
    EXPECT_GE(l.islands[1].decoration_size, 200.0f);
    EXPECT_LE(l.islands[1].decoration_size, 400.0f);

    int64_t shore_cells = 0, shore_flags = 0, flattened = 0, ground = 0;
    for (int32_t t = 0; t < landscape_tile_count; ++t) shore_cells += l.tile_cell_counts[t];
    for (const LandscapeCell& c : l.cells) {
        shore_flags += (c.flags & cell_shore) != 0;
        flattened += (c.flags & cell_flattened) != 0;
        ground += (c.flags & cell_ground) != 0;
    }
    EXPECT_EQ(shore_cells, 7628);
    EXPECT_EQ(l.tile_cell_counts[27], 40);
    EXPECT_EQ(shore_flags, 16344);
    EXPECT_EQ(flattened, 67430);
    EXPECT_EQ(ground, 375350);
    // Every listed shore cell is on the shore in its tile, in scan order.
    for (int32_t t = 0; t < landscape_tile_count; ++t)
        for (int32_t k = 0; k < l.tile_cell_counts[t]; ++k) {
            const CellIndex c = l.tile_cells[t][k];
            ASSERT_EQ(landscape_tile_of(c.i, c.j), t);
            ASSERT_TRUE(l.cells[landscape_index(c.i, c.j)].flags & cell_shore);
            if (k > 0) {
                ASSERT_LT(landscape_index(l.tile_cells[t][k - 1].i, l.tile_cells[t][k - 1].j), landscape_index(c.i, c.j));
            }
        }
    reset_mesh_table();
}

// Kind choice on island sizes and seeds set by hand.
TEST(LandscapeGround, IslandKindLimits) {
    ZonePtr z = landtest::make_zone(303, 2);
    Landscape* l = landtest::attach_bare_landscape(z.get());
    const auto unit_of = [](int64_t key) { return unit_from_draw(seeded_entry(model_library.seeded_table, static_cast<uint32_t>(key))); };
    // A seed whose unit value is below 0.75, one above.
    int32_t low_seed = 0, high_seed = 0;
    while (unit_of(low_seed) >= 0.75f) ++low_seed;
    while (unit_of(high_seed) < 0.75f) ++high_seed;
    l->island_count = 251;
    for (int32_t k = 1; k < l->island_count; ++k) {
        l->island_cell_counts[k] = 1000;
        l->islands[k].seed = low_seed;
    }
    l->island_cell_counts[2] = 3409;    // not below the first size limit
    l->island_cell_counts[3] = 3408;
    l->island_cell_counts[4] = 49153;   // no lists, never textured or decorated
    l->islands[5].seed = high_seed;
    choose_island_kinds(l);
    EXPECT_FALSE(l->islands[2].textured);
    EXPECT_TRUE(l->islands[3].textured);
    EXPECT_FALSE(l->islands[4].textured);
    EXPECT_FALSE(l->islands[4].decorated);
    EXPECT_FALSE(l->islands[5].textured);
    int32_t textured = 0, last = 0;
    for (int32_t k = 1; k < l->island_count; ++k)
        if (l->islands[k].textured) ++textured, last = k;
    EXPECT_EQ(textured, 60);  // the 61st that qualifies is not textured
    EXPECT_EQ(last, 63);      // islands 1..63 less 2, 4 and 5
    // Decorated islands are chosen by their index among those not textured and below 12,288
    // cells; their decoration is 200..400.
    int32_t decorated = 0;
    for (int32_t k = 1; k < l->island_count; ++k) {
        const bool expected = static_cast<double>(unit_of(k)) < 0.13333333 && !l->islands[k].textured && k != 4;
        EXPECT_EQ(l->islands[k].decorated != 0, expected) << k;
        decorated += expected;
        if (expected) {
            EXPECT_GE(l->islands[k].decoration_size, 200.0f);
            EXPECT_LE(l->islands[k].decoration_size, 400.0f);
        }
    }
    EXPECT_GT(decorated, 0);
    for (int32_t k = 1; k < l->island_count; ++k) l->islands[k].textured = l->islands[k].decorated = 0;
    for (int32_t k = 1; k < l->island_count; ++k) l->island_cell_counts[k] = 12288;
    choose_island_kinds(l);
    for (int32_t k = 1; k < l->island_count; ++k) ASSERT_FALSE(l->islands[k].decorated) << k;
}

}  // namespace
