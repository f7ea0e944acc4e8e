// A game frame's scene passes kept as recorded, with the spans their drawers logged, and
// replayed whole or without one drawer group's entries: what a group drew in a frame is what the
// two pictures differ by; and where a logged object stands in the world. Header only: the game
// tests and the play-route benchmark include it (the support library compiles only what uses
// the platform and GL).
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/game_frame.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "objects/part_clock.h"
#include "game/mark_ring.h"
#include "world/world.h"
#include "world/zone.h"

namespace keptpass {

// A scene pass as the frame recorded it, with the spans its drawers logged.
struct KeptPass {
    std::vector<RenderOp> queue, array_ops;
    std::vector<QuadCommand> quads;
    std::vector<LightSetup> lights;
    std::vector<ShaderState> shaders;
    std::vector<ScenePartSpan> spans;
    int32_t dropped = 0;
};
inline KeptPass kept_passes[3];
// The frame's own pass hook, which run_and_keep_pass runs in its place.
inline void (*frame_scene_pass)(int32_t) = nullptr;

// Set as game_frame_hooks.run_scene_pass (the frame's own hook kept in frame_scene_pass): runs
// the pass with the span log on and keeps it.
inline void run_and_keep_pass(int32_t pass) {
    scene_part_log.count = scene_part_log.dropped = 0;
    scene_part_log.on = true;
    frame_scene_pass(pass);
    scene_part_log.on = false;
    KeptPass& k = kept_passes[pass];
    k.queue.assign(render_queue, render_queue + queue_length.load());
    k.array_ops.assign(array_op_list, array_op_list + array_op_count);
    k.quads.assign(quad_list, quad_list + quad_record_index);
    k.lights.assign(light_setup_list, light_setup_list + light_record_index);
    k.shaders.assign(shader_state_list, shader_state_list + shader_record_index);
    k.spans.assign(scene_part_log.spans, scene_part_log.spans + scene_part_log.count);
    k.dropped = scene_part_log.dropped;
}

// The pass back in the queue and its side tables, its array ops pending again but for those
// the queue draws in place.
inline void put_pass_back(const KeptPass& k) {
    std::copy(k.queue.begin(), k.queue.end(), render_queue);
    std::copy(k.array_ops.begin(), k.array_ops.end(), array_op_list);
    std::copy(k.quads.begin(), k.quads.end(), quad_list);
    std::copy(k.lights.begin(), k.lights.end(), light_setup_list);
    std::copy(k.shaders.begin(), k.shaders.end(), shader_state_list);
    queue_length.store(static_cast<uint32_t>(k.queue.size()));
    array_op_count = static_cast<uint32_t>(k.array_ops.size());
    quad_record_index = static_cast<uint32_t>(k.quads.size());
    light_record_index = static_cast<uint32_t>(k.lights.size());
    shader_record_index = static_cast<uint32_t>(k.shaders.size());
    for (uint32_t i = 0; i < array_op_count; ++i) array_op_list[i].value = array_op_pending;
    for (const RenderOp& e : k.queue)
        if (e.op == inline_array_op) array_op_list[e.param].value = array_op_drawn;
}

// The kept passes 1 and 2 replayed on a cleared target in the frame's starting state under the
// frame's `modelview`, without the entries of `left_out` (none for -1); ends with glFinish.
inline void replay_kept_passes(const double modelview[16], int left_out) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview);
    set_up_frame_drawing(&world);
    apply_base_shader_program();
    for (int32_t pass = 1; pass <= 2; ++pass) {
        const KeptPass& k = kept_passes[pass];
        put_pass_back(k);
        std::vector<uint8_t> entries(k.queue.size(), 0), array_ops(array_op_capacity, 0);
        for (const ScenePartSpan& s : k.spans) {
            if (left_out < 0 || s.part != left_out) continue;
            std::fill(entries.begin() + s.first_op, entries.begin() + s.end_op, 1);
            std::fill(array_ops.begin() + s.first_array_op, array_ops.begin() + s.end_array_op, 1);
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        deferred_draw_mode = 1;
        replay_recorded_queue(entries.data(), array_ops.data());
        deferred_draw_mode = 0;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview);
    glFinish();
}

// Where a drawn object stands in the world, and its size.
struct Place {
    bool found = false;
    double x = 0, y = 0, z = 0;
    float radius = 0;
};

template <typename T>
inline bool holds(const T* first, int32_t count, const void* object, int32_t* index) {
    const T* p = static_cast<const T*>(object);
    if (p < first || p >= first + count) return false;
    *index = static_cast<int32_t>(p - first);
    return true;
}

inline Place place_of(ScenePart part, const void* object) {
    Place at;
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = world.zone_slots[k];
        if (!z) continue;
        const double ox = z->header.origin[0], oy = z->header.origin[1], base = z->header.base_height;
        int32_t i = -1;
        const auto put = [&](double x, double y, double h, float r) {
            at = Place{true, ox + x, oy + y, base + h, r};
        };
        switch (part) {
            case part_platforms:
                if (holds(z->platforms, z->platform_count, object, &i)) {
                    const Platform& p = z->platforms[i];
                    put(p.outline.centre.x, p.outline.centre.y, 0.5 * p.wall_height, p.outline.radius);
                }
                break;
            case part_craft_drawing:
                if (holds(z->craft, z->craft_count, object, &i)) {
                    const Craft& c = z->craft[i];
                    put(c.position.x, c.position.y, c.height, c.radius);
                }
                break;
            case part_pickups:
                if (holds(z->marker_pool.slots, marker_pool_capacity, object, &i)) {
                    const PickupMarker& m = z->marker_pool.slots[i];
                    put(m.position[0], m.position[1], m.ground_height, m.radius);
                }
                break;
            case part_hubs:
                if (holds(z->maze.hubs, z->maze.hub_count, object, &i)) {
                    const Hub& h = z->maze.hubs[i];
                    put(h.centre.x, h.centre.y, h.height, h.radius);
                }
                break;
            case part_bridge_walls:
                if (holds(z->maze.bridges, z->maze.bridge_count, object, &i)) {
                    const Bridge& b = z->maze.bridges[i];
                    put(b.midpoint.x, b.midpoint.y, b.height, b.bound_radius);
                }
                break;
            case part_mark_blobs:
                if (holds(world.mark_ring.entries[k], mark_ring_slots, object, &i)) {
                    const MarkEntry& m = world.mark_ring.entries[k][i];
                    const double lift = 0.5 * m.size + 5.0;
                    // Keyed marks draw in the zone's frame, free ones at the zone's origin.
                    if (m.keyed) put(m.position[0], m.position[1], m.position[2] + lift, m.size);
                    else
                        at = Place{true, ox + m.position[0], oy + m.position[1],
                                   z->header.origin[2] + m.position[2] + lift, m.size};
                }
                break;
            default:
                break;
        }
        if (at.found) return at;
    }
    return at;
}

}  // namespace keptpass
