// Bridge detail and distant lists: layered wall panels along the edges, gate panels off the
// bridge and stacks of deck layers, in full (detail) and coarse (distant) versions.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/quad_list.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "objects/height_offsets.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"

namespace {

void set_dark(int32_t on) {
    if (ext::glUniform1iARB) ext::glUniform1iARB(dark_enable_location, on);
}

// The bridge's floor corners and the two edges' inward normals.
struct DeckCorners {
    Vec3 as, ae, b1, b0;
    Vec2 na, nb;
};

struct PanelStyle {
    Vec2 offset_a, offset_b;  // where the panels stand off each edge
    float jitter_scale;
    Vec3 colour;
    float low, high;
    uint32_t end_texture, inner_texture;
};

Vec2 flat(Vec3 p) { return Vec2{p.x, p.y}; }

// `slices` standing slices along both edges; the inner ones have their corner pairs jittered
// along the edge normal (two draws per pair, four pairs).
void draw_panel_slices(const DeckCorners& d, const PanelStyle& style, int32_t slices) {
    const Vec2 a0 = add_vec2(flat(d.as), style.offset_a), a1 = add_vec2(flat(d.ae), style.offset_a);
    const Vec2 b0 = add_vec2(flat(d.b0), style.offset_b), b1 = add_vec2(flat(d.b1), style.offset_b);
    const auto lerp = [](Vec2 p, Vec2 q, float f) { return add_vec2(p, scale_vec2(sub_vec2(q, p), f)); };
    for (int32_t k = 0; k < slices; ++k) {
        const float f0 = static_cast<float>(k) / static_cast<float>(slices);
        const float f1 = static_cast<float>(k + 1) / static_cast<float>(slices);
        // The first and last slices stay unjittered and use end_texture, so each edge's ends stand
        // straight; with 3 slices only the middle one jitters, and with 1 slice it is both ends at
        // once.
        const bool end = k == 0 || k == slices - 1;
        // Zeroed so end slices keep their corners on the edge.
        float jitter[4] = {};
        if (!end) {
            for (float& j : jitter) {
                Vec2 pair;
                // Four separate draws, scaled by jitter_scale: [0] and [1] move edge A's slice
                // ends and [2] and [3] edge B's. Each slice draws its own values, so the corner
                // shared by two neighbouring slices is moved twice, independently.
                j = make_random_signed_value(&pair, 0.8f, true) * style.jitter_scale;
            }
        }
        const uint32_t tex = end ? style.end_texture : style.inner_texture;
        // The quad goes from q0 to q1 at `low`, then back from q1 to q0 at `high`. The corners are
        // shifted along the edge's normal `n` by the jitter.
        const auto slice = [&](Vec2 p0, Vec2 p1, Vec2 n, float j0, float j1) {
            const Vec2 q0 = add_vec2(p0, scale_vec2(n, j0)), q1 = add_vec2(p1, scale_vec2(n, j1));
            emit_quad(tex, at_height(q0, style.low), at_height(q1, style.low), at_height(q1, style.high),
                      at_height(q0, style.high), style.colour, 1.0f);
        };
        slice(lerp(a0, a1, f0), lerp(a0, a1, f1), d.na, jitter[0], jitter[1]);
        slice(lerp(b0, b1, f0), lerp(b0, b1, f1), d.nb, jitter[2], jitter[3]);
    }
}

// The deck layers of mode 1 or 2: `layers` layers from the floor plus t up, every fourth a
// shrinking plain quad, the others seeded windows in the crossing floor colour.
void draw_deck_stack(const DeckCorners& d, const MazeSettings& s, int32_t layers, int32_t always_above) {
    // This is the same height as the single floor quad in draw_deck_layers, so both deck forms
    // start at the same level.
    const float base = height_offset_minus_5 + s.deck_height + 2.0f;
    const bool second = s.deck_kind == 2;
    float shrink = 0.0f;
    Vec2 pair;
    for (int32_t k = 0; k < layers; ++k) {
        // Layers stand 0.5 apart, so 20 layers reach base + 9.5 and 10 layers reach base + 4.5.
        const float z = base + 0.5f * static_cast<float>(k);
        // The corners go as, ae, b1, b0, which walks round the floor, matching the order in which
        // the edge lists store them.
        Vec3 c[4] = {at_height(flat(d.as), z), at_height(flat(d.ae), z), at_height(flat(d.b1), z),
                     at_height(flat(d.b0), z)};
        // The grey is drawn on every layer, though only the layers with k % 4 == 0 use it.
        const float g = second ? 0.7f + make_random_signed_value(&pair, 0.3f, false)
                               : make_random_signed_value(&pair, 0.5f, false);
        // With 20 layers, k = 0, 4, 8, 12 and 16 give five plain quads, and the other fifteen
        // layers are windowed.
        if (k % 4 != 0) {
            const float factor = make_random_signed_value(&pair, second ? 0.6f : 0.8f, false);
            const Vec3 colour{s.crossing_floor_colour.x * factor, s.crossing_floor_colour.y * factor,
                              s.crossing_floor_colour.z * factor};
            // Layers above always_above are always full; for 20 and 17 that is k = 18 and 19.
            // Lower layers are full by chance: 0.6 for kind 2, 0.75 otherwise.
            const bool full = k > always_above || roll_chance(second ? 0.6f : 0.75f);
            // A full window runs from 1 to 2. For example, k = 5 gives |sin(1.047)| + 1 ≈ 1.87. A
            // layer that isn't full gets 0.5.
            const float window = full ? std::fabs(std::sin(0.20943333f * static_cast<float>(k))) + 1.0f : 0.5f;
            emit_quad_seeded_window(seeded_value, slot_texture(frayed_shapes_slot), c[0], c[1], c[2], c[3], window,
                                    take_random_int(), colour, 1.0f);
        } else {
            // shrink starts at 0 on each call, so the plain quads are scaled 1.2, 1.19, 1.18 and
            // so on about their centre.
            scale_quad_about_centre(&c[0], &c[1], &c[2], &c[3], 1.2f - shrink);
            shrink += 0.01f;
            emit_quad(slot_texture(frayed_shapes_slot), c[0], c[1], c[2], c[3], Vec3{g, g, g}, 1.0f);
        }
    }
}

void draw_deck_layers(const DeckCorners& d, const MazeSettings& s) {
    set_dark(1);
    // Kinds 1 and 2 get a 20-layer stack with the top two layers always full; any other kind gets
    // one plain floor quad in the crossing floor colour.
    if (s.deck_kind == 1 || s.deck_kind == 2) {
        draw_deck_stack(d, s, 20, 17);
    } else {
        const float z = height_offset_minus_5 + s.deck_height + 2.0f;
        emit_quad(slot_texture(frayed_shapes_slot), at_height(flat(d.as), z), at_height(flat(d.ae), z),
                  at_height(flat(d.b1), z), at_height(flat(d.b0), z), s.crossing_floor_colour, 1.0f);
    }
    set_dark(0);
}

}  // namespace

void build_bridge_detail_lists(MazeGraph* maze) {
    const MazeSettings& s = maze->settings;
    const float t = s.deck_height;
    for (int32_t i = 0; i < maze->line_count; ++i) {
        Bridge& br = maze->bridges[i];
        // Both ids are reset before any skip, so a bridge passed over keeps -1 for both lists.
        br.list_ids[detail_list] = br.list_ids[distant_list] = -1;
        if (!maze->lines_a[i].live) continue;
        // A live bridge needs at least one of these four reasons to get any detail.
        if (!(br.firm_floor || s.extra_bridge_decor || s.floor_quad_chance_flag || br.gate_moves)) continue;
        // There are two independent rolls against decor_chance. They are taken even when low_gate
        // then forces both results.
        bool panels = roll_chance(s.decor_chance);
        bool gate_panels = roll_chance(s.decor_chance);
        const bool low_gate = br.gate_moves && br.gate_kind == 3;
        if (low_gate) panels = gate_panels = true;
        const int32_t g = take_random_int();
        // These are the corners that build_bridge_edge_lists stores, in the table order as, ae,
        // b1, b0. That build has to run first.
        DeckCorners d{bridge_corner_tables[0][i], bridge_corner_tables[1][i], bridge_corner_tables[2][i],
                      bridge_corner_tables[3][i], {}, {}};
        compute_edge_normal_towards(flat(d.as), flat(d.ae), flat(d.b0), &d.na);
        // na points from edge A toward b0, and nb from edge B toward as.
        compute_edge_normal_towards(flat(d.b0), flat(d.b1), flat(d.as), &d.nb);
        PanelStyle wall{};
        wall.offset_a = scale_vec2(d.na, 0.85f);
        wall.offset_b = scale_vec2(d.nb, 0.85f);
        wall.jitter_scale = 1.0f;
        wall.colour = Vec3{0.2f, 0.2f, 0.2f};
        // For t = 40 the walls run from -10 to 50; a low gate cuts the top to 10.
        wall.low = -t / 4.0f;
        wall.high = low_gate ? 0.25f * t : 1.25f * t;
        // Slots 10, 12, .., 20: the frayed shapes, then the twins of the first five pairs.
        wall.end_texture = slot_texture(frayed_shapes_slot + 2 * (g % interference_pairs));
        // The end and inner textures use the same pair index, g % interference_pairs.
        wall.inner_texture = slot_texture(interference_slot + 2 * (g % interference_pairs));
        PanelStyle gate = wall;
        // For example, half_width 300 gives -99, half_width 30 gives -9.9 which is raised to -20,
        // and half_width 2000 gives -660 which is held at -500.
        const float o = std::clamp(-0.33f * maze->half_width, -500.0f, -20.0f);
        gate.offset_a = scale_vec2(d.na, o);
        // Both offsets use na: A's row moves against na and B's row moves along it. Since B lies
        // on the na side, both gate rows stand |o| outside the bridge.
        gate.offset_b = scale_vec2(d.na, -o);
        gate.jitter_scale = 0.85f;
        // The same index is used for row and column, so the cell lies on the grid's diagonal. For
        // example, seed 1234 gives 34 * 100 + 34 = 3434.
        const float* cell = maze->zone_colour_grid[(br.seed % 100) * 100 + br.seed % 100];
        gate.colour = Vec3{cell[0], cell[1], cell[2]};

        // Everything drawn up to close_maze_list goes into the detail list.
        open_maze_list(&br.list_ids[detail_list]);
        if (panels) draw_panel_slices(d, wall, 10);
        if (gate_panels) draw_panel_slices(d, gate, 10);
        // A firm, ungated floor and the floor-quad flag each add the deck, so both together draw
        // it twice.
        if (br.firm_floor && !br.gated) draw_deck_layers(d, s);
        if (s.floor_quad_chance_flag) draw_deck_layers(d, s);
        close_maze_list();

        open_maze_list(&br.list_ids[distant_list]);
        // The distant list has three slices per edge: two ends and one jittered middle. Its jitter
        // comes from fresh draws, so it differs from the detail list's.
        if (panels) draw_panel_slices(d, wall, 3);
        if (gate_panels) draw_panel_slices(d, gate, 3);
        // The distant list stacks only kinds 1 and 2, and only under floor_quad_chance_flag. It
        // uses 10 layers, with k = 8 and 9 always full. It has no single-quad deck.
        if (s.floor_quad_chance_flag && (s.deck_kind == 1 || s.deck_kind == 2)) {
            // draw_deck_stack doesn't set the dark uniform itself, so the call is wrapped here as
            // draw_deck_layers does.
            set_dark(1);
            draw_deck_stack(d, s, 10, 7);
            set_dark(0);
        }
        close_maze_list();
    }
}
