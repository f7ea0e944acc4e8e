/*
 * Holds the program's global world record and game-state variables and brings the world's
 * sub-records to their starting values. construct_world resets every part, takes random draws for
 * each lift and then every mark entry, and points world_ref at the built world;
 * construct_program_world does this once and registers teardown at program exit. The mark ring and
 * creature functions reset, clear or step their records in place.
 */
#include "world/world.h"

#include <cstdlib>

#include "math/random_stream.h"
#include "models/model_library.h"
#include "world/zones.h"

World world;
World* world_ref = nullptr;
int32_t level;
GameMode game_mode;
uint32_t frame_counter;
uint8_t game_paused;
uint32_t pause_holdoff_frame;
uint8_t restart_request;
Vec3 eye_position;
Vec3 look_at_point;
Vec3 last_view_eye;
Vec3 last_view_target;

namespace {

// One draw per entry; the stage starts at its limit of 32.
void init_mark_entry(MarkEntry* e) {
    *e = MarkEntry{};
    e->seed = take_random_int();
    e->stage = 32;
    e->stage_limit = 32;
}

}  // namespace

void construct_program_world() {
    construct_world(&world);
    // Registered after construction, so destroy_world_at_exit runs at normal program exit on a
    // built world.
    std::atexit(destroy_world_at_exit);
}

void construct_program_records() {
    construct_program_world();
    // The world is built, with its draws, before the model library.
    construct_program_model_library();
}

PlayerShip* init_player_ship(PlayerShip* s) {
    *s = PlayerShip{};
    return s;
}

Lift* init_lift(Lift* lift) {
    *lift = Lift{};
    lift->radius = 250.0f;
    // One draw per lift; every stop starts with owner -1.
    lift->colour_seed = take_random_int();
    for (LiftStop& stop : lift->stops) stop.owner = -1;
    return lift;
}

void construct_mark_rings(MarkRing* ring) {
    // Draws one seed per entry, zone by zone, then one for the template, so the ring's draw count
    // follows its size.
    for (auto& zone_entries : ring->entries)
        for (MarkEntry& e : zone_entries) init_mark_entry(&e);
    for (auto& index : ring->key_indexes) index.clear();
    init_mark_entry(&ring->mark_template);
    for (int32_t z = 0; z < zone_count; ++z) ring->keyed_counts[z] = ring->next_slots[z] = 0;
}

void reset_mark_rings(MarkRing* ring) {
    for (int32_t z = 0; z < zone_count; ++z) {
        // Takes no draws: entries keep their seeds and only lose their in-use flag.
        for (MarkEntry& e : ring->entries[z]) e.in_use = 0;
        ring->keyed_counts[z] = 0;
        ring->next_slots[z] = 0;
        ring->key_indexes[z].clear();
    }
}

void destroy_mark_rings(MarkRing* ring) {
    // Only the key indexes are released.
    for (auto& index : ring->key_indexes) index.clear();
}

World* construct_world(World* w) {
    w->draw_origin[0] = w->draw_origin[1] = w->draw_origin[2] = 0.0f;
    w->picked_keys.clear();
    w->camera_hold = w->culling_off = w->draw_origin_set = 0;
    w->camera_type = CameraType::start;
    w->saved_camera_type = CameraType::none;
    w->flyover_saved_position[0] = w->flyover_saved_position[1] = 0.0f;
    w->flyover_saved_height = 0.0f;
    w->flyover_saved_zone = 0;
    w->welcome_shown = w->game_over_shown = 0;
    w->welcome_end_frame = w->game_over_end_frame = 0;
    w->world_type = 0;
    w->world_tint[0] = w->world_tint[1] = w->world_tint[2] = 0.0f;
    w->point_force_active = 0;
    w->lowest_zone_base = 0.0f;
    w->world_rectangle = RectRecord{};
    for (auto& cell : w->pending_cells) cell[0] = cell[1] = 0;
    for (ZoneParams& p : w->zone_params) {
        p = ZoneParams{};
        init_maze_settings(&p.maze_settings);
        p.has_landscape = 1;
    }
    for (ZoneState& s : w->zone_states) reset_zone_state(&s);
    for (Zone*& slot : w->zone_slots) slot = nullptr;
    init_player_ship(&w->ship);
    // Lifts draw before the mark ring below; swapping the two would change every later draw.
    for (Lift& lift : w->lifts) init_lift(&lift);
    for (TargetMarker& m : w->target_markers) m = TargetMarker{};
    w->target_marker_count = 0;
    construct_creature_set(&w->creature_set);
    w->infection_candidates = w->infections_destroyed = w->infections_target = 0;
    w->bridge_blast_base = 400;
    w->actor_chance_base = 0.01f;
    w->wind_absorb_base = 400;
    w->goal = Goal{};
    w->goal.radius = 50.0f;
    for (auto& zone_actors : w->zone_actors)
        for (ZoneActor& a : zone_actors)
            for (int32_t& b : a.behaviour) b = 0;
    construct_mark_rings(&w->mark_ring);
    w->lift_count = 0;
    // world_ref points at w from here on.
    world_ref = w;
    w->held_bridge = w->held_bridge_zone = w->last_lift_zone = -1;
    w->ship_outside_zones = 1;
    for (int32_t& d : w->difficulty_values) d = 0;
    // All difficulty values start at 0 except 6 and 7, at 5, and 8, at 2.
    w->difficulty_values[6] = 5;
    w->difficulty_values[7] = 5;
    w->difficulty_values[8] = 2;
    return w;
}

void construct_creature_set(CreatureSet* set) {
    for (auto& p : set->header) p[0] = p[1] = p[2] = 0.0f;
    for (auto& row : set->programs)
        for (int32_t& cell : row) cell = 0;
    for (Creature& c : set->creatures) c = Creature{};
}

// Nothing reads a creature's state: an active creature steps through its program cells and
// trails its points after the header's first point.
void animate_creature_set(CreatureSet* set, bool every50) {
    for (int32_t i = 0; i < creature_capacity; ++i) {
        Creature& c = set->creatures[i];
        if (!c.active) continue;
        // A true every50 sends the cell back to 0; otherwise it advances and wraps at
        // creature_program_cells.
        c.cell = every50 ? 0 : (c.cell + 1) % creature_program_cells;
        // Copies run from the end down so each point takes its predecessor's old value: point k
        // gets point k - 1 for k = 7..1, and point 0 the header's first point.
        for (int k = 7; k > 0; --k)
            for (int a = 0; a < 3; ++a) c.points[k][a] = c.points[k - 1][a];
        for (int a = 0; a < 3; ++a) c.points[0][a] = set->header[0][a];
    }
}
