// The scenery drawers on the first frame's real lists and textures, recorded and replayed
// against drawing at once, and a sheet for a person to look at (scenery.png in the build
// folder): shrubs, tethered objects, the band ring, the ground stack, the three pickup
// markers, a floor-cell puff and column.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <vector>

#include "gl/shader_state.h"
#include "math/rect.h"
#include "objects/floor_cells.h"
#include "objects/ground_layers.h"
#include "objects/pickup_marker_parts.h"
#include "objects/scene_scatters.h"
#include "object_gl_support.h"
#include "world/world.h"

namespace {

using namespace objtest;

// Each scene is rendered into a 160 by 160 pixel cell.
constexpr int32_t scenery_cell_side = 160;

class SceneryPictures : public ObjectPictureTest {
protected:
    SceneryPictures() : ObjectPictureTest(scenery_cell_side) {}
    void SetUp() override {
        ObjectPictureTest::SetUp();
        // Fixed, so anything driven by the frame counter looks the same on every run.
        frame_counter = 12;
    }
};

// half is the half-width of the view around (cx, cy), and tilt is the view angle.
struct Scene {
    const char* name;
    float half, cx, cy, tilt;
    bool at_once;  // drawable at once too (the ground stack's quads and flushes are not recorded then)
    std::function<void()> draw;
};

TEST_F(SceneryPictures, RecordedAndReplayedMatchDrawingAtOnce) {
    // Static, so the lambdas in the scene table can use it without capturing.
    static RectRecord arena;
    make_rect(&arena, -1000.0f, -1000.0f, 1000.0f, 1000.0f);
    static float grid[100 * 100][3];
    // Red rises with i mod 100, so impostors from different grid columns can be told apart.
    for (int32_t i = 0; i < 100 * 100; ++i) grid[i][0] = 0.3f + 0.7f * float(i % 100) / 100.0f, grid[i][1] = 0.6f, grid[i][2] = 0.2f;
    static const float green[3] = {0.3f, 0.9f, 0.4f};
    static uint32_t textures[8];
    // Textures 25, 27, ..., 35 for the first six layers, 1 for layer 6 and 10 for layer 7.
    for (int32_t i = 0; i < 8; ++i) textures[i] = uint32_t(model_library.texture_ids[i < 6 ? 25 + 2 * i : (i == 6 ? 1 : 10)]);
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    const Scene scenes[] = {
        {"shrubs", 1100.0f, 0.0f, 0.0f, 50.0f, true, [] { scatter_doodle_shrubs(green, 400, arena, true, false); }},
        {"tethered", 1100.0f, 0.0f, 0.0f, 60.0f, true, [] { scatter_tethered_objects(green, arena); }},
        {"impostors", 1100.0f, 0.0f, 0.0f, 60.0f, true, [] { scatter_tethered_impostors(grid, arena); }},
        {"band ring", 260.0f, 0.0f, 0.0f, 40.0f, true, [] {
             const float at[2] = {0.0f, 0.0f}, scale[3] = {40.0f, 40.0f, 80.0f};
             draw_band_ring(at, scale, green, 5, 40);
         }},
        {"ground", 1300.0f, 0.0f, 0.0f, 0.0f, false, [] {
             draw_layered_quad_stack(2, arena, black, textures, 8, uint32_t(model_library.texture_ids[24]), true);
         }},
        {"upgrade", 60.0f, 0.0f, 20.0f, 70.0f, true, [] {
             const float red[3] = {0.8f, 0.0f, 0.0f};
             draw_marker_stack(0.0f, 0.0f, 0.0f, red, 0.9f, 30);
         }},
        {"bomb", 90.0f, 0.0f, 20.0f, 70.0f, true, [] {
             const float size[3] = {20.0f, 20.0f, 20.0f};
             draw_wave_marker_part(0.0f, 0.0f, 0.0f, black, size, 4, 1234);
         }},
        {"health", 60.0f, 0.0f, 20.0f, 60.0f, true, [] {
             const float g[3] = {0.0f, 1.0f, 0.0f};
             draw_marker_lattice(0.0f, 0.0f, 0.0f, 1, 1234, g);
         }},
        {"floor cells", 1.2f, 0.0f, 0.3f, 60.0f, true, [] {
             const float blue[3] = {0.0f, 0.0f, 1.0f}, red[3] = {0.8f, 0.0f, 0.0f};
             // The push and pop place the puff and the column side by side without moving the
             // cell's matrix.
             push_matrix();
             translate_matrix(-0.55f, 0.0f, 0.0f);
             draw_ring_puff(blue, 5, 11);
             translate_matrix(1.1f, 0.0f, 0.0f);
             // The column is squashed to 0.05 in z so it fits the 1.2 half-view.
             scale_matrix(1.0f, 1.0f, 0.05f);
             draw_ring_column(red, 10, 11);
             pop_matrix();
         }},
        {"swarms", 1.6f, 0.0f, 0.0f, 40.0f, true, [] {
             const float tint[3] = {1.0f, 0.7f, 0.3f};
             for (int32_t v = 0; v < 9; ++v) {
                 push_matrix();
                 translate_matrix(float(v % 3 - 1), float(v / 3 - 1), 0.0f);
                 call_composite_list(&model_library, 0, v % 5, v, 1, tint, 0.8f);
                 pop_matrix();
             }
         }},
    };
    // Five columns by two rows, one cell for each of the ten scenes.
    PictureSheet sheet(scenery_cell_side, 5, 2);
    int32_t n = 0;
    for (const Scene& s : scenes) {
        std::vector<uint8_t> direct;
        if (s.at_once) {
            // The camera sits 20 half-widths away, so each scene is framed at the same proportion.
            begin_cell(-s.half, s.half, -s.half, s.half, 20.0 * s.half, s.tilt, s.cx, s.cy);
            // Live random draws seeded with 5, as in the recorded pass, so both passes draw the
            // same random values.
            set_live_rand(true);
            crt_srand(5);
            s.draw();
            direct = end_cell();
        }
        begin_cell(-s.half, s.half, -s.half, s.half, 20.0 * s.half, s.tilt, s.cx, s.cy);
        // The recording starts from the matrix the cell has already set up.
        record_pass_from_gl_matrix([&] {
            crt_srand(5);
            s.draw();
        });
        const std::vector<uint8_t> replayed = end_cell();
        // At least 1% of the cell must be drawn, so an empty replay fails.
        EXPECT_GT(drawn_pixels(replayed), side * side / 100) << s.name;
        if (s.at_once) {
            // Replay may differ from drawing at once on no more than 2% of the drawn pixels.
            EXPECT_LE(differing_pixels(direct, replayed), drawn_pixels(replayed) / 50) << s.name;
        }
        // Cells fill left to right: column n mod 5, row n / 5.
        sheet.put(n % 5, n / 5, replayed);
        ++n;
    }
    EXPECT_TRUE(sheet.write("scenery.png"));
}

}  // namespace
