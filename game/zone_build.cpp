/*
 * Builds zones first..first+count-1 of a level stage by stage, each stage run across every zone
 * before the next starts. The stages are header and maze with hub dressing and lift stops,
 * lift-stop items, platforms, then hub bends, craft placement, landscape, grids and mask, maze
 * lists, item binning and markers, and last an optional goal. Settings move from
 * World::zone_params into each zone's header and World::zone_states. Random choices all come from
 * the one shared stream, so this fixed order fixes what a given stream builds. Progress screens
 * and named build steps are reported between stages.
 */
#include "game/zone_build.h"

#include <algorithm>
#include <cmath>

#include "game/craft_spawn.h"
#include "game/pickup_markers.h"
#include "hud/loading_screen.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "world/goal.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"
#include "world/maze_queries.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/landscape_textures.h"
#include "world/platforms.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zone_population.h"

namespace {

// Counts every attempt for the zone, placed or rejected; once past it, the remaining craft are
// created dead.
constexpr int32_t craft_placement_tries = 15000;
// The per-ring and ring counts of the items at a lift stop, for the hub mode of every recipe.
constexpr int32_t lift_items_per_ring = 35;
constexpr int32_t lift_item_rings = 6;

// Default second entry of zone_list_builders; it builds no maze lists.
void build_no_maze_lists(MazeGraph*, uint8_t) {}

// Each draw is wrapped by colour_grid_side to pick a row and a column.
const float* colour_grid_entry(const Zone& z, int32_t row_draw, int32_t column_draw) {
    return z.maze.zone_colour_grid[(row_draw % colour_grid_side) * colour_grid_side + column_draw % colour_grid_side];
}

float measure_arena_width(const RectRecord& a) { return rect_width(a); }
float measure_arena_height(const RectRecord& a) { return rect_height(a); }
// For c0.x -100, c3.y 0 and a 200 by 100 arena, the centre is (0, 50).
Vec2 measure_arena_centre(const RectRecord& a) {
    return Vec2{a.c0.x + measure_arena_width(a) / 2.0f, a.c3.y + measure_arena_height(a) / 2.0f};
}

// Leaves both spawners off with period 1, before apply_spawner_kind may switch one on.
void reset_spawners(Zone* z) {
    for (CraftSpawner* s : {&z->swirl_spawner, &z->radial_spawner}) {
        s->active = 0;
        s->strength = 0.0f;
        s->run_length = 0;
        s->period = 1;
    }
    z->radial_spawner.centre = Vec2{};
    z->radial_spawner.run_step = 0;
}

void apply_spawner_kind(Zone* z, int32_t kind) {
    // Only kind 8 changes anything, and only that kind takes a random draw.
    if (kind != 8) return;
    z->header.swirl_enabled = 1;
    z->swirl_spawner.active = 1;
    z->swirl_spawner.strength = 1000.0f;
    z->swirl_spawner.run_length = 100;
    z->swirl_spawner.period = 99;
    if (roll_chance(0.5f)) {
        z->radial_spawner.wanders = 1;
        z->radial_spawner.move_chance = 0.005f;
    }
}

// Header, play state, spawners and maze settings of zone k (phase 1, steps 2 to 8).
void set_up_zone_header(World* w, Zone* z, int32_t k, uint8_t landscape_variant) {
    ZoneParams& p = w->zone_params[k];
    ZoneState& state = w->zone_states[k];
    ZoneHeader& h = z->header;
    // Held to 0..zone_actor_limit, since it becomes the zone's craft count.
    p.actor_count = std::clamp(p.actor_count, 0, zone_actor_limit);
    state.active = 1;
    h.zone_index = k;
    if (p.has_landscape) h.landscape_variant = landscape_variant;
    state.zone_style = p.zone_style;
    const Vec2 c = measure_arena_centre(p.arena_rect);
    // Recentres the arena on zero and moves the old centre into the origin: corners x 100..300 and
    // y 0..200 give centre (200,100), corners -100..100 on both axes and an origin raised by
    // (200,100).
    for (Vec2* corner : {&p.arena_rect.c0, &p.arena_rect.c1, &p.arena_rect.c2, &p.arena_rect.c3})
        *corner = sub_vec2(*corner, c);
    p.origin[0] += c.x;
    p.origin[1] += c.y;
    for (int i = 0; i < 3; ++i) h.origin[i] = p.origin[i];
    const RectRecord& a = p.arena_rect;
    state.build_state = 1;
    state.arena_rect = h.arena_rect = a;
    // Half the shorter side: a 400 by 200 arena gives 100.
    state.arena_radius = std::min(measure_arena_width(a), measure_arena_height(a)) / 2.0f;
    state.base_height = h.base_height = p.base_height;
    h.height_scale = p.height_scale;
    h.has_landscape = p.has_landscape;
    h.has_maze_grid = p.has_maze_grid;
    h.respawn_dead_craft = p.respawn_dead_craft;
    h.decoration_kind = p.decoration_kind;
    h.decoration_cycle = 500;
    h.swirl_enabled = h.radial_enabled = 0;
    h.small_craft = p.hub_mode == recipe_hub_mode ? 1 : 0;
    h.near_respawn_enabled = 1;
    // 0.002 at level 0 and 0.007 at level 10, reaching the 0.02 cap at level 36.
    h.near_respawn_chance = std::clamp(static_cast<float>(level * 0.0005 + 0.002), 0.0f, 0.02f);
    h.near_respawn_count = 1;
    h.near_respawn_radius = 40;
    h.ring_fire_period = 50;
    // 200 at level 0, falling by 5 per level to 0 from level 40 on.
    h.craft_respawn_delay = std::clamp(5 * (40 - level), 0, 1000);
    reset_spawners(z);
    apply_spawner_kind(z, p.spawner_kind);
    z->craft_count = p.actor_count;
    // Taken from the recentred rect, so it is the arena centre about zero.
    h.arena_centre = measure_arena_centre(a);
    h.arena_radius = state.arena_radius;
    MazeSettings& s = z->maze.settings;
    s = p.maze_settings;
    // One draw: the hub ray top is on about a fifth of the time.
    s.hub_ray_top = take_random_unit() < 0.2f ? 1 : 0;
    // Recipe-hub zones get fixed small hubs and narrow bridges, whatever the params say.
    if (p.hub_mode == recipe_hub_mode) {
        s.hub_radius = 80.0f;
        s.bridge_half_width = 25.0f;
        h.small_craft = 1;
    }
    // Written back so later reads of the params carry the drawn ray-top flag and the overrides.
    p.maze_settings = s;
}

// Remaps a drawn style by zone style: 0 and 3 turn 0 or 1 into 2..4, 1 turns 4 into 0..3, 5 turns
// 2 into 3 and 7 turns 3 into 4; others pass through.
int32_t choose_feature_style(int32_t v, int32_t zone_style) {
    switch (zone_style) {
        case 0:
        case 3:
            if (v == 0 || v == 1) v = take_random_int() % 3 + 2;
            break;
        case 1:
            if (v == 4) v = take_random_int() % 4;
            break;
        case 5:
            if (v == 2) v = 3;
            break;
        case 7:
            if (v == 3) v = 4;
            break;
        default: break;
    }
    return v;
}

void dress_hub(Zone* z, int32_t i, int32_t zone_style, int32_t* shared_style) {
    MazeGraph& g = z->maze;
    const MazeSettings& s = g.settings;
    Outline& o = g.hub_outlines[i];
    o.helix_line = s.hub_helix_line;
    o.ray_top = s.hub_ray_top;
    o.top_rim = s.hub_top_rim;
    o.spoke_fan = s.hub_spoke_fan;
    // The band goes only on every hub_helix_every-th hub, index 0 included; a zero or negative
    // spacing gives none.
    o.helix_band = s.hub_helix_band && s.hub_helix_every > 0 && i % s.hub_helix_every == 0 ? s.hub_helix_band : 0;
    o.helix_top = s.hub_helix_top;
    o.helix_pitch = 100.0f;
    o.top_height = s.deck_height;
    // With hub_fixed_style, the hub reuses the style the previous hub ended with, the first
    // starting from the zone's shared draw, and takes no draw.
    int32_t v = s.hub_fixed_style ? *shared_style : take_random_int() % 5;
    v = choose_feature_style(v, zone_style);
    o.feature_style = v;
    *shared_style = v;
    o.hub_decor = o.hub_rim_decor = o.blocked = 0;
    if (s.hub_decor_on) o.hub_decor = take_random_unit() < s.hub_decor_chance ? 1 : 0;
    // Decided from the outline's own seed, so it takes no stream draw.
    if (s.hub_marker_on && unit_from_draw(o.seed) < s.hub_marker_chance) o.hub_marker = 1;
    // The chance draw is taken only when hub_rim_on holds; a rim decoration also forces the top
    // rim on.
    if (s.hub_rim_on && take_random_unit() < s.hub_rim_chance) {
        o.hub_rim_decor = 1;
        o.top_rim = 1;
        if (s.hub_grid_colours) {
            const int32_t a = take_random_int(), b = take_random_int();
            const float* c = colour_grid_entry(*z, a, b);
            for (int k = 0; k < 3; ++k) o.feature_colour[k] = c[k];
            o.feature_value = take_random_int() % 8;
        } else {
            for (int k = 0; k < 3; ++k) o.feature_colour[k] = s.hub_grey[k];
            o.feature_value = s.hub_feature_value;
        }
    }
    // Drawn before hub_blocks_on is tested, so each dressed hub takes this draw whether blocks are
    // on or off.
    const bool block = take_random_unit() < s.hub_block_chance;
    if (s.hub_blocks_on && block) {
        o.blocked = 1;
        // A blocked hub loses its marker and gets a ray top; block kind 2 opens the rim.
        o.hub_marker = 0;
        const int32_t e = take_random_int();
        o.ray_top = 1;
        o.block_kind = e % 3;
        if (o.block_kind == 2) g.hubs[i].rim_open = 1;
    }
    // The deck: craft that need firm floor, and the ship, stand on every hub but an open one.
    g.hubs[i].firm_floor = o.blocked && o.block_kind == 2 ? 0 : 1;
}

// Turns hub i into stop k of the lift at lift_count: the hub stops being live, opens its rim and
// drops its ring, marker and decoration. The stop sits 1 above the zone's base height with the
// hub's radius, and the count then advances, held at lift_count_limit.
void make_lift_stop(World* w, Zone* z, int32_t k, int32_t i) {
    MazeGraph& g = z->maze;
    Hub& hub = g.hubs[i];
    Outline& o = g.hub_outlines[i];
    hub.live = 0;
    hub.rim_open = 1;
    o.lift_ring = 0;
    o.hub_marker = 0;
    o.hub_decor = 0;
    o.helix_band = g.settings.hub_helix_band;
    Lift& lift = w->lifts[w->lift_count];
    LiftStop& stop = lift.stops[k];
    stop.valid = 1;
    stop.point[0] = hub.centre.x;
    stop.point[1] = hub.centre.y;
    stop.point[2] = w->zone_states[k].base_height + 1.0f;
    stop.radius = hub.radius;
    stop.owner = i;
    lift.current_stop = k;
    lift.in_use = 1;
    w->lift_count = std::clamp(w->lift_count + 1, 0, lift_count_limit);
}

void build_zone_maze(World* w, Zone* z, int32_t k, uint8_t landscape_variant) {
    ZoneParams& p = w->zone_params[k];
    show_loading_screen(progress_zone_begin);
    show_loading_screen(progress_zone_header);
    set_up_zone_header(w, z, k, landscape_variant);
    MazeGraph& g = z->maze;
    // Needs the arena set by set_up_zone_header, so the header goes first.
    zone_list_builders.begin_zone_maze_build(&g, w->zone_states[k].arena_rect, k);
    show_loading_screen(progress_maze_layout);
    lay_out_maze_by_kind(&g, p.maze_layout, p.hub_count);
    show_loading_screen(progress_hub_dressing);
    w->zone_states[k].craft_maze_collision = 1;
    update_bridge_lines(&g);
    // One draw per zone seeds the style that fixed-style hubs share.
    int32_t shared_style = take_random_int() % 5;
    for (int32_t i = 0; i < g.hub_count; ++i) {
        show_loading_screen(progress_hub_dressing);
        if (g.hubs[i].live) dress_hub(z, i, w->zone_states[k].zone_style, &shared_style);
    }
    // Lift stops come in a second pass, after all dressing draws, and overwrite dressing fields on
    // their hubs.
    for (int32_t i = 0; i < g.hub_count; ++i) {
        show_loading_screen(progress_hub_dressing);
        if (g.hubs[i].lift_stop && g.hubs[i].live) make_lift_stop(w, z, k, i);
    }
    populate_zone_actors(w, p.population_kind, p.actor_count, k, p.base_height);
    show_loading_screen(progress_maze_bridges);
    dress_maze_bridges(&g);
}

void spawn_lift_stop_items(Zone* z) {
    show_loading_screen(progress_lift_stop_items);
    const MazeGraph& g = z->maze;
    for (int32_t i = 0; i < g.hub_count; ++i) {
        // Tests only lift_stop, not live, since making a stop clears live; one draw per such hub
        // chooses the item variant by its parity.
        if (!g.hubs[i].lift_stop) continue;
        const int32_t d = take_random_int();
        spawn_items(z, g.hubs[i].centre, g.hubs[i].radius, lift_items_per_ring, lift_item_rings, d % 2);
    }
}

// Sets up the platform most recently added by make_platform_outline; the draws are taken in the
// order a, b, c, d, and the c, d cell is passed first.
void set_up_pad(Zone* z, PlatformType type, float height, int32_t k) {
    const int32_t a = take_random_int(), b = take_random_int(), c = take_random_int(), d = take_random_int();
    setup_platform(&z->platforms[z->platform_count - 1], type, height, k, colour_grid_entry(*z, c, d),
                   colour_grid_entry(*z, a, b));
}

void place_zone_platforms(World* w, Zone* z, int32_t k) {
    const ZoneParams& p = w->zone_params[k];
    const RectRecord& arena = z->header.arena_rect;
    const float side = std::max(measure_arena_width(arena), measure_arena_height(arena));
    const float hs = p.height_scale;
    show_loading_screen(progress_platforms);
    z->platform_count = 0;
    show_loading_screen(progress_platforms_reset);
    show_loading_screen(progress_emitter_pads);
    // Emitter pad size is 25 plus up to sqrt(side), held to 40..sqrt(side): a side of 10000 gives
    // 40..100.
    const float s = std::sqrt(side);
    for (int32_t t = 0; t < p.emitter_pad_count; ++t) {
        float size = 25.0f + take_random_unit() * s;
        if (size < 40.0f) size = 40.0f;
        else if (size > s) size = s;
        RectRecord area = w->zone_states[k].arena_rect;
        // A failed outline skips the pad, but its size draw is already taken.
        if (!make_platform_outline(z, Vec2{}, Vec2{}, platform_round_pad, size, &area, z->platform_count, true))
            continue;
        // Height is min(size, half the height scale) times 1..3, held to at most 0.8 of the scale:
        // with scale 100 and size 60, h is 50 and a draw of 0.5 gives 100, cut to 80.
        const float h = std::clamp(size, 0.0f, 0.5f * hs);
        float f = h * (1.0f + 2.0f * take_random_unit());
        if (f < h) f = h;
        else if (f > 0.8f * hs) f = 0.8f * hs;
        set_up_pad(z, PlatformType::emitter_pad, f, k);
    }
    show_loading_screen(progress_emitter_pads);
    show_loading_screen(progress_guarded_pads);
    // Guarded pads may grow to an eighth of the arena's longer side.
    const float m = side * 0.125f;
    for (int32_t t = 0; t < p.guarded_pad_count; ++t) {
        float size = 25.0f + take_random_unit() * m;
        if (size < 40.0f) size = 40.0f;
        else if (size > m) size = m;
        RectRecord area = w->zone_states[k].arena_rect;
        if (!make_platform_outline(z, Vec2{}, Vec2{}, platform_guarded_pad, size, &area, z->platform_count, false))
            continue;
        const float u = take_random_unit();
        // Gives 0.8 to 2.8 times the height scale for draws in 0..1, held to 0.3..3.8 times it.
        float f = static_cast<float>(2.0 * u * hs + 0.8 * hs);
        if (f < 0.3f * hs) f = 0.3f * hs;
        else if (f > 3.8f * hs) f = 3.8f * hs;
        set_up_pad(z, PlatformType::guarded_pad, f, k);
    }
    show_loading_screen(progress_guarded_pads_done);
    show_loading_screen(progress_shape_platforms);
    using enum PlatformType;
    // The zone seed picks one of four platform layouts; the last also places platforms on bridges
    // at half the height scale.
    switch (z->header.seed % 4) {
        case 0: place_platforms_from_shape(z, charge_strip, take_random_int(), 100, arena, 20.0f, 100.0f, false); break;
        case 1: place_platforms_from_shape(z, shape_gate, take_random_int(), 50, arena, 200.0f, 200.0f, true); break;
        case 2:
            place_platforms_from_shape(z, shape_gate, take_random_int(), 30, arena, 200.0f, 200.0f, true);
            place_platforms_from_shape(z, charge_strip, take_random_int(), 30, arena, 20.0f, 100.0f, false);
            break;
        default:
            place_platforms_on_bridges_alt(z, 0.5f * hs);
            place_platforms_from_shape(z, charge_strip, take_random_int(), 50, arena, 20.0f, 100.0f, false);
            break;
    }
    show_loading_screen(progress_platforms_done);
}

void choose_level_goal(World* w, int32_t first, int32_t count) {
    // One zone of the range is drawn. Zones with a maze grid always give a goal cell; others try a
    // hub or a search with even odds.
    const int32_t zone_index = first + take_random_int() % count;
    Zone& z = *w->zone_slots[zone_index];
    bool found;
    if (z.header.has_maze_grid) {
        choose_goal_free_cell(w, zone_index);
        found = true;
    } else if (take_random_unit() < 0.5f) {
        found = choose_goal_in_hub(w, z.maze.settings.hub_radius, zone_index);
    } else {
        found = choose_goal_by_search(w, z.maze.settings.bridge_half_width, zone_index);
    }
    show_loading_screen(progress_goal_chosen);
    Goal& goal = w->goal;
    // Fallback: the spot comes from zone z's free platform spots or its arena, but the goal's zone
    // and height are set from the first zone of the range.
    if (!found) {
        goal.radius = 25.0f;
        Vec2 p;
        if (!find_free_platform_spot(z, &p)) pick_random_point_in_rect(z.header.arena_rect, &p, -100.0f, -100.0f);
        goal.position[0] = p.x;
        goal.position[1] = p.y;
        goal.valid = 1;
        goal.zone = first;
        goal.height = w->zone_slots[first]->header.base_height;
    }
    Zone& gz = *w->zone_slots[goal.zone];
    if (gz.header.has_landscape) {
        for (int32_t i = 0; i < gz.platform_count; ++i) {
            const Outline& o = gz.platforms[i].outline;
            const Vec2 at{goal.position[0], goal.position[1]};
            // Each platform within 20 of touching the goal moves it, and later platforms are
            // tested against the moved position.
            if (!(measure_distance2(at, o.centre) < o.radius + goal.radius + 20.0f)) continue;
            goal.radius = 25.0f;
            const RectRecord& a = gz.header.arena_rect;
            const Vec2 corners[4] = {a.c0, a.c1, a.c2, a.c3};
            const Vec2 corner = corners[take_random_int() % 4];
            // Places the goal on the line from a random arena corner toward the arena centre, at
            // 175 times v over its measured length; a corner at the centre takes a random unit
            // direction instead.
            Vec2 v = sub_vec2(measure_arena_centre(a), corner);
            if (measure_length2(v) < 1e-7f) make_random_vec2(&v, 1.0f, true);
            const Vec2 p = add_vec2(corner, scale_vec2(v, 175.0f / measure_length2(v)));
            goal.position[0] = p.x;
            goal.position[1] = p.y;
            goal.valid = 1;
        }
        const Landscape& l = *gz.landscape;
        // The ground height under the goal's circle is added last.
        goal.height += sample_landscape_height(l, Vec2{goal.position[0], goal.position[1]}, goal.radius, l.rect,
                                               l.height_scale, l.height_offset, false);
    }
    show_loading_screen(progress_goal_done);
}

}  // namespace

// Begin-build uses reset_maze_for_build, and maze lists are built by the empty builder unless it
// is replaced.
ZoneListBuilders zone_list_builders = {reset_maze_for_build, build_no_maze_lists};
void (*level_build_step_probe)(const char* step, int32_t zone) = nullptr;

// templates must hold at least craft_count entries; contact, step and pool counters are cleared
// before placement.
void finish_zone_build(Zone* z, const ZoneActor* templates) {
    z->contact_step = 0;
    for (int32_t& s : z->contact_stamps) s = 0;
    z->rerolled = 0;
    z->ring_pool_cursor = 0;
    z->craft_step_count = 0;
    z->decoration_step_count = 0;
    const RectRecord& a = z->header.arena_rect;
    const float width = measure_arena_width(a), height = measure_arena_height(a);
    int32_t placed = 0;
    if (z->craft_count > 0) {
        int32_t tries = 0;
        while (placed < z->craft_count) {
            ZoneActor t = templates[placed];
            const float r = t.radius;
            // Spots keep 2r from the arena edges: width 1000 and r 10 give x from c0.x+20 to
            // c0.x+980.
            const float x = a.c0.x + 2.0f * r + take_random_unit() * (width - 4.0f * r);
            const float y = a.c3.y + 2.0f * r + take_random_unit() * (height - 4.0f * r);
            const Vec2 spot{x, y};
            ++tries;
            // The limit holds after a spot on the maze too, so a maze that covers the arena
            // cannot keep the placement going for ever.
            if (test_circle_hits_maze(z->maze, spot, r, false)) {
                if (tries > craft_placement_tries) break;
                continue;
            }
            bool crowded = false;
            for (int32_t j = 0; j < placed && !crowded; ++j)
                crowded = measure_distance2(spot, z->craft[j].position) < (r + z->craft[j].radius) * 2.5f;
            if (!crowded) {
                t.position[0] = x;
                t.position[1] = y;
                init_craft_from_template(&z->craft[placed], t);
                ++placed;
            }
            if (tries > craft_placement_tries) break;
        }
    }
    // Craft that found no spot are still initialised from their templates, then marked dead.
    for (int32_t i = placed; i < z->craft_count; ++i) {
        init_craft_from_template(&z->craft[i], templates[i]);
        z->craft[i].dead = 1;
    }
    for (int32_t j = 0; j < z->craft_count; ++j) {
        // Pooled craft start dead, and every craft records its slot.
        if (z->craft[j].pooled) z->craft[j].dead = 1;
        z->craft[j].slot_index = j;
    }
    const int32_t k = z->header.zone_index;
    mark_level_build_step("craft placement", k);
    // The grid is built before island platforms exist, so those are added to it afterwards by
    // index range.
    build_broadphase_grid(z);
    mark_level_build_step("broad-phase grid", k);
    if (z->header.has_landscape) {
        build_landscape(z, !z->header.landscape_variant);
        mark_level_build_step("landscape", k);
        const int32_t before = z->platform_count;
        add_platforms_on_islands(z);
        add_platforms_to_broadphase(z, before, z->platform_count - 1);
        mark_level_build_step("island platforms", k);
    }
    if (z->header.has_maze_grid) build_maze_grid(z);
    mark_level_build_step("maze grid", k);
    build_mask_list(z);
    rasterise_mask_into_landscape(z);
    mark_level_build_step("mask", k);
}

void build_zones(World* w, int32_t first, int32_t count, bool choose_goal, bool, bool, uint8_t landscape_variant) {
    // An empty range or one past zone_count ends the program, as does any maze_layout above 12,
    // checked before any zone is built.
    if (count == 0) plat::fatal_exit(plat::ExitPlace::no_zones_to_build);
    if (first + count > zone_count) plat::fatal_exit(plat::ExitPlace::zones_past_end);
    const int32_t last = first + count;
    for (int32_t k = first; k < last; ++k)
        if (w->zone_params[k].maze_layout > 12) plat::fatal_exit(plat::ExitPlace::unknown_maze_layout);
    for (int32_t k = first; k < last; ++k) {
        build_zone_maze(w, w->zone_slots[k], k, landscape_variant);
        mark_level_build_step("maze", k);
    }
    show_loading_screen(progress_lift_items_begin);
    show_loading_screen(progress_lift_items);
    for (int32_t k = first; k < last; ++k) {
        spawn_lift_stop_items(w->zone_slots[k]);
        mark_level_build_step("lift-stop items", k);
    }
    {
        // The scratch object lives only for the platform stage.
        const plat::HeapScratchBlocks list_scratch;
        for (int32_t k = first; k < last; ++k) {
            place_zone_platforms(w, w->zone_slots[k], k);
            mark_level_build_step("platforms", k);
        }
    }
    show_loading_screen(progress_zone_pause_begin);
    // One progress call per zone, with no work between them.
    for (int32_t k = first; k < last; ++k) show_loading_screen(progress_zone_pause);
    show_loading_screen(progress_zone_pause_end);
    for (int32_t k = first; k < last; ++k) {
        Zone* z = w->zone_slots[k];
        show_loading_screen(progress_zone_tail);
        // Hub bends come before craft placement, which tests spots against the maze.
        bend_random_hubs(&z->maze);
        mark_level_build_step("hub bends", k);
        finish_zone_build(z, w->zone_actors[k]);
        show_loading_screen(progress_zone_tail);
        {
            const plat::HeapScratchBlocks list_scratch;
            zone_list_builders.draw_or_build_zone_maze(&z->maze, 0);
        }
        mark_level_build_step("maze lists", k);
        show_loading_screen(progress_zone_tail);
        bin_zone_items(z);
        mark_level_build_step("item binning", k);
        show_loading_screen(progress_zone_tail);
    }
    // Counter and bomb markers are spawned with an empty region.
    const RectRecord no_region{};
    for (int32_t k = first; k < last; ++k) {
        Zone* z = w->zone_slots[k];
        show_loading_screen(progress_markers);
        spawn_counter_markers(&z->marker_pool, w->zone_params[k].counter_marker_count, k, false, no_region);
        spawn_bomb_markers(&z->marker_pool, w->zone_params[k].bomb_marker_count, k, false, no_region);
        mark_level_build_step("markers", k);
    }
    // A single-zone build sets the hub feature flag on that zone.
    if (count == 1) w->zone_slots[first]->header.hub_feature_flag = 1;
    if (choose_goal) choose_level_goal(w, first, count);
    // Marked even when no goal is chosen.
    mark_level_build_step("goal", first);
}
