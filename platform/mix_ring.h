// A ring of output frames between a mixer that runs ahead and the device that plays them.
// One thread writes, one thread reads, and neither waits for the other: the reader takes
// what is there and silence for the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace plat {

struct MixRing {
    std::vector<int16_t> samples;  // `frames` interleaved stereo frames
    uint32_t frames = 0;           // a whole number of slices
    uint32_t slice = 0;            // frames the writer adds at once
    uint32_t lead = 0;             // the writer stops once this many frames wait
    std::atomic<uint64_t> written{0};  // frames added, ever
    std::atomic<uint64_t> read{0};     // frames taken, ever
};

// A silent ring for a writer that adds `slice` frames at a time and keeps at least `lead`
// frames ahead of the reader (rounded up to whole slices).
void init_mix_ring(MixRing* ring, uint32_t lead, uint32_t slice);
// Where the writer's next slice goes, or null while the ring holds its lead.
int16_t* mix_ring_slice(MixRing* ring);
// Hands the slice just written to the reader.
void commit_mix_ring_slice(MixRing* ring);
// Takes `frames` frames into `out`: those waiting, in order, then silence for what is missing.
// Returns the frames taken from the ring.
uint32_t take_mix_ring(MixRing* ring, int16_t* out, uint32_t frames);

}  // namespace plat
