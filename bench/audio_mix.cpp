// Real-time factor of the offline mix during a level: both decks playing a level song, with
// and without all 32 sound-effect channels busy. The audio is rendered in game frames of
// 1/60 s; with effects, each frame clears the once-per-frame bytes and then triggers the
// next effects of ids 0..18 in turn, as the scene worker would, stealing the oldest copy
// when no channel is free. Every channel plays its whole 500,000-byte buffer, so a few
// starts a second keep all 32 playing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/offline_decks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LEVEL_SONG = 6;
constexpr uint32_t SECONDS = 20;
constexpr uint32_t GAME_FPS = 60;
constexpr uint32_t FRAME_FRAMES = plat::SOUND_RATE / GAME_FPS;  // 735
constexpr int EFFECT_IDS = 19;          // the ids with a sample of their own
constexpr int TRIGGERS_PER_FRAME = 2;

struct MixRun {
    double wall_s;          // whole loop: rendering and effect triggers
    double trigger_s;       // inside play_sound_effect
    uint64_t triggers;      // calls made
    uint64_t starts;        // calls that started (or restarted) a channel
    double mean_playing;    // effect channels playing, sampled after each game frame
    int min_playing_after_fill;  // fewest playing once all 32 first played together
    double peak_abs;        // loudest output sample
    int32_t songs[2];       // current_song of each deck at the end
};

int playing_channels() {
    int n = 0;
    for (plat::SoundBuffer* channel : sfx_channels)
        if (channel && (plat::get_sound_status(channel) & plat::SOUND_STATUS_PLAYING)) ++n;
    return n;
}

MixRun run(bool with_effects, std::vector<int16_t>& out) {
    OfflineDecks decks;
    open_offline_decks(&decks, LEVEL_SONG);
    Deck* a = decks.a.get();
    Deck* b = decks.b.get();

    MixRun r{};
    r.min_playing_after_fill = -1;
    const uint32_t game_frames = SECONDS * GAME_FPS;
    int next_id = 0;
    uint64_t playing_sum = 0;
    Clock::duration trigger_time{};

    const auto start = Clock::now();
    for (uint32_t f = 0; f < game_frames; ++f) {
        if (with_effects) {
            clear_sfx_frame(a);
            for (int k = 0; k < TRIGGERS_PER_FRAME; ++k) {
                const int id = next_id;
                next_id = (next_id + 1) % EFFECT_IDS;
                const uint32_t before = a->sfx_schedule.last_start_ms[id];
                const auto t0 = Clock::now();
                // Mixed as in play: some at a random lower rate, a few not stealing.
                play_sound_effect(a, id, 10, id % 3 == 0, false, 0.0f, id % 4 != 0);
                trigger_time += Clock::now() - t0;
                ++r.triggers;
                if (a->sfx_schedule.last_start_ms[id] != before) ++r.starts;
            }
        }
        render_decks_offline(&decks.state, decks.device, FRAME_FRAMES, out.data() + size_t(f) * FRAME_FRAMES * 2);
        const int playing = playing_channels();
        playing_sum += uint64_t(playing);
        if (r.min_playing_after_fill < 0) {
            if (playing == SFX_CHANNELS) r.min_playing_after_fill = playing;
        } else if (playing < r.min_playing_after_fill) {
            r.min_playing_after_fill = playing;
        }
    }
    r.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
    r.trigger_s = std::chrono::duration<double>(trigger_time).count();
    r.mean_playing = double(playing_sum) / game_frames;
    for (size_t i = 0; i < size_t(game_frames) * FRAME_FRAMES * 2; ++i)
        if (std::abs(double(out[i])) > r.peak_abs) r.peak_abs = std::abs(double(out[i]));

    r.songs[0] = a->current_song;
    r.songs[1] = b->current_song;

    close_offline_decks(&decks);
    return r;
}

void print(const char* name, const MixRun& r) {
    const double seconds = double(SECONDS * GAME_FPS * FRAME_FRAMES) / plat::SOUND_RATE;
    std::printf("%-14s  %7.2f  %6.3f  %15.2f  %10.4f  %8llu  %6llu  %12.1f  %16d  %5.0f  %d/%d\n", name,
                seconds, r.wall_s, seconds / r.wall_s, r.trigger_s,
                static_cast<unsigned long long>(r.triggers),
                static_cast<unsigned long long>(r.starts), r.mean_playing,
                r.min_playing_after_fill, r.peak_abs, r.songs[0], r.songs[1]);
}

}  // namespace

int main() {
    const std::unique_ptr<float[]> bank = prepare_bench_audio();

    std::vector<int16_t> out(size_t(SECONDS) * GAME_FPS * FRAME_FRAMES * 2);
    std::printf("song %d on both decks (16 tracks), offline device, game frames of %u frames\n",
                LEVEL_SONG, FRAME_FRAMES);
    std::printf("%-14s  %7s  %6s  %15s  %10s  %8s  %6s  %12s  %16s  %5s  %s\n", "run", "seconds",
                "wall_s", "realtime_factor", "sfx_call_s", "triggers", "starts", "mean_playing",
                "min_playing_full", "peak", "songs");
    // Twice each, alternating; the faster of each pair gives the cost.
    MixRun with_sfx{}, without{};
    for (int pass = 0; pass < 2; ++pass) {
        const MixRun w = run(true, out);
        print("decks+32sfx", w);
        const MixRun o = run(false, out);
        print("decks_only", o);
        if (pass == 0 || w.wall_s < with_sfx.wall_s) with_sfx = w;
        if (pass == 0 || o.wall_s < without.wall_s) without = o;
    }
    std::printf("effects cost (best of two): %.3f s wall over %u s (%.1f%% of the mix without them)\n",
                with_sfx.wall_s - without.wall_s, SECONDS,
                100.0 * (with_sfx.wall_s - without.wall_s) / without.wall_s);

    wavetable_bank = nullptr;
    return 0;
}
