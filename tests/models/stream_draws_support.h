// Test helper: counts the random draws an operation takes, however many (a table-mode cursor
// wraps at 100,000).
#pragma once

#include <cstdint>

#include "math/random_stream.h"

// Steps the live generator from state `from` until it reaches `to`: the number of values
// drawn between the two, or -1 beyond `limit` (the generator's period is 2^32).
inline int64_t count_live_steps(uint32_t from, uint32_t to, int64_t limit = 100000000) {
    uint32_t s = from;
    for (int64_t n = 0; n <= limit; ++n) {
        if (s == to) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

struct StreamDraws {
    int64_t live;         // draws in live mode after crt_srand(seed)
    uint32_t table_moves; // cursor moves in table mode from cursor 0 (live draws mod 100,000
                          // when every draw, on any thread, went through the stream)
};

// Runs `op` twice: live after crt_srand(seed), then in table mode from cursor 0 over a table
// filled after crt_srand(table_seed). Leaves the stream live.
template <class Op>
StreamDraws measure_stream_draws(Op op, uint32_t seed = 123456, uint32_t table_seed = 7) {
    StreamDraws out{};
    crt_srand(table_seed);
    fill_random_table();
    set_live_rand(false);
    set_random_cursor(0);
    op();
    out.table_moves = get_random_cursor();
    set_live_rand(true);
    set_random_cursor(0);
    crt_srand(seed);
    op();
    out.live = count_live_steps(seed, crt_rand_state);
    return out;
}
