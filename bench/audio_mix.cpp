// Real-time factor of the offline mix during a level: both decks playing a level song, with
// and without all 32 sound-effect channels busy, on the calling thread (one core); then the
// time share of each stage of the mix.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/offline_decks.h"

namespace {

constexpr int LEVEL_SONG = 6;
constexpr uint32_t SECONDS = 20;

void print(const char* name, const MixRun& r) {
    std::printf("%-14s  %7.2f  %6.3f  %15.2f  %6.3f  %11.2f  %10.4f  %8llu  %6llu  %12.1f  %16d  %5.0f  %d/%d\n",
                name, r.audio_s, r.wall_s, r.audio_s / r.wall_s, r.cpu_s, r.audio_s / r.cpu_s, r.trigger_s,
                static_cast<unsigned long long>(r.triggers), static_cast<unsigned long long>(r.starts),
                r.mean_playing, r.min_playing_after_fill, r.peak_abs, r.songs[0], r.songs[1]);
}

}  // namespace

int main() {
    const std::unique_ptr<float[]> bank = prepare_offline_audio();

    std::vector<int16_t> out;
    std::printf("song %d on both decks (16 tracks), offline device, game frames of %u frames\n",
                LEVEL_SONG, BENCH_FRAME_FRAMES);
    std::printf("%-14s  %7s  %6s  %15s  %6s  %11s  %10s  %8s  %6s  %12s  %16s  %5s  %s\n", "run", "seconds",
                "wall_s", "realtime_factor", "cpu_s", "cpu_factor", "sfx_call_s", "triggers", "starts",
                "mean_playing", "min_playing_full", "peak", "songs");
    // Three of each, alternating; the fastest of each gives the cost.
    MixRun with_sfx{}, without{};
    for (int pass = 0; pass < 3; ++pass) {
        const MixRun w = render_game_frames(LEVEL_SONG, SECONDS, true, out);
        print("decks+32sfx", w);
        const MixRun o = render_game_frames(LEVEL_SONG, SECONDS, false, out);
        print("decks_only", o);
        if (pass == 0 || w.wall_s < with_sfx.wall_s) with_sfx = w;
        if (pass == 0 || o.wall_s < without.wall_s) without = o;
    }
    std::printf("best: decks+32sfx %.1f x real time (%.1f by cpu time), decks only %.1f x (%.1f)\n",
                with_sfx.audio_s / with_sfx.wall_s, with_sfx.audio_s / with_sfx.cpu_s,
                without.audio_s / without.wall_s, without.audio_s / without.cpu_s);
    std::printf("effects cost (best of three): %.3f s wall over %u s (%.1f%% of the mix without them)\n",
                with_sfx.wall_s - without.wall_s, SECONDS,
                100.0 * (with_sfx.wall_s - without.wall_s) / without.wall_s);

    std::printf("stages of decks+32sfx:\n");
    StageTimes stages{};
    const MixRun profiled = render_game_frames(LEVEL_SONG, SECONDS, true, out, &stages);
    print_stage_shares(profiled, stages);

    wavetable_bank = nullptr;
    return 0;
}
