// Whole landscape builds in GL: the digest of a build from fixed inputs, the same twice and with
// any thread count; the lists, textures and their release; the mask list and its read-back
// whatever the window and the GL state; island textures; pictures for a person to look at.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_ext.h"
#include "support/fatal_exit_line.h"
#include "support/fnv_digest.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"
#include "world/landscape_test_support.h"
#include "world/landscape_textures.h"

namespace {

using landtest::ZonePtr;

class LandscapeGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        reset_mesh_table();
    }
    void TearDown() override {
        list_compile_guard = 0;
        reset_mesh_table();
        GlTest::TearDown();
    }
    // The fixed inputs: layout 2, seed 303, level 3, relief.
    static ZonePtr build(bool relief = true) {
        ZonePtr z = landtest::make_zone(303, 2, relief);
        build_landscape(z.get(), !relief);
        return z;
    }
    static void release(Zone* z) {
        free_landscape_gl(z->landscape);
        for (uint32_t& t : z->header.landscape_textures) glDeleteTextures(1, &t);
        if (z->header.mask_list) glDeleteLists(z->header.mask_list, 1);
    }
    static std::vector<uint8_t> masked_cells(const Landscape& l) {
        std::vector<uint8_t> m(landscape_cell_count);
        for (int32_t k = 0; k < landscape_cell_count; ++k) m[k] = (l.cells[k].flags & cell_masked) != 0;
        return m;
    }
    static void clear_masked(Landscape* l) {
        for (LandscapeCell& c : l->cells) c.flags &= static_cast<uint8_t>(~cell_masked);
    }
};

TEST_F(LandscapeGl, WholeLandscapeIsTheSameTwiceAndWithAnyThreadCount) {
    const int saved = omp_get_max_threads();
    std::vector<uint64_t> digests;
    for (int threads : {8, 8, 2, 1}) {
        omp_set_num_threads(threads);
        ZonePtr z = build();
        digests.push_back(landtest::digest_landscape(*z->landscape));
        release(z.get());
        reset_mesh_table();
    }
    omp_set_num_threads(saved);
    for (size_t k = 1; k < digests.size(); ++k) EXPECT_EQ(digests[k], digests[0]) << k;
    EXPECT_EQ(digests[0], 13047331644332085697ull);
}

TEST_F(LandscapeGl, ListsTexturesAndTheirRelease) {
    ZonePtr z = build();
    const Landscape& l = *z->landscape;
    int32_t textured = 0;
    for (int32_t k = 1; k < l.island_count; ++k) {
        const LandscapeIsland& is = l.islands[k];
        const bool listed = l.island_cell_counts[k] <= island_list_cell_limit;
        for (int32_t p = 0; p < landscape_lod_count; ++p) {
            EXPECT_EQ(glIsList(is.lists[p]) == GL_TRUE, listed) << k;
            EXPECT_EQ(glIsList(is.lists_b[p]) == GL_TRUE, listed) << k;
        }
        if (is.textured) {
            EXPECT_EQ(glIsTexture(is.texture), GL_TRUE);
            EXPECT_EQ(l.island_textures[textured++], is.texture);
            // The texture covers a power-of-two box from the island's low corner.
            EXPECT_LE(is.texture_rect.c0.x, is.rect.c0.x);
            EXPECT_GE(is.texture_rect.c0.y, is.rect.c0.y);
        }
    }
    EXPECT_EQ(textured, 4);
    EXPECT_EQ(l.island_texture_count, 4);
    std::set<uint32_t> names;
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        for (int32_t p = 0; p < landscape_lod_count; ++p) names.insert(l.tile_lists[p][t]);
        for (int32_t v = 0; v < 2; ++v) names.insert(l.tile_lists_b[v][t]), names.insert(l.tile_lists_d[v][t]);
        EXPECT_EQ(l.tile_lists_c[0][t], 0u);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(landscape_tile_count * 12));
    EXPECT_EQ(names.count(0u), 0u);
    for (uint32_t t : z->header.landscape_textures) EXPECT_EQ(glIsTexture(t), GL_TRUE);
    // Ground markers stand on ground cells of every fourth row and column, never row or
    // column 1020, and block their cell and the three below it only.
    int32_t blocked = 0, pieces = 0;
    for (int32_t i = 0; i < landscape_side; ++i)
        for (int32_t j = 0; j < landscape_side; ++j) {
            const LandscapeCell& c = l.cells[landscape_index(i, j)];
            pieces += (c.detail_flags & cell_detail_piece) != 0;
            if (!(c.flags & cell_blocked)) continue;
            ++blocked;
            ASSERT_TRUE(i % 4 == 0 || i % 4 == 3) << i;
            ASSERT_TRUE(j % 4 == 0 || j % 4 == 3) << j;
            ASSERT_TRUE(i < 1019 && j < 1019) << i << " " << j;
            if (i % 4 == 0 && j % 4 == 0) {
                ASSERT_TRUE(c.flags & cell_ground) << i << " " << j;
            }
        }
    EXPECT_GT(blocked, 0);
    EXPECT_GT(pieces, 0);
    // Shore directions: unit vectors on the tiles' shore cells, zero everywhere else.
    std::vector<uint8_t> listed(landscape_cell_count, 0);
    for (int32_t t = 0; t < landscape_tile_count; ++t)
        for (int32_t k = 0; k < l.tile_cell_counts[t]; ++k) listed[landscape_index(l.tile_cells[t][k].i, l.tile_cells[t][k].j)] = 1;
    int32_t directions = 0;
    for (int32_t k = 0; k < landscape_cell_count; ++k) {
        const Vec2 d = l.shore_directions[k];
        const float len = d.x * d.x + d.y * d.y;
        if (!listed[k]) {
            ASSERT_EQ(len, 0.0f) << k;
        } else if (len != 0.0f) {
            ASSERT_NEAR(len, 1.0f, 1e-5f) << k;
            ++directions;
        }
    }
    EXPECT_GT(directions, 1000);

    // The marker lists of both variants draw one black pentagon per marker of their tile (the
    // library's lists are empty in this program, so nothing else has geometry).
    gltest::load_ortho_view(3200.0, 2000.0);
    int32_t markers_seen = 0;
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        int32_t markers = 0;
        for (int32_t i = (t / 8) * 128; i < (t / 8 + 1) * 128; i += 4)
            for (int32_t j = (t % 8) * 128; j < (t % 8 + 1) * 128; j += 4)
                markers += (l.cells[landscape_index(i, j)].flags & cell_blocked) != 0;
        size_t vertices[2] = {0, 0};
        for (int32_t v = 0; v < 2; ++v)
            for (const auto& prim : gltest::capture_feedback([&] { glCallList(l.tile_lists_d[v][t]); })) {
                ASSERT_EQ(prim.kind, static_cast<GLenum>(GL_POLYGON));
                ASSERT_EQ(prim.vertices[0].rgba[0], 0.0f);
                vertices[v] += prim.vertices.size();
            }
        EXPECT_EQ(vertices[0], vertices[1]) << t;
        // A pentagon is five vertices drawn, or three triangles.
        EXPECT_TRUE(vertices[0] == static_cast<size_t>(5 * markers) || vertices[0] == static_cast<size_t>(9 * markers))
            << t << ": " << vertices[0] << " for " << markers;
        markers_seen += markers;
    }
    EXPECT_GT(markers_seen, 0);
    gltest::reset_gl_state();

    const uint32_t some_list = l.tile_lists[3][10], island_list = l.islands[1].lists[0];
    const uint32_t island_texture = l.island_textures[0];
    release(z.get());
    EXPECT_EQ(glIsList(some_list), GL_FALSE);
    EXPECT_EQ(glIsList(island_list), GL_FALSE);
    EXPECT_EQ(glIsTexture(island_texture), GL_FALSE);
    EXPECT_EQ(mesh_count, 0);
    for (int32_t t = 0; t < landscape_tile_count; ++t) EXPECT_EQ(l.tile_vertices[0][t], nullptr);
}

// Every library object drawn as three points: its origin and the ends of its axes, the x end
// at 1 + style and the y end at 1 + object number / 1200, so that the place, turn, scale,
// colour, style and object of each piece all show in feedback. The library's own lists and
// bounds come back after.
class ProbeObjects {
public:
    ProbeObjects() {
        std::memcpy(saved_objects_, model_library.object_list_ids, sizeof saved_objects_);
        std::memcpy(saved_impostors_, model_library.impostor_list_ids, sizeof saved_impostors_);
        std::memcpy(saved_bounds_, model_library.object_bounds, sizeof saved_bounds_);
        base_ = glGenLists(probe_count);
        for (int32_t style = 0; style < 7; ++style)
            for (int32_t k = 0; k < library_object_slots; ++k) {
                const GLuint id = base_ + static_cast<GLuint>(style * library_object_slots + k);
                glNewList(id, GL_COMPILE);
                glBegin(GL_POINTS);
                glVertex3f(0.0f, 0.0f, 0.0f);
                glVertex3f(1.0f + static_cast<float>(style), 0.0f, 0.0f);
                glVertex3f(0.0f, 1.0f + static_cast<float>(k) / static_cast<float>(library_object_slots), 0.0f);
                glEnd();
                glEndList();
                if (style == 0)
                    model_library.object_list_ids[k / 150][k % 150] = static_cast<int32_t>(id);
                else
                    model_library.impostor_list_ids[style][k] = static_cast<int32_t>(id);
            }
        for (RectRecord& r : model_library.object_bounds) make_rect(&r, -1.0f, -2.0f, 1.0f, 2.0f);
    }
    ~ProbeObjects() {
        std::memcpy(model_library.object_list_ids, saved_objects_, sizeof saved_objects_);
        std::memcpy(model_library.impostor_list_ids, saved_impostors_, sizeof saved_impostors_);
        std::memcpy(model_library.object_bounds, saved_bounds_, sizeof saved_bounds_);
        glDeleteLists(base_, probe_count);
    }
    ProbeObjects(const ProbeObjects&) = delete;
    ProbeObjects& operator=(const ProbeObjects&) = delete;

private:
    static constexpr GLsizei probe_count = 7 * library_object_slots;
    GLuint base_ = 0;
    int32_t saved_objects_[8][150];
    int32_t saved_impostors_[7][1200];
    RectRecord saved_bounds_[1200];
};

// FNV-1a over what a set of lists draws, positions to a thousandth of a pixel.
uint64_t digest_feedback(const std::vector<uint32_t>& lists, int32_t* points) {
    const auto prims = gltest::capture_feedback(
        [&] {
            for (uint32_t id : lists) glCallList(id);
        },
        1 << 24);
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) { h = fnv_digest(&v, sizeof v, h); };
    for (const auto& prim : prims) {
        mix(prim.kind);
        for (const auto& v : prim.vertices) {
            for (float c : {v.x, v.y, v.z}) mix(std::llround(static_cast<double>(c) * 1000.0));
            for (float c : v.rgba) mix(std::llround(static_cast<double>(c) * 1000.0));
        }
        *points += prim.kind == GL_POINTS;
    }
    return h;
}

TEST_F(LandscapeGl, ListsDrawTheSamePieces) {
    const ProbeObjects probes;
    ZonePtr z = build();
    const Landscape& l = *z->landscape;
    gltest::load_ortho_view(6000.0, 6000.0);
    std::vector<uint32_t> tiles, sculptures, markers, islands;
    for (int32_t p = 0; p < landscape_lod_count; ++p)
        for (int32_t t = 0; t < landscape_tile_count; ++t) tiles.push_back(l.tile_lists[p][t]);
    for (int32_t v = 0; v < 2; ++v)
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            sculptures.push_back(l.tile_lists_b[v][t]);
            markers.push_back(l.tile_lists_d[v][t]);
        }
    for (int32_t k = 1; k < l.island_count; ++k)
        for (int32_t p = 0; p < landscape_lod_count; ++p)
            if (l.islands[k].lists[p]) islands.push_back(l.islands[k].lists[p]), islands.push_back(l.islands[k].lists_b[p]);
    int32_t points[4] = {};
    const uint64_t digests[4] = {digest_feedback(tiles, &points[0]), digest_feedback(sculptures, &points[1]),
                                 digest_feedback(markers, &points[2]), digest_feedback(islands, &points[3])};
    gltest::reset_gl_state();
    EXPECT_EQ(points[0], 884568);
    EXPECT_EQ(points[1], 34824);
    EXPECT_EQ(points[2], 15264);
    EXPECT_EQ(points[3], 184464);
    EXPECT_EQ(digests[0], 2215374956505058859ull);
    EXPECT_EQ(digests[1], 5697209054177785195ull);
    EXPECT_EQ(digests[2], 11805436125743605382ull);
    EXPECT_EQ(digests[3], 10204100382748738410ull);
    release(z.get());
}

TEST_F(LandscapeGl, FlatBuildMakesNoMeshRecordsAndStillFindsIslands) {
    ZonePtr z = build(false);
    const Landscape& l = *z->landscape;
    EXPECT_EQ(l.relief, 0);
    EXPECT_EQ(l.height_scale, 1.0f);
    EXPECT_EQ(mesh_count, 0);
    int32_t lines = 0, shore = 0;
    for (int32_t t = 0; t < landscape_tile_count; ++t) lines += l.tile_line_index_counts[0][t], shore += l.tile_cell_counts[t];
    EXPECT_GT(lines, 0);
    EXPECT_GT(shore, 0);
    EXPECT_GT(l.island_count, 1);
    // Raw heights never reach the offset's 50 at scale 1.
    for (int32_t i = 0; i < landscape_side; i += 16)
        for (int32_t j = 0; j < landscape_side; j += 16)
            ASSERT_EQ(get_landscape_cell_height(l, Vec2{-3125.0f + 6.1035f * i, -3125.0f + 6.1035f * j}), 0.0f);
    release(z.get());
}

// A field texture with transparent and opaque squares, standing in for the model library's.
struct FieldTexture {
    GLuint name = 0;
    int32_t saved = model_library.field_texture_4096;
    explicit FieldTexture(bool opaque_squares) {
        std::vector<uint8_t> px(64 * 64 * 4, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = px.data() + 4 * (y * 64 + x);
                p[0] = p[1] = p[2] = 255;
                p[3] = opaque_squares && ((x / 8 + y / 8) % 2 == 0) ? 255 : 0;
            }
        name = gltest::make_nearest_texture(64, 64, px.data());
        model_library.field_texture_4096 = static_cast<int32_t>(name);
    }
    ~FieldTexture() {
        model_library.field_texture_4096 = saved;
        glDeleteTextures(1, &name);
    }
};

TEST_F(LandscapeGl, MaskReadBackIsTheSameWhateverTheWindowAndState) {
    FieldTexture field(true);
    ZonePtr z = build();
    Landscape* l = z->landscape;
    build_mask_list(z.get());
    rasterise_mask_into_landscape(z.get());
    const std::vector<uint8_t> first = masked_cells(*l);
    const int64_t count = std::count(first.begin(), first.end(), 1);
    EXPECT_GT(count, landscape_cell_count / 4);
    EXPECT_LT(count, landscape_cell_count);
    // The last row and column of pixels reach the last row and column of cells.
    int32_t last_row = 0, last_column = 0;
    for (int32_t k = 0; k < landscape_side; ++k) {
        last_row += first[landscape_index(k, landscape_side - 1)];
        last_column += first[landscape_index(landscape_side - 1, k)];
    }
    EXPECT_GT(last_row, 0);
    EXPECT_GT(last_column, 0);
    // The read-back is the only writer of `masked`: the rest of the digest is untouched.
    const uint64_t digest = landtest::digest_landscape(*l);

    // Twice the same.
    clear_masked(l);
    rasterise_mask_into_landscape(z.get());
    EXPECT_EQ(masked_cells(*l), first);

    // Another target size bound, with a viewport of its own and state the pass must not see.
    gltest::OffscreenTarget wide;
    ASSERT_TRUE(gltest::create_offscreen_target(&wide, 300, 170));
    gltest::bind_offscreen_target(wide);
    glViewport(10, 20, 200, 100);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 5, 5);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glAlphaFunc(GL_NEVER, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    clear_masked(l);
    rasterise_mask_into_landscape(z.get());
    EXPECT_EQ(masked_cells(*l), first);
    // And the caller's state is as it was.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), wide.framebuffer);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    gltest::destroy_offscreen_target(&wide);
    gltest::reset_gl_state();

    // The window's own framebuffer.
    glViewport(0, 0, 33, 17);
    clear_masked(l);
    rasterise_mask_into_landscape(z.get());
    EXPECT_EQ(masked_cells(*l), first);
    EXPECT_EQ(landtest::digest_landscape(*l), digest);
    gltest::bind_offscreen_target(target);
    release(z.get());
}

TEST_F(LandscapeGl, MaskCoversKeptIslandsWithoutAMazeGrid) {
    FieldTexture field(false);  // the field tiles pass nothing
    ZonePtr z = build();
    Landscape* l = z->landscape;
    z->header.has_maze_grid = 1;
    z->header.mask_overlay = 0;
    build_mask_list(z.get());
    rasterise_mask_into_landscape(z.get());
    EXPECT_EQ(z->header.mask_overlay, 0);
    const std::vector<uint8_t> none = masked_cells(*l);
    EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
    const auto polygons = [&] {
        gltest::load_ortho_view(1.0, 1.0);
        const auto prims = gltest::capture_feedback([&] { glCallList(z->header.mask_list); });
        gltest::reset_gl_state();
        return prims.size();
    };
    const size_t tiles_only = polygons();
    EXPECT_GT(tiles_only, 0u);
    glDeleteLists(z->header.mask_list, 1);

    z->header.has_maze_grid = 0;
    build_mask_list(z.get());
    EXPECT_EQ(polygons() * 8, tiles_only * (z->header.mask_overlay ? 10 : 9));
    if (z->header.mask_overlay) {
        EXPECT_EQ(z->header.mask_overlay_orientation, z->header.seed % 3 + 1);
    }
    rasterise_mask_into_landscape(z.get());
    // Every cell of a kept island whose neighbours are kept too is masked (texture 1 is opaque
    // enough there); cells far from every kept cell are not, unless the overlay turns one there.
    int32_t kept_inside = 0;
    for (int32_t i = 2; i < landscape_side - 2; ++i)
        for (int32_t j = 2; j < landscape_side - 2; ++j) {
            bool all = true;
            for (int32_t di = -2; di <= 2 && all; ++di)
                for (int32_t dj = -2; dj <= 2; ++dj) all = all && test_kept_island_cell(*l, landscape_index(i + di, j + dj));
            if (!all) continue;
            ++kept_inside;
            ASSERT_TRUE(l->cells[landscape_index(i, j)].flags & cell_masked) << i << " " << j;
        }
    EXPECT_GT(kept_inside, 1000);
    release(z.get());
}

// Without its offscreen target the mask would mark no cell, and the same level code would
// give another world: the pass ends the process instead. The death test runs in a fresh
// process (the program's GL context is not forked), where the target is not made yet.
TEST_F(LandscapeGl, MaskWithoutAnOffscreenTargetEndsTheProcess) {
    const std::string saved_style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<Zone> z(new Zone());
    EXPECT_FATAL_EXIT(
        {
            ext::glGenFramebuffers = nullptr;  // no framebuffer objects: no target
            rasterise_mask_into_landscape(z.get());
        },
        9500, "no offscreen target for the landscape mask");
    GTEST_FLAG_SET(death_test_style, saved_style);
}

TEST_F(LandscapeGl, IslandTexturesOfOneCell) {
    ZonePtr z = landtest::make_zone(303, 2);
    Landscape* l = landtest::attach_bare_landscape(z.get());
    std::vector<uint8_t> scratch(landscape_cell_count * 4);
    for (int32_t a = 1; a <= 5; ++a) {
        const int32_t i = 100 * a, j = 50 * a;
        l->island_ids[landscape_index(i, j)] = static_cast<int16_t>(a);
        LandscapeIsland& is = l->islands[a];
        is.min_cell[0] = is.max_cell[0] = i;
        is.min_cell[1] = is.max_cell[1] = j;
        is.textured = 1;
        build_island_texture(z.get(), a, scratch.data());
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, is.texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        uint8_t px[16];
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        const uint8_t grey[5] = {100, 150, 200, 250, 50};
        EXPECT_EQ(px[0], grey[a - 1]) << a;
        EXPECT_EQ(px[3], 255);
        for (int k = 4; k < 16; ++k) EXPECT_EQ(px[k], 0) << a << " " << k;
        // Two cells wide from the island's low corner; the centre in the middle.
        EXPECT_FLOAT_EQ(is.texture_rect.c2.x - is.texture_rect.c0.x, 2.0f * 6250.0f / 1024.0f);
        EXPECT_FLOAT_EQ(is.centre[0], is.texture_rect.c0.x + 6250.0f / 1024.0f);
    }
    EXPECT_EQ(l->island_texture_count, 5);
    glBindTexture(GL_TEXTURE_2D, 0);
    free_landscape_gl(l);
    EXPECT_EQ(glIsTexture(l->island_textures[0]), GL_FALSE);
}

// Pictures of the built landscape from above, in the build folder (landscape_pictures/):
// heights.png (grey by height, shore red, no ground dark blue, flattened ground green),
// mesh.png (the tile meshes drawn lit from above) and texture.png (landscape texture 0).
TEST_F(LandscapeGl, WritesPicturesFromAbove) {
    ZonePtr z = build();
    const Landscape& l = *z->landscape;
    const std::filesystem::path folder = std::filesystem::path(QUELB_BUILD_DIR) / "landscape_pictures";
    std::filesystem::create_directories(folder);

    std::vector<uint8_t> rgb(landscape_cell_count * 3);
    for (int32_t y = 0; y < landscape_side; ++y)
        for (int32_t x = 0; x < landscape_side; ++x) {
            const int32_t k = landscape_index(x, landscape_side - 1 - y);
            uint8_t* p = rgb.data() + 3 * (y * landscape_side + x);
            const uint8_t f = l.cells[k].flags;
            const uint8_t g = static_cast<uint8_t>(std::clamp(l.heights[k], 0.0f, 1.0f) * 255.0f);
            if (f & cell_shore)
                p[0] = 230, p[1] = 40, p[2] = 40;
            else if (f & cell_flattened)
                p[0] = 40, p[1] = 150, p[2] = 60;
            else if (!(f & cell_ground))
                p[0] = 10, p[1] = 20, p[2] = 60;
            else
                p[0] = p[1] = p[2] = g;
        }
    EXPECT_TRUE(pngout::write_rgb_png((folder / "heights.png").string(), landscape_side, landscape_side, rgb));

    std::vector<uint8_t> pattern(landscape_cell_count * 4);
    make_landscape_pattern(l, z->header.seed, pattern.data());
    std::set<uint8_t> greys;
    for (int32_t y = 0; y < landscape_side; ++y)
        for (int32_t x = 0; x < landscape_side; ++x) {
            const uint8_t* s = pattern.data() + 4 * ((landscape_side - 1 - y) * landscape_side + x);
            uint8_t* p = rgb.data() + 3 * (y * landscape_side + x);
            p[0] = p[1] = p[2] = s[3] ? s[0] : 0;
            if (!s[3]) p[2] = 40;
            if (s[3]) greys.insert(s[0]);
        }
    EXPECT_GT(greys.size(), 5u);
    EXPECT_TRUE(pngout::write_rgb_png((folder / "texture.png").string(), landscape_side, landscape_side, rgb));

    gltest::OffscreenTarget view;
    ASSERT_TRUE(gltest::create_offscreen_target(&view, 512, 512));
    gltest::bind_offscreen_target(view);
    glClearColor(0.05f, 0.05f, 0.15f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3125, 3125, -3125, 3125, -40000, 40000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    draw_meshes_with_key(z->header.zone_index, 1);
    const std::vector<uint8_t> px = gltest::read_pixels_rgba(0, 0, 512, 512);
    int lit = 0;
    for (size_t k = 0; k < px.size(); k += 4) lit += px[k] + px[k + 1] + px[k + 2] > 60;
    EXPECT_GT(lit, 512 * 512 / 10);
    EXPECT_TRUE(pngout::write_gl_rgba_png((folder / "mesh.png").string(), 512, 512, px));
    glClearColor(0, 0, 0, 0);
    gltest::destroy_offscreen_target(&view);
    gltest::reset_gl_state();
    gltest::bind_offscreen_target(target);
    release(z.get());
}

}  // namespace
