// Lazer sparks and hurt rings.
#include "hud/lazer_sparks.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/vector_math.h"

// Draws below 1 become 1 and draws above 32767 become 32767.
int32_t take_particle_seed() { return std::clamp(take_random_int(), 1, 32767); }

Particle make_effect_puff_particle() {
    Particle p{};
    p.kind = ParticleKind::point;
    p.life = 1.0f;
    p.child_threshold = 0.5f;
    p.spawns_child = 0;
    p.random_turn = 1;
    p.group = -1;
    return p;
}

float emit_beam_particles(const float start[2], const float direction[2], int32_t frame, float radius,
                          uint8_t multi, float height, int32_t zone) {
    const float reach = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1]);
    // Example: direction (30, 40) and radius 10 give reach 50 and length 45; an early return takes
    // no random draws.
    const float length = reach - radius * 0.5f;
    if (length < 0.001f) return length;
    if (frame == 1) {
        for (int32_t i = 0; i < beam_puff_particles; ++i) {
            Particle p = make_effect_puff_particle();
            p.seed = take_particle_seed();
            // Blue, red, green are drawn in that order, each 0.5..1; the order fixes which stream
            // value lands in which channel.
            p.colour[2] = take_random_unit() * 0.5f + 0.5f;
            p.colour[0] = take_random_unit() * 0.5f + 0.5f;
            p.colour[1] = take_random_unit() * 0.5f + 0.5f;
            p.position[0] = start[0] + take_random_signed(radius * 0.5f);
            p.position[1] = start[1] + take_random_signed(radius * 0.5f);
            p.position[2] = height;
            Vec2 d{direction[0], direction[1]};
            normalize_vec2(&d);
            // The puff moves along the unit beam direction at speed radius.
            p.velocity[0] = d.x * radius;
            p.velocity[1] = d.y * radius;
            p.decay = 0.05f;
            p.follows_landscape = 1;
            p.zone = zone;
            spawn_particle(&effect_particles, &p, zone);
        }
    }
    Vec2 d{direction[0], direction[1]};
    normalize_vec2(&d);
    const bool at_once = drawing_at_once();
    for (int32_t i = 0; i < beam_spark_lines; ++i) {
        float r, g, b;
        // Multi sparks get three independent channels in 0..0.8; otherwise red and green lie in
        // 0.4..0.8 with no blue, and the first draw feeds green.
        if (multi) {
            b = take_random_unit() * 0.8f;
            g = take_random_unit() * 0.8f;
            r = take_random_unit() * 0.8f;
        } else {
            const float u1 = take_random_unit();
            const float u2 = take_random_unit();
            r = (u2 * 0.5f + 0.5f) * 0.8f;
            g = (u1 * 0.5f + 0.5f) * 0.8f;
            b = 0.0f;
        }
        // Two random points along the beam; each spark is a bent line from p1 through m to p3.
        const float t1 = take_random_unit() * length;
        const float t3 = take_random_unit() * length;
        const Vec2 p1{d.x * t1, d.y * t1};
        const Vec2 p3{d.x * t3, d.y * t3};
        const float f = 1.0f + take_random_signed(0.5f);
        // The bend point is half of p1 minus the unit direction, scaled by f in 0.5..1.5, then
        // pushed by up to a third of the radius per axis.
        Vec2 m{(p1.x - d.x) * 0.5f * f, (p1.y - d.y) * 0.5f * f};
        m.x += take_random_unit() * radius / 3.0f;
        m.y += take_random_unit() * radius / 3.0f;
        // The skip comes after every draw, so the random stream advances the same whether or not
        // anything is drawn.
        if (!at_once) continue;
        glColor3f(r, g, b);
        glBegin(GL_LINE_STRIP);
        glVertex3f(p1.x, p1.y, 0.0f);
        glVertex3f(m.x, m.y, 0.0f);
        glVertex3f(p3.x, p3.y, 0.0f);
        glEnd();
    }
    return length;
}

void draw_hurt_rings(int32_t frame, int32_t limit, float c, Vec2 position, Vec2 velocity,
                     float radius, float spawn_height) {
    const bool at_once = drawing_at_once();
    const float x = position.x, y = position.y;
    // A limit of 0 reads as a spent effect: black and unturned.
    const float ratio = limit != 0 ? float(frame) / float(limit) : 1.0f;
    const float fade = 1.0f - ratio;
    if (at_once) {
        glPushMatrix();
        glColor3f(fade, fade * c, 0.0f);
        // Translating to the ship, turning and translating back turns the rings about the ship's
        // own point while lifting them to z 3.5.
        glTranslatef(x, y, 3.5f);
        glRotatef(ratio * 360.0f, 0.0f, 0.0f, 1.0f);
        glTranslatef(-x, -y, 0.0f);
        glBegin(GL_LINE_STRIP);
    }
    const float g = radius, m = 0.2f * g;
    float px = x, py = 0.0f;
    // Each step sends the previous point and the new point, and the previous point is tracked even
    // when nothing is drawn.
    auto emit = [&](float r, float gr, float b, float nx, float ny) {
        if (at_once) {
            glColor3f(r, gr, b);
            glVertex3f(px, py, 0.0f);
            glVertex3f(nx, ny, 0.0f);
        }
        px = nx;
        py = ny;
    };
    // Ring 1, then ring 2 from where ring 1 ends.
    py = y + g + take_random_unit() * m;
    for (int ring = 0; ring < 2; ++ring) {
        for (float a = 0.6283f; a < 6.4f; a += 0.6283f) {
            // Steps of 0.6283 rad (36 degrees) stop once past 6.4, giving ten per ring; the first
            // ring spans 1..1.2 radii and the second 1.3..1.56.
            const float span = ring == 0 ? g + take_random_unit() * m : 1.3f * g + take_random_unit() * 0.26f * g;
            emit(fade, fade * c, 0.0f, x + std::sin(a) * span, y + std::cos(a) * span);
        }
    }
    px = x;
    // The grey ring restarts at the ship's top at about 1.2 radii rather than continuing from ring
    // 2.
    py = y + 1.2f * g + take_random_unit() * m;
    for (float a = 0.6283f; a < 6.4f; a += 0.6283f) {
        const float span = 1.2f * g + take_random_unit() * m;
        const float grey = std::min(1.0f, take_random_unit() * 0.8f + 0.2f) * fade;
        emit(grey, grey, grey, x + std::sin(a) * span, y + std::cos(a) * span);
    }
    if (at_once) {
        glEnd();
        glPopMatrix();
    }
    if (frame != 1) return;
    // Example: velocity (3, 4) gives speed 10, so each velocity component lies within plus or
    // minus 10.
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) + 5.0f;
    for (int32_t i = 0; i < hurt_puff_particles; ++i) {
        Particle p = make_effect_puff_particle();
        p.seed = take_particle_seed();
        p.colour[2] = take_random_unit() * 0.5f + 0.5f;
        p.position[0] = x + take_random_signed(g);
        p.position[1] = y + take_random_signed(g);
        p.position[2] = spawn_height;
        p.velocity[0] = take_random_signed(speed);
        p.velocity[1] = take_random_signed(speed);
        p.velocity[2] = take_random_signed(speed);
        p.decay = 0.08f;
        p.follows_landscape = 0;
        // Zone -1 keeps these particles in world coordinates, unlike the beam puff.
        p.zone = -1;
        spawn_particle(&effect_particles, &p, -1);
    }
}
