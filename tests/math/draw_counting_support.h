// Test helper: puts the random stream in table mode with chosen next draws, restoring the
// mode and cursor afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "math/random_stream.h"

struct MathDrawsFixture : ::testing::Test {
    void SetUp() override {
        saved_live_ = random_stream.use_live_rand.load();
        saved_cursor_ = get_random_cursor();
    }
    void TearDown() override {
        set_live_rand(saved_live_ != 0);
        set_random_cursor(saved_cursor_);
    }
    // The next table draws return `values` in order; later entries keep whatever they hold.
    void queue_draws(const std::vector<int32_t>& values) {
        set_live_rand(false);
        set_random_cursor(0);
        for (size_t i = 0; i < values.size(); ++i) random_stream.random_table[1 + i] = values[i];
    }
    // Draws taken since the last queue_draws.
    uint32_t draws_taken() const { return get_random_cursor(); }

    uint8_t saved_live_ = 1;
    uint32_t saved_cursor_ = 0;
};

// Live draws taken on this thread between two states of the live generator: the number of
// generator steps from `from` to `to`, or -1 when more than `limit`.
inline int64_t live_draws_between(uint32_t from, uint32_t to, int64_t limit = 100000000) {
    int64_t n = 0;
    for (uint32_t s = from; s != to; s = s * 214013u + 2531011u)
        if (++n > limit) return -1;
    return n;
}
