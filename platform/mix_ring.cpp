// The ring between the mixer and the device: indices that only grow, published with
// release and read with acquire, so the frames they cover are whole when seen.
#include "platform/mix_ring.h"

#include <algorithm>
#include <cstring>

namespace plat {

void init_mix_ring(MixRing* ring, uint32_t lead, uint32_t slice) {
    ring->slice = std::max<uint32_t>(slice, 1);
    ring->lead = (std::max<uint32_t>(lead, 1) + ring->slice - 1) / ring->slice * ring->slice;
    ring->frames = ring->lead + ring->slice;  // room for the slice that passes the lead
    ring->samples.assign(2 * size_t(ring->frames), 0);
    ring->written.store(0);
    ring->read.store(0);
}

int16_t* mix_ring_slice(MixRing* ring) {
    const uint64_t written = ring->written.load(std::memory_order_relaxed);
    if (written - ring->read.load(std::memory_order_acquire) >= ring->lead) return nullptr;
    return ring->samples.data() + 2 * size_t(written % ring->frames);
}

void commit_mix_ring_slice(MixRing* ring) {
    ring->written.store(ring->written.load(std::memory_order_relaxed) + ring->slice, std::memory_order_release);
}

uint32_t take_mix_ring(MixRing* ring, int16_t* out, uint32_t frames) {
    const uint64_t read = ring->read.load(std::memory_order_relaxed);
    const uint64_t ready = ring->written.load(std::memory_order_acquire) - read;
    const uint32_t n = uint32_t(std::min<uint64_t>(frames, ready));
    const uint32_t at = uint32_t(read % ring->frames);
    const uint32_t first = std::min(n, ring->frames - at);
    const int16_t* samples = ring->samples.data();
    std::memcpy(out, samples + 2 * size_t(at), size_t(first) * 2 * sizeof(int16_t));
    std::memcpy(out + 2 * size_t(first), samples, size_t(n - first) * 2 * sizeof(int16_t));
    std::fill(out + 2 * size_t(n), out + 2 * size_t(frames), int16_t(0));
    ring->read.store(read + n, std::memory_order_release);
    return n;
}

}  // namespace plat
