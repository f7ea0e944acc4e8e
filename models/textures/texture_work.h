// Shared steps of the texture generators: rows computed in parallel chunks with the loading
// screen's codes shown between the chunks, in the order a row-by-row walk shows them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "models/model_library.h"

// Shows a loading-screen code; on the thread that makes pictures ahead, keeps it for the GL
// thread to show when it takes the picture.
void show_texture_progress(int32_t code);

// `code` once for each row first..last-1 that is a multiple of `every` (every 0: none).
inline void show_row_codes(int32_t first, int32_t last, int32_t every, int32_t code) {
    if (every > 0)
        for (int32_t r = first; r < last; ++r)
            if (r % every == 0) show_texture_progress(code);
}

// fn(row) for rows first..last-1, `chunk` rows at a time in parallel; before a chunk, the codes
// of its rows as show_row_codes gives them.
template <class Fn>
void run_row_chunks(int32_t first, int32_t last, int32_t chunk, int32_t every, int32_t code, Fn fn) {
    for (int32_t c0 = first; c0 < last; c0 += chunk) {
        const int32_t c1 = std::min(c0 + chunk, last);
        show_row_codes(c0, c1, every, code);
#pragma omp parallel for schedule(dynamic, 1)
        for (int32_t r = c0; r < c1; ++r) fn(r);
    }
}

// The pictures start_texture_prework makes ahead, in the order it makes them. The fields are
// made without codes: their takers show them with show_row_codes.
enum class PreparedPicture : int32_t { field_1024, wave, field_4096, detail };
// The picture once it is ready, the codes of its making shown as it goes; null when no
// prework was started. The pixels stay until release_prepared_pictures.
const uint8_t* take_prepared_picture(PreparedPicture which);
// Frees the prepared pictures (waiting for any still being made).
void release_prepared_pictures();

// 0..1, with NaN as 0.
inline float clamp_unit(float v) {
    if (!(v == v)) return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
