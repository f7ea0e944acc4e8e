// Shared steps of the texture generators: rows computed in parallel chunks with the loading
// screen's codes shown between the chunks, in the order a row-by-row walk shows them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "models/model_library.h"

// fn(row) for rows first..last-1, `chunk` rows at a time in parallel; before a chunk, `code`
// once for each of its rows that is a multiple of `every` (every 0: no code).
template <class Fn>
void run_row_chunks(int32_t first, int32_t last, int32_t chunk, int32_t every, int32_t code, Fn fn) {
    for (int32_t c0 = first; c0 < last; c0 += chunk) {
        const int32_t c1 = std::min(c0 + chunk, last);
        if (every > 0)
            for (int32_t r = c0; r < c1; ++r)
                if (r % every == 0) show_model_progress(code);
#pragma omp parallel for schedule(dynamic, 1)
        for (int32_t r = c0; r < c1; ++r) fn(r);
    }
}

// 0..1, with NaN as 0.
inline float clamp_unit(float v) {
    if (!(v == v)) return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
