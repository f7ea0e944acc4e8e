// Scatters, the ground layer stack, the pickup-marker parts and the floor-cell effects in
// recorded mode: what they call, where, in which colours, and the draws they take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/rect.h"
#include "objects/floor_cells.h"
#include "objects/ground_layers.h"
#include "objects/height_offsets.h"
#include "objects/pickup_marker_parts.h"
#include "objects/scene_scatters.h"
#include "object_draw_support.h"
#include "world/world.h"

namespace {

using namespace objtest;

// Maps a table value to a fraction of 32767, so 32767 gives 1.0, 0 gives 0 and negative values go
// below zero; for example u(16384) is about 0.5.
float u(int32_t v) { return float(v) / 32767.0f; }
// Reads the seeded table at row r and column c, so the tests can retrace the walk the drawers
// take; for example, table_cell(6, 331) is the first value of doodle 0.
int32_t table_cell(int32_t r, int32_t c) { return seeded_cell(model_library.seeded_table, uint32_t(r), uint32_t(c)); }

// Every test starts with the GL layer state reset, all four animation phases at 0.2 and the frame
// counter at 45, so expectations that read them are fixed. TearDown puts the phases and counter
// back for later tests.
class SceneryDrawers : public ::testing::Test {
protected:
    StandInLists lists;
    // SetUp overwrites all four phases, so they are copied here and restored in TearDown.
    float saved_phase[4];
    // Taken when the fixture is constructed, before SetUp sets the counter to 45.
    uint32_t saved_frame = frame_counter;
    // Spans x from -1000 to 3000 and y from -500 to 1500, which is where the 4000 and 2000 in the
    // position checks come from.
    RectRecord arena;

    void SetUp() override {
        reset_gl_layer_state();
        std::copy(animation_phase, animation_phase + 4, saved_phase);
        // The lattice test's 0.2 * 6.283 term depends on this value.
        for (float& p : animation_phase) p = 0.2f;
        frame_counter = 45;
        make_rect(&arena, -1000.0f, -500.0f, 3000.0f, 1500.0f);
    }
    void TearDown() override {
        reset_gl_layer_state();
        std::copy(saved_phase, saved_phase + 4, animation_phase);
        frame_counter = saved_frame;
    }
};

const float white[3] = {1.0f, 1.0f, 1.0f};

// ---- Scatters ------------------------------------------------------------------------------

TEST_F(SceneryDrawers, ShrubsFollowTheSeededWalkAndAreTheSameEveryFrame) {
    // The zero and negative counts check that nothing is called; calls.size() must equal
    // max(count, 0), so -3 draws nothing.
    const struct {
        int32_t count;
        bool tall, flip;
    } cases[] = {{100, false, false}, {800, true, false}, {250, true, true}, {0, false, false}, {-3, true, false}};
    for (const auto& c : cases) {
        // Recording twice and comparing the matrices byte for byte with memcmp shows that the walk
        // depends only on its inputs, not on state left by the first call.
        const Recorded first = record_counted([&] { scatter_doodle_shrubs(white, c.count, arena, c.tall, c.flip); });
        const Recorded second = record_counted([&] { scatter_doodle_shrubs(white, c.count, arena, c.tall, c.flip); });
        const std::vector<int32_t> calls = list_calls(first.ops);
        ASSERT_EQ(int32_t(calls.size()), std::max(c.count, 0));
        // The scatter only issues list calls; it takes no counted draws.
        EXPECT_EQ(first.draws, 0);
        ASSERT_EQ(first.ops.size(), second.ops.size());
        for (size_t i = 0; i < first.ops.size(); ++i)
            EXPECT_EQ(std::memcmp(first.ops[i].matrix, second.ops[i].matrix, sizeof first.ops[i].matrix), 0);
        // With nothing drawn, calls[0] and ops[0] do not exist, so the per-doodle checks are
        // skipped.
        if (c.count <= 0) continue;
        // Doodle 0: row (4325 + 1) mod 10 = 6, column (4325 + 6) mod 1000 = 331.
        const int32_t w1 = table_cell(6, 331), w2 = table_cell(7, 332), w3 = table_cell(8, 333);
        // The doodle is one of 20 variants, chosen by (w1 + w2) mod 20.
        EXPECT_EQ(calls[0], id_doodles + (w1 + w2) % 20);
        const RenderOp& op = first.ops[0];
        // x is the arena's left edge plus its 4000 width times u(w1); u(w1) = 0.5 would give 1000.
        EXPECT_FLOAT_EQ(op.matrix[12], -1000.0f + 4000.0f * u(w1));
        EXPECT_FLOAT_EQ(op.matrix[13], -500.0f + 2000.0f * u(w2));
        // The red channel is u(w3), so every shrub's shade comes from its own third walk value.
        EXPECT_FLOAT_EQ(op.color[0], u(w3));
        // Stood up about x: +90 takes y to +z, -90 (flip) to -z; the height scales that axis.
        const float h = c.tall ? 0.3f * (1.0f + 3.0f * u(table_cell(w1 % 10, w2 % 1000))) : 0.3f;
        // Flipping by the sign of the z component turns both cases into a positive value, so one
        // check covers +90 and -90.
        const float up = op.matrix[6] * (c.flip ? -1.0f : 1.0f);
        EXPECT_NEAR(std::hypot(op.matrix[4], op.matrix[5], op.matrix[6]), h, 1e-5f);
        EXPECT_GT(up, 0.0f);
    }
}

// On a zero-size rect the width and height terms are zero, so every shrub lands on the rect's
// first corner whatever its walk value is.
TEST_F(SceneryDrawers, DegenerateArenaStacksEveryShrubAtCornerZero) {
    RectRecord point;
    make_rect(&point, 50.0f, 60.0f, 50.0f, 60.0f);
    for (const RenderOp& op : record([&] { scatter_doodle_shrubs(white, 120, point, false, false); })) {
        // The positions are checked exactly because 50 + 0 * u is exactly 50.
        EXPECT_EQ(op.matrix[12], 50.0f);
        EXPECT_EQ(op.matrix[13], 60.0f);
    }
}

// Phase 2 is the only input changed between the two recordings, so any change in height comes from
// it.
TEST_F(SceneryDrawers, SwayingDoodlesGrowWithThePhaseBetweenPointThreeAndOnePointEight) {
    animation_phase[2] = 0.0f;
    const std::vector<RenderOp> a = record([&] { scatter_swaying_doodles(white, arena); });
    animation_phase[2] = 0.37f;
    const std::vector<RenderOp> b = record([&] { scatter_swaying_doodles(white, arena); });
    // The number of swaying doodles is fixed at 1000, with no count argument.
    ASSERT_EQ(list_calls(a).size(), 1000u);
    int32_t moved = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const float ha = std::hypot(a[i].matrix[4], a[i].matrix[5], a[i].matrix[6]);
        const float hb = std::hypot(b[i].matrix[4], b[i].matrix[5], b[i].matrix[6]);
        EXPECT_GE(ha, 0.3f - 1e-5f);
        EXPECT_LE(ha, 1.8f + 1e-5f);
        // The layout does not depend on the phase; only the height changes.
        EXPECT_EQ(a[i].matrix[12], b[i].matrix[12]) << "the layout stays";
        moved += std::fabs(ha - hb) > 1e-4f;
    }
    // More than 900 of the 1000 heights must change; a few may land on the same value at both
    // phases.
    EXPECT_GT(moved, 900);
}

// 160 objects, all from family 5, each with five strands, so 800 strands in all.
TEST_F(SceneryDrawers, TetheredObjectsFloatOnFiveColouredStrandsEach) {
    // Empties the job counter and the line buffer, so array_op_list[0] and the buffer start belong
    // to this call.
    reset_render_jobs();
    const float colour[3] = {0.5f, 1.0f, 0.25f};
    const Recorded r = record_counted([&] { scatter_tethered_objects(colour, arena); });
    EXPECT_EQ(r.draws, 0);
    const std::vector<int32_t> calls = list_calls(r.ops);
    ASSERT_EQ(calls.size(), 160u);
    for (int32_t id : calls) EXPECT_TRUE(id >= id_object(5, 0) && id < id_object(6, 0)) << id;
    // Object 0: walk row 87624 mod 10 = 4, column (87623 + 4) mod 1000 = 627.
    const int32_t w1 = table_cell(4, 627), w2 = table_cell(5, 628), w3 = table_cell(6, 629);
    // d is the seeded entry at w3. It sets the float height, 30 + 125 * u(d), which runs from 30
    // to 155.
    const int32_t d = seeded_entry(model_library.seeded_table, uint32_t(w3));
    EXPECT_EQ(calls[0], id_object(5, (w1 + w2) % 150));
    EXPECT_FLOAT_EQ(r.ops[0].matrix[14], 30.0f + 125.0f * u(d));
    EXPECT_FLOAT_EQ(r.ops[0].color[1], u(w3));
    // 50 units wide and high: the 40 x 20 stand-in bounds scaled by 1.25 and 2.5.
    EXPECT_NEAR(std::hypot(r.ops[0].matrix[0], r.ops[0].matrix[1], r.ops[0].matrix[2]), 1.25f, 1e-5f);
    // One GL_LINES job of 800 strands, black at the ground, t x colour at the far end.
    ASSERT_EQ(array_op_count, 1u);
    EXPECT_EQ(array_op_list[0].op, job_lines);
    const int32_t job = array_op_list[0].param;
    // 1600 vertices: two endpoints for each of the 800 strands (160 objects times 5).
    ASSERT_EQ(render_job_count[job], 1600);
    const float* pos = line_buffer.positions + render_job_start[job];
    const float* col = line_buffer.colors + render_job_start[job];
    // The first strand's ground offset is 10 * u of cell (0, 0). Its sign comes from that cell's
    // low bit: odd gives plus, even gives minus.
    const float g = 10.0f * u(table_cell(0, 0));
    const float sign = (table_cell(0, 0) & 1) ? 1.0f : -1.0f;
    // The ground end of each strand is black, so its three channels add up to 0.
    EXPECT_EQ(col[0] + col[1] + col[2], 0.0f);
    // The two x coordinates of the first strand differ by the signed offset g.
    EXPECT_NEAR(pos[3] - pos[0], sign * g, 1e-3f);
    // The top z is the offset plus the object's height, so the strand reaches the floating object.
    EXPECT_NEAR(pos[5], sign * g + 30.0f + 125.0f * u(d), 1e-4f);
    // The far end's colour is u(w3) times the given colour: 1.0 for green and 0.5 for red.
    EXPECT_FLOAT_EQ(col[4], u(w3) * 1.0f);
    EXPECT_FLOAT_EQ(col[3], u(w3) * 0.5f);
}

// Mended: with the frame's jobs used up the objects float without their strands, where the
// strands ended the process.
TEST_F(SceneryDrawers, TetheredStrandsWithTheFramesJobsUsedUpAreDropped) {
    reset_render_jobs();
    // The counter is set to the last slot index, so the drawer has no job left for its lines.
    render_job_counter = render_job_slots - 1;
    const float colour[3] = {0.5f, 1.0f, 0.25f};
    const std::vector<RenderOp> ops = record([&] { scatter_tethered_objects(colour, arena); });
    // The objects are still called even though their strands have no job.
    EXPECT_EQ(list_calls(ops).size(), 160u);
    EXPECT_EQ(array_op_count, 0u);
    EXPECT_EQ(line_buffer_index, 0);
    // Resets the jobs again so later tests do not start with the counter used up.
    reset_render_jobs();
}

TEST_F(SceneryDrawers, TetheredImpostorsTakeTheirColoursFromTheGrid) {
    // Static, so the 30000 floats stay off the stack. Red is i / 10000, so a grid index can be
    // read back from the red value.
    static float grid[100 * 100][3];
    for (int32_t i = 0; i < 100 * 100; ++i) grid[i][0] = float(i) / 10000.0f, grid[i][1] = 0.5f, grid[i][2] = 0.25f;
    reset_render_jobs();
    const std::vector<RenderOp> ops = record([&] { scatter_tethered_impostors(grid, arena); });
    const std::vector<int32_t> calls = list_calls(ops);
    ASSERT_EQ(calls.size(), 160u);
    const int32_t w1 = table_cell(4, 627), w2 = table_cell(5, 628), w3 = table_cell(6, 629);
    const int32_t d = seeded_entry(model_library.seeded_table, uint32_t(w3));
    // Impostors come from id_impostor(0, 900 + k), where k is (w1 + w2) mod 150, the same choice
    // the tethered objects make.
    EXPECT_EQ(calls[0], id_impostor(0, 900 + (w1 + w2) % 150));
    // The object's colour is the grid cell at d mod 10000, which here has red equal to that index
    // / 10000.
    EXPECT_FLOAT_EQ(ops[0].color[0], float(d % 10000) / 10000.0f);
    const int32_t job = array_op_list[0].param;
    // The first strand's grid cell is the seeded entry at cell (0, 0), mod 10000; its far-end red
    // is u(w3) times that cell's red.
    const int32_t f = seeded_entry(model_library.seeded_table, uint32_t(table_cell(0, 0))) % 10000;
    EXPECT_FLOAT_EQ(line_buffer.colors[render_job_start[job] + 3], u(w3) * grid[f][0]);
}

TEST_F(SceneryDrawers, BandRingTurnsOncePerPeriodAndFlickersWithTwentyDraws) {
    const float at[2] = {10.0f, 20.0f};
    const float scale[3] = {2.0f, 3.0f, 4.0f};
    const struct {
        int32_t step, period;
        float turn, swell;
    } cases[] = {{0, 40, 0.0f, 0.0f}, {10, 40, 90.0f, 1.0f}, {7, 0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        const Recorded r = record_counted([&] { draw_band_ring(at, scale, white, c.step, c.period); });
        // Each case takes 20 draws and makes 10 strip calls, whatever the step.
        EXPECT_EQ(r.draws, 20);
        ASSERT_EQ(list_calls(r.ops), std::vector<int32_t>(10, id_band_strip));
        for (const RenderOp& op : r.ops) {
            // The flicker keeps red between 0.4 and 1.0.
            EXPECT_GE(op.color[0], 0.4f);
            EXPECT_LE(op.color[0], 1.0f);
        }
        // Strip 0 stands 100 out from the centre along its turn, at height 100.
        const float t = c.turn * 3.1415f / 180.0f;
        EXPECT_NEAR(r.ops[0].matrix[12], 10.0f - 100.0f * std::sin(t), 1e-2f) << c.step;
        EXPECT_NEAR(r.ops[0].matrix[13], 20.0f + 100.0f * std::cos(t), 1e-2f);
        EXPECT_NEAR(r.ops[0].matrix[14], 100.0f, 1e-3f);
        // The y axis is scale[1], which is 3, plus the swell, so the length is 4 at a quarter
        // period.
        EXPECT_NEAR(std::hypot(r.ops[0].matrix[4], r.ops[0].matrix[5], r.ops[0].matrix[6]), 3.0f + c.swell, 1e-3f);
    }
}

TEST_F(SceneryDrawers, FloorIsSixtyFourTilesFromObjectEightyFour) {
    const float at[2] = {100.0f, 200.0f};
    const Recorded r = record_counted([&] { draw_floor_at_height(at); });
    const std::vector<int32_t> calls = list_calls(r.ops);
    ASSERT_EQ(calls.size(), 64u);
    EXPECT_EQ(r.draws, 0);
    EXPECT_EQ(calls[0], id_object(4, 84));
    // Tile (i, j) uses object (234 + 8i + j) mod 150. Tile (0, 0) gives 84 and tile (7, 7) gives
    // 297 mod 150, which is 147.
    EXPECT_EQ(calls[63], id_object(4, (234 + 8 * 7 + 7) % 150));
    // Every tile is at z height_offset_minus_5 + 2.5, with no term from the position.
    EXPECT_EQ(r.ops[0].matrix[14], height_offset_minus_5 + 2.5f);
    // The tenth tile is 2000 from the given point on both axes.
    EXPECT_EQ(r.ops[9].matrix[12], 100.0f + 2000.0f);
    EXPECT_EQ(r.ops[9].matrix[13], 200.0f + 2000.0f);
    // The drawer's matrix pushes and pops must balance.
    EXPECT_EQ(matrix_stack_depth, 0);
}

// ---- Ground layer stack ----------------------------------------------------------------------

struct StackCase {
    // Which row's pulse to use, how many layers, whether the border is drawn, and the number of
    // quads expected.
    int32_t row, layers;
    bool border;
    int32_t quads;
};

TEST_F(SceneryDrawers, GroundStackRecordsItsQuadsBetweenTwoFlushes) {
    const uint32_t textures[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    const float edge[3] = {0.0f, 0.0f, 0.0f};
    // With 8 layers there is one quad each for layers 0 to 3, 256 tiles each for layers 4 and 5,
    // and one each for layers 6 and 7, so 518 quads. The border adds 8, giving 526. Two layers
    // give 2 quads, or 10 with the border.
    const StackCase cases[] = {{3, 8, true, 526}, {3, 8, false, 518}, {0, 2, false, 2}, {5, 2, true, 10}};
    for (const StackCase& c : cases) {
        const Recorded r = record_counted([&] { draw_layered_quad_stack(c.row, arena, edge, textures, c.layers, 99, c.border); });
        EXPECT_EQ(r.draws, 0);
        EXPECT_EQ(count_ops(r.ops, draw_quad), c.quads) << c.layers << " " << c.border;
        EXPECT_EQ(r.ops.front().op, flush);
        EXPECT_EQ(count_ops(r.ops, flush), 2);
        // The first flush is op 0, so the second comes right after the stack's quads. For 526
        // quads that is op 519, and the 8 border quads follow it.
        EXPECT_EQ(r.ops[size_t(c.quads - (c.border ? 8 : 0)) + 1].op, flush) << "the border follows the second flush";
        // The quad list holds exactly the quads drawn, so the indexes used below are positions in
        // this call's stack.
        ASSERT_EQ(quad_record_index, uint32_t(c.quads));
        for (uint32_t q = 0; q < quad_record_index; ++q) {
            EXPECT_EQ(quad_list[q].alpha_test, 1);
            EXPECT_EQ(quad_list[q].use_corner_colors, 1);
            EXPECT_EQ(quad_list[q].alpha, 1.0f);
        }
        // Only the 8-layer cases reach the tiled layers and layers 6 and 7.
        if (c.layers == 8) {
            EXPECT_EQ(quad_list[0].texture, 11u);
            EXPECT_EQ(quad_list[4].texture, 15u) << "layer 4's first tile";
            EXPECT_EQ(quad_list[4 + 512].texture, 17u);
            // Layer 6's texture coordinates reach 100, so its texture repeats across the arena.
            EXPECT_EQ(quad_list[4 + 512].texcoords[2][0], 100.0f) << "layer 6 repeats 100 times";
            // Layer 7, the last layer, sits right after layer 6 at index 517.
            const QuadCommand& last = quad_list[4 + 512 + 1];
            EXPECT_EQ(last.color[0], 0.5f);
            EXPECT_EQ(last.corner_colors[0][0], 0.7f);  // c3, drawn third
            EXPECT_EQ(last.corner_colors[1][0], 0.8f);  // c1, drawn second
            EXPECT_EQ(last.corner_colors[2][0], 0.3f);  // c2, drawn last
            // Layer 7 lies at z -14 and layer 4 at -8 (see the mirror test), which fits z = -2
            // times the layer.
            EXPECT_EQ(last.corners[0][2], -14.0f);
        }
    }
}

TEST_F(SceneryDrawers, GroundStackPulsesItsOwnRowAndShowsTheOthersFromWhenTheyWereDrawn) {
    const uint32_t textures[8] = {};
    const float edge[3] = {0.0f, 0.0f, 0.0f};
    // The pulse state is global, so it is saved, started from zero phase and zero rows, and
    // restored at the end.
    GroundStackState& g = ground_stack_state;
    const GroundStackState saved = g;
    g = GroundStackState{};
    record([&] { draw_layered_quad_stack(4, arena, edge, textures, 2, 0, false); });
    // One call moves the phase from 0 by a single step.
    EXPECT_FLOAT_EQ(g.phase, 0.0020943333f);
    EXPECT_NEAR(g.ramp[499], 0.998f, 1e-4f) << "500 steps of 0.002 added in single precision";
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t k = 0; k < 12; ++k)
            if (r != 4) {
                // Rows other than the drawn one keep ramp index 2 from when they were last drawn.
                EXPECT_EQ(g.rows[r][k], 2);
            }
    // Entries with (row + k) mod 7 = 0 stay at 240; the others follow their sine.
    for (int32_t k = 0; k < 12; ++k) {
        // This matches the drawer's sum: the result of the sine is truncated toward zero by the
        // int conversion before it is taken from 240.
        const float wave = -240.0f * std::sin(float((4 + k) % 7) * g.phase);
        EXPECT_EQ(g.rows[4][k], 240 - int32_t(wave)) << k;
        // When (4 + k) mod 7 is 0 the sine's argument is 0, so the entry stays at exactly 240.
        if ((4 + k) % 7 == 0) {
            EXPECT_EQ(g.rows[4][k], 240);
        }
    }
    // Layer 0 shows row 4, layer 1 row 5 (still at 0.004).
    EXPECT_EQ(quad_list[0].color[0], g.ramp[g.rows[4][0]]);
    EXPECT_EQ(quad_list[1].color[0], g.ramp[2]);
    // The phase wraps after 6.283.
    g.phase = 6.2825f;
    record([&] { draw_layered_quad_stack(4, arena, edge, textures, 2, 0, false); });
    EXPECT_EQ(g.phase, 0.0f);
    g = saved;
}

TEST_F(SceneryDrawers, GroundTilesMirrorFromTileToTileAndTheBorderFramesTheArena) {
    const uint32_t textures[8] = {};
    const float edge[3] = {0.1f, 0.2f, 0.3f};
    record([&] { draw_layered_quad_stack(1, arena, edge, textures, 8, 7, true); });
    // Tile (0, 0) of layer 4: top-left drawn first at (x0, y1); tile (1, 0) starts top-right.
    const QuadCommand& t00 = quad_list[4];
    const QuadCommand& t10 = quad_list[4 + 16];
    const QuadCommand& t01 = quad_list[4 + 1];
    // The arena is cut into 16 by 16 tiles of 250 by 125.
    const float w = 4000.0f / 16.0f, h = 2000.0f / 16.0f;
    EXPECT_FLOAT_EQ(t00.corners[0][0], -1000.0f);
    EXPECT_FLOAT_EQ(t00.corners[0][1], 1500.0f);
    // Tile (1, 0) starts at x0 + 2w, which is -500, the right edge of its own tile. Mirrored tiles
    // share edges without a seam.
    EXPECT_FLOAT_EQ(t10.corners[0][0], -1000.0f + 2.0f * w);
    // Tile (0, 1) starts at y1 - 2h, which is 1250, the bottom edge of its own tile.
    EXPECT_FLOAT_EQ(t01.corners[0][1], 1500.0f - 2.0f * h);
    EXPECT_EQ(t00.corners[0][2], -8.0f);
    // The border: eight quads at z 0, the outer corners in the edge colour.
    const QuadCommand& corner = quad_list[4 + 512 + 2];
    EXPECT_EQ(corner.texture, 7u);
    EXPECT_EQ(corner.corners[0][2], 0.0f);
    // The corner reaches 500 outside the arena's left edge.
    EXPECT_FLOAT_EQ(corner.corners[0][0], -1000.0f - 500.0f);
    EXPECT_EQ(corner.color[2], 0.3f);
    // The fourth border quad, at index 521.
    const QuadCommand& bottom_left = quad_list[4 + 512 + 2 + 3];
    EXPECT_FLOAT_EQ(bottom_left.corners[0][1], -500.0f + 1.0f) << "the bottom-left corner tile sits 1 higher";
}

// ---- Pickup-marker parts -------------------------------------------------------------------

TEST_F(SceneryDrawers, MarkerStackTakesSixDrawsAndTurnsWithItsCounter) {
    for (int32_t n : {0, 45, 360}) {
        // record_counted is given the same seed 31, so d0 and d1 are the first two values the
        // drawer draws.
        crt_srand(31);
        const int32_t d0 = crt_rand(), d1 = crt_rand();
        const float colour[3] = {0.0f, 0.8f, 0.0f};
        const Recorded r = record_counted([&] { draw_marker_stack(10.0f, 20.0f, 5.0f, colour, 0.75f, n); }, 31);
        EXPECT_EQ(r.draws, 6);
        // The tick grid is picked by d0 mod 10 and the impostor by 150 + d1 mod 150. The circle
        // and the four stippled circles are fixed.
        EXPECT_EQ(list_calls(r.ops), (std::vector<int32_t>{id_tick_grids + d0 % 10, id_disc_large,
                                                            id_impostor(0, 150 + d1 % 150), id_circle, id_stippled_circle,
                                                            id_stippled_circle, id_stippled_circle, id_stippled_circle}));
        // Green 0.8 times the 0.75 argument gives 0.6 on the large disc.
        EXPECT_FLOAT_EQ(r.ops[1].color[1], 0.6f);
        // The large disc sits at z 40 for each of the counters tried.
        EXPECT_FLOAT_EQ(r.ops[1].matrix[14], 40.0f);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

TEST_F(SceneryDrawers, WaveMarkerUsesItsDetailLevelAndInvertsItsColourForTheRings) {
    const float black[3] = {0.0f, 0.0f, 0.0f};
    const float size[3] = {20.0f, 20.0f, 20.0f};
    for (int32_t level : {3, 5, 9}) {
        const Recorded r = record_counted([&] { draw_wave_marker_part(10.0f, 20.0f, 0.0f, black, size, level, 808); });
        EXPECT_EQ(r.draws, 0);
        EXPECT_EQ(list_calls(r.ops),
                  (std::vector<int32_t>{id_disc, id_circle_outline, id_point_rings + level, id_sine_waves + 5,
                                        id_point_rings + level, id_sine_waves + 5, id_triangle_ring, id_triangle_ring}));
        EXPECT_EQ(r.ops[1].color[0], 1.0f) << "a black marker's outline is white";
        EXPECT_EQ(r.ops[2].color[0], 1.0f);
        // The two point-ring layers are 0.1 apart in height.
        EXPECT_NEAR(r.ops[2].matrix[14] - r.ops[4].matrix[14], 0.1f, 1e-4f);
        EXPECT_NEAR(r.ops[0].matrix[14], 20.0f, 1e-4f) << "raised by the larger of the first two sizes";
    }
}

TEST_F(SceneryDrawers, LatticeMarkersWithOneSeedTurnInStep) {
    const float green[3] = {0.0f, 1.0f, 0.0f};
    const std::vector<RenderOp> a = record([&] { draw_marker_lattice(0.0f, 0.0f, 0.0f, 2, 4321, green); });
    const std::vector<RenderOp> b = record([&] { draw_marker_lattice(500.0f, 0.0f, 0.0f, 2, 4321, green); });
    // At level 2 the three lattices are variants 5, 13 and 21, eight apart. The ribbon is 4321 mod
    // 20, which is 1.
    EXPECT_EQ(list_calls(a), (std::vector<int32_t>{id_line_lattices + 5, id_line_lattices + 8 + 5, id_line_lattices + 16 + 5,
                                                   id_triangle, id_triangle, id_ribbons + 4321 % 20}));
    // Moving the marker by 500 in x changes neither its turn nor its colour, so markers that share
    // a seed stay in step.
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].matrix[0], b[i].matrix[0]);
        EXPECT_EQ(a[i].color[1], b[i].color[1]);
    }
    // Level 7 picks the first lattice at variant 7, where level 2 picked 5.
    const std::vector<RenderOp> far = record([&] { draw_marker_lattice(0.0f, 0.0f, 0.0f, 7, 4321, green); });
    EXPECT_EQ(list_calls(far)[0], id_line_lattices + 7);
    // The brightness is |sin(seed / 32767 * 6.283 + phase * 6.283)|, with the phase at 0.2 from
    // SetUp.
    const float p = std::fabs(std::sin(4321.0f / 32767.0f * 6.283f + 0.2f * 6.283f));
    EXPECT_FLOAT_EQ(a[3].color[1], p);
    // The second triangle is dimmed to 0.2 times the first.
    EXPECT_FLOAT_EQ(a[4].color[1], 0.2f * p);
}

// ---- Floor cells and composite lists ------------------------------------------------------

TEST_F(SceneryDrawers, RingPuffFadesAndShrinksWithAge) {
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    for (int32_t age : {0, 25, 49}) {
        const Recorded r = record_counted([&] { draw_ring_puff(blue, age, 17); });
        EXPECT_EQ(r.draws, 0);
        ASSERT_EQ(list_calls(r.ops), std::vector<int32_t>(10, id_circle_outline));
        // f is 1 at age 0, 0.5 at 25 and 0.02 at 49; blue and size both scale by it.
        const float f = 1.0f - 0.02f * float(age);
        for (int32_t i = 0; i < 10; ++i) {
            const RenderOp& op = r.ops[size_t(i)];
            // Ring i uses t = seed + i and reads its size from row (t + 606) mod 10 and column t
            // mod 1000.
            const int32_t t = 17 + i;
            const float v606 = u(table_cell((t + 606) % 10, t % 1000));
            EXPECT_FLOAT_EQ(op.color[2], f);
            // The ring's x scale is that table fraction times f times 0.25.
            EXPECT_NEAR(op.matrix[0], v606 * f * 0.25f, 1e-6f);
            // Each ring stays within 0.5 of the centre in x and between -0.5 and 0 in z.
            EXPECT_LE(std::fabs(op.matrix[12]), 0.5f);
            EXPECT_LE(op.matrix[14], 0.0f);
            EXPECT_GE(op.matrix[14], -0.5f);
        }
    }
}

TEST_F(SceneryDrawers, RingColumnStandsEighteenHighAndSinksWithAge) {
    const float red[3] = {0.8f, 0.0f, 0.0f};
    const struct {
        int32_t age;
        float top;
    } cases[] = {{0, 18.0f}, {49, 0.36f}};
    for (const auto& c : cases) {
        const Recorded r = record_counted([&] { draw_ring_column(red, c.age, 3); });
        EXPECT_EQ(r.draws, 0);
        ASSERT_EQ(list_calls(r.ops).size(), 150u);
        float highest = -100.0f;
        for (const RenderOp& op : r.ops) highest = std::max(highest, op.matrix[14] + u(table_cell((3 + 909) % 10, 3)) * 0.5f);
        // Op 135 is the ring that carries the column's top.
        const RenderOp& top = r.ops[135];
        // Adding half of the seed's table value at row (3 + 909) mod 10 = 2, column 3, to the op's
        // z gives the top: 18 at age 0.
        EXPECT_NEAR(top.matrix[14] + u(table_cell((3 + 909) % 10, 3)) * 0.5f, c.top, 1e-4f) << c.age;
        // The top ring is 0.9 times the given red.
        EXPECT_FLOAT_EQ(top.color[0], 0.8f * 0.9f);
        // The lowest ring is black, whatever the given colour.
        EXPECT_EQ(r.ops[0].color[0], 0.0f) << "the lowest layer is black";
    }
}

TEST_F(SceneryDrawers, CompositeListsFoldKindsAndLevels) {
    const float colour[3] = {0.5f, 0.25f, 1.0f};
    const struct {
        int32_t level, kind, variant;
        int32_t id;
    } cases[] = {{0, 0, 0, id_swarm(0, 0, 0)}, {3, 6, 7, id_swarm(3, 0, 7)}, {12, 5, 57, id_swarm(7, 0, 7)},
                 {-2, 11, 49, id_swarm(0, 4, 49)}, {2, 2, 150, id_swarm(2, 2, 0)}};
    for (const auto& c : cases) {
        const std::vector<RenderOp> ops = record([&] { call_composite_list(&model_library, c.level, c.kind, c.variant, 1, colour, 0.5f); });
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].value, c.id) << c.level << " " << c.kind;
        // Tinted calls scale the colour by the factor: 0.5 times 0.5 gives 0.25.
        EXPECT_FLOAT_EQ(ops[0].color[0], 0.25f);
    }
    // With the tint flag at 0, the colour in effect before the call is kept, not the given colour.
    current_color[0] = 0.9f;
    const std::vector<RenderOp> plain = record([&] { call_composite_list(&model_library, 1, 1, 1, 0, colour, 0.5f); });
    EXPECT_EQ(plain[0].color[0], 0.9f) << "untinted keeps the current colour";
}

}  // namespace
