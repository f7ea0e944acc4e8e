/*
 * Turns a zone's pairs of edge lines into bridges: dress_maze_bridges resets one bridge per line
 * slot and gives it two edge ribbons. For each live one it then ties it to the live or lift-stop
 * hubs that reach both lines, measures its bounds and may place a gate. Afterwards hubs get their
 * height and bound radius, and bridges that are live, ungated and unpaired are paired side by
 * side. bend_random_hubs then turns some hubs with exactly two bridges into bends whose outline is
 * two segments joining the bridge lines' near ends. Many steps take draws from the shared random
 * stream, so the order of bridges, hubs and checks fixes the result. Broken structure (a bridge
 * listed twice, a full hub, a third hub, both ends on one hub) ends the program through
 * plat::fatal_exit.
 */
#include "world/maze_dressing.h"

#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "platform/platform.h"

namespace {

// A hub touches a line when either end of the line lies closer to its centre than the hub's radius
// plus this margin.
constexpr float hub_touch_margin = 0.2f;
// Bridges whose two lines differ in length by more than this get no gate and no gate effect.
constexpr float gate_length_difference = 100.0f;
// Length of a moving gate's gate_travel vector, laid along line a.
constexpr float conveyor_step = 125.0f;

Vec2 line_midpoint(const OutlineSegment& s) { return Vec2{(s.start.x + s.end.x) / 2.0f, (s.start.y + s.end.y) / 2.0f}; }

// Effects beyond damage_effect_capacity are dropped without notice; every stored copy is marked
// active, whatever the passed value held.
void append_effect(Bridge* b, const DamageEffect& e) {
    if (b->effect_count >= damage_effect_capacity) return;
    b->effects[b->effect_count] = e;
    b->effects[b->effect_count].active = 1;
    ++b->effect_count;
}

// The ribbon is centred on the line's midpoint and scaled to the line's length by 1 by 200. Its
// heading is acos of the unit vector's x part, which covers only half a turn. It is mirrored to a
// full turn minus that when the vector leans toward the down direction built from minus a quarter
// turn.
DamageEffect make_edge_ribbon(const OutlineSegment& line, int32_t seed) {
    DamageEffect e{};
    e.kind = damage_edge_ribbon;
    const Vec2 mid = line_midpoint(line);
    e.position = Vec3{mid.x, mid.y, 0.0f};
    e.scale = Vec3{measure_distance2(line.end, line.start), 1.0f, 200.0f};
    e.axis = Vec3{0.0f, 0.0f, 1.0f};
    Vec2 u = sub_vec2(line.start, line.end);
    normalize_vec2(&u);
    // The clamp keeps acos defined when rounding pushes a normalized component just past ±1.
    float heading = std::acos(std::clamp(u.x, -1.0f, 1.0f));
    const Vec2 down{std::cos(-k_quarter_turn), std::sin(-k_quarter_turn)};
    if (dot2(u, down) > 0.0f) heading = k_full_turn - heading;
    e.angle = heading;
    e.seed = seed;
    return e;
}

// A bridge listed twice on one hub, or an eleventh bridge on a hub, is fatal rather than ignored.
void append_bridge_id(Hub* hub, int32_t k) {
    for (int32_t i = 0; i < hub->bridge_total; ++i)
        if (hub->bridge_ids[i] == k) plat::fatal_exit(plat::ExitPlace::bridge_listed_twice);
    if (hub->bridge_total >= hub_link_capacity) plat::fatal_exit(plat::ExitPlace::hub_bridges_full);
    hub->bridge_ids[hub->bridge_total++] = static_cast<int16_t>(k);
}

// Both lines need an end within reach; a hub near only one of the two lines does not count.
bool hub_touches(const Hub& h, const OutlineSegment& a, const OutlineSegment& b) {
    const float reach = h.radius + hub_touch_margin;
    const bool a_near = measure_distance2(a.start, h.centre) < reach || measure_distance2(a.end, h.centre) < reach;
    const bool b_near = measure_distance2(b.start, h.centre) < reach || measure_distance2(b.end, h.centre) < reach;
    return a_near && b_near;
}

// Hubs are scanned in index order: the first touching hub goes to first_hub, and a second moves it
// to hub_a with itself as hub_b. A third is fatal. ends_free stays 1 only when no hub touched.
void attach_bridge_to_hubs(MazeGraph* g, int32_t k) {
    Bridge& br = g->bridges[k];
    const OutlineSegment& a = g->lines_a[k];
    const OutlineSegment& b = g->lines_b[k];
    br.ends_free = 1;
    br.one_end = 0;
    br.both_ends = 0;
    for (int32_t j = 0; j < g->hub_count; ++j) {
        const Hub& h = g->hubs[j];
        if (!(h.live || h.lift_stop) || !hub_touches(h, a, b)) continue;
        if (br.both_ends) plat::fatal_exit(plat::ExitPlace::third_hub_on_bridge);
        if (br.one_end) {
            br.one_end = 0;
            br.both_ends = 1;
            br.hub_a = br.first_hub;
            br.hub_b = j;
            br.first_hub = -1;
        } else {
            br.one_end = 1;
            br.first_hub = j;
        }
    }
    if (br.both_ends) {
        if (br.hub_a == br.hub_b) plat::fatal_exit(plat::ExitPlace::bridge_hubs_same);
        append_bridge_id(&g->hubs[br.hub_a], k);
        append_bridge_id(&g->hubs[br.hub_b], k);
        br.ends_free = 0;
    } else if (br.one_end) {
        append_bridge_id(&g->hubs[br.first_hub], k);
        br.ends_free = 0;
    }
}

// Example: lines (0,0)-(100,0) and (0,20)-(100,20) give midpoint (50,10) and a farthest end about
// 51 away. The bound radius is then the larger of 51 and deck_height.
void measure_bridge_bounds(MazeGraph* g, int32_t k) {
    Bridge& br = g->bridges[k];
    const OutlineSegment& a = g->lines_a[k];
    const OutlineSegment& b = g->lines_b[k];
    const Vec2 ma = line_midpoint(a), mb = line_midpoint(b);
    br.midpoint = Vec2{(ma.x + mb.x) / 2.0f, (ma.y + mb.y) / 2.0f};
    float reach = 0.0f;
    for (Vec2 p : {a.start, a.end, b.start, b.end}) reach = std::max(reach, measure_distance2(p, br.midpoint));
    br.bound_radius = std::max(reach, g->settings.deck_height);
    br.height = g->settings.zone_height;
}

// Up to three draws: whether a gate is placed at all, whether it stands or moves, and, for a
// moving gate, kind 2 instead of kind 3. A standing gate gives a firm floor. A moving gate clears
// it and makes the bridge a conveyor along line a. Must run after measure_bridge_bounds, since the
// gate effect is placed at the midpoint.
void place_gate(MazeGraph* g, int32_t k) {
    Bridge& br = g->bridges[k];
    const MazeSettings& s = g->settings;
    if (!(unit_from_draw(take_random_int()) < s.gate_chance)) return;
    br.gated = 1;
    br.firm_floor = 0;
    if (unit_from_draw(take_random_int()) >= s.gate_moving_chance) {
        br.gate_moves = 0;
        br.firm_floor = 1;
        br.gate_kind = damage_gate_standing;
        add_bridge_damage_effect(g, k, damage_gate_standing);
        return;
    }
    br.gate_moves = 1;
    br.gate_kind = damage_gate_kind3;
    if (unit_from_draw(take_random_int()) < s.gate_kind2_chance) br.gate_kind = damage_gate_kind2;
    add_bridge_damage_effect(g, k, br.gate_kind);
    br.conveyor = 1;
    Vec2 travel = g->lines_a[k].direction;
    normalize_vec2(&travel);
    br.gate_travel = scale_vec2(travel, conveyor_step);
}

bool usable_for_pairing(const Bridge& b) { return b.live && !b.paired && !b.gated; }

// Pairing needs both a-lines at most 350 long and their closest approach between 100 and 1000.
// Each line must lean at most 0.7 toward the line joining the midpoints, so the pair sits side by
// side rather than end to end. Their length ratio must be at least 0.6, and they must not be near
// perpendicular. Example: (0,0)-(300,0) and (0,200)-(300,200) have gap 200, ratio 1 and joining
// direction (0,-1), with dot 0, so they pair.
bool bridges_pair(const MazeGraph& g, int32_t i, int32_t j) {
    const OutlineSegment& ai = g.lines_a[i];
    const OutlineSegment& aj = g.lines_a[j];
    Vec2 d = sub_vec2(line_midpoint(ai), line_midpoint(aj));
    normalize_vec2(&d);
    const float li = measure_length2(sub_vec2(ai.end, ai.start)), lj = measure_length2(sub_vec2(aj.end, aj.start));
    Vec2 ui = sub_vec2(ai.end, ai.start), uj = sub_vec2(aj.end, aj.start);
    normalize_vec2(&ui);
    normalize_vec2(&uj);
    float gap, s, t;
    measure_segment_distance2(ai.start, ai.end, aj.start, aj.end, &gap, &s, &t);
    return li <= 350.0f && lj <= 350.0f && gap >= 100.0f && gap <= 1000.0f && std::fabs(dot2(ui, d)) <= 0.7f &&
           std::fabs(dot2(uj, d)) <= 0.7f && std::min(li, lj) / std::max(li, lj) >= 0.6f &&
           std::fabs(dot2(ui, uj)) >= 0.2f;
}

// Greedy: each bridge takes the first usable partner in index order, and a paired bridge is
// skipped afterwards, so the result depends on bridge order.
void pair_side_by_side_bridges(MazeGraph* g) {
    for (int32_t i = 0; i < g->bridge_count; ++i) {
        if (!usable_for_pairing(g->bridges[i])) continue;
        for (int32_t j = 0; j < g->bridge_count; ++j) {
            if (j == i || !usable_for_pairing(g->bridges[j]) || !bridges_pair(*g, i, j)) continue;
            g->bridges[i].paired = g->bridges[j].paired = 1;
            g->bridges[i].partner = static_cast<int16_t>(j);
            g->bridges[j].partner = static_cast<int16_t>(i);
            break;
        }
    }
}

}  // namespace

// Both ribbons share the one seed drawn here.
void add_bridge_edge_ribbons(MazeGraph* g, int32_t k) {
    const int32_t seed = take_random_int();
    append_effect(&g->bridges[k], make_edge_ribbon(g->lines_a[k], seed));
    append_effect(&g->bridges[k], make_edge_ribbon(g->lines_b[k], seed));
}

// The effect is turned by line a's left normal (-dy, dx)/length. Its box is the bridge's full
// width by twice the deck height by the shorter line's length, set at the bridge midpoint. A
// refused effect takes no seed draw.
bool add_bridge_damage_effect(MazeGraph* g, int32_t k, int32_t kind) {
    const OutlineSegment& a = g->lines_a[k];
    const float la = measure_length2(a.direction), lb = measure_length2(g->lines_b[k].direction);
    if (std::fabs(la - lb) > gate_length_difference) return false;
    Vec2 n{};
    if (static_cast<double>(la) < 1e-7) normalize_vec2(&n);
    else n = Vec2{-a.direction.y / la, a.direction.x / la};
    DamageEffect e{};
    Matrix3 turn;
    compose_quarter_turn_axis_angle(&turn, &e.axis, &e.angle, n);
    e.seed = take_random_int();
    Bridge& br = g->bridges[k];
    e.kind = kind;
    e.position = Vec3{br.midpoint.x, br.midpoint.y, 0.0f};
    e.scale = Vec3{2.0f * g->settings.bridge_half_width, 2.0f * g->settings.deck_height, std::min(la, lb)};
    append_effect(&br, e);
    return true;
}

void dress_maze_bridges(MazeGraph* g) {
    const MazeSettings& s = g->settings;
    // bridge_count follows line_count, so every line slot, dead or live, gets its bridge reset.
    g->live_bridge_count = 0;
    g->bridge_count = g->line_count;
    for (int32_t k = 0; k < g->line_count; ++k) {
        Bridge& br = g->bridges[k];
        br.gate_moves = br.gated = 0;
        br.gate_kind = 0;
        br.effect_count = 0;
        br.gate_travel = Vec2{};
        br.conveyor = br.firm_floor = 0;
        // Every slot spends this discarded draw and the ribbon seed before liveness is checked, so
        // dead bridges still carry ribbons.
        take_random_int();
        add_bridge_edge_ribbons(g, k);
        OutlineSegment& a = g->lines_a[k];
        OutlineSegment& b = g->lines_b[k];
        br.live = a.live;
        if (!br.live) continue;
        ++g->live_bridge_count;
        // Either wall flag gives a firm floor; a gate placed below may change it.
        br.firm_floor = (s.wall_posts_flag || s.wall_cap_flag) ? 1 : 0;
        refresh_segment_direction(&a);
        refresh_segment_direction(&b);
        // 1 when the lines run the same way. Example: a (0,0)-(100,0) and b (0,20)-(100,20) have
        // ends 20 apart but a's end lies about 102 from b's start.
        br.same_direction = measure_distance2(a.end, b.end) < measure_distance2(a.end, b.start) ? 1 : 0;
        attach_bridge_to_hubs(g, k);
        measure_bridge_bounds(g, k);
        // The same length test as add_bridge_damage_effect's, so no gate draws are spent on a
        // bridge whose gate effect would be refused.
        if (s.gates_on && std::fabs(measure_length2(a.direction) - measure_length2(b.direction)) <= gate_length_difference)
            place_gate(g, k);
    }
    for (int32_t i = 0; i < g->hub_count; ++i) {
        g->hubs[i].height = s.zone_height;
        g->hubs[i].bound_radius = std::max(g->hubs[i].radius, s.deck_height);
    }
    // Runs after the loop because pairing reads every bridge's gated flag.
    pair_side_by_side_bridges(g);
}

// One draw per live, non-lift hub, whatever its bridge count; bend_hub leaves hubs without exactly
// two bridges unchanged.
void bend_random_hubs(MazeGraph* g) {
    for (int32_t i = 0; i < g->hub_count; ++i) {
        if (!g->hubs[i].live || g->hubs[i].lift_stop) continue;
        if (unit_from_draw(take_random_int()) < 0.45f) bend_hub(g, i);
    }
}

namespace {

Vec2 end_nearer(const OutlineSegment& s, Vec2 centre) {
    return measure_distance2(s.start, centre) < measure_distance2(s.end, centre) ? s.start : s.end;
}

}  // namespace

// The ends of the two bridges' lines nearest the centre are joined a to a and b to b. When those
// two joins intersect, the partners are swapped so the bend's two walls do not cross. The round
// outline is replaced by these two segments.
void bend_hub(MazeGraph* g, int32_t h) {
    Hub& hub = g->hubs[h];
    if (hub.bridge_total != 2) return;
    Outline& o = g->hub_outlines[h];
    hub.rim_open = 0;
    o.round = 0;
    const int32_t first = hub.bridge_ids[0], second = hub.bridge_ids[1];
    const Vec2 a0 = end_nearer(g->lines_a[first], hub.centre), b0 = end_nearer(g->lines_b[first], hub.centre);
    const Vec2 a1 = end_nearer(g->lines_a[second], hub.centre), b1 = end_nearer(g->lines_b[second], hub.centre);
    float x, y;
    const bool crossed = compute_segment_intersection_point(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, &x, &y);
    o.segments[0] = OutlineSegment{a0, crossed ? b1 : a1, {}, 1};
    o.segments[1] = OutlineSegment{b0, crossed ? a1 : b1, {}, 1};
    refresh_segment_direction(&o.segments[0]);
    refresh_segment_direction(&o.segments[1]);
    o.segment_count = 2;
    o.sides = 2;
    o.show_top = 0;
    o.lift_ring = 0;
    o.top_rim = 1;
    o.ray_top = 1;
    o.bent = 1;
    hub.bent = 1;
}
