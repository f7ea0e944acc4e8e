// The per-frame draw of a zone's maze: revivals, culling, near and far lists, detail levels,
// the effect decoration of the infection mode, lights, marks and damage effects.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_emitters.h"
#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/bridge_effects.h"
#include "objects/effect_slots.h"
#include "objects/hub_features.h"
#include "objects/mark_blobs.h"
#include "objects/part_clock.h"
#include "view/culling.h"
#include "view/lighting.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone_recipes.h"

namespace {

constexpr float maze_cut_distance = 20000.0f;
constexpr float body_far_distance = 12000.0f;
constexpr float hub_far_distance = 10000.0f;
constexpr float small_bridge_radius = 800.0f;
constexpr float bridge_lod_radius = 2000.0f, bridge_lod_step = 1000.0f;
constexpr float hub_marks_lod = 1500.0f;
constexpr float hub_feature_lod_factor = 0.0004f;
constexpr float post_unit = 20.0f;
constexpr float spinner_scale = 30.0f;
constexpr float panel_offset = 4.5f;
constexpr double panel_degrees = 57.29746943134569;
constexpr int32_t lod_classes = 8;
constexpr int32_t detail_class_limit = 7;

// A list id counts as compiled only when it is above zero. Zero or a negative id means there is no
// list.
bool has_list(int32_t id) { return id > 0; }

void call_if_listed(int32_t id) {
    if (has_list(id)) call_display_list(id);
}

// Visible as the frustum test sees the zone-local point (draw_origin added to a copy).
bool sphere_visible(Vec3 p, float radius) {
    float q[3] = {p.x, p.y, p.z};
    return test_sphere_in_frustum(&world, q, radius);
}

float eye_distance(Vec3 p) {
    float q[3] = {p.x, p.y, p.z};
    return get_eye_distance(&world, q);
}

// The revival or reveal fires on the first frame strictly after the stored frame. A negative frame
// converts to a large unsigned value, so it never runs out.
bool timer_ran_out(int32_t frame) { return frame_counter > static_cast<uint32_t>(frame); }

// Built once per draw_zone_maze call from the maze settings and the zone, then passed to every
// helper so they share the same heights and period.
struct MazeFrame {
    MazeGraph* maze;
    const Zone* zone;
    int32_t zone_index;
    int32_t zone_seed;
    float t, o, b;  // body base, deck height, maze base
    int32_t k;      // body stride
};


// Clears the destroyed state, restores full hit points, and makes both outline lines live again,
// so later passes treat the bridge as standing and drawable.
void revive_bridge(MazeGraph* maze, int32_t i) {
    Bridge& br = maze->bridges[i];
    br.destroyed = 0;
    br.revived = 1;
    br.hit_points = br.max_hit_points;
    br.lit = 1;
    br.live = 1;
    br.drawable = 1;
    maze->lines_a[i].live = 1;
    maze->lines_b[i].live = 1;
}

// The four effect quads of a decorated bridge, in world coordinates.
void queue_bridge_effect_quads(const MazeFrame& f, int32_t i) {
    // Each line gets a yellow and an orange quad from height o - 10 down to t. The zone origin is
    // added to every corner, or zero is added when the zone is missing.
    const Bridge& br = f.maze->bridges[i];
    const OutlineSegment& a = f.maze->lines_a[i];
    const OutlineSegment& bl = f.maze->lines_b[i];
    const float* origin = f.zone ? f.zone->header.origin : nullptr;
    const float ox = origin ? origin[0] : 0.0f, oy = origin ? origin[1] : 0.0f, oz = origin ? origin[2] : 0.0f;
    const auto corners = [&](const OutlineSegment& line, float out[12]) {
        const float top = f.o - 10.0f + oz, bottom = f.t + oz;
        const float c[12] = {line.start.x + ox, line.start.y + oy, top,    line.end.x + ox,   line.end.y + oy,   top,
                             line.end.x + ox,   line.end.y + oy,   bottom, line.start.x + ox, line.start.y + oy, bottom};
        std::copy(c, c + 12, out);
    };
    const float yellow[3] = {1.0f, 1.0f, 0.0f}, orange[3] = {1.0f, 0.5f, 0.0f};
    struct Row {
        const OutlineSegment* line;
        const float* colour;
        int32_t seed;
    };
    // The seeds are crossed, so line a's yellow quad shares its seed with line b's orange quad,
    // and the other way round.
    const Row rows[4] = {{&a, yellow, br.seed}, {&a, orange, br.seed + 123}, {&bl, yellow, br.seed + 123}, {&bl, orange, br.seed}};
    for (const Row& r : rows) {
        float c[12];
        corners(*r.line, c);
        queue_effect_entry(&model_library.level_texture, 0, c, r.colour, 0.8f, false, 1, 0, r.seed);
    }
}

// The deck quad's corners: Ae, Be, Bs, As, or Ae, Bs, Be, As when the lines run apart.
void deck_corners(const MazeGraph& maze, int32_t i, Vec2 out[4]) {
    // When the lines run apart, b's start is placed next to a's end, so the four corners still go
    // round the quad instead of crossing.
    const OutlineSegment& a = maze.lines_a[i];
    const OutlineSegment& b = maze.lines_b[i];
    const bool same = maze.bridges[i].same_direction != 0;
    out[0] = a.end;
    out[1] = same ? b.end : b.start;
    out[2] = same ? b.start : b.end;
    out[3] = a.start;
}

void draw_bridge_decks(const MazeFrame& f, int32_t i, const Vec2 q[4]) {
    const int32_t s = f.maze->bridges[i].seed;
    const Landscape* land = f.zone ? f.zone->landscape : nullptr;
    // Without a landscape or island textures, n is 0 and both deck textures fall back to the
    // zone's cover-slot texture.
    const int32_t n = land ? land->island_texture_count : 0;
    const uint32_t second = f.zone ? f.zone->header.landscape_textures[landscape_cover_slot] : 0;
    // For example, seed 7 with 3 island textures gives t1 = island_textures[1] and t2 =
    // island_textures[2].
    const uint32_t t1 = n > 0 ? land->island_textures[s % n] : second;
    const uint32_t t2 = n > 0 ? land->island_textures[(s + 1) % n] : second;
    struct Layer {
        float dz;
        float grey;
        uint32_t texture;
        int32_t orientation;
    };
    // There are three deck levels, at o, o + 10 and o + 20. Each is a black quad paired with a 0.8
    // grey quad 5 units below it. Their orientations come from t1's low bits, from the seed, and a
    // fixed 3.
    const Layer layers[6] = {
        {0.0f, 0.0f, t1, static_cast<int32_t>(t1 & 3u)},  {-5.0f, 0.8f, t1, static_cast<int32_t>(t1 & 3u)},
        {10.0f, 0.0f, t2, s % 4},                         {5.0f, 0.8f, t2, s % 4},
        {20.0f, 0.0f, t2, 3},                             {15.0f, 0.8f, t2, 3},
    };
    for (const Layer& l : layers) {
        const float z = f.o + l.dz;
        emit_quad_oriented(l.orientation, l.texture, at_height(q[0], z), at_height(q[1], z), at_height(q[2], z),
                           at_height(q[3], z), grey3(l.grey), 1.0f);
    }
}

void draw_bridge_posts(const MazeFrame& f, int32_t i) {
    const int32_t s = f.maze->bridges[i].seed;
    const OutlineSegment& a = f.maze->lines_a[i];
    const OutlineSegment& b = f.maze->lines_b[i];
    const Vec2 at[4] = {a.start, a.end, b.end, b.start};
    const int32_t offsets[4][2] = {{0, 3}, {1, 3}, {2, 4}, {6, 9}};
    const float g = 0.2f + 0.8f * static_cast<float>(s) * k_random_unit;
    const auto& stacks = model_library.object_stack_lists;
    for (int32_t p = 0; p < 4; ++p) {
        set_gl_color(g, g, 0.0f);
        push_matrix();
        translate_matrix(at[p].x, at[p].y, -5.0f);
        // Each post is stretched in z by post_unit × g + o, so taller decks give taller posts.
        scale_matrix(post_unit, post_unit, post_unit * g + f.o);
        call_display_list(stacks[3][5][(s + offsets[p][0]) % 8]);
        // These scales build on each other inside one push. The second stack is drawn at 1.2 times
        // the width, the third at 1.92 times, and the prism at 0.768 times with 0.33 of the
        // height.
        scale_matrix(1.2f, 1.2f, 1.0f);
        call_display_list(stacks[7][3][(s + offsets[p][1]) % 8]);
        scale_matrix(1.6f, 1.6f, 1.0f);
        call_display_list(stacks[1][1][s % 8]);
        scale_matrix(0.4f, 0.4f, 0.33f);
        set_gl_color(0.0f, 0.0f, 0.0f);
        call_display_list(flat_prism_list[0]);
        // Only the posts at corners 0 and 2 get the band cylinder, in grey 0.3 and 0.2.
        if (p == 0 || p == 2) {
            const float grey = p == 0 ? 0.3f : 0.2f;
            set_gl_color(grey, grey, grey);
            scale_matrix(1.7f, 1.7f, 0.6f);
            call_display_list(band_cylinder_lods_e[5]);
        }
        pop_matrix();
    }
}

void draw_bridge_spinners(const MazeFrame& f, int32_t i, const Vec2 q[4]) {
    const int32_t s = f.maze->bridges[i].seed;
    struct Spinner {
        int32_t corner;
        float grey, turn;
        int32_t texture_offset;
    };
    const Spinner spinners[4] = {{0, 0.8f, 90.0f, 0}, {1, 0.8f, 90.0f, 808}, {3, 0.2f, 130.0f, 909}, {2, 0.5f, 40.0f, 303}};
    for (const Spinner& sp : spinners) {
        set_gl_color(sp.grey, sp.grey, sp.grey);
        push_matrix();
        translate_matrix(q[sp.corner].x, q[sp.corner].y, f.o + 25.0f);
        rotate_matrix(180.0f, 1.0f, 0.0f, 0.0f);
        // Each spinner makes one full turn per unit of animation_phase[1], starting from its own
        // turn angle.
        rotate_matrix(360.0f * animation_phase[1] + sp.turn, 0.0f, 0.0f, 1.0f);
        scale_matrix(spinner_scale, spinner_scale, spinner_scale);
        // The interference textures come in pairs, and the field index always lands on the first
        // slot of a pair chosen from the seed and offset.
        const int32_t field = dense_interference_slot + 2 * ((s + sp.texture_offset) % interference_pairs);
        const int32_t texture = model_library.texture_ids[field];
        record_render_op(begin_texgen, nullptr, 0, 0, texture, nullptr, 0);
        call_display_list(half_shell_lods[0]);
        record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
        scale_matrix(1.33f, 1.33f, 1.0f);
        draw_object_trail(&model_library, s + 909, s + 808);
        pop_matrix();
    }
}

void draw_bridge_masts(const MazeFrame& f, int32_t i) {
    const int32_t s = f.maze->bridges[i].seed;
    // The two masts stand at a's start and b's end, at opposite corners of the bridge.
    const Vec2 at[2] = {f.maze->lines_a[i].start, f.maze->lines_b[i].end};
    for (const Vec2& p : at) {
        push_matrix();
        translate_matrix(p.x, p.y, -100.0f);
        rotate_matrix(360.0f * compute_random_flicker(s), 0.0f, 0.0f, 1.0f);
        rotate_matrix(90.0f, 0.0f, 1.0f, 0.0f);
        scale_matrix(300.0f, 10.0f, 1.0f);
        Vec3 grey;
        make_random_grey(&grey, 0.2f, 0.5f);
        set_colour(grey);
        draw_object_trail(&model_library, 0, s / 3);
        scale_matrix(0.25f, 2.0f, 1.0f);
        make_random_grey(&grey, 0.0f, 0.4f);
        set_colour(grey);
        draw_object_trail(&model_library, 0, (s + 1) / 3);
        pop_matrix();
    }
}

// The quads, decks, posts and spinners are drawn under the chosen program. The masts follow under
// program 0 with the stencil test on only for them. Each push_shader_state is matched by a pop
// before the stencil test changes.
void draw_effect_decoration(const MazeFrame& f, int32_t i, int32_t program) {
    push_shader_state(program, 1, 0.0f, 0.0f);
    queue_bridge_effect_quads(f, i);
    Vec2 q[4];
    deck_corners(*f.maze, i, q);
    draw_bridge_decks(f, i, q);
    draw_bridge_posts(f, i);
    draw_bridge_spinners(f, i, q);
    pop_shader_state();
    enable_gl_cap(GL_STENCIL_TEST);
    push_shader_state(0, 1, 0.0f, 0.0f);
    draw_bridge_masts(f, i);
    pop_shader_state();
    disable_gl_cap(GL_STENCIL_TEST);
}

void draw_map_panel(const MazeFrame& f, Vec2 m0, Vec2 m1, float side) {
    Vec2 u = sub_vec2(m1, m0);
    normalize_vec2(&u);
    const Vec2 d = sub_vec2(m1, m0);
    const Vec2 g = add_vec2(m0, scale_vec2(d, 0.5f));
    const float length = measure_length2(d);
    Matrix3 work;
    Vec3 axis;
    float angle;
    compose_quarter_turn_axis_angle(&work, &axis, &angle, u);
    push_matrix();
    // The panel is moved side × 4.5 along the left normal (-u.y, u.x) and centred halfway between
    // t and o. For example, u = (1, 0) with side 1 shifts it by (0, 4.5).
    translate_matrix(g.x - side * panel_offset * u.y, g.y + side * panel_offset * u.x, (f.o - f.t) / 2.0f + f.t);
    rotate_matrix(static_cast<float>(static_cast<double>(angle) * panel_degrees), axis.x, axis.y, axis.z);
    // It is scaled to the bridge's length and to the height o - t, so the minimap list fills that
    // face.
    scale_matrix(length, f.o - f.t, 1.0f);
    call_if_listed(f.maze->maze_minimap_list);
    pop_matrix();
}

void draw_bridge_body(const MazeFrame& f, int32_t i) {
    const Bridge& br = f.maze->bridges[i];
    const OutlineSegment& a = f.maze->lines_a[i];
    const OutlineSegment& b = f.maze->lines_b[i];
    const Vec2 m0 = midpoint2(a.start, b.start), m1 = midpoint2(a.end, b.end);
    float radius;
    Vec3 centre;
    compute_quad_bounding_sphere(at_height(m0, f.b + f.t), at_height(m1, f.b + f.t), at_height(m1, f.b + f.o - 10.0f),
                                 at_height(m0, f.b + f.o - 10.0f), &radius, &centre);
    // The sphere is taken over the centreline quad raised by the zone height b. Beyond 12,000 the
    // far list is used.
    const bool far = eye_distance(centre) > body_far_distance;
    const int32_t near_id = br.list_ids[near_list], far_id = br.list_ids[far_list];
    // Kinds 1 and 4 add two panels, one on each side, when near. Kind 6 adds one panel. Other
    // kinds not listed draw nothing.
    switch (br.decor_kind) {
        case 2:
        case 3:
        case 5:
            call_if_listed(far ? far_id : near_id);
            break;
        case 1:
        case 4:
            if (far) {
                call_if_listed(far_id);
            } else {
                call_if_listed(near_id);
                draw_map_panel(f, m0, m1, 1.0f);
                draw_map_panel(f, m0, m1, -1.0f);
            }
            break;
        case 6:
            call_if_listed(far ? far_id : near_id);
            // In goal mode only bridges with an odd seed get the panel. In every other mode each
            // near kind-6 bridge does.
            if (!far && (game_mode != GameMode::goal || br.seed % 2 == 1)) draw_map_panel(f, m0, m1, 1.0f);
            break;
        default:
            break;
    }
}

void draw_bridge_first_pass(const MazeFrame& f, int32_t i) {
    MazeGraph* maze = f.maze;
    Bridge& br = maze->bridges[i];
    // A destroyed bridge is revived before anything is drawn, so it appears standing in this same
    // frame.
    if (br.destroyed && timer_ran_out(br.revive_frame)) revive_bridge(maze, i);
    // A destroyed bridge still counts as standing here, so its pair lists, decoration and body are
    // drawn.
    const bool standing = br.live || br.destroyed;
    if (game_mode == GameMode::infection && standing && br.paired) {
        // A paired bridge whose pair sphere is out of view is skipped completely, including its
        // own body.
        if (!sphere_visible(br.pair_centre, br.pair_radius)) return;
        // The near pair list is preferred when it is compiled; otherwise the far one is drawn, if
        // any.
        if (has_list(br.list_ids[pair_near_list])) call_display_list(br.list_ids[pair_near_list]);
        else call_if_listed(br.list_ids[pair_far_list]);
    }
    const OutlineSegment& a = maze->lines_a[i];
    float radius;
    Vec3 centre;
    compute_quad_bounding_sphere(at_height(a.start, f.t), at_height(a.end, f.t), at_height(a.end, f.o - 10.0f),
                                 at_height(a.start, f.o - 10.0f), &radius, &centre);
    // The cull uses line a's wall quad from t to o - 10. A bridge out of view or beyond 20,000
    // draws nothing more in this pass.
    if (!sphere_visible(centre, radius) || eye_distance(centre) > maze_cut_distance) return;
    if (maze_extras_flag) {
        // The level build clears bridge_program_bank_flag for both world types: the first bank.
        const int32_t program = (bridge_program_bank_flag ? 100 : 2) + f.zone_seed % 3;
        // Full decoration goes to every k-th bridge in infection mode when it is standing,
        // unpaired and ungated. Other bridges at even indexes not divisible by 3, such as 2, 4, 8
        // and 10, get the zone's cached list instead.
        if (i % f.k == 0 && standing && game_mode == GameMode::infection && !br.paired && !br.gated) {
            draw_effect_decoration(f, i, program);
        } else if (!br.gated && standing && !br.paired && i % 3 != 0 && i % 2 == 0) {
            push_shader_state(program, 1, 0.0f, 0.0f);
            call_cached_list(static_cast<uint32_t>(f.zone_index), i);
            pop_shader_state();
        }
    }
    // The body is drawn for every k-th standing bridge and for every paired one. A gated bridge is
    // drawn only when it is paired, and only if the settings enable bridge decoration.
    if (standing && (i % f.k == 0 || br.paired) && (!br.gated || br.paired) && maze->settings.bridge_decor)
        draw_bridge_body(f, i);
}

void draw_bridge_second_pass(const MazeFrame& f, int32_t i) {
    MazeGraph* maze = f.maze;
    Bridge& br = maze->bridges[i];
    const PartClock clock(part_bridge_walls, &br);
    const Vec3 mid = at_height(br.midpoint, br.height);
    if (br.live) {
        const float p[3] = {mid.x, mid.y, mid.z};
        // The detail class is refreshed only for live bridges, so a dead bridge keeps its last
        // class.
        br.lod_class = compute_distance_lod(&world, lod_classes, bridge_lod_radius, bridge_lod_step, p);
    }
    if (br.live && br.drawable) {
        const bool visible = sphere_visible(mid, br.bound_radius);
        br.culled = visible ? 0 : 1;
        // Only bridges with a radius under 800 are also cut at 20,000. Larger visible bridges stay
        // drawn at any distance.
        if (visible && br.bound_radius < small_bridge_radius) br.culled = eye_distance(mid) > maze_cut_distance ? 1 : 0;
    }
    if (br.live && br.drawable && !br.culled && !br.view_picked) {
        push_shader_state(0, 1, 0.0f, 0.0f);
        draw_marks_with_key(&world.mark_ring, br.id, f.zone_index);
        pop_shader_state();
        const int32_t s = br.seed;
        if (br.lit) {
            // The light alternates every 20 frames, and the seed's parity shifts the phase. For
            // example, with an even seed, frames 0 to 19 are dim (0.1 plus the seed part) and
            // frames 20 to 39 are bright.
            const bool bright = ((s + static_cast<int32_t>(frame_counter / 20u)) & 1) != 0;
            const float g = (bright ? 0.7f : 0.1f) + 0.3f * static_cast<float>(s) * k_random_unit;
            float centre[3] = {br.midpoint.x, br.midpoint.y, f.t};
            const float second[3] = {0.0f, 0.0f, 0.0f}, colour[3] = {g, g, g};
            apply_lighting_preset(&world, 5, centre, second, br.bound_radius, s, colour, 0);
        }
        // The edge list is left out while the gate is moving.
        if (!br.gate_moves) call_if_listed(br.list_ids[edge_list]);
        // The detail list is used below class 7. Further bridges, or bridges without a detail
        // list, fall back to the distant list.
        if (has_list(br.list_ids[detail_list]) && br.lod_class < detail_class_limit)
            call_display_list(br.list_ids[detail_list]);
        else
            call_if_listed(br.list_ids[distant_list]);
        if (br.lit && deferred_draw_mode) record_render_op(pop_attrib, nullptr, 0, 0, 0, nullptr, 0);
        if (br.effect_count > 0) {
            const OutlineSegment& a = maze->lines_a[i];
            const OutlineSegment& b = maze->lines_b[i];
            // Damage effects get the same four line ends and the lit state, so they follow the
            // bridge's own lighting.
            draw_bridge_damage_effects(&br, br.lod_class, maze->zone_colour_grid, a.start, b.start, a.end, b.end, br.lit);
        }
    }
    // The pick is cleared every frame, so a pick hides the bridge's marks and lists for one frame
    // only.
    br.view_picked = 0;
}

void draw_hub(const MazeFrame& f, int32_t j) {
    MazeGraph* maze = f.maze;
    Hub& hub = maze->hubs[j];
    const PartClock clock(part_hubs, &hub);
    Outline& outline = maze->hub_outlines[j];
    if (hub.down && timer_ran_out(hub.revive_frame)) {
        hub.down = 0;
        hub.live = 1;
        hub.revived = 1;
        // On revival the hub is blocked again only when its outline is blocked with block kind 2.
        hub.blocked = outline.blocked && outline.block_kind == 2 ? 1 : 0;
    }
    // No level build sets disc_flag or disc_colour: they keep their defaults, no disc.
    if (hub.disc_flag) {
        set_gl_color(hub.disc_colour[0], hub.disc_colour[1], hub.disc_colour[2]);
        push_matrix();
        translate_matrix(hub.centre.x, hub.centre.y, post_unit);
        scale_matrix(hub.radius / 2.0f, hub.radius / 2.0f, 1.0f);
        call_display_list(disc_list[0]);
        pop_matrix();
    }
    // A dead hub still clears its pick, and any disc above has already been drawn.
    if (!hub.live) {
        hub.view_picked = 0;
        return;
    }
    const uint8_t style = f.zone ? f.zone->header.hub_feature_flag : 0;
    const uint8_t ring = hub.bent ? 0 : 1;
    // h is half the span from t to |o|. The view test uses a sphere of 1.25h around the hub's
    // mid-height.
    const float h = (std::fabs(f.o) - f.t) / 2.0f;
    const Vec3 top{hub.centre.x, hub.centre.y, h + f.t + hub.height};
    const bool visible = sphere_visible(top, 1.25f * h);
    if (hub.lift_stop) {
        push_matrix();
        translate_matrix(outline.centre.x, outline.centre.y, 0.0f);
        // spin stays in 0..1, so the band turns through up to three full turns and is squashed in
        // z to between half and full height.
        const float spin = std::fabs(std::sin(6.283f * static_cast<float>(outline.seed) * k_random_unit + 6.283f * animation_phase[2]));
        rotate_matrix(3.0f * 360.0f * spin, 0.0f, 0.0f, 1.0f);
        scale_matrix(1.0f, 1.0f, (spin + 1.0f) / 2.0f);
        call_if_listed(outline.list_ids[outline_band_list]);
        pop_matrix();
    }
    // No level build sets the feature selectors: they keep their default, 0.
    const int16_t* sel = hub.feature_selectors;
    if (visible) {
        // The feature detail grows with distance, for example 5,000 × 0.0004 = 2, and is held to
        // 0..7.
        const int32_t lod = std::clamp(truncate_to_int32(eye_distance(top) * hub_feature_lod_factor), 0, 7);
        if (outline.hub_decor || outline.hub_rim_decor)
            draw_hub_feature(&outline, 0, sel[0], sel[1], sel[2], lod, 0, 1, style, ring);
    }
    if (hub.marks_flag) {
        const Vec3 centre{hub.centre.x, hub.centre.y, hub.height};
        const float d = eye_distance(centre);
        const bool marks_visible = sphere_visible(centre, hub.bound_radius);
        // The marks are culled when they are out of view or beyond 20,000.
        hub.culled = marks_visible ? (d > maze_cut_distance ? 1 : 0) : 1;
        if (!hub.culled && !hub.view_picked) {
            push_shader_state(0, 1, 0.0f, 0.0f);
            draw_marks_with_key(&world.mark_ring, outline.id, f.zone_index);
            pop_shader_state();
            // Beyond 10,000 the body list is used, and nearer hubs get the second body list.
            call_if_listed(outline.list_ids[d > hub_far_distance ? outline_body_list : outline_second_body_list]);
            // No level build sets ring_flag: it keeps its default, no particle ring.
            if (hub.ring_flag) {
                const float c2[2] = {hub.centre.x, hub.centre.y};
                emit_particle_ring_dense(c2, hub.radius, 30, f.zone_index);
            }
            const float p[3] = {centre.x, centre.y, centre.z};
            const int32_t lod2 = compute_distance_lod(&world, lod_classes, hub_marks_lod, hub_marks_lod, p);
            // No level build sets grid_flag or pulse_flag: no code panel, no point ring.
            draw_hub_feature(&outline, hub.grid_flag, sel[0], sel[1], sel[2], lod2, hub.pulse_flag, 0, style, ring);
        }
        hub.view_picked = 0;
    }
}

}  // namespace

// Draws each bridge's first pass for all bridges before any second pass, so revivals and
// decoration are done before lighting, marks and lists. Hubs follow under program 1, then
// crossings. The outer shader push is popped only after the crossings.
void draw_zone_maze(MazeGraph* maze) {
    MazeFrame f{};
    f.maze = maze;
    f.zone_index = maze->zone_index;
    f.zone = find_zone(maze->zone_index);
    f.zone_seed = f.zone ? f.zone->header.seed : 0;
    const MazeSettings& s = maze->settings;
    f.t = s.deck_height;
    f.o = s.hub_helix_top;
    f.b = s.zone_height;
    f.k = read_decor_period(s);
    // A zone index outside the shader table falls back to program 0.
    const bool indexed = f.zone_index >= 0 && f.zone_index < zone_count;
    push_shader_state(indexed ? zone_shader_table[f.zone_index].maze_prog : 0, 1, 0.0f, 0.0f);
    // The counts are held to the array capacities, so an oversized count never indexes past the
    // bridge, hub or crossing slots.
    const int32_t bridges = std::min(maze->bridge_count, bridge_capacity);
    for (int32_t i = 0; i < bridges; ++i) draw_bridge_first_pass(f, i);
    for (int32_t i = 0; i < bridges; ++i) draw_bridge_second_pass(f, i);
    push_shader_state(1, 1, 0.0f, 0.0f);
    for (int32_t j = 0; j < std::min(maze->hub_count, hub_slot_capacity); ++j) draw_hub(f, j);
    pop_shader_state();
    for (int32_t c = 0; c < std::min(maze->crossing_count, crossing_capacity); ++c) {
        Crossing& x = maze->crossings[c];
        // A pending crossing is revealed on the first frame after its reveal frame and is drawn in
        // that same frame.
        if (x.pending && timer_ran_out(x.reveal_frame)) {
            // Back as it was before the bomb: drawn, and maze again for craft and points.
            x.pending = 0;
            x.state = 1;
            x.drawn = 1;
            x.live = 1;
        }
        if (x.drawn) call_if_listed(x.list_id);
    }
    pop_shader_state();
}
