/*
 * Resolves contacts between craft in a zone, both along this step's moves and between craft that
 * already overlap. collide_craft_swept first resets settled and move_fraction for each live craft.
 * It then builds each craft's candidate list in craft_pair_table, which the sweeps read, so the
 * list must come first. It then finds first contacts, by sampling in goal mode or by solving a
 * quadratic otherwise. Last, it adds the whole move to the impulse and cuts the move to the
 * fraction reached. contact_craft_pairs pushes overlapping craft apart and uses per-pass stamps so
 * a craft already pushed holds still for later pairs. bounce_craft_pairs gives approaching craft
 * that are close together opposite pushes along the line between them and settles both.
 */
#include "game/craft_contacts.h"

#include <algorithm>
#include <cmath>

#include "game/craft_motion.h"
#include "math/geometry.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

enum class HeightRule { above_ground, altitude };

// The pair's heights are close enough for contact; the player's slot carries its absolute
// height, a craft its height above the ground under it.
bool heights_meet(const Craft& a, const Craft& b, bool a_player, bool b_player, HeightRule rule) {
    double dz;
    // The player's height is absolute, so the other craft's ground height is added before
    // comparing.
    if (b_player) dz = double(a.height) + double(a.ground_height) - double(b.height);
    else if (a_player) dz = double(a.height) - (double(b.height) + double(b.ground_height));
    else if (rule == HeightRule::above_ground) dz = double(a.height) - double(b.height);
    else dz = (double(a.height) + double(a.ground_height)) - (double(b.height) + double(b.ground_height));
    // The heights meet when they differ by at most 1.3 times the summed radii. Radii of 10 and 10
    // allow up to 26.
    return std::fabs(dz) <= 1.3 * (double(a.radius) + double(b.radius));
}

bool in_play(const Craft& c) { return !c.dead && !c.dying; }

struct Pairing {
    bool with_player;
    int32_t player_slot;
    // With with_player false, no slot counts as the player.
    bool player(int32_t i) const { return with_player && i == player_slot; }
};

// The distance at which the paths of i and j come closest: positions of settled craft, the
// mover's segment against a settled one, or two segments.
float measure_path_gap(const Craft& a, const Craft& b) {
    const Vec2 a1 = add_vec2(a.position, a.move), b1 = add_vec2(b.position, b.move);
    if (a.settled && b.settled) return measure_distance2(a.position, b.position);
    if (a.settled) return measure_point_segment_distance(b.position, b1, a.position);
    if (b.settled) return measure_point_segment_distance(a.position, a1, b.position);
    float d, s, t;
    measure_segment_distance2(a.position, a1, b.position, b1, &d, &s, &t);
    return d;
}

void list_swept_candidates(Zone* z, const Pairing& p) {
    const int32_t n = z->craft_count;
    for (int32_t i = 0; i < n; ++i) {
        // The count is reset for every craft, so dead or dying craft end with empty lists. Each
        // meeting pair is listed under both of its craft.
        z->craft_pair_counts[i] = 0;
        const Craft& a = z->craft[i];
        if (!in_play(a)) continue;
        for (int32_t j = 0; j < n; ++j) {
            const Craft& b = z->craft[j];
            if (j == i || !in_play(b) || !heights_meet(a, b, p.player(i), p.player(j), HeightRule::altitude)) continue;
            // Radii of 5 and 5 make craft candidates when their paths come within 11.
            if (measure_path_gap(a, b) < (a.radius + b.radius) * 1.1f)
                z->craft_pair_table[i][z->craft_pair_counts[i]++] = j;
        }
    }
}

// Both craft stop at fraction f of their moves where they were still moving.
void settle_pair(Craft* a, Craft* b, float f) {
    if (!a->settled) a->move_fraction = f;
    if (!b->settled) b->move_fraction = f;
    a->settled = b->settled = 1;
    // The clamp matters for a contact at the first sample, where ft − 0.03 is −0.03.
    a->move_fraction = std::clamp(a->move_fraction, 0.0f, 1.0f);
    b->move_fraction = std::clamp(b->move_fraction, 0.0f, 1.0f);
}

bool closing(Vec2 da, Vec2 db, Vec2 pa, Vec2 pb) {
    // This holds only when b's displacement relative to a, taken along the unit vector from a to
    // b, is −0.1 or less, so b is closing in by at least that much.
    return dot2(sub_vec2(db, da), unit_vec2_of(sub_vec2(pb, pa))) <= -0.1f;
}

// Goal mode: the moves sampled at 34 fractions.
void sweep_sampled(Zone* z) {
    const int32_t n = z->craft_count;
    // All craft advance together sample by sample at t = 0, 0.03 … 0.99. A settled partner stands
    // at its stored fraction.
    for (double t = 0.0; t < 0.9999999; t += 0.03) {
        const float ft = static_cast<float>(t);
        for (int32_t i = 0; i < n; ++i) {
            Craft* a = &z->craft[i];
            if (a->dead || a->settled) continue;
            const Vec2 da = scale_vec2(a->move, ft);
            const Vec2 pa = add_vec2(a->position, da);
            bool met = false;
            for (int32_t k = 0; k < z->craft_pair_counts[i] && !met; ++k) {
                Craft* b = &z->craft[z->craft_pair_table[i][k]];
                if (!in_play(*b)) continue;
                const Vec2 db = scale_vec2(b->move, b->settled ? b->move_fraction : ft);
                const Vec2 pb = add_vec2(b->position, db);
                // The contact test is looser than the candidate test: the radii plus 4, and the
                // craft must be closing.
                if (measure_distance2(pa, pb) > a->radius + 2.0f + b->radius + 2.0f || !closing(da, db, pa, pb)) continue;
                // Backing up one sample leaves both craft just short of the contact.
                settle_pair(a, b, ft - 0.03f);
                met = true;
            }
            // A craft that never meets anything ends at about 0.99, the last sample, so its move
            // is cut slightly.
            if (!met) a->move_fraction = ft;
        }
    }
}

// Infection mode: the first contact along the moves, solved. The solve starts from where the
// craft stand, as the goal mode's samples do: started from the ends of the moves it would look
// at the next step's path, miss craft that meet within this one and stop craft short of a
// contact still ahead.
void sweep_solved(Zone* z) {
    const int32_t n = z->craft_count;
    for (int32_t i = 0; i < n; ++i) {
        Craft* a = &z->craft[i];
        if (a->dead || a->settled) continue;
        for (int32_t k = 0; k < z->craft_pair_counts[i]; ++k) {
            Craft* b = &z->craft[z->craft_pair_table[i][k]];
            if (!in_play(*b)) continue;
            const Vec2 da = scale_vec2(a->move, a->move_fraction), db = scale_vec2(b->move, b->move_fraction);
            const Vec2 w = sub_vec2(a->position, b->position), v = sub_vec2(da, db);
            const float reach = 1.1f * a->radius + 1.1f * b->radius;
            // These are the coefficients of |w + s·v|² = reach², the fraction s at which the
            // centres are exactly reach apart. Example: w = (30,0), v = (−20,0) and reach 11 give
            // s = (1200 − 440)/800 = 0.95.
            const float qa = dot2(v, v), qb = 2.0f * dot2(w, v), qc = dot2(w, w) - reach * reach;
            const float disc = qb * qb - 4.0f * qa * qc;
            // With no relative motion, or paths that never come within reach, there is no contact.
            if (qa <= 0.0f || disc < 0.0f) continue;
            const float s = (-qb - std::sqrt(disc)) / (2.0f * qa);
            // A negative smaller root covers pairs that already overlap, and those are skipped.
            if (s < 0.0f || s > 1.0f || !closing(da, db, a->position, b->position)) continue;
            settle_pair(a, b, s);
            // The craft stops at the first listed contact that qualifies, not necessarily the
            // earliest one in time.
            break;
        }
    }
}

}  // namespace

bool collide_craft_pair(Craft* a, Craft* b, bool a_fixed, bool b_fixed) {
    Vec2 ab = sub_vec2(b->position, a->position), ba = sub_vec2(a->position, b->position);
    // When the centres coincide, the two directions are replaced by different axes, so the gap is
    // taken as 1 and the pushes go along x and y.
    if (static_cast<double>(measure_length2(ab)) < 1e-5 || static_cast<double>(measure_length2(ba)) < 1e-5) {
        ab = Vec2{1.0f, 0.0f};
        ba = Vec2{0.0f, 1.0f};
    }
    // Radii of 4 and 4 give a contact distance of 10. A gap of 6 means an overlap of 2 each, or 4
    // for one craft when the other is fixed.
    const float contact = (a->radius + 1.0f) + (b->radius + 1.0f);
    const float gap = measure_length2(ab);
    if (gap >= contact) return false;
    const float overlap = (contact - gap) * 0.5f;
    const Vec2 to_b = unit_vec2_of(ab), to_a = unit_vec2_of(ba);
    // Two fixed craft still count as touching, but neither moves.
    if (a_fixed && b_fixed) return true;
    const float push_a = b_fixed ? 2.0f * overlap : overlap;
    const float push_b = a_fixed ? 2.0f * overlap : overlap;
    if (!a_fixed) a->position = add_vec2(a->position, scale_vec2(to_a, push_a));
    if (!b_fixed) b->position = add_vec2(b->position, scale_vec2(to_b, push_b));
    return true;
}

void contact_craft_pairs(Zone* z, Craft* craft, int32_t count, int32_t player_slot, bool with_player) {
    const Pairing p{with_player, player_slot};
    // A fresh pass number makes earlier stamps stale, so the stamps never need clearing.
    const int32_t pass = ++z->contact_step;
    // Indices at or above zone_actor_limit are never stamped, so they are never fixed by a stamp.
    auto stamped = [&](int32_t i) { return i < zone_actor_limit && z->contact_stamps[i] == pass; };
    auto stamp = [&](int32_t i) {
        if (i < zone_actor_limit) z->contact_stamps[i] = pass;
    };
    for (int32_t i = 0; i < count; ++i) {
        // Only j > i is tried, so each pair is resolved once. The indices and the player slot
        // refer to the craft array passed in.
        for (int32_t j = i + 1; j < count; ++j) {
            Craft* a = &craft[i];
            Craft* b = &craft[j];
            if (a->dead || b->dead || !heights_meet(*a, *b, p.player(i), p.player(j), HeightRule::above_ground)) continue;
            // The player, a craft already pushed this pass and a wall-held craft all stay put, so
            // later overlaps push only the other craft.
            const bool a_fixed = p.player(i) || stamped(i) || a->wall_held;
            const bool b_fixed = p.player(j) || stamped(j) || b->wall_held;
            if (!collide_craft_pair(a, b, a_fixed, b_fixed)) continue;
            stamp(i);
            stamp(j);
        }
    }
}

void bounce_craft_pairs(Zone* z, bool with_player, int32_t player_slot) {
    const Pairing p{with_player, player_slot};
    const int32_t n = z->craft_count;
    for (int32_t i = 0; i < n; ++i) {
        Craft* a = &z->craft[i];
        if (a->dead || a->settled) continue;
        for (int32_t j = 0; j < n; ++j) {
            Craft* b = &z->craft[j];
            if (j == i || b->dead || !heights_meet(*a, *b, p.player(i), p.player(j), HeightRule::above_ground)) continue;
            const Vec2 d = sub_vec2(b->position, a->position);
            const float gap = measure_length2(d);
            // Radii of 9 and 9 bounce within 20, since 2·9/9 = 2 is added to the sum.
            if (gap > a->radius + b->radius + 2.0f * a->radius / 9.0f || static_cast<double>(gap) < 1e-5) continue;
            const Vec2 n_ab = unit_vec2_of(d);
            // A pair that is not closing is skipped.
            if (dot2(sub_vec2(b->move, a->move), n_ab) >= 0.0f) continue;
            // The push is the sum of both moves' normal components plus 0.1. Once a craft is
            // settled its move no longer changes, but its later partners can still be pushed.
            const double s = double(std::fabs(dot2(a->move, n_ab))) + double(std::fabs(dot2(b->move, n_ab))) + 0.1;
            const Vec2 push = scale_vec2(n_ab, static_cast<float>(s));
            if (!b->settled) b->move = add_vec2(b->move, push);
            if (!a->settled) a->move = sub_vec2(a->move, push);
            a->settled = b->settled = 1;
        }
    }
}

void collide_craft_swept(Zone* z, bool with_player, int32_t player_slot) {
    const int32_t n = z->craft_count;
    for (int32_t i = 0; i < n; ++i) {
        Craft& c = z->craft[i];
        if (c.dead) continue;
        c.settled = 0;
        // Goal sampling raises the fraction from 0. The solver starts at the full move and cuts it
        // only at a contact.
        c.move_fraction = game_mode == GameMode::goal ? 0.0f : 1.0f;
        // A craft that barely moves settles at once. In goal mode it keeps fraction 0, so its move
        // becomes zero.
        if (static_cast<double>(measure_length2(c.move)) < 0.001) c.settled = 1;
    }
    list_swept_candidates(z, Pairing{with_player, player_slot});
    if (game_mode == GameMode::goal) sweep_sampled(z);
    else sweep_solved(z);
    for (int32_t i = 0; i < n; ++i) {
        Craft& c = z->craft[i];
        if (c.dead) continue;
        // The impulse takes the whole move before the move is cut to the fraction reached.
        c.impulse = add_vec2(c.impulse, c.move);
        c.move = scale_vec2(c.move, c.move_fraction);
    }
}
