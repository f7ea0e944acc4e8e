/*
 * Fills craft from zone templates, gives them looping patrol paths, respawns them, copies them
 * between slots and queues their events. init_craft_from_template clears play state, copies the
 * template and then calls assign_craft_path. respawn_craft resets only play state and leaves the
 * template values alone. copy_craft keeps the destination's path progress and current event
 * values. queue_craft_event fills the craft's fixed event slots, which integrate_craft_motion
 * consumes.
 */
#include "game/craft_spawn.h"

#include <algorithm>
#include <cmath>

#include "math/random_stream.h"
#include "math/rect.h"
#include "world/zone.h"

namespace {

// An event is pending while it is live and not yet done.
bool event_pending(const CraftEvent& e) { return e.done == 0 && e.live == 1; }

// The arena's longer side; a null zone gives 0.
float measure_arena_side(const Zone* zone) {
    if (zone == nullptr) return 0.0f;
    const RectRecord& a = zone->header.arena_rect;
    return std::max(rect_width(a), rect_height(a));
}

}  // namespace

void assign_craft_path(Craft* c, int32_t shape) {
    KeyPath& path = c->path;
    // The path is reset first, so an unknown shape leaves it empty.
    reset_craft_path(&path);
    int32_t keys = 0;
    bool turns = false;
    switch (shape) {
        // Shapes 1 and 5 build the same random path.
        case 1:
        case 5:
            keys = 100;
            generate_random_key_path(&path, keys, 50.0f, Vec2{}, 100.0f);
            turns = true;
            break;
        case 2:
            keys = 100;
            generate_circle_key_path(&path, keys, 100.0f, Vec2{}, 50.0f);
            break;
        case 3:
            keys = 50;
            generate_sine_key_path(&path, keys);
            break;
        case 4:
            keys = 500;
            // The spread grows with the arena: a side of 10000 gives 200.
            generate_random_key_path(&path, keys, 2.0f * std::sqrt(measure_arena_side(c->zone)), Vec2{}, 10000.0f);
            turns = true;
            break;
        default: return;
    }
    // The key count is set after the path is generated, and every built path loops.
    path.key_count = keys;
    path.loop = 1;
    c->following_path = 1;
    c->path_moves_craft = 1;
    c->path_turns_craft = turns ? 1 : 0;
}

void init_craft_from_template(Craft* c, const ZoneActor& a) {
    c->heading = Vec2{1.0f, 0.0f};
    c->own_drag_exponent = 0;
    c->hit_flash = 0;
    c->death_animating = 0;
    c->dead = 0;
    c->death_pending = 0;
    c->death_length = c->death_frame = 0;
    c->death_style = craft_death_plain;
    // The seed sets the off-floor drag term in the motion step, so it stays within 1 to 32767.
    c->seed = std::clamp(take_random_int(), 1, 32767);
    c->bridge_index = c->hub_index = -1;
    c->on_bridge_or_hub = c->ground_blocked = c->low_drag = 0;
    c->kind = a.kind;
    c->respawn_delay = a.respawn_delay;
    c->pooled = a.ring_reserved;
    c->template_byte = a.aux_flag;
    c->reward_kind = a.reward_kind;
    c->shows_health = a.shows_damage;
    c->craft_appearance = static_cast<int32_t>(a.appearance);
    c->path_shape = a.path_shape;
    c->zone = a.zone;
    c->slot_index = a.slot_index;
    c->radius = a.radius;
    c->height = a.height;
    c->position = Vec2{a.position[0], a.position[1]};
    c->velocity = Vec2{a.velocity[0], a.velocity[1]};
    c->impulse = Vec2{a.aux_pair[0], a.aux_pair[1]};
    c->drag_exponent = a.motion_factors[0];
    for (int k = 0; k < 3; ++k) c->template_values[k] = a.motion_factors[k + 1];
    c->health = a.health;
    c->max_health = a.health_max;
    for (int k = 0; k < 3; ++k) c->colour[k] = a.colour[k];
    c->ground_height = 0.0f;
    c->respawn_frame = 0;
    // The path flags are cleared before the path is assigned, so a craft with no path shape stays
    // off any path.
    c->following_path = c->path_moves_craft = c->path_turns_craft = 0;
    assign_craft_path(c, a.path_shape);
}

void respawn_craft(Craft* c, bool random_spot, const RectRecord& rect, Vec2 point, float height) {
    if (c->death_animating || c->pooled) return;
    c->velocity = c->impulse = Vec2{};
    c->health = c->max_health;
    c->dead = c->hit_flash = c->death_animating = c->dying = 0;
    c->supported = 1;
    c->on_bridge_or_hub = 0;
    c->dying_counter = 0;
    c->sink_offset = 0.0f;
    c->hit_flash_frame = 0;
    c->death_frame = 0;
    c->height = height;
    // A random spot passes minus two radii as both margins.
    if (random_spot) pick_random_point_in_rect(rect, &c->position, -2.0f * c->radius, -2.0f * c->radius);
    else c->position = point;
    c->scale_hold = 1;
    c->scale_target = c->scale_base;
    c->scale_step = c->rest_rate;
    c->fan_active = 1;
    c->fan_step = 0;
    c->fan_steps = 10;
    c->recent_ring_index = 0;
    c->recent_ring_full = 0;
}

void copy_craft(Craft* d, const Craft& s) {
    // The destination's loop flag, finished flag, current key and event values are saved, because
    // the whole-struct copy overwrites them.
    const uint8_t loop = d->path.loop, finished = d->path.finished;
    const int32_t key = d->path.current_key;
    KeyValue event[7];
    std::copy(std::begin(d->path.values), std::end(d->path.values), event);
    *d = s;
    d->path.loop = loop;
    d->path.finished = finished;
    d->path.current_key = key;
    std::copy(std::begin(event), std::end(event), d->path.values);
}

void queue_craft_event(Craft* c, const CraftEvent& event) {
    for (CraftEvent& slot : c->events) {
        if (event_pending(slot)) continue;
        // The slot's flags are forced to pending whatever the event carried; when every slot is
        // pending, the event is dropped.
        slot = event;
        slot.done = 0;
        slot.live = 1;
        return;
    }
}
