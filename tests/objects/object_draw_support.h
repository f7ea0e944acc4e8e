// Shared by the object drawer tests: recognisable stand-in ids for every list table the
// drawers call (restored afterwards), a recorded pass into a vector of ops, and draw counts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/layer_state_support.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"

namespace objtest {

// Stand-in ids: single lists 101.., families by their first id, library tables by formula.
constexpr int32_t id_disc_large = 101, id_circle = 102, id_disc = 103, id_circle_outline = 104, id_star = 105,
                  id_spiral = 106, id_wire_sphere = 107, id_radial_ring = 108, id_band_strip = 109,
                  id_parabola = 110, id_stippled_circle = 111, id_triangle_ring = 112, id_triangle = 113;
// The families are 100 apart. Each table is filled as first + i, so families cannot overlap while
// each holds at most 100 entries.
constexpr int32_t id_sine_waves = 200, id_ripple_ribbons = 300, id_ripple_arcs = 400, id_ribbons = 500,
                  id_tick_grids = 600, id_point_rings = 700, id_line_lattices = 800, id_doodles = 900;
// Each formula gets its own range. For example, id_object(2, 5) is 10305, and id_swarm(7, 3, 4) is
// 607304.
inline int32_t id_object(int32_t group, int32_t index) { return 10000 + group * 150 + index; }
inline int32_t id_impostor(int32_t level, int32_t slot) { return 100000 + level * 10000 + slot; }
inline int32_t id_branching(int32_t bank, int32_t kind, int32_t entry) { return 200000 + bank * 1000 + kind * 100 + entry; }
inline int32_t id_ribbon_chain(int32_t level, int32_t chain, int32_t v) { return 300000 + level * 1000 + chain * 100 + v; }
inline int32_t id_curve_slot(int32_t slot) { return 400000 + slot; }
inline int32_t id_curve_chain(int32_t chain, int32_t style) { return 500000 + chain * 10 + style; }
inline int32_t id_swarm(int32_t level, int32_t kind, int32_t v) { return 600000 + level * 1000 + kind * 100 + v; }

// Object bounds of the stand-ins: 40 wide, 20 high.
constexpr float object_width = 40.0f, object_height = 20.0f;

// Byte copies of the tables and records a fixture overwrites, put back (last kept first)
// when it is destroyed, so that no test leaves its stand-ins to the tests after it.
class KeptTables {
public:
    KeptTables() = default;
    // The copies are restored newest first, so if a table was kept twice, its oldest bytes are
    // written last and win.
    ~KeptTables() {
        for (auto k = kept.rbegin(); k != kept.rend(); ++k) std::memcpy(k->address, k->bytes.data(), k->bytes.size());
    }
    KeptTables(const KeptTables&) = delete;
    KeptTables& operator=(const KeptTables&) = delete;

    template <class T>
    T& keep(T& table) {
        // Tables are restored with memcpy, so only trivially copyable types are accepted.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* first = reinterpret_cast<const unsigned char*>(&table);
        // keep stores the address and a byte copy, then returns the same table so the caller can
        // fill it in one expression.
        kept.push_back(Kept{&table, std::vector<unsigned char>(first, first + sizeof table)});
        return table;
    }

private:
    struct Kept {
        void* address;
        std::vector<unsigned char> bytes;
    };
    std::vector<Kept> kept;
};

// The constructor keeps every list table the drawers call and fills it with the ids above. When
// the object is destroyed, its KeptTables member writes all of them back.
class StandInLists {
public:
    StandInLists() {
        save_and_set(disc_list_large, id_disc_large);
        save_and_set(circle_list, id_circle);
        save_and_set(disc_list, id_disc);
        save_and_set(circle_outline_list, id_circle_outline);
        save_and_set(star_list, id_star);
        save_and_set(spiral_line_list, id_spiral);
        save_and_set(wire_sphere_list, id_wire_sphere);
        save_and_set(radial_ring_list, id_radial_ring);
        save_and_set(band_strip_list, id_band_strip);
        save_and_set(parabola_list, id_parabola);
        save_and_set(stippled_circle_list, id_stippled_circle);
        save_and_set(triangle_ring_list, id_triangle_ring);
        save_and_set(triangle_list, id_triangle);
        save_and_set(sine_wave_lists, id_sine_waves);
        save_and_set(ripple_ribbon_lists, id_ripple_ribbons);
        save_and_set(ripple_arc_lists, id_ripple_arcs);
        save_and_set(ribbon_lists, id_ribbons);
        save_and_set(tick_grid_lists, id_tick_grids);
        save_and_set(point_ring_lists, id_point_rings);
        save_and_set(line_lattice_lists, id_line_lattices);
        save_and_set(doodle_lists, id_doodles);
        ModelLibrary& m = model_library;
        // The slot index k comes from the pointer difference. Only list_ids[1] is replaced, and
        // each end point is set to (1, 0, 0).
        for (CurveSlot& slot : kept.keep(m.curve_slots)) {
            const int32_t k = int32_t(&slot - m.curve_slots);
            slot.list_ids[1] = id_curve_slot(k);
            slot.end_point = Vec3{1.0f, 0.0f, 0.0f};
        }
        kept.keep(m.object_list_ids);
        // The loops go up to library_group_rows and library_object_slots, exactly as the
        // ModelLibrary tables are declared.
        for (int32_t g = 0; g < library_group_rows; ++g)
            for (int32_t i = 0; i < library_group_objects; ++i) m.object_list_ids[g][i] = id_object(g, i);
        kept.keep(m.impostor_list_ids);
        for (int32_t l = 0; l < 7; ++l)
            for (int32_t k = 0; k < library_object_slots; ++k) m.impostor_list_ids[l][k] = id_impostor(l, k);
        kept.keep(m.branching_list_ids);
        for (int32_t b = 0; b < 2; ++b)
            for (int32_t k = 0; k < 5; ++k)
                for (int32_t e = 0; e < 30; ++e) m.branching_list_ids[b][k][e] = id_branching(b, k, e);
        kept.keep(m.ribbon_chain_list_ids);
        for (int32_t l = 0; l < 8; ++l)
            for (int32_t c = 0; c < 8; ++c)
                for (int32_t v = 0; v < 20; ++v) m.ribbon_chain_list_ids[l][c][v] = id_ribbon_chain(l, c, v);
        kept.keep(m.curve_chain_lists_a);
        for (int32_t c = 0; c < 20; ++c)
            for (int32_t s = 0; s < 4; ++s) m.curve_chain_lists_a[c][s] = id_curve_chain(c, s);
        kept.keep(m.swarm_list_ids);
        for (int32_t l = 0; l < 8; ++l)
            for (int32_t k = 0; k < 8; ++k)
                for (int32_t v = 0; v < 50; ++v) m.swarm_list_ids[l][k][v] = id_swarm(l, k, v);
        // Every object's bounds become -20..20 by -10..10, which matches object_width and
        // object_height.
        for (RectRecord& r : kept.keep(m.object_bounds)) make_rect(&r, -20.0f, -10.0f, 20.0f, 10.0f);
    }

private:
    KeptTables kept;

    template <size_t N>
    void save_and_set(int32_t (&table)[N], int32_t first) {
        kept.keep(table);
        for (size_t i = 0; i < N; ++i) table[i] = first + int32_t(i);
    }
};

// Records `draw` as one pass from the identity and returns the ops it left in the queue.
inline std::vector<RenderOp> record(const std::function<void()>& draw) {
    // The queue is emptied first, and deferred mode is switched off afterwards so that later GL
    // calls are made directly again.
    reset_render_pass();
    load_identity_current_matrix();
    deferred_draw_mode = 1;
    draw();
    deferred_draw_mode = 0;
    return std::vector<RenderOp>(render_queue, render_queue + queue_length.load());
}

// The list ids of the call_list ops, in order.
inline std::vector<int32_t> list_calls(const std::vector<RenderOp>& ops) {
    std::vector<int32_t> ids;
    for (const RenderOp& op : ops)
        if (op.op == call_list) ids.push_back(op.value);
    return ids;
}

// Counts the ops whose code is code.
inline int32_t count_ops(const std::vector<RenderOp>& ops, uint8_t code) {
    int32_t n = 0;
    for (const RenderOp& op : ops) n += op.op == code;
    return n;
}

// Draws taken by `draw`, live from a fixed seed.
inline int64_t draws_of(const std::function<void()>& draw, uint32_t seed = 909808) {
    // After draw runs, the linear congruential step is replayed from seed until it reaches
    // crt_rand_state, and the steps are counted. Zero means draw took no random numbers. If the
    // state is never reached, the count stops at 10,000,000.
    set_live_rand(true);
    crt_srand(seed);
    draw();
    uint32_t s = seed;
    int64_t n = 0;
    while (s != crt_rand_state && n < 10000000) s = s * 214013u + 2531011u, ++n;
    return n;
}

// Recorded and counted in one go.
struct Recorded {
    std::vector<RenderOp> ops;
    int64_t draws;
};
inline Recorded record_counted(const std::function<void()>& draw, uint32_t seed = 909808) {
    Recorded r;
    // record runs inside draws_of, so the ops and the draw count come from one run started from
    // the same seed.
    r.draws = draws_of([&] { r.ops = record(draw); }, seed);
    return r;
}

}  // namespace objtest
