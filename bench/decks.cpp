// Real-time factor of both decks playing offline: seconds of audio rendered (sequencers,
// voices, delay lines and the device's mix with its effect chains) per second of wall time.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/offline_decks.h"

int main() {
    const std::unique_ptr<float[]> bank = prepare_bench_audio();
    const int songs[] = {0, 1, 6, 7, 10};
    const uint32_t seconds = 10;
    std::vector<int16_t> out(size_t(seconds) * plat::SOUND_RATE * 2);
    std::printf("song  seconds  wall_s  realtime_factor\n");
    for (int song : songs) {
        OfflineDecks decks;
        open_offline_decks(&decks, song);

        const auto start = std::chrono::steady_clock::now();
        render_decks_offline(&decks.state, decks.device, seconds * plat::SOUND_RATE, out.data());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%4d  %7u  %6.3f  %15.2f\n", song, seconds, wall, seconds / wall);

        close_offline_decks(&decks);
    }
    wavetable_bank = nullptr;
    return 0;
}
