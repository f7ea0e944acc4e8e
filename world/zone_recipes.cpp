/*
 * Builds each zone's recipe for the current world type. apply_world_type_settings first sets the
 * level-wide selections: the shader rows, the flattening counts and the world rectangle. Then
 * reset_zone_recipe and fill_zone_recipe write a zone's ZoneParams and maze settings from random
 * draws. Type 10 has separate even-index and odd-index recipes, while type 11 is one recipe with
 * even/odd variations. pick_actor_count reads the difficulty values, so write_difficulty_values
 * must run before any recipe is filled. count_infection_target runs over the built zones, sets the
 * infection target and clears the destroyed count.
 */
#include "world/zone_recipes.h"

#include <algorithm>
#include <cmath>

#include "gl/shader_state.h"
#include "math/random_stream.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

ZoneShaderRow zone_shader_table[zone_count];
int32_t flatten_clearing_count = 4;
int32_t flatten_line_count = 18;
uint8_t maze_extras_flag;
uint8_t bridge_program_bank_flag;
int32_t island_size_limits[2] = {3409, 852};

namespace {

// A probability byte: one draw compared below or above p.
uint8_t draw_below(float p) { return take_random_unit() < p ? 1 : 0; }
uint8_t draw_above(float p) { return take_random_unit() > p ? 1 : 0; }
// One draw; n must not be 0.
int32_t draw_mod(int32_t n) { return take_random_int() % n; }

// Even zone indices get even_maze_prog as their maze program and odd ones get maze_prog; every row
// shares the platform and zone programs and clears the detail program. Type 10 gives {4,7,10,0} on
// even rows and {1,7,10,0} on odd ones.
void set_shader_rows(int32_t even_maze_prog, int32_t maze_prog, int32_t platform_prog, int32_t zone_prog) {
    for (int32_t k = 0; k < zone_count; ++k)
        zone_shader_table[k] = ZoneShaderRow{k % 2 == 0 ? even_maze_prog : maze_prog, platform_prog, zone_prog, 0};
}

// 30 plus a signed random value of the given scale; the vector the call fills is discarded.
float random_edge_item_size(float scale) {
    Vec2 v;
    return 30.0f + make_random_signed_value(&v, scale, false);
}

// k = 2 takes layout 6, k = 4 takes layout 5, and any other even k takes layout 8. The draws come
// in a fixed order (actor count, markers, pad variants, population, then maze settings);
// reordering them changes every zone built from the same stream.
void fill_type10_even(const World* w, ZoneParams* p, int32_t k) {
    MazeSettings& s = p->maze_settings;
    p->has_maze_grid = 0;
    p->maze_layout = k == 2 ? 6 : (k == 4 ? 5 : 8);
    p->spawner_kind = 8;
    p->actor_count = pick_actor_count(w);
    p->counter_marker_count = draw_mod(20);
    pick_zone_variants(p, 0, 8, 0);
    p->bomb_marker_count = draw_mod(5);
    p->population_kind = draw_mod(8);
    p->guarded_pad_count = 10;
    p->height_scale = 600.0f;
    p->hub_count = 25;
    s.deck_kind = draw_mod(2);
    s.frame_colour_mode = draw_mod(3);
    s.end_fringe_flag = draw_above(0.5f);
    pick_pastel_colour(&s.crossing_floor_colour);
    s.wall_posts_flag = draw_above(0.5f);
    make_random_vec3(&s.scatter_colour);
    s.edge_item_size = random_edge_item_size(30.0f);
    s.deck_height = 100.0f;
    s.bridge_decor = 1;
    s.bridge_decor_kind = 0;
    s.bridge_decor_every = 3;
    s.gate_chance = 0.25f;
    s.gate_moving_chance = 0.33f;
    s.gates_on = 1;
    s.layered_walls = 0;
    s.scatter_coloured = 1;
    s.edge_item_flag = 1;
    s.edge_item_class = 6;
    s.second_item_class = 6;
    s.long_item_flag = 1;
    s.scatter_second_seeded = 0;
    s.hub_helix_every = 6;
    s.hub_decor_chance = 0.5f;
    s.hub_rim_on = 1;
    s.hub_rim_chance = 1.0f;
    s.hub_grid_colours = 1;
    s.hub_blocks_on = 1;
}

// Like the even recipe, but with a 20% maze grid, layout 9, an emitter bound of 3, no guarded pads
// and a lower height scale. Scatter colouring and layered walls take extra draws, gates are
// likelier, and hub rims and decor are rarer.
void fill_type10_odd(const World* w, ZoneParams* p) {
    MazeSettings& s = p->maze_settings;
    p->has_maze_grid = draw_below(0.2f);
    p->maze_layout = 9;
    p->spawner_kind = 8;
    p->actor_count = pick_actor_count(w);
    p->counter_marker_count = draw_mod(20);
    pick_zone_variants(p, 0, 3, 0);
    p->bomb_marker_count = draw_mod(5);
    p->population_kind = draw_mod(8);
    p->guarded_pad_count = 0;
    p->height_scale = 550.0f;
    p->hub_count = 25;
    s.deck_kind = draw_mod(2);
    s.frame_colour_mode = draw_mod(3);
    s.end_fringe_flag = draw_above(0.5f);
    pick_pastel_colour(&s.crossing_floor_colour);
    s.scatter_coloured = draw_below(0.75f);
    s.layered_walls = draw_above(0.5f);
    s.wall_posts_flag = draw_above(0.5f);
    make_random_vec3(&s.scatter_colour);
    s.edge_item_size = random_edge_item_size(30.0f);
    s.deck_height = 100.0f;
    s.bridge_decor = 1;
    s.bridge_decor_kind = 0;
    s.bridge_decor_every = 3;
    s.gate_chance = 0.33f;
    s.gate_moving_chance = 0.5f;
    s.gates_on = 1;
    s.edge_item_flag = 1;
    s.edge_item_class = 6;
    s.second_item_class = 6;
    s.long_item_flag = 1;
    s.scatter_second_seeded = 0;
    s.hub_helix_every = 6;
    s.hub_decor_chance = 0.33f;
    s.hub_rim_on = 1;
    s.hub_rim_chance = 0.2f;
    s.hub_grid_colours = 1;
    s.hub_blocks_on = 1;
}

// Odd zones get a 75% maze grid, a fixed 150 craft of population 4 and a drawn hub_blocks_on. Even
// zones draw their craft count and take population 7 and three guarded pads. Crossing floors are
// blue on even zones and red on odd ones.
void fill_type11(const World* w, ZoneParams* p, int32_t k) {
    MazeSettings& s = p->maze_settings;
    const bool even = k % 2 == 0;
    if (even) {
        p->has_maze_grid = 0;
        p->actor_count = pick_actor_count(w);
    } else {
        p->has_maze_grid = draw_below(0.75f);
        p->actor_count = 150;
    }
    p->maze_layout = 12;
    p->spawner_kind = 0;
    p->counter_marker_count = draw_mod(20);
    p->bomb_marker_count = draw_mod(5);
    p->population_kind = even ? 7 : 4;
    pick_zone_variants(p, 0, 0, 0);
    p->guarded_pad_count = even ? 3 : 0;
    p->height_scale = 750.0f;
    p->hub_count = 48;
    s.hub_blocks_on = even ? 1 : draw_below(0.8f);
    s.deck_kind = draw_mod(2);
    s.edge_item_flag = draw_above(0.5f);
    s.frame_colour_mode = draw_mod(3);
    s.end_fringe_flag = draw_above(0.5f);
    s.long_item_flag = draw_above(0.5f);
    make_random_vec3(&s.scatter_colour);
    s.scatter_second_seeded = draw_above(0.5f);
    s.second_item_class = draw_mod(16);
    s.edge_item_class = draw_mod(16);
    s.edge_item_size = random_edge_item_size(50.0f);
    s.deck_height = 200.0f;
    s.wall_posts_flag = 0;
    s.bridge_decor = 0;
    s.bridge_decor_kind = 6;
    // sqrt(48) = 6.93 truncates to 6, giving 7.
    s.bridge_decor_every = static_cast<int32_t>(std::sqrt(static_cast<float>(p->hub_count))) + 1;
    s.gate_chance = 0.33f;
    s.gate_moving_chance = 0.5f;
    s.gates_on = 0;
    s.layered_walls = 0;
    s.scatter_coloured = 1;
    s.crossing_floor_colour = even ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
    s.hub_helix_every = 7;
    s.hub_decor_chance = 0.5f;
    s.hub_rim_on = 0;
    s.hub_rim_chance = 0.33f;
    s.hub_grid_colours = 0;
}

}  // namespace

void init_zone_shader_table() {
    for (ZoneShaderRow& row : zone_shader_table) row = ZoneShaderRow{};
}

void reset_zone_state(ZoneState* s) { *s = ZoneState{}; }

// The recipe is zeroed before init_maze_settings, so any field a fill leaves unset stays zero. The
// extra-bridge draw follows the maze settings' own draws.
void reset_zone_recipe(World* w, int32_t k) {
    ZoneParams& p = w->zone_params[k];
    p = ZoneParams{};
    init_maze_settings(&p.maze_settings);
    reset_zone_state(&w->zone_states[k]);
    p.maze_settings.extra_bridge_decor = draw_below(0.5f);
    p.maze_settings.decor_chance = 0.6f;
}

void write_difficulty_values(World* w) {
    int32_t* d = w->difficulty_values;
    d[0] = 50;
    d[1] = 25;
    // Falls by 8 per level from 150 and holds at 0 from level 19 on; level 5 gives 110.
    d[2] = std::clamp(150 - 8 * level, 0, 150);
    d[3] = 10;
    d[4] = 25;
    d[5] = 5;
    d[6] = 2;
    d[7] = 2;
    d[8] = 2;
}

// Also forces the infection game mode. Any type other than 10 takes the odd settings; returns 100
// for type 10 and 200 otherwise.
float apply_world_type_settings(World* w) {
    const bool even = w->world_type == world_type_even;
    game_mode = GameMode::infection;
    if (even) set_shader_rows(4, 1, 7, 10);
    else set_shader_rows(1, 1, 4, 2);
    current_shader_state.base_shader_mode = 1;
    current_shader_state.base_prog_value = even ? 5 : 1;
    current_shader_state.effects_prog_value = even ? 7 : 0;
    flatten_clearing_count = 4;
    flatten_line_count = even ? 18 : 20;
    maze_extras_flag = even ? 1 : 0;
    bridge_program_bank_flag = 0;  // neither world type takes the second bank
    make_square_around(&w->world_rectangle, Vec2{0.0f, 0.0f}, 400000.0f);
    return even ? 100.0f : 200.0f;
}

uint8_t fill_zone_recipe(World* w, int32_t k) {
    ZoneParams& p = w->zone_params[k];
    MazeSettings& s = p.maze_settings;
    const bool type10 = w->world_type == world_type_even;
    // Constants common to every recipe.
    p.origin[0] = p.origin[1] = p.origin[2] = 0.0f;
    p.has_landscape = 1;
    p.respawn_dead_craft = 1;
    p.decoration_kind = 3;
    p.zone_style = 0;
    p.base_height = 0.0f;
    p.hub_mode = recipe_hub_mode;
    compute_rect_grid_cell(w->world_rectangle, &p.arena_rect, world_grid_side, 64, 64);
    if (type10 && k % 2 == 0) fill_type10_even(w, &p, k);
    else if (type10) fill_type10_odd(w, &p);
    else fill_type11(w, &p, k);
    // These must run after the per-type fill: hub_helix_top copies the height_scale the fill
    // chose, and zone_height copies the base height of 0 set above.
    s.zone_height = p.base_height;
    s.bridge_half_width = -1.0f;
    s.wall_cap_flag = 1;
    s.edge_strips = 1;
    s.edge_items = 1;
    s.scatter_grounded = 0;
    s.floor_quad_chance_flag = 1;
    s.scatter_random_height = 1;
    s.scatter_second_object = 0;
    s.hub_helix_band = 0;
    s.hub_helix_top = p.height_scale;
    s.hub_spoke_fan = 0;
    s.hub_helix_line = 0;
    s.hub_top_rim = 1;
    s.hub_marker_on = 1;
    s.hub_marker_chance = 0.33f;
    s.hub_radius = -1.0f;
    s.hub_decor_on = 1;
    s.hub_fixed_style = 0;
    s.hub_block_chance = 0.33f;
    // Type 10 always gets variant 1. Type 11 gets 1 for k divisible by 2 or 3, so it gets 0 only
    // for k = 1, 5 and 7.
    if (type10) return 1;
    return k % 2 == 0 || k % 3 == 0 ? 1 : 0;
}

int32_t pick_actor_count(const World* w) {
    const int32_t* d = w->difficulty_values;
    const int32_t base = d[0] + d[1];
    // With difficulty values 50, 25 and 110 (level 5), the base is 75 and the candidate is 75 + r
    // % 190, clamped to base..300. Then, with chance 0.33, the base itself is returned instead.
    int32_t candidate = base + take_random_int() % (300 - d[2]);
    if (candidate < base) candidate = base;
    else if (candidate > 300) candidate = 300;
    if (take_random_unit() >= 0.33f) return candidate;
    return base;
}

void pick_zone_variants(ZoneParams* p, int32_t a, int32_t b, int32_t c) {
    p->sphere_pad_count = a > 0 ? take_random_int() % a : 0;
    p->emitter_pad_count = b > 0 ? take_random_int() % b : 0;
    p->shell_pad_count = c > 0 ? take_random_int() % c : 0;
}

void count_infection_target(World* w) {
    w->infection_candidates = 0;
    if (game_mode == GameMode::infection) {
        for (int32_t k = 0; k < zone_count; ++k) {
            const Zone* z = w->zone_slots[k];
            // Inactive zones, empty slots and zones without a landscape add nothing.
            if (!w->zone_states[k].active || z == nullptr || z->landscape == nullptr) continue;
            const Landscape& l = *z->landscape;
            for (int32_t j = 0; j < l.island_count; ++j) {
                const LandscapeIsland& island = l.islands[j];
                if (!island.textured) continue;
                const int32_t pi = island.platform_index;
                // An island counts once when its platform index is in range and that platform has
                // an appendage.
                if (pi >= 0 && pi < zone_platform_capacity && z->platforms[pi].appendage != nullptr)
                    ++w->infection_candidates;
            }
        }
    }
    // Half the candidates, truncated and capped at 8: 5 candidates give 2, and 20 give 8.
    w->infections_target = std::clamp(static_cast<int32_t>(static_cast<float>(w->infection_candidates) * 0.5f), 0, 8);
    w->infections_destroyed = 0;
}
