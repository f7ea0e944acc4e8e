#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/mix_ring.h"

namespace {

using namespace plat;

// The writer's frames: left counts up from 1, right is its negative; 0 never occurs, so
// silence stands out.
struct Ramp {
    int16_t next = 1;
    void write(int16_t* slice, uint32_t frames) {
        for (uint32_t i = 0; i < frames; ++i) {
            slice[2 * i] = next;
            slice[2 * i + 1] = int16_t(-next);
            next = next == 30000 ? 1 : int16_t(next + 1);
        }
    }
};

// Checks that `out` continues the ramp after `last` (silent frames allowed only where
// `silence_ok`); returns the new last value.
int16_t expect_ramp(const std::vector<int16_t>& out, int16_t last, bool silence_ok) {
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const int16_t l = out[2 * i], r = out[2 * i + 1];
        if (l == 0 && r == 0 && silence_ok) continue;
        const int16_t want = last == 30000 ? 1 : int16_t(last + 1);
        EXPECT_EQ(l, want) << "frame " << i;
        EXPECT_EQ(r, -want) << "frame " << i;
        if (l != want) return l;
        last = l;
    }
    return last;
}

// Fills the ring up to its lead; returns the slices written.
int fill(MixRing* ring, Ramp* ramp) {
    int slices = 0;
    while (int16_t* slice = mix_ring_slice(ring)) {
        ramp->write(slice, ring->slice);
        commit_mix_ring_slice(ring);
        ++slices;
    }
    return slices;
}

TEST(MixRing, TheWriterStopsAtItsLeadAndResumesAsTheReaderTakes) {
    MixRing ring;
    init_mix_ring(&ring, 1000, 256);  // the lead rounds up to four slices
    Ramp ramp;
    EXPECT_EQ(fill(&ring, &ramp), 4);
    std::vector<int16_t> out(2 * 200);
    EXPECT_EQ(take_mix_ring(&ring, out.data(), 200), 200u);
    EXPECT_EQ(fill(&ring, &ramp), 1);  // 824 waiting: one more slice passes the lead
    EXPECT_EQ(fill(&ring, &ramp), 0);
}

// Takes of sizes that share no factor with the slice or the ring wrap the ring many times;
// the output is every frame written, in order, once.
TEST(MixRing, TakesOfAnySizeGiveTheFramesInOrderAcrossTheWrap) {
    MixRing ring;
    init_mix_ring(&ring, 3 * 1024, 256);
    Ramp ramp;
    int16_t last = 0;
    const uint32_t sizes[] = {1024, 333, 700, 1, 1500, 1024};
    for (int round = 0; round < 40; ++round) {
        fill(&ring, &ramp);
        const uint32_t n = sizes[round % 6];
        std::vector<int16_t> out(2 * n, 7);
        EXPECT_EQ(take_mix_ring(&ring, out.data(), n), n);
        last = expect_ramp(out, last, false);
    }
}

// An under-run plays what there is, then silence, never the old frames still in the ring's
// memory; the frames written later follow on without a gap or a repeat.
TEST(MixRing, AnUnderRunPlaysSilenceAndLosesNoFrame) {
    MixRing ring;
    init_mix_ring(&ring, 512, 256);
    Ramp ramp;
    fill(&ring, &ramp);  // 512 frames
    std::vector<int16_t> out(2 * 800, 7);
    EXPECT_EQ(take_mix_ring(&ring, out.data(), 800), 512u);
    int16_t last = expect_ramp(std::vector<int16_t>(out.begin(), out.begin() + 2 * 512), 0, false);
    for (size_t i = 2 * 512; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i;

    std::vector<int16_t> empty(2 * 300, 7);
    EXPECT_EQ(take_mix_ring(&ring, empty.data(), 300), 0u);  // the ring's memory still holds frames
    for (int16_t s : empty) ASSERT_EQ(s, 0);

    fill(&ring, &ramp);
    std::vector<int16_t> after(2 * 512, 7);
    EXPECT_EQ(take_mix_ring(&ring, after.data(), 512), 512u);
    expect_ramp(after, last, false);
}

// A writer and a reader on two threads: the reader never waits, and hears the frames in
// order with silence only between them.
TEST(MixRing, AWriterAndAReaderOnTwoThreads) {
    MixRing ring;
    init_mix_ring(&ring, 1024, 256);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        Ramp ramp;
        while (!stop.load()) {
            if (!fill(&ring, &ramp)) std::this_thread::yield();
        }
    });
    int16_t last = 0;
    uint64_t heard = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (heard < 200000 && std::chrono::steady_clock::now() < deadline) {
        std::vector<int16_t> out(2 * 700, 7);
        heard += take_mix_ring(&ring, out.data(), 700);
        last = expect_ramp(out, last, true);
        if (::testing::Test::HasFailure()) break;
    }
    stop.store(true);
    writer.join();
    EXPECT_GE(heard, 200000u);
}

}  // namespace
