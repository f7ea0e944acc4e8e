/*
 * Sets up and tears down a zone's MazeGraph: initialisers for hubs, bridges and the whole graph,
 * the reset at the start of a build, pruning of hit marks, and gathering and freeing the graph's
 * display lists. The initialisers draw from the shared random stream and take object ids in a
 * fixed order, so their call order is part of the level's reproducible output.
 * collect_maze_graph_lists treats -1 as no list for bridges, crossings and the maze list, but 0 as
 * none for hub outlines.
 */
#include "world/maze_graph.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "math/random_stream.h"

Hub* init_hub(Hub* hub) {
    *hub = Hub{};  // spokes zero with live 1
    // The draw is discarded but keeps the stream in step.
    take_random_int();
    return hub;
}

Bridge* init_bridge(Bridge* bridge) {
    // The copy lets the drawing and camera fields survive the reset. Everything else, including
    // effect_count and list_ids, returns to its default, though each effect slot still spends a
    // seed draw.
    const Bridge kept = *bridge;
    *bridge = Bridge{};
    bridge->hold_camera = kept.hold_camera;
    bridge->lit = kept.lit;
    bridge->view_picked = kept.view_picked;
    bridge->lod_class = kept.lod_class;
    bridge->culled = kept.culled;
    for (DamageEffect& e : bridge->effects) e.seed = take_random_int();
    bridge->id = take_object_id();
    bridge->seed = std::clamp(take_random_int(), 1, 32767);
    return bridge;
}

MazeGraph* init_maze_graph_records(MazeGraph* g) {
    init_maze_settings(&g->settings);
    for (Crossing& c : g->crossings) c = Crossing{};
    for (Outline& o : g->hub_outlines) init_outline(&o);
    // The order outlines, hubs, bridges fixes which draws each record receives.
    for (Hub& h : g->hubs) init_hub(&h);
    for (int32_t k = 0; k < bridge_capacity; ++k) g->lines_a[k] = g->lines_b[k] = OutlineSegment{};
    g->line_count = g->line_count_b = 0;
    g->walls_a = g->walls_b = 0;
    for (Bridge& b : g->bridges) init_bridge(&b);
    g->arena = RectRecord{};
    std::memset(g->zone_colour_grid, 0, sizeof g->zone_colour_grid);
    g->link_count = 0;
    g->component_count = 0;
    g->bridge_count = 0;
    g->zone_index = -1;
    g->maze_list = -1;
    // Set by the maze build; zero until then.
    g->hub_count = g->crossing_count = 0;
    g->collision_stamp = 0;
    g->half_width = g->hub_radius = g->wide_search_width = 0.0f;
    g->live_bridge_count = 0;
    g->maze_minimap_list = 0;
    return g;
}

MazeGraph* construct_maze_graph(MazeGraph* g) {
    init_maze_graph_records(g);
    g->maze_minimap_list = static_cast<int32_t>(glGenLists(1));
    return g;
}

// Hubs, bridges and lines are left as they are; only counters and values taken from the settings
// are reset. The line counts are not touched.
void reset_maze_for_build(MazeGraph* g, const RectRecord& arena, int32_t zone_index) {
    const MazeSettings& s = g->settings;
    g->zone_index = zone_index;
    g->hub_count = g->crossing_count = g->bridge_count = 0;
    g->component_count = g->collision_stamp = 0;
    g->half_width = s.bridge_half_width;
    g->hub_radius = s.hub_radius;
    g->wide_search_width = 4.0f * s.bridge_half_width;
    g->walls_a = g->walls_b = 1;
    g->maze_list = -1;
    g->arena = arena;
}

// Each active hit mark is deactivated, spends one draw, is swapped with the last effect, and the
// count shrinks by one.
void prune_damage_effects(Bridge* bridge) {
    for (int32_t i = 0; i < bridge->effect_count; ++i) {
        DamageEffect& e = bridge->effects[i];
        if (!e.active || e.kind != damage_hit_mark) continue;
        e.active = 0;
        take_random_int();
        std::swap(e, bridge->effects[bridge->effect_count - 1]);
        --bridge->effect_count;
    }
}

// Scans every slot up to each capacity, not just the current counts, so lists held in slots beyond
// the counts are still found.
int32_t collect_maze_graph_lists(const MazeGraph& g, int32_t* out) {
    int32_t n = 0;
    out[n++] = g.maze_minimap_list;
    if (g.maze_list != -1) out[n++] = g.maze_list;
    for (int32_t b = bridge_capacity - 1; b >= 0; --b)
        for (int32_t id : g.bridges[b].list_ids)
            if (id != -1) out[n++] = id;
    for (int32_t h = hub_slot_capacity - 1; h >= 0; --h)
        for (int32_t id : g.hub_outlines[h].list_ids)
            if (id != 0) out[n++] = id;
    for (int32_t c = crossing_capacity - 1; c >= 0; --c)
        if (g.crossings[c].list_id != -1) out[n++] = g.crossings[c].list_id;
    return n;
}

void delete_maze_graph_lists(MazeGraph* g) {
    // 31,702 ids, about 127 KB, kept off the stack.
    const auto ids = std::make_unique<int32_t[]>(maze_graph_list_capacity);
    const int32_t n = collect_maze_graph_lists(*g, ids.get());
    for (int32_t k = 0; k < n; ++k) glDeleteLists(static_cast<GLuint>(ids[k]), 1);
}

// Example: corners (0,0), (2,0), (2,2), (0,2) give centre (1,1) and reach √2; with three_corners
// only the first three count.
float measure_crossing_reach(const Crossing& c, Vec2* centre) {
    const int32_t n = c.three_corners ? 3 : 4;
    Vec2 sum{};
    for (int32_t k = 0; k < n; ++k) sum = add_vec2(sum, c.corners[k]);
    *centre = Vec2{sum.x / static_cast<float>(n), sum.y / static_cast<float>(n)};
    float reach = 0.0f;
    for (int32_t k = 0; k < n; ++k) reach = std::max(reach, measure_distance2(c.corners[k], *centre));
    return reach;
}
