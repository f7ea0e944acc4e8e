// Landscape ambient particles.
#include "hud/landscape_particles.h"

#include <algorithm>
#include <cmath>

#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "world/landscape.h"
#include "world/world.h"

namespace {

// Tiles form an 8 by 8 grid, so the emitter scans tile indexes 0..63.
constexpr int32_t tiles_per_side = 8;
// Distance past which a cell makes no mote; the same value scales the skip chance below.
constexpr float mote_reach = 5000.0f;

// One visit of an emitter cell: four draws for the jitter, one for the chance, five more when
// a mote is made.
void visit_cell(const Landscape& land, CellIndex cell, float height, int32_t zone_index, float phase) {
    const Vec2 lo = land.rect.c1, hi = land.rect.c2;
    // The landscape rectangle is split into 1024 cells per side; a 2048-wide rectangle gives cells
    // 2 units wide.
    const float w = std::fabs(hi.x - lo.x) / 1024.0f, h = std::fabs(hi.y - lo.y) / 1024.0f;
    const float jx = take_random_signed(1.0f);
    const float jy = take_random_signed(1.0f);
    const float x = float(cell.i) * w + jx * w + lo.x;
    const float y = float(cell.j) * h + jy * h + lo.y;
    // The vertical term is the eye's height above the draw origin, not its distance to the mote
    // height.
    const float ex = eye_position.x - world.draw_origin[0], ey = eye_position.y - world.draw_origin[1],
                ez = eye_position.z - world.draw_origin[2];
    float k = 1.2f * std::sqrt((x - ex) * (x - ex) + (y - ey) * (y - ey) + ez * ez);
    if (k > mote_reach) return;
    // Rising distance makes a skip likelier: at k = 2500, k becomes 0.5, so about half the visits
    // that reach the chance draw return there.
    k = std::min(std::max(k, 0.0f), mote_reach) * 0.0002f;
    if (take_random_unit() < k) return;
    const float jitter = take_random_unit();
    Vec3 q{std::cos(6.283f * float(cell.i) / 1024.0f), std::cos(6.283f * float(cell.j) / 1024.0f),
           std::sin(6.283f * phase)};
    Vec3 d;
    warp_direction(&d, 0, &q, phase);
    const float p = std::sin(d.y) + std::sin(d.x) + std::sin(d.z);
    const float turn = p / 2.0f;
    const float speed = std::fabs(p) + 3.0f * jitter;
    const Vec2 b = land.shore_directions[landscape_index(cell.i, cell.j)];
    Particle mote{};
    reset_particle_record(&mote);
    mote.kind = ParticleKind::landscape_mote;
    mote.zone = zone_index;
    mote.group = particle_group_landscape;
    mote.spawns_child = 0;
    mote.follows_landscape = 1;
    mote.position[0] = x;
    mote.position[1] = y;
    mote.position[2] = height;
    // Rotates the shore direction b by turn and scales it by speed; b = (1, 0) with turn 0 gives
    // velocity (speed, 0).
    mote.velocity[0] = (b.x * std::cos(turn) - b.y * std::sin(turn)) * speed;
    mote.velocity[1] = (b.x * std::sin(turn) + b.y * std::cos(turn)) * speed;
    mote.velocity[2] = 0.0f;
    // Draws above 7/9 hit the cap and give white.
    const float grey = std::min(0.3f + 0.9f * take_random_unit(), 1.0f);
    mote.colour[0] = mote.colour[1] = mote.colour[2] = grey;
    // The draw is still taken so the later draws keep their place in the stream.
    take_random_int();  // made and discarded
    mote.list = take_random_unit() < 0.1f ? landscape_mote_satellites : 0;
    mote.life = 1.0f;
    mote.child_threshold = 0.5f;
    mote.child_life_gain = 0.5f;
    mote.child_turn = 0.0f;
    mote.random_turn = 1;
    mote.decay = 0.004f;
    spawn_particle(&ambient_particles, &mote, zone_index);
}

}  // namespace

void emit_landscape_particles(Landscape* landscape, int32_t, float height, int32_t zone_index, Particle*,
                              float phase) {
    const Landscape& land = *landscape;
    for (int32_t tile = 0; tile < tiles_per_side * tiles_per_side; ++tile) {
        if (!land.landscape_tile_visible[tile]) continue;
        // The limit is checked once per tile, so one tile's visits can carry the live count past
        // it.
        if (read_particle_group_live(ambient_particles, particle_group_landscape) > landscape_mote_group_limit)
            continue;
        const int32_t count = land.tile_cell_counts[tile];
        if (count < 1) continue;
        // Example: 100 cells give stride 10 / 2 = 5, so each frame visits every fifth cell
        // starting at frame_counter % 5, covering the tile in five frames; tiles with fewer than 4
        // cells get stride 0 and never emit.
        const int32_t stride = int32_t(std::floor(std::sqrt(double(count)))) / 2;
        if (stride == 0) continue;
        const int32_t first = int32_t(frame_counter % uint32_t(stride));
        if (first >= count) continue;
        for (int32_t n = first; n < count; n += stride)
            visit_cell(land, land.tile_cells[tile][n], height, zone_index, phase);
    }
}
