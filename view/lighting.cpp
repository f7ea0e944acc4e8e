/*
 * Drives GL's fixed-function lighting: level build sets the light model, material and all eight
 * lights to known defaults, and apply_lighting_preset then lights one of three effects (types 4, 5
 * and 11). While deferred_draw_mode is set, a call without execute only fills the LightSetup at
 * light_record_index and queues an apply_lighting op. The replay calls execute_recorded_light,
 * which passes execute 1 so the preset is applied rather than recorded again. Applied presets are
 * animated by a phase built from the seed and animation_phase[1].
 */
#include "view/lighting.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/model_library.h"
#include "platform/platform.h"
#include "world/world.h"

int32_t current_light_preset = -1;

namespace {

constexpr float seed_to_radians = 0.00019174779f;
constexpr float turn = 6.283f;

// current_normal mirrors the GL normal so code reading it sees what GL was last given.
void set_normal(float x, float y, float z) {
    current_normal[0] = x;
    current_normal[1] = y;
    current_normal[2] = z;
    glNormal3f(x, y, z);
}

void colour_material_on() {
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}

void set_material_black() {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
}

void reset_light(GLenum light) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    glLightfv(light, GL_DIFFUSE, black);
    glLightfv(light, GL_SPECULAR, black);
    glLightfv(light, GL_AMBIENT, black);
    glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    glLightf(light, GL_SPOT_EXPONENT, 0.0f);
    glLightfv(light, GL_SPOT_DIRECTION, down);
}

// A positional light, enabled.
void place_light(GLenum light, float x, float y, float z, GLenum colour_kind, const float colour[4], float quadratic) {
    const float position[4] = {x, y, z, 1.0f};
    // w = 1 makes the light positional; GL transforms the position by the modelview current at
    // this call.
    glLightfv(light, GL_POSITION, position);
    // Only the given colour term is set; every preset here resets the light first, so its other
    // colour terms stay black.
    glLightfv(light, colour_kind, colour);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic);
    glEnable(light);
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

void apply_bridge_damage_preset(World* w, float t, const float* c, const float* s, const float* colour, int32_t seed) {
    // This reset leaves the material's diffuse black and colour material off, so these lights show
    // only as specular highlights.
    reset_basic_lights(w, true, true);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    const float f = std::fabs(std::sin(t));
    // |sin t| slides lights 0 and 1 along c → s: f = 0 puts them at c, f = 1 at s, f = 0.5
    // halfway.
    const float p[3] = {c[0] + (s[0] - c[0]) * f, c[1] + (s[1] - c[1]) * f, c[2] + (s[2] - c[2]) * f};
    const float spec0[4] = {colour[0], colour[1], colour[2], 1.0f};
    place_light(GL_LIGHT0, p[0], p[1], p[2], GL_SPECULAR, spec0, 0.001f);
    const float spec1[4] = {clamp01(2.0f * colour[0]), 2.0f * colour[1], clamp01(2.0f * colour[2]), 1.0f};
    place_light(GL_LIGHT1, p[0], p[1], p[2], GL_SPECULAR, spec1, 0.001f);
    // Light 2 travels the same c → s line in white, its phase moved by 1.57 radians and by the
    // seed.
    const float g = std::fabs(std::sin(animation_phase[1] * turn + 1.57f + float(seed) * seed_to_radians));
    place_light(GL_LIGHT2, c[0] + (s[0] - c[0]) * g, c[1] + (s[1] - c[1]) * g, c[2] + (s[2] - c[2]) * g, GL_SPECULAR,
                white, 0.001f);
}

void apply_bridge_preset(World* w, float t, const float* c, const float* colour, float radius) {
    // Only light 0 is reset here; colour material, turned on next, lets vertex colours supply
    // ambient and diffuse under it.
    reset_basic_lights(w, false, false);
    colour_material_on();
    const float f = std::fabs(std::sin(t));
    const float diffuse[4] = {f * colour[0], f * colour[1], f * colour[2], 1.0f};
    // Brightness pulses with |sin t|, and the quadratic attenuation 1/radius lets a larger radius
    // reach further: radius 100 gives 0.01.
    place_light(GL_LIGHT0, c[0], c[1], c[2], GL_DIFFUSE, diffuse, 1.0f / radius);
}

void apply_frame_preset(World* w, float centre[3]) {
    const PlayerShip& ship = w->ship;
    if (ship.pose.in_zone_frame) plat::fatal_exit(plat::ExitPlace::frame_light_in_zone_frame);
    reset_basic_lights(w, true, true);
    centre[0] = ship.pose.ship_position.x;
    centre[1] = ship.pose.ship_position.y;
    centre[2] = ship.pose.ship_height + 333.3f;
    aim_normal_at_view();
    colour_material_on();
    // The three lights sit 1000 from the centre at its height, the first at 0.15493222 radians and
    // each next one rotated by 2.0943334, three steps of which make one turn.
    const float ox = 1000.0f * std::cos(0.15493222f), oy = 1000.0f * std::sin(0.15493222f);
    for (int k = 0; k < 3; ++k) {
        const float a = 2.0943334f * float(k);
        const float x = ox * std::cos(a) - oy * std::sin(a), y = ox * std::sin(a) + oy * std::cos(a);
        float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int ch = 0; ch < 3; ++ch) {
            // Each light's channels take seeded values 3k + 1 to 3k + 3, so light 0 uses 1 to 3
            // and light 2 uses 7 to 9; animation_phase[2] then cycles the colour.
            const float e = float(seeded_value(3 * k + ch + 1));
            diffuse[ch] = std::fabs(std::sin(e * 3.0518509e-05f * turn + animation_phase[2] * turn));
        }
        // At distance 1000 a quadratic term of 1e-9 adds only 0.001 to the attenuation.
        place_light(GLenum(GL_LIGHT0 + k), centre[0] + x, centre[1] + y, centre[2], GL_DIFFUSE, diffuse, 1e-9f);
    }
}

}  // namespace

void init_lighting() {
    set_normal(0.0f, 0.0f, 1.0f);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glDisable(GL_COLOR_MATERIAL);
    // Colour material stays off but its mode is set, so later glEnable(GL_COLOR_MATERIAL) calls
    // feed vertex colours into ambient and diffuse.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    set_material_black();
    for (int k = 0; k < 8; ++k) {
        reset_light(GLenum(GL_LIGHT0 + k));
        glDisable(GLenum(GL_LIGHT0 + k));
    }
}

void reset_lighting() {
    set_normal(0.0f, 0.0f, 1.0f);
    current_light_preset = 11;
    for (int k = 0; k < 8; ++k) glDisable(GLenum(GL_LIGHT0 + k));
    glDisable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}

void reset_basic_lights(World*, bool light1, bool light2) {
    glDisable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    set_material_black();
    reset_light(GL_LIGHT0);
    if (light1) reset_light(GL_LIGHT1);
    if (light2) reset_light(GL_LIGHT2);
}

void aim_normal_at_view() {
    Vec3 v{look_at_point.x - eye_position.x, look_at_point.y - eye_position.y, look_at_point.z - eye_position.z};
    normalize_vec3(&v);
    set_normal(v.x, v.y, v.z);
}

void apply_lighting_preset(World* w, int32_t type, float centre[3], const float second_point[3], float radius,
                           int32_t seed, const float colour[3], uint8_t execute) {
    // Only the replay passes execute set, so a replayed preset never records itself again.
    if (deferred_draw_mode && !execute) {
        LightSetup& op = light_setup_list[light_record_index];
        for (int i = 0; i < 3; ++i) {
            op.centre[i] = centre[i];
            op.second_point[i] = second_point[i];
            op.color[i] = colour[i];
        }
        op.carried_a = op.carried_b = 0;
        op.phase_seed = seed;
        op.radius = radius;
        op.preset_type = uint8_t(type);
        record_render_op(apply_lighting, nullptr, 0, 0, 0, nullptr, 0);
        return;
    }
    // When GL calls are not allowed at this point the call does nothing.
    if (!gl_calls_allowed()) return;
    glEnable(GL_LIGHTING);
    // Every light is switched off first, so a preset shows only the lights it enables; other types
    // leave lighting on with no light.
    for (int k = 0; k < 8; ++k) glDisable(GLenum(GL_LIGHT0 + k));
    // The remainder keeps the seed's sign: 40000 gives 7233, −40000 gives −7233.
    const int32_t s = seed % 32767;
    const float t = float(s) * seed_to_radians + animation_phase[1] * turn;
    if (type == 4) apply_bridge_damage_preset(w, t, centre, second_point, colour, s);
    else if (type == 5) apply_bridge_preset(w, t, centre, colour, radius);
    else if (type == 11) apply_frame_preset(w, centre);
}

void execute_recorded_light(const LightSetup& op) {
    // centre is copied because preset 11 writes it, which would otherwise change the recorded
    // setup.
    float centre[3] = {op.centre[0], op.centre[1], op.centre[2]};
    apply_lighting_preset(world_ref, op.preset_type, centre, op.second_point, op.radius, op.phase_seed, op.color, 1);
}
