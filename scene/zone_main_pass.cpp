// The zone main pass: landscape surfaces and their line overlays, the ambient landscape
// particles, the maze, the floor grid, the platforms, the radial spawner's ring, the dressing
// and the items, inside the zone frame of draw_zone_pass.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_passes.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "hud/landscape_particles.h"
#include "hud/particle_emitters.h"
#include "math/random_stream.h"
#include "objects/effect_slots.h"
#include "objects/platform_drawing.h"
#include "objects/scene_scatters.h"
#include "scene/item_drawing.h"
#include "scene/marker_drawing.h"
#include "scene/maze_grid_drawing.h"
#include "scene/zone_maze_build.h"
#include "scene/zone_pass_parts.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zone_recipes.h"

namespace {

// Negative z scale for the mirrored lit mesh and its indexed copy at depth -62, so those copies
// are flipped in z below the landscape.
constexpr float mirror_scale_near = -0.10171819f;
// Z scale of the far line copies at depths -500 and -700; it is also negative, so those copies are
// flipped in z too.
constexpr float mirror_scale_far = -3.0518509e-05f;
// Multiplied by the clamped height_scale, it gives the z scale of the lit mesh and of the line
// overlays in draw_landscape.
constexpr float height_unit = 3.0518509e-05f;

// Records an op that carries only the op code and the zone index; the other render-op arguments
// are zero or null.
void record_mesh_op(RenderOpCode op, int32_t zone_index) {
    record_render_op(op, nullptr, 0, 0, zone_index, nullptr, 0);
}

// The surface list of every tile that the pre-pass found visible, in row-major order.
void call_visible_surfaces(const Landscape& l) {
    // The flags are cleared and set per tile by draw_landscape_tiles in the pre-pass, so this
    // draws nothing useful unless that pass ran first this frame. Only list 0 of tile_lists_d is
    // called, whatever level of detail the tile had.
    for (int32_t t = 0; t < landscape_tile_count; ++t)
        if (l.landscape_tile_visible[t]) call_display_list(static_cast<int32_t>(l.tile_lists_d[0][t]));
}

// Shader state is enabled (flag 1) only for a nonzero program. The matrix moves by 1 in x and y,
// then z is shifted and scaled; for example, the rerolled zone calls this with (0, -50, 10) and
// then (5..7, -130, 40).
void draw_surfaces_at(const Landscape& l, int32_t program, float z, float scale) {
    push_shader_state(program, program != 0 ? 1 : 0, 0.0f, 0.0f);
    push_matrix();
    translate_matrix(1.0f, 1.0f, z);
    scale_matrix(1.0f, 1.0f, scale);
    call_visible_surfaces(l);
    pop_matrix();
    pop_shader_state();
}

// Indexed landscape lines at a depth, in a colour.
void draw_indexed_lines_at(int32_t zone_index, float z, float scale, float r, float g, float b) {
    // The colour is set inside the pushed matrix, before the op is recorded, so the op draws in
    // it.
    push_matrix();
    translate_matrix(1.0f, 1.0f, z);
    scale_matrix(1.0f, 1.0f, scale);
    set_gl_color(r, g, b);
    record_mesh_op(draw_meshes_indexed, zone_index);
    pop_matrix();
}

// The mirrored copy of the landscape below it, by level mod 3.
void draw_mirrored_landscape(int32_t zone_index) {
    // Picks one of three mirror looks from the level number; for example, level 4 gives form 1 and
    // level 6 gives form 0.
    const int32_t form = level % 3;
    // Form 0 draws the lit mesh with colour writes off and then the indexed copy with stencil on.
    // It then adds two far line copies, each limited to one channel: green at -500 and red at
    // -700.
    if (form == 0) {
        push_shader_state(0, 0, 0.0f, 0.0f);
        push_matrix();
        translate_matrix(1.0f, 1.0f, -62.0f);
        set_gl_color(1.0f, 1.0f, 1.0f);
        scale_matrix(1.0f, 1.0f, mirror_scale_near);
        set_color_mask(0, 0, 0, 0);
        record_mesh_op(draw_meshes_lit, zone_index);
        pop_shader_state();
        set_color_mask(1, 1, 1, 1);
        enable_gl_cap(GL_STENCIL_TEST);
        record_mesh_op(draw_meshes_indexed, zone_index);
        pop_matrix();
        set_color_mask(0, 1, 0, 0);
        draw_indexed_lines_at(zone_index, -500.0f, mirror_scale_far, 1.0f, 1.0f, 1.0f);
        set_color_mask(1, 0, 0, 0);
        draw_indexed_lines_at(zone_index, -700.0f, mirror_scale_far, 1.0f, 1.0f, 1.0f);
        set_color_mask(1, 1, 1, 1);
        disable_gl_cap(GL_STENCIL_TEST);
        return;
    }
    // Forms 1 and 2 start with grey near lines and blue far lines. Form 2 replaces them with near
    // (0.5, 0.5, 0) and far (0.5, 0, 0).
    float near_colour[3] = {0.666f, 0.666f, 0.666f}, far_colour[3] = {0.0f, 0.0f, 0.666f};
    push_shader_state(0, 0, 0.0f, 0.0f);
    push_matrix();
    translate_matrix(1.0f, 1.0f, -62.0f);
    if (form == 2) {
        // k pulses between 0.5 and 1: |sin| is in 0..1, it is halved, and 0.5 is added. Each unit
        // of animation_phase[1] makes one full cycle.
        const float k = std::fabs(std::sin(animation_phase[1] * 6.283f + 0.15493222f)) * 0.5f + 0.5f;
        set_gl_color(k, k, k);
        near_colour[0] = near_colour[1] = 0.5f;
        near_colour[2] = 0.0f;
        far_colour[0] = 0.5f;
        far_colour[2] = 0.0f;
    }
    scale_matrix(1.0f, 1.0f, mirror_scale_near);
    set_color_mask(0, 0, 0, 0);
    record_mesh_op(draw_meshes_lit, zone_index);
    // Form 2 turns on stencil and colour writes before the shader pop; form 1 does the same after
    // the line state is pushed. Either way the indexed copy is drawn stencilled.
    if (form == 2) {
        enable_gl_cap(GL_STENCIL_TEST);
        set_color_mask(1, 1, 1, 1);
    }
    pop_shader_state();
    push_shader_state(0, 3, 0.0f, 0.0f);
    set_gl_color(near_colour[0], near_colour[1], near_colour[2]);
    if (form == 1) {
        set_color_mask(1, 1, 1, 1);
        enable_gl_cap(GL_STENCIL_TEST);
    }
    record_mesh_op(draw_meshes_indexed, zone_index);
    pop_matrix();
    // This is drawn after pop_matrix, so it is placed in the zone frame and not under the -62
    // transform. Stencil is still on for it.
    draw_indexed_lines_at(zone_index, -500.0f, mirror_scale_far, far_colour[0], far_colour[1], far_colour[2]);
    // Only forms 1 and 2 reach this point, and both enabled stencil above.
    disable_gl_cap(GL_STENCIL_TEST);
    pop_shader_state();
}

// The line overlays over the landscape: stencilled black lines, white lines, and black lines
// shifted by 2.5.
void draw_landscape_line_overlays(int32_t zone_index, float s) {
    // Stencil covers only the black line pass; the two indexed copies in the loop below are drawn
    // without it.
    push_shader_state(0, 3, 0.0f, 0.0f);
    enable_gl_cap(GL_STENCIL_TEST);
    set_gl_color4(0.0f, 0.0f, 0.0f, 1.0f);
    push_matrix();
    translate_matrix(1.0f, 1.0f, -52.0f);
    scale_matrix(1.0f, 1.0f, s);
    record_mesh_op(draw_meshes_lines, zone_index);
    set_gl_color4(1.0f, 1.0f, 1.0f, 1.0f);
    pop_matrix();
    disable_gl_cap(GL_STENCIL_TEST);
    const struct {
        float offset, grey;
    } lines[2] = {{1.0f, 1.0f}, {3.5f, 0.0f}};
    // Each offset is applied to both x and y, so the black copy sits diagonally from the white
    // one.
    for (const auto& line : lines) {
        set_gl_color4(line.grey, line.grey, line.grey, 1.0f);
        push_matrix();
        translate_matrix(line.offset, line.offset, -52.0f);
        scale_matrix(1.0f, 1.0f, s);
        record_mesh_op(draw_meshes_indexed, zone_index);
        pop_matrix();
    }
    pop_shader_state();
}

// The ambient motes over the landscape; on the level's first frame a warm-up of 201 emitter
// calls, each followed by a step of the ambient pool.
void emit_ambient_landscape_particles(Zone* z) {
    // A zeroed workspace record is handed to the emitter on every call.
    Particle scratch{};
    const ZoneHeader& h = z->header;
    // After the first frame, there is one emission per frame at the current animation_phase[2].
    if (frame_counter != 0) {
        emit_landscape_particles(z->landscape, 3, h.base_height, h.zone_index, &scratch, animation_phase[2]);
        return;
    }
    // The phase is summed in single precision: 201 calls. Summed in double and stored as
    // single, 46 of the 201 phases would differ in their last bits.
    for (float s = 0.0f; s < 1.0f; s += 0.005f) {
        emit_landscape_particles(z->landscape, 3, h.base_height, h.zone_index, &scratch, s);
        // Each warm-up emission is followed by one ambient pool step, so a particle from iteration
        // i gets 201 - i steps before the first drawn frame.
        run_particle_pass(&ambient_particles, 1, 1, 0);
    }
}

// The variant path draws the surfaces at -40, the lit mesh at -62 under the zone's program, then
// the mirror. Marked cells are drawn for every landscape; overlays only for the variant.
void draw_landscape(Zone* z, uint8_t player_zone) {
    Landscape& l = *z->landscape;
    const ZoneHeader& h = z->header;
    // For example, a height_scale of 1500 is cut to 1000, and a negative one becomes 0.
    const float scale = std::clamp(l.height_scale, 0.0f, 1000.0f);
    if (h.landscape_variant) {
        draw_surfaces_at(l, 0, -40.0f, scale);
        const int32_t program = zone_shader_table[h.zone_index].zone_prog;
        push_shader_state(program, program != 0 ? 1 : 0, 0.0f, 0.0f);
        push_matrix();
        translate_matrix(1.0f, 1.0f, -62.0f);
        scale_matrix(1.0f, 1.0f, scale * height_unit);
        record_mesh_op(draw_meshes_lit, h.zone_index);
        pop_matrix();
        pop_shader_state();
        draw_mirrored_landscape(h.zone_index);
    }
    draw_marked_landscape_cells(&l);
    if (h.landscape_variant) draw_landscape_line_overlays(h.zone_index, scale * height_unit);
    // Zones with a maze grid never emit ambient motes. Other zones emit only in infection mode or
    // when this is the player's zone.
    const bool emits = game_mode == GameMode::infection || player_zone;
    if (emits && !h.has_maze_grid) emit_ambient_landscape_particles(z);
}


// Spawner ring sparks: 34 kind-9 particles on a circle of radius 200, drifting inwards.
void emit_spawner_sparks(const Zone& z, Vec2 centre) {
    // Angle a runs from 0 towards one full turn in steps of 0.03 of a turn.
    for (float s = 0.0f; s < 1.0f; s += 0.03f) {
        const float a = 6.283f * s;
        // x uses sin and y uses cos, so s = 0 places the first spark 200 units along +y from the
        // centre, 100 units above the zone base.
        const Vec3 p{centre.x + 200.0f * std::sin(a), centre.y + 200.0f * std::cos(a), z.header.base_height + 100.0f};
        // d points from the spark back to the centre, with no z part, so the normalised velocity
        // lies in the ground plane.
        Vec3 d{centre.x - p.x, centre.y - p.y, 0.0f};
        if (std::sqrt(d.x * d.x + d.y * d.y) < 1e-7f)
            make_random_vec3(&d);
        const float length = length3(d);
        d = Vec3{d.x / length, d.y / length, d.z / length};
        Particle q{};
        reset_particle_record(&q);
        q.alive = 1;
        q.spawns_child = 1;
        q.random_turn = 1;
        q.kind = ParticleKind::flicker_object;
        // Red and green are both set to c and blue to 0, so every spark is a yellow shade of
        // random brightness.
        const float c = take_random_unit() * 0.5f + 0.5f;
        q.colour[0] = q.colour[1] = c;
        q.colour[2] = 0.0f;
        q.life = 1.0f;
        q.decay = 0.05f;
        // A random speed of up to 30 times the random unit along the unit direction d.
        const float speed = take_random_unit() * 30.0f;
        q.position[0] = p.x;
        q.position[1] = p.y;
        q.position[2] = p.z;
        q.velocity[0] = d.x * speed;
        q.velocity[1] = d.y * speed;
        q.velocity[2] = d.z * speed;
        // Each spark goes into the shared effect pool, tagged with this zone's index.
        spawn_particle(&effect_particles, &q, z.header.zone_index);
    }
}

// The ring's centre is the arena centre plus the spawner's offset. Sparks are added only on even
// frame counters, at the same centre.
void draw_spawner_ring(const Zone& z) {
    const CraftSpawner& s = z.radial_spawner;
    const Vec2 centre{z.header.arena_centre.x + s.centre.x, z.header.arena_centre.y + s.centre.y};
    enable_gl_cap(GL_STENCIL_TEST);
    const float position[2] = {centre.x, centre.y}, scale[3] = {300.0f, 300.0f, 50.0f}, grey[3] = {0.1f, 0.1f, 0.1f};
    // Dark grey ring scaled 300 by 300 by 50; the spawner's run_step and run_length are passed
    // through unchanged.
    draw_band_ring(position, scale, grey, s.run_step, s.run_length);
    disable_gl_cap(GL_STENCIL_TEST);
    if (frame_counter % 2 == 0) emit_spawner_sparks(z, centre);
}

}  // namespace

// The bounds come from min and max over corners c0/c2 for x and c0/c1 for y, so the corner order
// does not matter. The test is inclusive: a ship exactly on an edge counts as inside.
bool ship_inside_arena(const Zone& z) {
    const Vec2 ship = get_ship_position_in_zone(z);
    const float x = ship.x, y = ship.y;
    const RectRecord& r = z.header.arena_rect;
    const float x0 = std::min(r.c0.x, r.c2.x), x1 = std::max(r.c0.x, r.c2.x);
    const float y0 = std::min(r.c0.y, r.c1.y), y1 = std::max(r.c0.y, r.c1.y);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// For example, a rerolled zone with kept_platform_count 3 and platform_count 5 draws only
// platforms 3 and 4.
int32_t first_drawn_platform(const Zone& z) { return z.rerolled ? z.kept_platform_count : 0; }

// Rerolled zones draw two surface copies and skip the landscape, maze and items. The maze grid and
// dressing depend on whether the arena is shown.
void draw_zone_main_pass(Zone* z, uint8_t player_zone) {
    const ZoneHeader& h = z->header;
    if (z->rerolled && z->landscape) {
        // Program 5, 6 or 7 from the seed; for example, seed 7 gives 6.
        const int32_t program = 5 + h.seed % 3;
        // Both copies rely on the visible flags that the pre-pass left for this zone.
        draw_surfaces_at(*z->landscape, 0, -50.0f, 10.0f);
        draw_surfaces_at(*z->landscape, program, -130.0f, 40.0f);
    }
    if (h.has_landscape && !z->rerolled && z->landscape) draw_landscape(z, player_zone);
    // True when the ship is inside the arena, or always in infection mode; it gates the maze grid
    // and is passed to the dressing.
    const bool shown = ship_inside_arena(*z) || game_mode == GameMode::infection;

    // Mode 1 is the per-frame draw, not the list build.
    if (!z->rerolled) draw_or_build_zone_maze(&z->maze, 1);
    // The grid gets argument 0 in infection mode and 1 otherwise.
    if (h.has_maze_grid && shown) draw_maze_grid(z, game_mode == GameMode::infection ? 0 : 1);
    for (int32_t i = first_drawn_platform(*z); i < z->platform_count; ++i) draw_platform(&z->platforms[i]);
    if (z->radial_spawner.active && player_zone) draw_spawner_ring(*z);
    draw_zone_dressing(z, shown);
    if (!z->rerolled) draw_zone_items(z);
}
