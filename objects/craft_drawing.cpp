/*
 * Draws one craft per call and runs the per-frame bookkeeping around it. draw_craft skips a dead
 * craft with no death left to play, tests the craft against the view, lets a hook settle a visible
 * craft, eases its scale towards its target and works out a bob. A visible craft is then drawn by
 * draw_craft_look, which picks a look by craft_appearance, under lighting off and, while dying, a
 * random death colour effect. Hooks count action frames and play deaths through, a weapon hit adds
 * rings, and a bobbing craft gets its column of objects, which makes its own view test and can log
 * hidden spans in hidden_column_log.
 */
#include "objects/craft_drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/heading_emblem.h"
#include "hud/line_effects.h"
#include "hud/particle_emitters.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/craft_parts.h"
#include "objects/library_extents.h"
#include "objects/object_hooks.h"
#include "objects/part_clock.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "view/culling.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

// Filled only by draw_object_column. Each hidden column drawn while record_hidden is set adds one
// pair of render-queue lengths, before and after, until hidden_column_capacity pairs are held.
HiddenColumnLog hidden_column_log;

namespace {

// Colour-effect values of the fragment program.
constexpr int32_t burst_chain_prog = 50;
constexpr int32_t appear_chain_prog = 51;
// Dying frames draw one value from 2..11 each frame.
constexpr int32_t death_prog_first = 2;
constexpr int32_t death_prog_count = 10;

constexpr int32_t chain_pieces = 16;
constexpr int32_t bent_piece_first = 14;
constexpr int32_t hit_ring_last_frame = 20;
constexpr int32_t column_layers = 12;

float ratio_or_zero(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
float seed_unit(int32_t s) { return float(s) / 32767.0f; }
// The result lies in 0..n-1 even for negative a; for example, a = -3 with n = 8 gives 5. n must
// not be 0.
int32_t mod_positive(int64_t a, int32_t n) { return int32_t(((a % n) + n) % n); }

float health_ratio(const Craft& c) { return ratio_or_zero(float(c.health), float(c.max_health)); }
// A craft that does not show health is drawn as if at full health. health_ratio itself gives 0
// when max_health is 0.
float shown_health(const Craft& c) { return c.shows_health ? health_ratio(c) : 1.0f; }

int32_t zone_index_of(const Craft& c) { return c.zone ? c.zone->header.zone_index : -1; }

// A 16-piece chain of bent curve pieces from the current origin, each scaled by u; the
// direction pair (a, b) swaps on odd pieces.
void draw_curve_piece_chain(int32_t a, int32_t b, int32_t seed, int32_t piece_modulus, float u) {
    Vec3 at{};
    for (int32_t v = 0; v < chain_pieces; ++v) {
        const int32_t from = (v & 1) ? b : a, to = (v & 1) ? a : b;
        // piece = 14 + (seed + v) mod piece_modulus, so modulus 16 uses pieces 14..29 and modulus
        // 5 uses 14..18. With a and b in 0..7, the slot index stays within 8 × 8 × 48 entries.
        const int32_t piece = bent_piece_first + mod_positive(int64_t(seed) + v, piece_modulus);
        const CurveSlot& slot = model_library.curve_slots[from * 384 + to * 48 + piece];
        push_matrix();
        translate_matrix(at.x, at.y, at.z);
        scale_matrix(u, u, u);
        call_display_list(slot.list_ids[1]);
        pop_matrix();
        // Each piece starts at the scaled end point of the one before, so the chain runs end to
        // end from the matrix origin.
        at.x += u * slot.end_point.x;
        at.y += u * slot.end_point.y;
        at.z += u * slot.end_point.z;
    }
}

// A chain under its colour-effect value, in a random colour, at the craft's base.
void draw_effect_chain(const Craft& c, int32_t prog, int32_t a, int32_t b, int32_t piece_modulus, float u) {
    // The shader push and pop bracket the chain. The colour draw advances the random stream even
    // when u is 0.
    push_shader_state(prog, 1, 0.0f, 0.0f);
    Vec3 colour;
    make_random_vec3(&colour);
    set_gl_color(colour.x, colour.y, colour.z);
    push_matrix();
    translate_matrix(c.position.x, c.position.y, c.height);
    draw_curve_piece_chain(a, b, c.seed, piece_modulus, u);
    pop_matrix();
    pop_shader_state();
}

// Ten drawn frames of the spoke fan and a shrinking chain; the eleventh draw ends it.
void draw_appear_animation(Craft& c) {
    // Reaching fan_steps clears the fan without drawing and resets the step for the next
    // appearance.
    if (c.fan_step >= c.fan_steps) {
        c.fan_active = 0;
        c.fan_step = 0;
        return;
    }
    const float centre[2] = {c.position.x, c.position.y};
    const float scale[3] = {20.0f, 15.0f, 1.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    draw_spoke_fan(centre, c.radius, scale, 0, 0, white, 0, 20.0f, c.fan_step, c.fan_steps, 10);
    // The chain shrinks linearly: with fan_steps 10, step 0 gives u = radius × 6.283 and step 9 a
    // tenth of that.
    const float u = ratio_or_zero(float(c.fan_steps - c.fan_step), float(c.fan_steps)) * c.radius * 6.283f;
    draw_effect_chain(c, appear_chain_prog, mod_positive(c.seed, 8), mod_positive(c.seed / 3, 8), 16, u);
    ++c.fan_step;
}

void draw_line_effect(const Craft& c) {
    const float origin[2] = {c.position.x, c.position.y};
    const float vector[2] = {c.action_vector.x, c.action_vector.y};
    open_render_job();
    emit_line_vertices(origin, vector);
    close_render_job(job_lines, 0, 0);
}

void draw_hit_ring(Craft& c) {
    float r = c.radius;
    // Radial-ring crafts get their rings raised by 5 and widened by 1.3. The push and the pop both
    // hang on the same flag.
    const bool raised = c.craft_appearance == static_cast<int32_t>(CraftLook::radial_rings);
    if (raised) {
        push_matrix();
        translate_matrix(0.0f, 0.0f, 5.0f);
        r = 1.3f * c.radius;
    }
    // Past frame 20 the flag is cleared, but this frame's rings are still emitted and the counter
    // still rises; the counter is not reset here.
    if (c.hit_flash_frame > hit_ring_last_frame) c.hit_flash = 0;
    const float centre[2] = {c.position.x, c.position.y};
    emit_craft_hit_rings(c.hit_flash_frame, centre, 2.0f * r, zone_index_of(c));
    ++c.hit_flash_frame;
    if (raised) pop_matrix();
}

int32_t column_chain(const Craft& c, int32_t k) {
    // Picks one of 20 chains, shifted by the seed and by a step every 50 frames, so all of a
    // column's chains change together.
    return int32_t(mod_positive(int64_t(k) + c.seed + int64_t(frame_counter / 50), 20));
}

// Whether any of the column can reach the view: a sphere about its top holding its 84 units
// of layers, the widest object (6 r across before the layers' narrowing) and each chain at
// its reach, widened by a hundredth of its distance from the eye (a few pixels: a line just
// outside the view still lights the edge's pixels).
bool column_in_view(const Craft& c, const float top[3]) {
    float reach = 6.0f * std::fabs(c.radius);
    float size = 6.0f;
    // Layers 1, 3, …, 11 carry chains. The size shrinks by 0.81 per pair of layers, matching the
    // 0.9 per layer of the drawing loop.
    for (int32_t k = 1; k < column_layers; k += 2, size *= 0.81f)
        reach = std::max(reach, 0.5f * size * 0.9f * std::fabs(c.radius) *
                                    model_library.curve_chain_reach_a[column_chain(c, k)]);
    const float distance = get_eye_distance(&world, top);
    // Example: reach 30 at distance 1000 gives a radius of (84 + 30) × 1.01 + 1 + 10 = 126.14.
    return test_sphere_in_frustum(&world, top, (7.0f * column_layers + reach) * 1.01f + 1.0f + 0.01f * distance);
}

// Twelve layers under the craft, each 0.8 narrower and 7 lower, a random group-3 object each
// and a curve chain on every other one. A column wholly outside the view records nothing but
// takes its draws and leaves the colour as drawn.
void draw_object_column(const Craft& c, float z0, float bob) {
    const float top[3] = {c.position.x, c.position.y, z0 - 6.0f + bob};
    HiddenColumnLog& log = hidden_column_log;
    const bool in_view = column_in_view(c, top);
    // A hidden column is still drawn when it can be logged. Its queue span is bracketed by two
    // reads of queue_length, and count rises only once both ends are written.
    const bool logged = !in_view && log.record_hidden && log.count < hidden_column_capacity;
    const bool shown = in_view || logged;
    if (logged) log.spans[log.count][0] = queue_length.load(std::memory_order_relaxed);
    push_matrix();
    translate_matrix(top[0], top[1], top[2]);
    float size = 6.0f;
    for (int32_t k = 0; k < column_layers; ++k) {
        // There is no push per layer, so the 0.8 scales compound: layer k sits at 0.8^(k+1) of the
        // start while size passes 0.9^k to the object. The -7 z step is unaffected because z is
        // never scaled.
        scale_matrix(0.8f, 0.8f, 1.0f);
        // The grey and the object index are drawn whether or not anything is recorded, so the
        // random stream moves the same for hidden and shown columns.
        set_gl_grey(std::min(1.0f, take_random_unit() + 0.5f));
        const int32_t index = take_random_int();
        if (shown) draw_library_object_pop(&model_library, 0, 3, index, size * c.radius, size * c.radius);
        translate_matrix(0.0f, 0.0f, -7.0f);
        if ((k & 1) && shown) {
            const float s = 0.5f * size * c.radius;
            push_matrix();
            scale_matrix(s, s, s);
            call_display_list(model_library.curve_chain_lists_a[column_chain(c, k)][2]);
            pop_matrix();
        }
        size *= 0.9f;
    }
    pop_matrix();
    if (logged) log.spans[log.count++][1] = queue_length.load(std::memory_order_relaxed);
}

// ---- Looks ----------------------------------------------------------------------------

void draw_ribbon_look(Craft& c, int32_t distance_class) {
    const float x = c.position.x, y = c.position.y, r = c.radius;
    const int32_t s = c.seed;
    enable_gl_cap(GL_STENCIL_TEST);
    const float g = std::fabs(std::sin(seed_unit(s) * 6.283f + animation_phase[1] * 6.283f));
    // p is the seed fraction plus the phase, wrapped once, so it stays below 1 only while both
    // start in 0..1.
    float p = seed_unit(s) + animation_phase[1];
    if (p > 1.0f) p -= 1.0f;
    // Ribbons use level distance_class + 3, clamped to 0..7, so the nearest crafts already use
    // level 3.
    const int32_t m = std::clamp(distance_class + 3, 0, 7);
    push_matrix();
    translate_matrix(x, y, 0.0f);
    rotate_matrix(360.0f * p, 0.0f, 0.0f, 1.0f);
    scale_matrix(r, r, 30.0f);
    set_gl_grey(g);
    call_display_list(model_library.ribbon_chain_list_ids[m][2][mod_positive(s, 20)]);
    pop_matrix();
    const float health = health_ratio(c);  // this copy fades with health whatever shows_health says
    push_matrix();
    translate_matrix(x, y, 30.0f);
    rotate_matrix(360.0f * p + 180.0f, 0.0f, 0.0f, 1.0f);
    scale_matrix(r, r, 30.0f);
    set_gl_grey(g * health);
    call_display_list(model_library.ribbon_chain_list_ids[m][5][mod_positive(int64_t(s) + 808, 20)]);
    pop_matrix();
    const float size[3] = {0.6f * r, 0.6f * r, 67.5f};
    const float red[3] = {0.8f, 0.0f, 0.0f};
    draw_rippling_arch_part(health, size, x, y, red, s, 0, zone_index_of(c));
    // The heading emblem is added only on every fifteenth frame.
    if (frame_counter % 15 == 0) {
        const float ring[3] = {1.0f, 0.0f, 0.0f};
        const float origin[2] = {0.0f, 0.0f};
        push_matrix();
        translate_matrix(x, y, 0.0f);
        draw_heading_emblem(Vec2{x, y}, c.heading, 0.0f, 1, 0, 3.0f * r, c.height + 5.0f, ring, zone_index_of(c), 1, origin);
        pop_matrix();
    }
    disable_gl_cap(GL_STENCIL_TEST);
}

void draw_spinning_impostors_look(Craft& c, int32_t distance_class) {
    const float x = c.position.x, y = c.position.y, r = c.radius, sc = c.scale;
    const int32_t m = std::clamp(distance_class + 1, 0, 6);
    // The slot lies in group 6 of the library, chosen by the seed.
    const int32_t slot = 6 * library_group_objects + mod_positive(c.seed, library_group_objects);
    float ex, ey;
    library_object_extents(slot, &ex, &ey);
    const float wx = scale_to_size(r, ex) * 1.5f * sc;
    const float wy = scale_to_size(r, ey) * 1.5f * sc;
    // Smaller scales give a brighter yellow: scale 0.2 gives 0.8, and scales of 0.7 or more floor
    // at 0.3. A 0.05 roll switches the first copy to white instead.
    const float g = std::clamp(1.0f - sc, 0.3f, 1.0f);
    set_gl_color(g, g, 0.0f);
    if (roll_chance(0.05f)) set_gl_grey(1.0f);
    const int32_t list = model_library.impostor_list_ids[m][slot];
    // Two copies stood up about x (the first three times as tall), then one about y; the
    // last two in blue.
    const struct {
        float axis_x, axis_y, tall, blue;
    } copies[3] = {{1.0f, 0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 1.0f, g}, {0.0f, 1.0f, 1.0f, g - 0.1f}};
    for (int32_t i = 0; i < 3; ++i) {
        const auto& k = copies[i];
        if (i > 0) set_gl_color(0.0f, 0.0f, k.blue);
        push_matrix();
        translate_matrix(x, y, r);
        rotate_matrix(90.0f, k.axis_x, k.axis_y, 0.0f);
        // All three copies spin with the scale, 720 degrees per unit of scale.
        rotate_matrix(720.0f * sc, 0.0f, 0.0f, 1.0f);
        scale_matrix(wx, k.tall * wy, sc);
        call_display_list(list);
        pop_matrix();
    }
    const float dark[3] = {0.05f, 0.05f, 0.05f};
    const float light[3] = {0.8f, 0.8f, 0.8f};
    draw_tilted_ring_part(shown_health(c), x, y, dark, light, r, sc, 0);
}

void draw_ribbon_circle_look(Craft& c, int32_t distance_class) {
    const float x = c.position.x, y = c.position.y, r = c.radius;
    Vec3 colour;
    make_random_vec3(&colour);
    set_gl_color(colour.x, colour.y, colour.z);
    // A platform ring sits lower, gets a white outline and stops after it. Other crafts add two
    // library objects turned against each other.
    const bool ring_craft = c.kind == CraftKind::platform_ring;
    push_matrix();
    translate_matrix(x, y, ring_craft ? 10.0f : 17.0f);
    scale_matrix(r, r, 1.0f);
    // Each ribbon call and the colour take random draws, so this look advances the stream on every
    // drawn frame.
    call_ribbon_list(take_random_int());
    scale_matrix(1.1f, 1.1f, 1.0f);
    call_ribbon_list(take_random_int());
    if (ring_craft) set_gl_grey(1.0f);
    else set_gl_color(1.0f, 0.0f, 0.0f);
    call_display_list(circle_outline_list[0]);
    pop_matrix();
    if (ring_craft) return;
    const float q = std::fabs(std::sin(seed_unit(c.seed) * 6.283f + animation_phase[0] * 6.283f));
    const struct {
        float z, turn;
    } objects[2] = {{13.5f, 360.0f * q}, {10.0f, 180.0f - 360.0f * q}};
    for (const auto& o : objects) {
        push_matrix();
        translate_matrix(x, y, o.z);
        rotate_matrix(o.turn, 0.0f, 0.0f, 1.0f);
        draw_library_object(&model_library, distance_class, 5, c.seed, 8.0f * r, 8.0f * r);
        pop_matrix();
    }
}

void draw_radial_rings_look(Craft& c) {
    const float x = c.position.x, y = c.position.y;
    const float w = 0.05f * c.radius;
    // The rings turn one degree per frame, offset by the seed.
    const float t = float(mod_positive(int64_t(frame_counter) + c.seed, 360));
    const float red = 0.2f + 0.8f * std::fabs(std::sin(seed_unit(c.seed) * 6.283f + animation_phase[1] * 6.283f));
    const struct {
        float z;
        float colour[3];
    } rings[2] = {{10.0f, {0.1f, 0.1f, 0.1f}}, {13.5f, {red, 0.0f, 0.0f}}};
    for (const auto& ring : rings) {
        set_gl_color(ring.colour[0], ring.colour[1], ring.colour[2]);
        push_matrix();
        translate_matrix(x, y, ring.z);
        rotate_matrix(t, 0.0f, 0.0f, 1.0f);
        scale_matrix(w, w, 1.0f);
        call_display_list(radial_ring_list[0]);
        pop_matrix();
    }
    const float black[3] = {0.0f, 0.0f, 0.0f};
    push_matrix();
    translate_matrix(x, y, 15.5f);
    scale_matrix(w, w, 1.0f);
    draw_ringed_disc_part(0.0f, 0.0f, 0.0f, black);
    pop_matrix();
}

// Inside the view and within the eye limit, at the craft's own height: a sinking craft is drawn
// lower, but tested where it is in play, so it goes on sinking (and dies) once its picture has
// sunk below the view's lower edge rather than hanging there unseen.
bool craft_in_view(const Craft& c, float* distance) {
    const float z0 = c.height;
    const float point[3] = {c.position.x, c.position.y, z0};
    // The distance is measured to the point moved by the draw origin, while the frustum test takes
    // the unmoved point with the craft's radius.
    const float at[3] = {point[0] + world.draw_origin[0], point[1] + world.draw_origin[1], z0 + world.draw_origin[2]};
    const float dx = eye_position.x - at[0], dy = eye_position.y - at[1], dz = eye_position.z - at[2];
    *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return test_sphere_in_frustum(&world, point, c.radius) && !(*distance > craft_eye_limit);
}

}  // namespace

int32_t craft_distance_class(float d) {
    // Example classes: 500 or less gives 0, 501 and 1000 give 1, 1001 gives 2, 2500 gives 4, and
    // anything above 2500 gives 5.
    if (!(d > 500.0f)) return 0;
    if (d > 2500.0f) return 5;
    return int32_t(std::ceil(d / 500.0f)) - 1;
}

void draw_craft_look(Craft& c, int32_t distance_class, int32_t zone_seed) {
    const float x = c.position.x, y = c.position.y, r = c.radius;
    const float* colour = c.colour;
    using enum CraftLook;
    // Each case returns. The default draws a large disc 5 above the craft's position.
    switch (static_cast<CraftLook>(c.craft_appearance)) {
        case ringed_disc: draw_ringed_disc_part(shown_health(c), x, y, colour); return;
        case tilted_ring: {
            const float light[3] = {0.8f, 0.8f, 0.8f};
            draw_tilted_ring_part(shown_health(c), x, y, colour, light, r, c.scale, 1);
            return;
        }
        case black_disc: draw_ringed_disc_part(0.0f, x, y, colour); return;
        // This look ends the process through the platform's fatal exit.
        case ends_process: plat::fatal_exit(plat::ExitPlace::craft_look_4); return;
        case impostor:
            push_matrix();
            translate_matrix(x, y, 0.0f);
            call_display_list(model_library.impostor_list_ids[0][library_group_objects + 128]);
            pop_matrix();
            return;
        case sized_impostor: {
            const int32_t slot = library_group_objects + mod_positive(c.seed, library_group_objects);
            float ex, ey;
            library_object_extents(slot, &ex, &ey);
            push_matrix();
            translate_matrix(x, y, 0.0f);
            scale_matrix(scale_to_size(r, ex), scale_to_size(r, ey), 1.0f);
            call_display_list(model_library.impostor_list_ids[0][slot]);
            pop_matrix();
            return;
        }
        case branching:
            push_matrix();
            translate_matrix(x, y, 0.0f);
            rotate_matrix(720.0f * c.scale, 0.0f, 0.0f, 1.0f);
            scale_matrix(c.scale * r, c.scale * r, c.scale * r);
            call_display_list(model_library.branching_list_ids[1][mod_positive(zone_seed, 5)][mod_positive(c.seed, 30)]);
            pop_matrix();
            return;
        case spiral_sphere: draw_spiral_sphere_part(x, y, r, 2.5f * r, colour, c.seed); return;
        case arch: {
            float size[3] = {2.0f * r, 2.0f * r, 4.0f * r};
            float arch_colour[3] = {1.0f, 0.6f, 0.0f};
            // Crafts with max_health above 1000 take a random colour and a taller arch.
            if (c.max_health > 1000) {
                Vec3 v;
                make_random_vec3(&v);
                arch_colour[0] = v.x, arch_colour[1] = v.y, arch_colour[2] = v.z;
                size[2] = 7.2f * r;
            }
            draw_rippling_arch_part(shown_health(c), size, x, y, arch_colour, c.seed, 1, zone_index_of(c));
            const float white[3] = {1.0f, 1.0f, 1.0f};
            draw_wave_ring_part(x, y, white, 1.25f * r, c.seed);
            return;
        }
        case star: {
            // The star is never drawn with a size below 12.5.
            const float q = std::clamp(r, 12.5f, 100000.0f);
            const float size[3] = {q, q, 1.0f};
            draw_star_glyph_part(x, y, size);
            return;
        }
        case ribbons: draw_ribbon_look(c, distance_class); return;
        case spinning_impostors: draw_spinning_impostors_look(c, distance_class); return;
        case ribbon_circle: draw_ribbon_circle_look(c, distance_class); return;
        case radial_rings: draw_radial_rings_look(c); return;
        default:
            push_matrix();
            translate_matrix(x, y, 5.0f);
            call_display_list(disc_list_large[0]);
            pop_matrix();
            return;
    }
}

void draw_craft(Craft& c) {
    // The clock lives for the whole call, so every path, including the early return, is timed.
    const PartClock clock(part_craft_drawing, &c);
    // Hidden: out of play with no death to play through; no timer moves.
    if (c.dead && !c.death_animating && !c.death_pending) return;
    select_modelview_matrix();
    float distance;
    const bool visible = craft_in_view(c, &distance);
    // A drawn frame moves the craft first: a dying craft sinks, every craft settles on its
    // recent positions. It is drawn where that leaves it.
    if (visible && object_hooks.settle_drawn_craft) object_hooks.settle_drawn_craft(&c);
    const float r = c.radius;
    // z0 is read after the settle hook, so it includes any sinking that hook applied this frame.
    const float z0 = c.height + c.sink_offset;
    const int32_t distance_class = craft_distance_class(distance);
    const int32_t zone_seed = c.zone ? c.zone->header.seed : 0;

    // The death ring chain is drawn whether or not the craft is in view.
    if (c.death_animating && c.death_style == craft_death_ring) {
        const float u = ratio_or_zero(float(c.death_frame), float(c.death_length)) * r * 6.283f;
        draw_effect_chain(c, burst_chain_prog, mod_positive(3 * int64_t(c.seed), 8), mod_positive(5 * int64_t(c.seed), 8),
                          5, u);
    }

    // Without scale_hold set this frame, target and step snap back to scale_base. The hold is
    // cleared below, so a caller must set it again each frame.
    if (!c.scale_hold) c.scale_target = c.scale_step = c.scale_base;
    if (std::fabs(c.scale - c.scale_target) < 0.001f) {
        c.scale = c.scale_target;
    } else {
        const float step = std::fabs(c.scale_step);
        // Example: scale 1.0, target 1.5 and step 0.2 give 1.2, 1.4, then 1.5; within 0.001 of the
        // target the scale snaps to it.
        c.scale = c.scale < c.scale_target ? std::min(c.scale + step, c.scale_target)
                                           : std::max(c.scale - step, c.scale_target);
    }
    c.scale_hold = 0;

    // Pooled crafts other than shots, and low-drag crafts, neither bob nor get an object column.
    const bool bobs = !((c.pooled && c.kind != CraftKind::shot) || c.low_drag);
    const float s = seed_unit(c.seed);
    const float bob = bobs ? 20.0f * std::sin((s * 1.33f + 0.33f) * animation_phase[0] * 6.283f +
                                              float(c.seed) * 6.283f / 32767.0f)
                           : 0.0f;

    bool line_drawn = false;
    if (visible) {
        disable_lighting_guarded();
        push_matrix();
        translate_matrix(0.0f, 0.0f, bob + c.sink_offset);
        if (c.fan_active) draw_appear_animation(c);
        const bool dying = c.death_animating != 0;
        // The shader push sits inside the lighting pair but is popped after lighting comes back
        // on. Both steps hang on the same dying flag.
        if (dying) push_shader_state(death_prog_first + take_random_int() % death_prog_count, 1, 0.0f, 0.0f);
        draw_craft_look(c, distance_class, zone_seed);
        if (c.action_mode == 1 && c.action_active) {
            draw_line_effect(c);
            line_drawn = true;
        }
        pop_matrix();
        enable_lighting_guarded();
        if (dying) pop_shader_state();
    }

    // The hook is told whether a line was drawn and whether the craft was visible, and it runs for
    // hidden crafts too.
    if (object_hooks.count_craft_action_frame) object_hooks.count_craft_action_frame(&c, line_drawn, visible);
    if (c.hit_flash && c.hit_type == craft_hit_weapon) draw_hit_ring(c);
    if (object_hooks.play_craft_death_through) object_hooks.play_craft_death_through(&c);
    // The column is drawn for hidden crafts as well, since it makes its own view test.
    if (bobs) draw_object_column(c, z0, bob);
}
