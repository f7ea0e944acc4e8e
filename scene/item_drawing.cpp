/*
 * Draws a zone's Items each frame. First it culls the Item grid's cells against the view frustum.
 * It then walks the Items, which are sorted by cell, and jumps past every hidden cell. Each
 * remaining Item is tested by its own sphere, given distance LOD levels, and drawn by draw_kind.
 * The drawing uses matrix frames built from the Item's position, copy offset, turn and scale, and
 * places library objects, impostors, bounds quads, and mirrored or composite objects. Kinds at or
 * above item_kind_floor_quad skip all the tests, and only the floor-quad kind itself draws. A
 * shader state is pushed around the whole walk.
 */
#include "scene/item_drawing.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/floor_cells.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Level 0 is the full list and levels 1 to 7 are impostors; level 7 is treated as too far and
// skipped.
constexpr int32_t item_lod_levels = 8;
constexpr float item_lod_radius = 2000.0f, item_lod_step = 1500.0f;
// Composites use a tighter radius and step than library objects, so they coarsen sooner.
constexpr float composite_lod_radius = 1500.0f, composite_lod_step = 800.0f;
constexpr int32_t item_far_level = 7;

struct ItemContext {
    const Item* item;
    int32_t level;    // L' of the library object
    // level2 is taken straight from distance; lod_bias doesn't touch it.
    int32_t level2;   // L2 of composites and mirrored objects
    float brightness;
    // This is seed × k_random_unit × 0.3, fixed per Item.
    float g;          // grey of the quads
};

Vec3 vec3_of(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

float item_width(const Item& it) { return rect_width(it.corners); }
float item_height(const Item& it) { return rect_height(it.corners); }

// Push, move to position + m x offset, turn when rotated, scale; the caller pops.
void open_frame(const Item& it, float m, float sx, float sy, float sz) {
    push_matrix();
    // m multiplies copy_offset, so m = 0 is the Item itself. With offset (0, 0, 1), m = 2 lifts
    // the frame 2 units.
    translate_matrix(it.position[0] + m * it.copy_offset[0], it.position[1] + m * it.copy_offset[1],
                     it.position[2] + m * it.copy_offset[2]);
    if (it.rotate) rotate_matrix(it.rotation_angle, it.rotation_axis[0], it.rotation_axis[1], it.rotation_axis[2]);
    scale_matrix(sx, sy, sz);
}

void open_main_frame(const Item& it, float m) { open_frame(it, m, it.scale[0], it.scale[1], it.scale[2]); }

void own_colour(const Item& it) {
    // Without its own colour the Item keeps whatever colour is current.
    if (it.use_colour) set_gl_color(it.colour[0], it.colour[1], it.colour[2]);
}

void pulse_colour(const Item& it) {
    const float k = compute_item_pulse(it.anim_step, it.anim_period);
    if (it.use_colour) set_gl_color(k * it.colour[0], k * it.colour[1], k * it.colour[2]);
}

void call_library_object(int32_t group, int32_t index, int32_t level) {
    // An out-of-range group or index draws nothing.
    if (group < 0 || group >= library_group_rows || index < 0 || index >= library_group_objects) return;
    if (level == 0) call_display_list(model_library.object_list_ids[group][index]);
    else call_display_list(model_library.impostor_list_ids[level - 1][group * library_group_objects + index]);
}

void draw_object(const ItemContext& c) { call_library_object(c.item->object_group, c.item->object_index, c.level); }

uint32_t interference_texture(int32_t slot, int32_t level) {
    // Levels 4 and up use the small textures.
    return static_cast<uint32_t>(level < 4 ? model_library.texture_ids[slot] : model_library.small_texture_ids[slot]);
}

uint32_t seeded_texture(const ItemContext& c) {
    return interference_texture(interference_slot + 2 * (c.item->seed % interference_pairs), c.level);
}

// The quad over the Item's bounds at height 0 of the frame.
void emit_bounds_quad(const Item& it, uint32_t texture, float window, Vec3 colour) {
    const RectRecord& b = it.corners;
    emit_quad_seeded_window(seeded_value, texture, Vec3{b.c0.x, b.c0.y, 0.0f}, Vec3{b.c2.x, b.c2.y, 0.0f},
                            Vec3{b.c3.x, b.c3.y, 0.0f}, Vec3{b.c1.x, b.c1.y, 0.0f}, window, it.seed, colour, 1.0f);
}

// Library object s of the Item's group, stretched to the Item's own bounds.
void draw_rescaled(const ItemContext& c, int32_t s, Vec3 colour, bool own) {
    const Item& it = *c.item;
    // The group is clamped only for the bounds lookup. call_library_object below gets the raw
    // group and draws nothing if it is out of range.
    const int32_t group = std::clamp<int32_t>(it.object_group, 0, library_group_rows - 1);
    const RectRecord& r = model_library.object_bounds[group * library_group_objects + s];
    float w = rect_width(r), h = rect_height(r);
    if (!(w > 0.0f)) w = 1.0f;  // an empty library object: no stretch
    if (!(h > 0.0f)) h = 1.0f;
    // For example, Item width 10 at scale 2 over a library width of 5 gives 4 across.
    open_frame(it, 0.0f, item_width(it) * it.scale[0] / w, item_height(it) * it.scale[1] / h, it.scale[2]);
    if (own) own_colour(it);
    else set_gl_color(colour.x, colour.y, colour.z);
    call_library_object(it.object_group, s, c.level);
    pop_matrix();
}

void draw_mirrored(const ItemContext& c, int32_t variant) {
    draw_mirrored_object(&model_library, variant, c.level2, c.item->use_colour != 0, c.item->colour, c.brightness);
}

// Main frame (own colour) + object; frame 1 with a quad; frame 2 (own colour) + object.
template <class Quad>
void draw_sandwich(const ItemContext& c, float quad_scale, Quad quad) {
    const Item& it = *c.item;
    // The three frames sit at m = 0, 1 and 2 along the copy offset.
    open_main_frame(it, 0.0f);
    own_colour(it);
    draw_object(c);
    pop_matrix();
    open_frame(it, 1.0f, quad_scale * it.scale[0], quad_scale * it.scale[1], quad_scale * it.scale[2]);
    quad();
    pop_matrix();
    open_main_frame(it, 2.0f);
    own_colour(it);
    draw_object(c);
    pop_matrix();
}

void draw_item_kind(const ItemContext& c) {
    const Item& it = *c.item;
    const float sx = it.scale[0], sy = it.scale[1], sz = it.scale[2];
    const float w = item_width(it), h = item_height(it);
    const float unit_seed = static_cast<float>(it.seed) * k_random_unit;
    switch (it.draw_kind) {
        case 1:
            open_main_frame(it, 0.0f);
            pulse_colour(it);
            draw_object(c);
            pop_matrix();
            break;
        case 2:
            open_main_frame(it, 0.0f);
            pulse_colour(it);
            // On about one frame in 120 the object flashes yellow.
            if (take_random_int() % 120 == 0) set_gl_color(1.0f, 1.0f, 0.0f);
            draw_object(c);
            emit_bounds_quad(it, seeded_texture(c), 1.0f, grey3(c.g));
            pop_matrix();
            break;
        case 3:
            // The quad frame is scaled by the grey g, so darker quads are also smaller.
            draw_sandwich(c, c.g, [&] { emit_bounds_quad(it, seeded_texture(c), 1.0f, grey3(c.g)); });
            break;
        case 4:
            draw_sandwich(c, 1.0f, [&] {
                emit_bounds_quad(it, interference_texture(silhouette_slot, c.level), 0.5f, grey3(1.0f));
                Vec3 colour;
                make_random_vec3(&colour);
                const RectRecord& b = it.corners;
                emit_quad_random_window(interference_texture(white_dots_slot, c.level), Vec3{b.c0.x, b.c0.y, 0.0f},
                                        Vec3{b.c2.x, b.c2.y, 0.0f}, Vec3{b.c3.x, b.c3.y, 0.0f},
                                        Vec3{b.c1.x, b.c1.y, 0.0f}, 0.5f, colour);
            });
            break;
        case 5:
            draw_sandwich(c, 1.0f, [&] { emit_bounds_quad(it, interference_texture(black_dots_slot, c.level), 0.01f, grey3(c.g)); });
            break;
        case 6: {
            const uint32_t index = static_cast<uint32_t>(it.object_index);
            // The object advances one step every index % 10 + 10 frames. For example, index 23
            // moves on every 13 frames.
            const uint32_t s = (index + frame_counter / (index % 10u + 10u)) % static_cast<uint32_t>(library_group_objects);
            draw_rescaled(c, static_cast<int32_t>(s), Vec3{}, true);
            break;
        }
        case 7: {
            draw_rescaled(c, take_random_int() % library_group_objects, Vec3{}, true);
            // Two random objects are drawn each frame: the first in the Item's colour, the second
            // in white.
            draw_rescaled(c, take_random_int() % library_group_objects, grey3(1.0f), false);
            break;
        }
        case 8:
            open_main_frame(it, 0.0f);
            own_colour(it);
            draw_object(c);
            pop_matrix();
            open_main_frame(it, 1.0f);
            emit_bounds_quad(it, seeded_texture(c), 0.01f, grey3(c.g));
            pop_matrix();
            for (float m : {2.0f, -4.0f}) {
                // The copies at m = 2 and m = -4 have their height scaled by unit_seed × 2.
                open_frame(it, m, sx, unit_seed * 2.0f * sy, sz);
                own_colour(it);
                draw_object(c);
                pop_matrix();
            }
            break;
        case 9:
            open_main_frame(it, 0.0f);
            pulse_colour(it);
            draw_object(c);
            pop_matrix();
            open_main_frame(it, 3.0f);
            if (!it.use_colour) {
                // With no own colour, the raised copy takes a fresh random grey every frame.
                const float r = static_cast<float>(take_random_int()) * k_random_unit;
                set_gl_color(r, r, r);
            }
            draw_object(c);
            pop_matrix();
            break;
        case 10:
            open_main_frame(it, 0.0f);
            if (it.use_colour) own_colour(it);
            else set_gl_color(0.8f, 0.8f, 0.8f);
            // c.level is capped at item_far_level, so it stays within 0 to 7 whenever lod_bias
            // isn't negative.
            call_display_list(power_curve_lists[c.level]);
            pop_matrix();
            break;
        case 11:
        case 12:
            open_main_frame(it, 1.0f);
            // Kind 11 greys the quad by g and kind 12 keeps it white.
            emit_bounds_quad(it, seeded_texture(c), 1.0f, it.draw_kind == 11 ? grey3(c.g) : grey3(1.0f));
            pop_matrix();
            open_frame(it, 2.0f, w * sx, h * sy, sz);
            draw_mirrored(c, it.object_index);
            pop_matrix();
            break;
        case 13:
            open_frame(it, 0.0f, w * sx, h * sy, sz);
            draw_mirrored(c, it.object_index);
            pop_matrix();
            break;
        case 14:
            // Height varies per Item by the factor unit_seed × 0.4 + 0.8.
            open_frame(it, 0.0f, w * sx, h * sy * (unit_seed * 0.4f + 0.8f), sz);
            draw_mirrored(c, it.object_index);
            pop_matrix();
            break;
        case 15: {
            const float k = unit_seed * 2.0f;
            open_frame(it, 2.0f, k * w * sx, k * h * sy, sz);
            // The variant comes from the id rather than object_index, so Items sharing an id look
            // alike.
            draw_mirrored(c, static_cast<int32_t>(static_cast<uint32_t>(it.id) % library_group_objects));
            pop_matrix();
            break;
        }
        default:
            // Kind 0 and kinds 16 up to the floor-quad kind draw plainly; any other kind draws
            // nothing.
            if (it.draw_kind == 0 || (it.draw_kind >= 16 && it.draw_kind < item_kind_floor_quad)) {
                open_main_frame(it, 0.0f);
                own_colour(it);
                draw_object(c);
                pop_matrix();
            }
            break;
    }
}

// Kind 88: the bounds as a flat quad in zone coordinates, drawn whatever the tests say.
void draw_floor_quad(const Item& it) {
    const RectRecord& b = it.corners;
    const float z = it.position[2];
    // The texture pair comes from object_index, not the seed. The quad uses window 1, seed 0 and
    // the Item's colour.
    const uint32_t texture = static_cast<uint32_t>(
        model_library.texture_ids[interference_slot + 2 * (it.object_index % interference_pairs)]);
    emit_quad_seeded_window(seeded_value, texture, Vec3{b.c0.x, b.c0.y, z}, Vec3{b.c2.x, b.c2.y, z},
                            Vec3{b.c3.x, b.c3.y, z}, Vec3{b.c1.x, b.c1.y, z}, 1.0f, 0, vec3_of(it.colour), 1.0f);
}

// The second object: a composite list at the copy offset.
void draw_second_object(const ItemContext& c) {
    const Item& it = *c.item;
    open_frame(it, 5.0f, item_width(it) * it.scale[0], item_height(it) * it.scale[1], 1.0f);
    // With copy_composite the seed picks both composite arguments; otherwise group and index do.
    const int32_t a = it.copy_composite ? seeded_value(it.seed) : it.object_group;
    const int32_t b = it.copy_composite ? it.seed : it.object_index;
    call_composite_list(&model_library, c.level2, a, b, it.use_colour, it.colour, c.brightness);
    pop_matrix();
}

}  // namespace

float compute_item_pulse(int32_t counter, int32_t limit) {
    const float c = static_cast<float>(counter), n = static_cast<float>(limit);
    // This is a triangle wave. With limit 50: counter 10 gives 0.4, 25 gives 1, 40 gives 0.4, and
    // 51 gives -0.04, which is clamped to 0.
    const float k = counter < limit / 2 ? 2.0f * c / n : 1.0f - (c - n / 2.0f) * 2.0f / n;
    // A limit of 0 gives 0 × 2 / 0, which is NaN, so it returns 0.
    if (std::isnan(k)) return 0.0f;
    return std::clamp(k, 0.0f, 1.0f);
}

void cull_item_grid(Zone* z) {
    ItemGrid& grid = z->item_grid;
    const float margin = measure_item_grid_margin(*z);
    for (int32_t cell = 0; cell < item_grid_cells; ++cell) {
        // Empty cells are hidden without a frustum test.
        if (grid.cell_item_count[cell] == 0) {
            grid.cell_visible[cell] = 0;
            continue;
        }
        const Vec2 centre = measure_item_cell_centre(*z, cell);
        float p[3] = {centre.x, centre.y, z->header.base_height};
        // The cell's sphere sits at the zone's base height, with radius margin plus the largest
        // Item radius in the cell.
        grid.cell_visible[cell] = test_sphere_in_frustum(&world, p, margin + grid.cell_max_radius[cell]) ? 1 : 0;
    }
}

void draw_zone_items(Zone* z) {
    push_shader_state(0, 0, 0.0f, 0.0f);
    cull_item_grid(z);
    const ItemGrid& grid = z->item_grid;
    // First Item of each cell: the Items are sorted by cell.
    int32_t first[item_grid_cells];
    for (int32_t cell = 0, sum = 0; cell < item_grid_cells; ++cell) {
        // This is a prefix sum. For example, counts 3, 0, 2 give firsts 0, 3, 3.
        first[cell] = sum;
        sum += grid.cell_item_count[cell];
    }
    int32_t f = 0;
    while (f < z->item_count) {
        Item& it = z->items[f];
        // These kinds bypass the cell, visibility and frustum tests; only the floor-quad kind
        // draws.
        if (it.draw_kind >= item_kind_floor_quad) {
            if (it.draw_kind == item_kind_floor_quad) draw_floor_quad(it);
            ++f;
            continue;
        }
        // An Item with no valid cell ends the walk, so every later Item is left undrawn.
        if (it.grid_cell < 0 || it.grid_cell >= item_grid_cells) break;
        const int32_t cell = it.grid_cell;
        if (!grid.cell_visible[cell]) {
            // The rest of the cell, counted from its first Item, wherever the walk entered it.
            f = std::max(f + 1, first[cell] + grid.cell_item_count[cell]);
            continue;
        }
        ++f;
        if (!it.visible) continue;
        // Items whose id is among the picked keys are not drawn.
        if (world.picked_keys.count(it.id)) continue;
        // The Item's height is relative to the zone, so the base height is added before the tests.
        float p[3] = {it.position[0], it.position[1], it.position[2] + z->header.base_height};
        float q[3] = {p[0], p[1], p[2]};
        if (!test_sphere_in_frustum(&world, q, it.radius)) continue;
        const int32_t level = compute_distance_lod(&world, item_lod_levels, item_lod_radius, item_lod_step, p);
        // The far level is tested before lod_bias, so a positive bias can raise an Item to level 7
        // and it still draws.
        if (level == item_far_level) continue;
        ItemContext c{};
        c.item = &it;
        c.level = std::min(level + it.lod_bias, item_far_level);
        // The step advances only on frames when the Item is drawn, and runs 0 to anim_period + 1
        // before wrapping.
        it.anim_step = it.anim_step > it.anim_period ? 0 : it.anim_step + 1;
        // Brightness ranges from 0.6 to 1, fixed per seed.
        c.brightness = std::clamp(static_cast<float>(seeded_value(it.seed)) * k_random_unit * 0.5f + 0.6f, 0.6f, 1.0f);
        c.level2 = compute_distance_lod(&world, item_lod_levels, composite_lod_radius, composite_lod_step, p);
        c.g = static_cast<float>(it.seed) * k_random_unit * 0.3f;
        // The second object is drawn before the main kind.
        if (it.draw_copy) draw_second_object(c);
        draw_item_kind(c);
    }
    pop_shader_state();
}
