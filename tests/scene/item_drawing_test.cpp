// Items drawn from their grid, recorded: invisible cells skipped whole (also after a kind-88
// Item), the distance levels and the bias, the pulse, the kinds' objects, quads and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "scene/drawing_support.h"
#include "scene/item_drawing.h"
#include "world/zone.h"

namespace {

using drawtest::RecordedPass;
using drawtest::called_lists;
using drawtest::count_calls;
using drawtest::count_ops;
using drawtest::find_call;
using drawtest::ops;

// Group 0's object k gets list id 7000 + k in SetUp, so a call of object_base + k in the stream
// means that object's full model was drawn.
constexpr int32_t object_base = 7000;
// Impostor ids follow 8000 + 1000 × level + index. For example, impostor_id(2, 9) is 10009, so
// each level and object pair has an id of its own.
int32_t impostor_id(int32_t level, int32_t index) { return 8000 + 1000 * level + index; }

// Zone of a 6,400-unit arena (cells of 200, margin 200) with its Items laid out by hand in
// cell order, and the library's first group given list ids of its own.
class ItemDrawing : public RecordedPass {
protected:
    std::unique_ptr<Zone> zone = std::make_unique<Zone>();
    // Holds the library's object ids for row 0 and all seven impostor rows, so TearDown can put
    // back what SetUp overwrites.
    std::unique_ptr<ModelLibrary> saved = std::make_unique<ModelLibrary>();
    void SetUp() override {
        RecordedPass::SetUp();
        std::copy(&model_library.object_list_ids[0][0], &model_library.object_list_ids[0][0] + library_object_slots,
                  &saved->object_list_ids[0][0]);
        std::copy(&model_library.impostor_list_ids[0][0], &model_library.impostor_list_ids[0][0] + 7 * library_object_slots,
                  &saved->impostor_list_ids[0][0]);
        // Replaces the ids of every object in group 0, at the full level and all seven impostor
        // levels, with the test's own ids.
        for (int32_t k = 0; k < library_group_objects; ++k) {
            model_library.object_list_ids[0][k] = object_base + k;
            for (int32_t l = 0; l < 7; ++l) model_library.impostor_list_ids[l][k] = impostor_id(l, k);
        }
        // A square of half side 3200 around the origin gives the 6,400-unit arena that the cell
        // centres below are measured in.
        make_square_around(&zone->header.arena_rect, Vec2{0.0f, 0.0f}, 3200.0f);
        zone->maze.settings.deck_height = 50.0f;
        zone->item_count = 0;
        frame_counter = 0;
    }
    void TearDown() override {
        std::copy(&saved->object_list_ids[0][0], &saved->object_list_ids[0][0] + library_object_slots,
                  &model_library.object_list_ids[0][0]);
        std::copy(&saved->impostor_list_ids[0][0], &saved->impostor_list_ids[0][0] + 7 * library_object_slots,
                  &model_library.impostor_list_ids[0][0]);
        // Turns live random draws back on after the kinds test switched them off.
        set_live_rand(true);
        RecordedPass::TearDown();
    }
    // An Item of kind `kind` standing at (x, y), binned into `cell` (9999: none).
    Item& add(int16_t cell, int16_t kind, float x, float y, int16_t index) {
        // Items are appended in call order, so tests add them cell by cell, as the grid walk reads
        // them.
        Item& it = zone->items[zone->item_count++];
        // The id is 100 + index, which keeps ordinary Items clear of the picked key 77 unless a
        // test sets it.
        reset_item(&it, 100 + index);
        it.position[0] = x;
        it.position[1] = y;
        it.radius = 10.0f;
        it.object_group = 0;
        it.object_index = index;
        it.scale[0] = it.scale[1] = it.scale[2] = 1.0f;
        // These corners are the bounds a floor quad is drawn from.
        make_square_around(&it.corners, Vec2{0.0f, 0.0f}, 5.0f);
        it.visible = 1;
        it.draw_kind = kind;
        it.grid_cell = cell;
        // Only an in-range cell is counted in the grid and widens that cell's largest radius.
        // Unbinned Items leave the grid untouched.
        if (cell >= 0 && cell < item_grid_cells) {
            ++zone->item_grid.cell_item_count[cell];
            zone->item_grid.cell_max_radius[cell] = std::max(zone->item_grid.cell_max_radius[cell], it.radius);
        }
        return it;
    }
};

// Cell 32a + b has its centre at (-3100 + 200a, 3100 - 200b). So 10 × 32 + 16 gives (-1100, -100),
// and a sphere of radius 10 there fails the x > 0 plane.
constexpr int16_t hidden_cell = 10 * 32 + 16;  // centre (-1100, -100): left of x = 0
constexpr int16_t shown_cell = 17 * 32 + 16;   // centre (300, -100)

TEST_F(ItemDrawing, CellCentresFollowTheGrid) {
    EXPECT_FLOAT_EQ(measure_item_cell_centre(*zone, hidden_cell).x, -1100.0f);
    EXPECT_FLOAT_EQ(measure_item_cell_centre(*zone, hidden_cell).y, -100.0f);
    EXPECT_FLOAT_EQ(measure_item_cell_centre(*zone, 0).y, 3100.0f);
    EXPECT_FLOAT_EQ(measure_item_cell_centre(*zone, shown_cell).x, 300.0f);
}

TEST_F(ItemDrawing, AnInvisibleCellIsSkippedToTheNextCellWhereverAFloorQuadSits) {
    // The floor quad at each place of the hidden cell; the next cell's Items must all draw.
    // The jump over the hidden cell also passes a floor quad that the walk has not reached.
    for (int32_t quad_at = 0; quad_at < 3; ++quad_at) {
        restart_pass();
        zone->item_count = 0;
        // The grid is cleared each round so cell counts and radii from the previous round do not
        // carry over.
        zone->item_grid = ItemGrid{};
        drawtest::frustum_showing_positive_x();
        for (int32_t k = 0; k < 3; ++k)
            add(hidden_cell, k == quad_at ? item_kind_floor_quad : 0, -1100.0f, -100.0f, static_cast<int16_t>(1 + k));
        add(shown_cell, 0, 300.0f, -100.0f, 4);
        add(shown_cell, 0, 310.0f, -100.0f, 5);
        draw_zone_items(zone.get());
        EXPECT_EQ(count_calls(object_base + 4), 1) << "floor quad at " << quad_at;
        EXPECT_EQ(count_calls(object_base + 5), 1) << "floor quad at " << quad_at;
        for (int16_t k = 1; k <= 3; ++k) EXPECT_EQ(count_calls(object_base + k), 0) << quad_at;
        // A floor quad first in the hidden cell still records its quad. At places 1 or 2 it is
        // jumped over with the rest of the cell and records none.
        EXPECT_EQ(count_ops(draw_quad), quad_at == 0 ? 1 : 0) << quad_at;
        EXPECT_EQ(zone->item_grid.cell_visible[hidden_cell], 0);
        EXPECT_EQ(zone->item_grid.cell_visible[shown_cell], 1);
        EXPECT_EQ(shader_stack_depth, 0);
    }
}

TEST_F(ItemDrawing, DistanceLevelsAndBias) {
    struct Case {
        float x;
        uint8_t bias;
        int32_t list;  // 0: not drawn
    };
    // The eye is at the origin, so x is the distance. Below 3,500 the full object draws, and from
    // 3,600 impostor levels are used. The bias raises the level: 3,600 with bias 2 gives level 2,
    // and 11,100 with bias 3 comes out at 6, the last level. Past 12,500 nothing draws.
    const Case cases[] = {
        {1000.0f, 0, object_base + 9},        {3499.0f, 0, object_base + 9},       {3600.0f, 0, impostor_id(0, 9)},
        {3600.0f, 2, impostor_id(2, 9)},      {11100.0f, 0, impostor_id(5, 9)},    {11100.0f, 3, impostor_id(6, 9)},
        {12499.0f, 0, impostor_id(5, 9)},     {12501.0f, 0, 0},                    {20000.0f, 0, 0},
    };
    for (const Case& c : cases) {
        restart_pass();
        zone->item_count = 0;
        zone->item_grid = ItemGrid{};
        Item& it = add(shown_cell, 0, c.x, 0.0f, 9);
        it.lod_bias = c.bias;
        draw_zone_items(zone.get());
        const auto lists = called_lists();
        if (c.list == 0) {
            EXPECT_TRUE(lists.empty()) << c.x;
            // The animation step advances only when the Item is drawn, so a cut Item keeps 0.
            EXPECT_EQ(it.anim_step, 0) << c.x;
        } else {
            EXPECT_EQ(lists, std::vector<int32_t>{c.list}) << c.x << " bias " << int(c.bias);
            EXPECT_EQ(it.anim_step, 1) << c.x;
        }
    }
}

TEST_F(ItemDrawing, PickedInactiveAndCulledItemsAreSkippedButFloorQuadsAreNot) {
    drawtest::frustum_showing_positive_x();
    add(shown_cell, 0, 300.0f, 0.0f, 1).id = 77;
    add(shown_cell, 0, 300.0f, 0.0f, 2).visible = 0;
    // Its sphere spans x from -40 to -20, so it fails the x > 0 plane even though its cell's
    // centre at 300 passes.
    add(shown_cell, 0, -30.0f, 0.0f, 3);  // its cell shows, its own sphere does not
    // Floor quads ignore the picked keys. This one, picked by id 77, is still expected among the
    // two recorded quads.
    Item& quad = add(shown_cell, item_kind_floor_quad, 300.0f, 0.0f, 4);
    quad.id = 77;
    add(shown_cell, 0, 300.0f, 0.0f, 6);
    add(item_unbinned, item_kind_floor_quad, 90000.0f, 0.0f, 7);
    add(item_unbinned, 808, 300.0f, 0.0f, 8);
    add(item_unbinned, 0, 300.0f, 0.0f, 9);  // unbinned: the walk ends here
    // The key is added after the Items, so picking is checked during the draw and not when an Item
    // is added.
    world.picked_keys.insert(77);
    draw_zone_items(zone.get());
    EXPECT_EQ(called_lists(), std::vector<int32_t>{object_base + 6});
    EXPECT_EQ(count_ops(draw_quad), 2);
}

TEST_F(ItemDrawing, FloorQuadUsesItsBoundsAtItsHeightAndColour) {
    Item& it = add(shown_cell, item_kind_floor_quad, 300.0f, 0.0f, 8);
    it.position[2] = 7.0f;
    it.colour[0] = 0.25f;
    it.colour[1] = 0.5f;
    it.colour[2] = 0.75f;
    it.use_colour = 0;
    draw_zone_items(zone.get());
    ASSERT_EQ(count_ops(draw_quad), 1);
    const QuadCommand& q = quad_list[0];
    // The texture comes from the object index: 8 % 6 = 2, so slot interference_slot + 4. The
    // colour is taken from the Item even with use_colour at 0, and alpha is 1.
    EXPECT_EQ(q.texture, static_cast<uint32_t>(model_library.texture_ids[interference_slot + 2 * (8 % 6)]));
    for (const auto& corner : q.corners) EXPECT_EQ(corner[2], 7.0f);
    EXPECT_EQ(q.color[0], 0.25f);
    EXPECT_EQ(q.color[2], 0.75f);
    EXPECT_EQ(q.alpha, 1.0f);
}

TEST(ItemPulse, RisesAndFallsOverTheLimit) {
    struct Case {
        int32_t counter, limit;
        float k;
    };
    // A tent that peaks at 1 at half the limit. It rises as 2 × counter / limit (12/50 gives 0.48)
    // and falls as 2 × (limit - counter) / limit (40/50 gives 0.4). It is 0 at or past the limit
    // and for limit 0, while limit 1 gives 1 at counter 0.
    const Case cases[] = {{0, 50, 0.0f},  {12, 50, 0.48f}, {24, 50, 0.96f}, {25, 50, 1.0f}, {40, 50, 0.4f},
                          {50, 50, 0.0f}, {51, 50, 0.0f},  {0, 0, 0.0f},    {3, 0, 0.0f},   {26, 50, 0.96f}, {1, 1, 0.0f}, {0, 1, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(compute_item_pulse(c.counter, c.limit), c.k, 1e-6f) << c.counter << "/" << c.limit;
}

TEST_F(ItemDrawing, AnimationCounterRunsZeroToLimitPlusOne) {
    Item& it = add(shown_cell, 1, 300.0f, 0.0f, 1);
    it.anim_period = 50;
    // Step 50 moves to 51 and then wraps to 0, so with period 50 the counter takes the values 0 to
    // 51.
    it.anim_step = 50;
    draw_zone_items(zone.get());
    EXPECT_EQ(it.anim_step, 51);
    draw_zone_items(zone.get());
    EXPECT_EQ(it.anim_step, 0);
}

TEST_F(ItemDrawing, KindsDrawTheirObjectsQuadsAndDraws) {
    struct Case {
        int16_t kind;
        int32_t object_calls;
        int32_t quads;
        uint32_t draws;
    };
    // For each kind: object calls of the Item's list, quads, and random values drawn. For example,
    // kind 4 draws its object twice, two quads and seven random values. Kinds 13, 89 and -3 record
    // nothing.
    const Case cases[] = {
        {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 1}, {3, 2, 1, 0}, {4, 2, 2, 7}, {5, 2, 1, 0},
        {8, 3, 1, 0}, {9, 2, 0, 1}, {11, 0, 1, 0}, {12, 0, 1, 0}, {13, 0, 0, 0}, {40, 1, 0, 0}, {87, 1, 0, 0},
        {89, 0, 0, 0}, {-3, 0, 0, 0},
    };
    // With live random off, draws come from a stream whose cursor can be read back. That makes the
    // cursor a count of the values each kind consumes.
    set_live_rand(false);
    for (const Case& c : cases) {
        restart_pass();
        zone->item_count = 0;
        zone->item_grid = ItemGrid{};
        add(shown_cell, c.kind, 300.0f, 0.0f, 11);
        // The cursor is reset per case so it counts only this Item's draws.
        set_random_cursor(0);
        draw_zone_items(zone.get());
        EXPECT_EQ(count_calls(object_base + 11), c.object_calls) << "kind " << c.kind;
        EXPECT_EQ(count_ops(draw_quad), c.quads) << "kind " << c.kind;
        EXPECT_EQ(get_random_cursor(), c.draws) << "kind " << c.kind;
        // Every kind pops each matrix it pushes.
        EXPECT_EQ(matrix_stack_depth, 0) << "kind " << c.kind;
    }
}

TEST_F(ItemDrawing, KindSixStepsItsShapeEvery10To19Frames) {
    struct Case {
        uint32_t frame;
        int32_t shape;
    };
    // With index 5 the shape steps by one every 15 frames here: frame 15 gives 6 and frame 30
    // gives 7. At frame 2,250, which is 150 steps, it is back at 5.
    const Case cases[] = {{0, 5}, {14, 5}, {15, 6}, {29, 6}, {30, 7}, {15 * 150, 5}};
    for (const Case& c : cases) {
        restart_pass();
        zone->item_count = 0;
        zone->item_grid = ItemGrid{};
        add(shown_cell, 6, 300.0f, 0.0f, 5);
        frame_counter = c.frame;
        draw_zone_items(zone.get());
        EXPECT_EQ(called_lists(), std::vector<int32_t>{object_base + c.shape}) << c.frame;
    }
}

}  // namespace
