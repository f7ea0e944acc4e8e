/*
 * Turns a stored 100 x 100 RGB snapshot into 10,000 coloured points in the line buffer and records
 * them as render job 0, with four colour treatments chosen from the seeded table.
 */
#include "models/textures/snapshot_grid.h"

#include "gl/line_buffer.h"
#include "models/model_library.h"

void convert_image_to_point_grid(const ModelLibrary* lib, uint32_t frame, bool invert, bool halve, bool doubled,
                                 bool threshold) {
    // Frames below 10 use snapshot 0 instead of wrapping the unsigned subtraction; frame 25 reads
    // slot 15 modulo the ring size.
    const uint32_t source = frame >= 10 ? frame - 10 : 0;
    const uint8_t* image = lib->snapshot_ring[source % k_snapshot_ring_size];
    for (int32_t r = 0; r < 100; ++r) {
        for (int32_t q = 0; q < 100; ++q) {
            // Three bytes per pixel and 300 bytes per row, so r is the snapshot row and q the
            // column.
            const uint8_t* px = image + r * 300 + q * 3;
            float c[3];
            for (int32_t k = 0; k < 3; ++k) {
                float f = float(double(px[k]) * (1.0 / 255.0));
                if (invert) f = float(1.0 - double(f));
                if (halve) {
                    f *= 0.5f;
                } else if (doubled) {
                    f *= 2.0f;
                    // f == f is false only for NaN, which becomes 0.
                    f = !(f == f) ? 0.0f : (f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f));
                }
                c[k] = f;
            }
            if (threshold) {
                // A mean of exactly 0.5 falls to black.
                const float v = (c[2] + c[1] + c[0]) * (1.0f / 3.0f) > 0.5f ? 1.0f : 0.0f;
                c[0] = c[1] = c[2] = v;
            }
            // Rows run along x from -0.5 to 0.49 and columns down y from 0.5 to -0.49.
            append_line_buffer_point(float(r) * 0.01f - 0.5f, 0.5f - float(q) * 0.01f, 0.0f, c[0], c[1], c[2]);
        }
    }
}

void record_snapshot_grid_job(const ModelLibrary* lib, uint32_t frame, int32_t zone_seed) {
    auto even = [&](int32_t key) { return seeded_entry(lib->seeded_table, uint32_t(key)) % 2 == 0; };
    job_point_count = 0;
    // The count is reset and the buffer start noted first, so the job covers exactly the points
    // appended below.
    render_job_start[0] = line_buffer_index;
    convert_image_to_point_grid(lib, frame, even(zone_seed), even(zone_seed + 1), even(zone_seed + 2),
                                even(zone_seed + 3));
    render_job_count[0] = job_point_count;
}
