/*
 * Compiles two display lists for each blob class and blob, a "mark" list and a "curve" list, into
 * the world's mark ring. The mark list draws 3 (class + 1) swarm pieces, and the curve list draws
 * 5 (class + 1) curve pieces. build_blob_display_lists must run before any draw. draw_mark_blob
 * picks lists by the entry's size class and seed and draws them under colour-mask and stencil
 * state. draw_marks_with_key draws each entry filed under a key in one zone.
 */
#include "objects/mark_blobs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "objects/part_clock.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t swarm_level = 7;
constexpr int32_t swarm_kind = 3;
constexpr int32_t swarm_variants = 50;
constexpr int32_t curve_directions = 8;
constexpr int32_t curve_pieces = 48;
constexpr int32_t coarsest_curve_list = 3;
constexpr int32_t last_stage = blob_classes - 1;

// Piece j's turn: the same in every blob of every class.
void turn_blob_piece(int32_t j) {
    // The axis and angle depend only on j, so piece j turns alike in every blob; blobs differ by
    // swarm variant alone.
    const float e = seeded_unit_value(&model_library, static_cast<uint32_t>(j), 1);
    const float h = seeded_unit_value(&model_library, static_cast<uint32_t>(j + 303), 1);
    const float o = seeded_unit_value(&model_library, static_cast<uint32_t>(j + 909), 1);
    Vec3 axis{e, h, o};
    const float length = std::sqrt(dot3(axis, axis));
    // A near-zero axis falls back to x so the rotation stays defined.
    axis = length < 1e-5f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{e / length, h / length, o / length};
    rotate_matrix(360.0f * e, axis.x, axis.y, axis.z);
}

void compile_mark_blob(int32_t blob_class, int32_t b) {
    const int32_t n = 3 * (blob_class + 1);
    push_matrix();
    for (int32_t j = 0; j < n; ++j) {
        push_matrix();
        turn_blob_piece(j);
        call_display_list(model_library.swarm_list_ids[swarm_level][swarm_kind][b % swarm_variants]);
        pop_matrix();
    }
    pop_matrix();
}

void compile_curve_blob(int32_t blob_class, int32_t b) {
    const int32_t n = 5 * (blob_class + 1);
    push_matrix();
    for (int32_t j = 0; j < n; ++j) {
        const int32_t start = (b + j) % curve_directions;
        const int32_t end = (b + j + 3) % curve_directions;
        // Example: b = 5 and j = 15 give 5 + 30 - 14 = 21.
        const int32_t piece = (b + 2 * j - 14 * (j / 14)) % curve_pieces;
        const CurveSlot& slot = model_library.curve_slots[(start * curve_directions + end) * curve_pieces + piece];
        push_matrix();
        call_display_list(slot.list_ids[coarsest_curve_list]);
        pop_matrix();
    }
    pop_matrix();
}

template <class Compile>
void compile_blob_list(int32_t* id, Compile compile) {
    *id = static_cast<int32_t>(glGenLists(1));
    open_guarded_list(static_cast<uint32_t>(*id));
    compile();
    close_guarded_list();
}

// Folds negative seeds into range: seed -3 gives blobs_per_class - 3.
int32_t blob_index(int32_t seed) { return ((seed % blobs_per_class) + blobs_per_class) % blobs_per_class; }

}  // namespace

void build_blob_display_lists(World* w) {
    MarkRing& ring = w->mark_ring;
    for (int32_t c = 0; c < blob_classes; ++c)
        for (int32_t b = 0; b < blobs_per_class; ++b)
            compile_blob_list(&ring.mark_blob_lists[c][b], [&] { compile_mark_blob(c, b); });
    for (int32_t c = 0; c < blob_classes; ++c)
        for (int32_t b = 0; b < blobs_per_class; ++b)
            compile_blob_list(&ring.curve_blob_lists[c][b], [&] { compile_curve_blob(c, b); });
}

void draw_mark_blob(const MarkEntry* m, bool with_origin) {
    const PartClock clock(part_mark_blobs, m);
    float p[3] = {m->position[0], m->position[1], m->position[2]};
    if (with_origin && m->zone)
        for (int32_t k = 0; k < 3; ++k) p[k] += m->zone->header.origin[k];
    // The sphere uses the position before the lift below, with radius size.
    if (!world.culling_off && !test_sphere_in_frustum(&world, p, m->size)) return;
    p[2] += 0.5f * m->size + 5.0f;
    const int32_t stage = std::clamp(static_cast<int32_t>(m->size_class), 0, last_stage);
    // Example: stage 7 gives f = 2.
    const float f = 1.0f + static_cast<float>(stage) / 7.0f;
    // The random draw is taken even when the kind check below returns early. The intensity is 0.2
    // to 0.7, red by default; seeds with remainder 3 modulo 5 add green and remainder 4 gives
    // blue.
    const float c = 0.5f * take_random_unit() + 0.2f;
    float seed_colour[3] = {c, 0.0f, 0.0f};
    if (m->seed % 5 == 3) seed_colour[1] = c;
    if (m->seed % 5 == 4) seed_colour[0] = 0.0f, seed_colour[2] = c;
    const MarkRing& ring = world.mark_ring;
    const int32_t blob = blob_index(m->seed);
    const int32_t curve = blob_index(m->seed + 808);
    if (m->kind != 1 && m->kind != 2) return;
    push_matrix();
    translate_matrix(p[0], p[1], p[2]);
    scale_matrix(f * m->scale[0], f * m->scale[1], f * m->scale[2]);
    if (m->kind == 1) {
        // The mark list writes no colour here. The black curve list then draws, and the
        // seed-coloured curve list follows under the stencil test.
        set_color_mask(0, 0, 0, 0);
        call_display_list(ring.mark_blob_lists[stage][blob]);
        set_color_mask(1, 1, 1, 1);
        set_gl_color(0.0f, 0.0f, 0.0f);
        call_display_list(ring.curve_blob_lists[stage][blob]);
        set_gl_color(seed_colour[0], seed_colour[1], seed_colour[2]);
        enable_gl_cap(GL_STENCIL_TEST);
        scale_matrix(0.666f, 0.666f, 3.0f);
    } else {
        // Entries whose seeded value is even add a pulsing grey mark list (at most 0.333) from the
        // coarser class stage / 3.
        if (seeded_value(m->seed) % 2 == 0) {
            const float g = 0.333f * std::fabs(std::sin(6.283f * unit_from_draw(m->seed) + 6.283f * animation_phase[1]));
            set_gl_color(g, g, g);
            call_display_list(ring.mark_blob_lists[stage / 3][blob]);
        }
        set_gl_color(0.0f, 0.0f, 0.0f);
        call_display_list(ring.curve_blob_lists[stage][blob]);
        enable_gl_cap(GL_STENCIL_TEST);
        scale_matrix(0.666f, 0.666f, 3.0f);
        set_gl_color(seed_colour[0], seed_colour[1], seed_colour[2]);
    }
    // Both kinds end with the curve picked by seed + 808 at class stage / 3, inside the 0.666 x
    // 0.666 x 3 scale.
    call_display_list(ring.curve_blob_lists[stage / 3][curve]);
    disable_gl_cap(GL_STENCIL_TEST);
    pop_matrix();
}

bool draw_marks_with_key(MarkRing* ring, int32_t key, int32_t zone_index) {
    if (zone_index < 0 || zone_index >= zone_count) return false;
    // Entries under this key in this zone are found by key; each hit's value indexes the zone's
    // entries.
    const auto range = ring->key_indexes[zone_index].equal_range(key);
    bool any = false;
    for (auto it = range.first; it != range.second; ++it) {
        draw_mark_blob(&ring->entries[zone_index][it->second], false);
        any = true;
    }
    // True when any entry matched, even if every one was culled.
    return any;
}
