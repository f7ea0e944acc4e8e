// Shared by the overlay, line-effect and mote tests: recorded list calls and capability ops,
// and table-mode random draws that the tests count.
#pragma once

#include <cstdint>
#include <vector>

#include "gl/render_queue.h"
#include "hud_test_support.h"
#include "math/random_stream.h"

namespace overlaytest {

inline std::vector<RenderOp> calls_of(const std::vector<RenderOp>& ops, int32_t list) {
    std::vector<RenderOp> out;
    for (const RenderOp& op : ops)
        if (op.op == call_list && op.value == list) out.push_back(op);
    return out;
}

inline int32_t count_cap_ops(const std::vector<RenderOp>& ops, uint8_t code, int32_t cap) {
    int32_t n = 0;
    for (const RenderOp& op : ops) n += op.op == code && op.param == cap;
    return n;
}

// Table mode from the start of the table, so get_random_cursor() counts the draws. `values`
// become the first entries; with `spread` the next 4,000 entries get spread values of the
// program's rule (the table may be empty in a test program). Everything comes back after.
struct OverlayTableDraws {
    static constexpr int32_t spread_count = 4000;
    uint8_t saved_live;
    std::vector<int32_t> saved;
    explicit OverlayTableDraws(const std::vector<int32_t>& values = {}, bool spread = false)
        : saved_live(random_stream.use_live_rand.load()) {
        set_live_rand(false);
        set_random_cursor(0);
        const size_t n = spread ? size_t(spread_count) : values.size();
        uint32_t state = 12345;
        for (size_t i = 0; i < n; ++i) {
            saved.push_back(random_stream.random_table[i + 1]);
            state = state * 214013u + 2531011u;
            random_stream.random_table[i + 1] = i < values.size() ? values[i] : int32_t((state >> 16) & 32767u);
        }
    }
    ~OverlayTableDraws() {
        for (size_t i = 0; i < saved.size(); ++i) random_stream.random_table[i + 1] = saved[i];
        set_live_rand(saved_live != 0);
    }
};

}  // namespace overlaytest
