#include "hud/particle_passes.h"

#include <GL/gl.h>

#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "hud/particle_drawing.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/float_convert.h"
#include "models/model_library.h"
#include "platform/platform.h"

namespace {

// Held by every walk that steps the ambient pool outside the frame's order (the simulation
// worker's batch pass, the step-only passes of the first frame's warm-up on the scene
// worker), so that two threads never step the same particle. Taken before
// particle_pool_lock, never while holding it.
plat::CriticalSection ambient_walk_lock;

struct WalkGuard {
    plat::CriticalSection* lock;
    explicit WalkGuard(const ParticlePool* pool) : lock(pool == &ambient_particles ? &ambient_walk_lock : nullptr) {
        if (lock) plat::enter(lock);
    }
    ~WalkGuard() {
        if (lock) plat::leave(lock);
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
};

uint8_t colour_byte(float value) { return static_cast<uint8_t>(truncate_to_int32(value * 254.5f)); }

// The kinds a pass draws: every kind of the effect pool; the ambient pool's batch kinds in
// the batch pass (no job), the others in its job pass.
bool in_kind_class(ParticleKind kind, uint8_t ambient, int32_t job) {
    if (!ambient) return true;
    return job == 0 ? kind >= first_batch_particle_kind : kind < first_batch_particle_kind;
}

void draw_and_step(ParticlePool* pool, uint8_t ambient, int32_t job) {
    for (int32_t slot = 0; slot < particle_pool_capacity; ++slot) {
        Particle* p = &pool->particles[slot];
        if (!particle_alive(*p) || !in_kind_class(p->kind, ambient, job)) continue;
        draw_particle(pool, slot);
        step_particle(p, slot, ambient);
    }
}

}  // namespace

void run_particle_pass(ParticlePool* pool, uint8_t ambient, uint8_t step_only, int32_t job) {
    if (step_only) {
        WalkGuard walk(pool);
        for (int32_t slot = 0; slot < read_particle_live_count(*pool); ++slot)
            step_particle(&pool->particles[slot], slot, ambient);
        return;
    }
    if (job == 1) {
        disable_lighting_guarded();
        disable_gl_cap(GL_FOG);
        open_render_job();
    }
    if (ambient && job == 1) {
        enable_gl_cap(GL_BLEND);
        record_render_op(begin_soft_alpha, nullptr, 0, 0, 0, nullptr, 0);
    }
    if (ambient && job == 0) {
        WalkGuard walk(pool);
        pool->quad_count = 0;
        pool->point_count = 0;
        draw_and_step(pool, ambient, job);
    } else {
        draw_and_step(pool, ambient, job);
    }
    if (ambient && job == 1) {
        record_render_op(draw_ambient_batches, nullptr, 0, 0, 0, nullptr, 0);
        record_render_op(end_soft_alpha, nullptr, 0, 0, 0, nullptr, 0);
        disable_gl_cap(GL_BLEND);
    }
    if (job == 1) {
        close_render_job(job_points, 0, 0);
        enable_lighting_guarded();
        enable_gl_cap(GL_FOG);
    }
}

void run_ambient_batch_pass() { run_particle_pass(&ambient_particles, 1, 0, 0); }

// A full batch drops the entry rather than ending the process: the batches cannot fill (at
// most four quads and one point for each of a pool's 30,000 particles), and an end with
// status 0 there would look like the player's quit.
void add_particle_quad(ParticlePool* pool, const float vertices[4][3], const float colour[3], float alpha) {
    if (pool->quad_count >= particle_batch_quads) return;
    const int32_t q = pool->quad_count;
    float* v = pool->quad_vertices + static_cast<size_t>(q) * 12;
    uint8_t* c = pool->quad_colours + static_cast<size_t>(q) * 16;
    const uint8_t rgba[4] = {colour_byte(colour[0]), colour_byte(colour[1]), colour_byte(colour[2]),
                             colour_byte(alpha)};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) v[3 * i + k] = vertices[i][k];
        for (int k = 0; k < 4; ++k) c[4 * i + k] = rgba[k];
    }
    pool->quad_count = q + 1;
}

void add_particle_point(ParticlePool* pool, const float position[3], const float colour[3]) {
    if (pool->point_count >= particle_batch_points) return;
    const int32_t i = pool->point_count;
    for (int k = 0; k < 3; ++k) pool->point_vertices[3 * i + k] = position[k];
    uint8_t* c = pool->point_colours + static_cast<size_t>(i) * 4;
    c[0] = colour_byte(colour[0]);
    c[1] = colour_byte(colour[1]);
    c[2] = colour_byte(colour[2]);
    c[3] = 254;
    pool->point_count = i + 1;
}

void draw_particle_batches() {
    if (!gl_calls_allowed()) return;
    const ParticlePool& pool = ambient_particles;
    glPushAttrib(GL_CURRENT_BIT);
    gl_texture_on();
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pool.quad_vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, pool.quad_colours);
    glTexCoordPointer(2, GL_FLOAT, 0, particle_texcoords);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(model_library.ring_sprite_texture_32));
    glDrawArrays(GL_QUADS, 0, 4 * pool.quad_count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_texture_off();
    glVertexPointer(3, GL_FLOAT, 0, pool.point_vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, pool.point_colours);
    glDrawArrays(GL_POINTS, 0, pool.point_count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glPopAttrib();
}
