// The delayed echo of the screen: the 100 x 100 snapshot taken ten game frames earlier turned
// into 10,000 coloured points of render job 0, which the platforms draw. Scene worker.
#pragma once

#include <cstdint>

struct ModelLibrary;

// Appends the points of snapshot (frame - 10, at least 0) mod 10 to the LineBuffer, treated
// as the flags say: invert, then halve or else double (clamped), then threshold to black or
// white. Exit 5421 when the buffer or the job is full.
void convert_image_to_point_grid(const ModelLibrary* lib, uint32_t frame, bool invert, bool halve, bool doubled,
                                 bool threshold);

// Render job 0 of the first scene pass: its start and count around the points, with the
// treatment of the zone of seed `zone_seed` (a flag is set where its seeded entry is even).
void record_snapshot_grid_job(const ModelLibrary* lib, uint32_t frame, int32_t zone_seed);
