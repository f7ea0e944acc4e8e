/*
 * Keeps craft against the maze pieces. For each craft, collide_craft_with_maze gathers the
 * broadphase entries around it, pushes it off platform, hub and bridge outlines, and lets bridges
 * it strikes take damage. It rebuilds what supports the craft: a bridge, a hub, a crossing or a
 * landscape island. The maze's collision_stamp is bumped per craft and copied into a bridge's
 * carry_stamp, so a conveyor carries a non-player craft once per pass. move_craft_with_walls
 * separately shortens a planned move so the craft stops short of any live piece it would cross.
 */
#include "game/craft_maze.h"

#include <algorithm>
#include <cmath>

#include "game/craft_motion.h"
#include "game/bridge_damage.h"
#include "game/craft_hits.h"
#include "math/geometry.h"
#include "world/broadphase.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/maze_queries.h"
#include "world/zone.h"

namespace {

struct CellSpan {
    // Inclusive bounds of broadphase columns and rows.
    int32_t c_lo, c_hi, r_lo, r_hi;
};

CellSpan cover_points(const Zone& z, const Vec2* points, int32_t n) {
    // Bounds start inverted so any point widens them. With no points they end as lo = side - 1 and
    // hi = 0, which visits nothing on a grid of more than one cell. Points off the grid clamp onto
    // edge cells.
    CellSpan s{broadphase_side, -1, broadphase_side, -1};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = compute_broadphase_column(z, points[i].x), r = compute_broadphase_row(z, points[i].y);
        s.c_lo = std::min(s.c_lo, c), s.c_hi = std::max(s.c_hi, c);
        s.r_lo = std::min(s.r_lo, r), s.r_hi = std::max(s.r_hi, r);
    }
    s.c_lo = std::clamp(s.c_lo, 0, broadphase_side - 1), s.c_hi = std::clamp(s.c_hi, 0, broadphase_side - 1);
    s.r_lo = std::clamp(s.r_lo, 0, broadphase_side - 1), s.r_hi = std::clamp(s.r_hi, 0, broadphase_side - 1);
    return s;
}

// Calls f(entry) for every entry of the cells of the span, skipping the pieces present at a
// re-roll.
template <class F>
void for_each_entry(const Zone& z, const CellSpan& s, F f) {
    for (int32_t c = s.c_lo; c <= s.c_hi; ++c)
        for (int32_t r = s.r_lo; r <= s.r_hi; ++r) {
            // Cells are stored column by column, at c × broadphase_side + r.
            const BroadPhaseCell& cell = z.broadphase.cells[c * broadphase_side + r];
            for (int32_t i = z.rerolled ? cell.kept_count : 0; i < cell.count; ++i) f(cell.entries[i]);
        }
}

// The push off a segment within reach R = factor x radius; true with the contact point and
// the unit normal from the segment towards the craft.
bool push_off_segment(Craft* c, const OutlineSegment& s, float factor, Vec2* contact) {
    const float reach = factor * c->radius;
    Vec2 projection, foot;
    if (!test_circle_line_contact(s.start, s.direction, c->position, reach, &projection, &foot)) return false;
    *contact = add_vec2(s.start, projection);
    Vec2 n = foot;
    float d = measure_length2(n);
    // With the craft almost on the line, d is taken as 1 so the division below has a nonzero
    // divisor.
    if (static_cast<double>(d) < 1e-7) {
        normalize_vec2(&n);
        d = 1.0f;
    }
    // A still craft has ln 1 = 0, so a = 1 whatever drag_exponent is. b rises from 1 at d = reach
    // to reach at d = 0; reach 10 and d 5 give about 3.16. Dividing by d makes the push about
    // a·b·1.67 along the negated foot.
    const float a = std::pow(std::log(measure_length2(c->velocity) + measure_length2(c->impulse) + 1.0f) + 1.0f, c->drag_exponent);
    const float b = std::pow(reach, (reach - d) / reach);
    c->impulse = add_vec2(c->impulse, scale_vec2(n, -a * b * 1.6666666f / d));
    return true;
}

bool is_off_level(const Craft& c, float base, bool start_with_player, bool off_level) {
    if (off_level) return true;
    // Altitude is height plus ground height. The player is also tested on its height alone.
    if (std::fabs(c.height + c.ground_height - base) > c.radius) return true;
    return start_with_player && std::fabs(c.height - base) > c.radius;
}

void find_island_support(Craft* c, const Zone& z, bool player, int32_t* island) {
    const Landscape& l = *z.landscape;
    const int16_t id = find_landscape_island_at(l, c->position);  // 0: off every island
    const LandscapeIsland& is = l.islands[id];
    if ((id == 0 || is.top_height <= 0.01f) && !is.solid) {  // no build step makes an island solid
        // Off the islands, or on one without a top, only a solid island carries craft: the
        // others sink there. The ship stands on it as on the floor.
        if (player) c->supported = 1;
        return;
    }
    c->supported = 1;
    if (z.rerolled && is.dropped) return;  // no step drops an island: a re-roll keeps them all
    c->on_island = 1;
    c->island_index = id;
    // Only the player reports its island through the out-parameter.
    if (player && island) *island = id;
}

struct MazeContact {
    // Call-wide flags and out-parameters, shared by the hub and bridge helpers.
    MazeGraph* graph;
    Zone* zone;
    bool with_player, push_player, test_only, require_flags;
    int32_t* bridge;
    int32_t* hub;
};

void touch_hub(const MazeContact& m, Craft* c, int32_t h, int32_t segment, bool start, bool player) {
    const Hub& hub = m.graph->hubs[h];
    // A lift stop counts only for the start craft. With require_flags, only firm-floor hubs count.
    if (!hub.live || (hub.lift_stop && !start) || (m.require_flags && !hub.firm_floor)) return;
    Outline& outline = m.graph->hub_outlines[h];
    // A craft of radius 3 is inside when its centre is within 1 + the outline radius.
    const bool inside = measure_distance2(c->position, outline.centre) < c->radius / 3.0f + outline.radius;
    if (inside) {
        c->supported = c->on_bridge_or_hub = 1;
        if (m.test_only) return;
        if (start && m.hub) *m.hub = h;
        c->hub_index = h;
        // The player inside a hub is not repelled from its outline; other craft inside still are.
        if (player) return;
    } else if (m.test_only) {
        return;
    }
    // A destroyed hub stops repelling.
    if (!hub.destroyed) repel_craft_from_outline_segment(&outline, c, segment);
}

void touch_bridge(const MazeContact& m, int32_t index, const BroadPhaseEntry& e, bool start, bool player, bool off) {
    Craft* c = &m.zone->craft[index];
    MazeGraph& g = *m.graph;
    const int32_t b = e.owner;
    Bridge& br = g.bridges[b];
    OutlineSegment& line = e.kind == broadphase_line_a ? g.lines_a[b] : g.lines_b[b];
    if (m.test_only) {
        // Each standing line sets the support to its own answer: the last one listed decides.
        if (g.lines_a[b].live && g.lines_b[b].live && (!m.require_flags || br.firm_floor))
            c->supported = c->on_bridge_or_hub = test_point_on_bridge(g, c->position, b) ? 1 : 0;
        return;
    }
    if (!off) {
        bool impact = false;
        Vec2 impact_vector, contact;
        steer_craft_around_segment(c, &impact, &impact_vector, &contact, &line);
        if (impact) damage_bridge(m.zone, index, b, impact_vector, contact);
    }
    // Once a non-player craft has been carried through one line of a bridge, the matching stamp
    // stops the other line from supporting or pushing it again.
    if (!line.live || br.carry_stamp == g.collision_stamp || !test_point_on_bridge(g, c->position, b)) return;
    if (start && m.bridge) *m.bridge = b;
    c->supported = c->on_bridge_or_hub = 1;
    c->bridge_index = b;
    if (br.conveyor) {
        if (player) {
            // A conveyor pushes the player only with push_player, and the player never stamps the
            // bridge.
            if (m.push_player) c->impulse = add_vec2(c->impulse, br.gate_travel);
        } else {
            c->impulse = add_vec2(c->impulse, br.gate_travel);
            br.carry_stamp = g.collision_stamp;
        }
    } else if (!player) {
        br.carry_stamp = g.collision_stamp;
    }
}

}  // namespace

void steer_craft_around_segment(Craft* c, bool* impact, Vec2* impact_vector, Vec2* contact, OutlineSegment* s) {
    *impact = false;
    if (!s->live) return;
    refresh_segment_direction(s);
    // Reach here is 1.25 radii; radius 4 gives 5.
    if (!push_off_segment(c, *s, 1.25f, contact)) return;
    Vec2 normal;
    compute_edge_normal_towards(s->start, s->end, c->position, &normal);
    normalize_vec2(&normal);
    const Vec2 p = scale_vec2(normal, dot2(c->velocity, normal));
    const float size = measure_length2(p);
    // An impact needs the velocity part along the normal to exceed 10 and point against the
    // normal, into the line. For example, 12 units into the line gives an impact vector of length
    // 12.
    if (static_cast<double>(size) < 0.01 || test_same_direction2(p, normal) || size <= 10.0f) return;
    *impact = true;
    *impact_vector = p;
}

void repel_craft_from_outline_segment(Outline* outline, Craft* c, int32_t segment) {
    const OutlineSegment& s = outline->segments[segment];
    if (c->dead || !s.live) return;
    Vec2 contact;
    // Reach here is 1.5 radii, wider than the 1.25 used when steering.
    push_off_segment(c, s, 1.5f, &contact);
}

void collide_craft_with_maze(MazeGraph* graph, Zone* zone, int32_t start, bool with_player, bool push_player,
                             int32_t* bridge, int32_t* hub, int32_t* island, bool single, bool test_only,
                             bool skip_landscape, bool require_flags, bool off_level) {
    const MazeContact m{graph, zone, with_player, push_player, test_only, require_flags, bridge, hub};
    const float base = zone->header.base_height;
    // The search square extends the wider of the bridge half-width and hub radius on each side of
    // the craft.
    const float reach = std::max(graph->half_width, graph->hub_radius);
    // With single set, only the start craft is processed.
    const int32_t first = single ? start : 0;
    const int32_t last = single ? start + 1 : zone->craft_count;
    for (int32_t i = first; i < last; ++i) {
        Craft* c = &zone->craft[i];
        if (c->dead) continue;
        const bool is_start = i == start;
        const bool player = is_start && with_player;
        // Each processed craft loses its previous support before the pieces rebuild it.
        c->bridge_index = c->hub_index = c->island_index = -1;
        c->supported = c->on_island = c->on_bridge_or_hub = 0;
        // Without a landscape the ground counts as blocked.
        c->ground_blocked =
            zone->landscape ? test_landscape_blocked(*zone->landscape, c->position, c->radius, zone->rerolled,
                                                     zone->rerolled)
                            : 1;
        // A fresh stamp per craft lets a bridge carry this craft even if it carried an earlier
        // one.
        graph->collision_stamp += 1;
        const bool off = is_off_level(*c, base, player, off_level);
        const Vec2 corners[2] = {Vec2{c->position.x - reach, c->position.y + reach},
                                 Vec2{c->position.x + reach, c->position.y - reach}};
        for_each_entry(*zone, cover_points(*zone, corners, 2), [&](const BroadPhaseEntry& e) {
            switch (e.kind) {
                case broadphase_platform: {
                    Platform& p = zone->platforms[e.owner];
                    // Platforms repel only craft at level, outside test_only, and only while their
                    // collision is on.
                    if (!p.collision_off && !test_only && !off) repel_craft_from_outline_segment(&p.outline, c, e.segment);
                    break;
                }
                case broadphase_hub: touch_hub(m, c, e.owner, e.segment, is_start, player); break;
                case broadphase_line_a:
                case broadphase_line_b: touch_bridge(m, i, e, is_start, player, off); break;
                default: break;
            }
        });
        if (!c->supported && !zone->rerolled) {
            for (int32_t k = 0; k < graph->crossing_count; ++k) {
                const Crossing& x = graph->crossings[k];
                if (!x.live) continue;
                Vec2 centre;
                const float r = measure_crossing_reach(x, &centre);
                // The craft radius counts twice: radius 2 and crossing reach 5 give support within
                // 9.
                if (measure_distance2(c->position, centre) < c->radius + r + c->radius) {
                    c->supported = 1;
                    break;
                }
            }
        }
        // A zone with no landscape supports every live craft, whatever the pieces found.
        if (zone->landscape == nullptr) {
            c->supported = 1;
            continue;
        }
        // A zone flagged as having no landscape, or skip_landscape, leaves island support
        // untested.
        if (!zone->header.has_landscape || skip_landscape) continue;
        find_island_support(c, *zone, player, island);
    }
}

void move_craft_with_walls(Craft* c, Zone* zone, Vec2* move, bool* hit) {
    *hit = false;
    // A move shorter than 1e-4 is left whole and counts as no hit.
    if (static_cast<double>(measure_length2(*move)) < 1e-4) return;
    const float reach = c->radius + 2.0f;
    const Vec2 u = unit_vec2_of(*move);
    const Vec2 ahead = add_vec2(c->position, scale_vec2(u, reach));
    const Vec2 behind = sub_vec2(c->position, scale_vec2(u, reach));
    // Probes at the craft's front and back edges, before and after the move, so the cells cover
    // the whole sweep.
    const Vec2 probes[4] = {ahead, behind, add_vec2(ahead, *move), add_vec2(behind, *move)};
    const float altitude = c->height + c->ground_height;
    const MazeGraph& g = zone->maze;
    for_each_entry(*zone, cover_points(*zone, probes, 4), [&](const BroadPhaseEntry& e) {
        switch (e.kind) {
            case broadphase_platform:
                if (zone->platforms[e.owner].collision_off) return;
                break;
            case broadphase_line_a: if (!g.lines_a[e.owner].live) return; break;
            case broadphase_line_b: if (!g.lines_b[e.owner].live) return; break;
            case broadphase_hub:
                if (!g.hubs[e.owner].live || g.hubs[e.owner].destroyed ||
                    !g.hub_outlines[e.owner].segments[e.segment].live)
                    return;
                break;
            default: break;
        }
        // Pieces out of reach of the craft's altitude are passed over.
        if (!test_broadphase_piece_in_reach(*zone, e, altitude, c->radius)) return;
        const OutlineSegment& s = get_broadphase_piece(*zone, e);
        const Vec2 a = s.start, b = s.end;
        if (measure_point_segment_distance(a, b, c->position) < 0.001f) {
            // A centre on the line is nudged 0.1 back against its velocity, or along the line's
            // perpendicular when still, so the normal below has a side.
            const Vec2 away = measure_length2(c->velocity) > 0.0f ? scale_vec2(unit_vec2_of(c->velocity), -0.1f)
                                                            : scale_vec2(unit_vec2_of(Vec2{-(b.y - a.y), b.x - a.x}), 0.1f);
            c->position = add_vec2(c->position, away);
        }
        Vec2 n;
        compute_edge_normal_towards(a, b, c->position, &n);
        // The segment is lengthened by reach past both ends, so a craft grazing an end still meets
        // it.
        const Vec2 b2 = add_vec2(b, scale_vec2(unit_vec2_of(sub_vec2(b, a)), reach));
        const Vec2 a2 = add_vec2(a, scale_vec2(unit_vec2_of(sub_vec2(a, b2)), reach));
        // The normal points towards the craft, so the target is the move's end pushed 1.2 radii
        // towards the wall.
        const Vec2 target = sub_vec2(add_vec2(c->position, *move), scale_vec2(n, 1.2f * c->radius));
        Vec2 crossing;
        // On a crossing, the move's new end is crossing + 1.2 × radius × n, stopping the craft 1.2
        // radii off the wall on its own side. Later pieces test this shortened move, though the
        // probes stay as they were.
        if (!intersect_segments2(c->position, target, a2, b2, &crossing, false)) return;
        *move = add_vec2(*move, sub_vec2(crossing, target));
        *hit = true;
        c->wall_held = 1;
        // craft_hits_platform acts only for a shot.
        if (e.kind == broadphase_platform) craft_hits_platform(c, &zone->platforms[e.owner], e.segment, zone);
    });
}
