// Shared by the deck benchmarks: both decks playing on an offline sound device, optionally
// with the sound-effect player kept busy, and the time share of each stage of the mix.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/offline_decks.h"
#include "platform/sound_device.h"

// ---- Rendering in game frames --------------------------------------------------------------

constexpr uint32_t BENCH_GAME_FPS = 60;
constexpr uint32_t BENCH_FRAME_FRAMES = plat::SOUND_RATE / BENCH_GAME_FPS;  // 735
constexpr int BENCH_EFFECT_IDS = 19;  // the ids with a sample of their own
constexpr int BENCH_TRIGGERS_PER_FRAME = 2;

// CPU time of the calling thread: on a shared machine the better measure of one core's work.
inline double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct MixRun {
    double audio_s;           // audio rendered
    double wall_s;            // whole loop: rendering and effect triggers
    double cpu_s;             // the same loop in CPU time of this thread
    double trigger_s;         // inside play_sound_effect
    uint64_t triggers;        // calls made
    uint64_t starts;          // calls that started (or restarted) a channel
    double mean_playing;      // effect channels playing, sampled after each game frame
    int min_playing_after_fill;  // fewest playing once all 32 first played together
    double peak_abs;          // loudest output sample
    int32_t songs[2];         // current_song of each deck at the end
};

inline int playing_sfx_channels() {
    int n = 0;
    for (plat::SoundBuffer* channel : sfx_channels)
        if (channel && (plat::get_sound_status(channel) & plat::SOUND_STATUS_PLAYING)) ++n;
    return n;
}

// Where a profiled run's time went.
struct StageTimes {
    plat::SoundMixProfile mix;  // the device: effects by kind, reading and resampling
    int64_t voice_ns;           // the voices' frames
    int64_t delay_ns;           // the tracks' repeat and feedback lines
};

// Renders `seconds` of `song` on both decks in game frames of 1/60 s into `out` (resized).
// With effects, each frame clears the once-per-frame bytes and then triggers the next
// effects of ids 0..18 in turn, as the scene worker would, stealing the oldest copy when no
// channel is free; every channel plays its whole 500,000-byte buffer, so a few starts a
// second keep all 32 playing. With `stages` the mixer's and the renderer's clocks run and
// their sums are returned there.
inline MixRun render_game_frames(int song, uint32_t seconds, bool with_effects, std::vector<int16_t>& out,
                                 StageTimes* stages = nullptr) {
    using Clock = std::chrono::steady_clock;
    OfflineDecks decks;
    open_offline_decks(&decks, song);
    if (stages) {
        plat::set_sound_mix_profiling(decks.device, true);
        track_render_profile = {true, 0, 0};
    }
    Deck* a = decks.a.get();
    const uint32_t game_frames = seconds * BENCH_GAME_FPS;
    out.assign(size_t(game_frames) * BENCH_FRAME_FRAMES * 2, 0);

    MixRun r{};
    r.audio_s = double(game_frames) * BENCH_FRAME_FRAMES / plat::SOUND_RATE;
    r.min_playing_after_fill = -1;
    int next_id = 0;
    uint64_t playing_sum = 0;
    Clock::duration trigger_time{};
    const double cpu_start = thread_cpu_seconds();
    const auto start = Clock::now();
    for (uint32_t f = 0; f < game_frames; ++f) {
        if (with_effects) {
            clear_sfx_frame(a);
            for (int k = 0; k < BENCH_TRIGGERS_PER_FRAME; ++k) {
                const int id = next_id;
                next_id = (next_id + 1) % BENCH_EFFECT_IDS;
                const uint32_t before = a->sfx_schedule.last_start_ms[id];
                const auto t0 = Clock::now();
                // Mixed as in play: some at a random lower rate, a few not stealing.
                play_sound_effect(a, id, 10, id % 3 == 0, false, 0.0f, id % 4 != 0);
                trigger_time += Clock::now() - t0;
                ++r.triggers;
                if (a->sfx_schedule.last_start_ms[id] != before) ++r.starts;
            }
        }
        render_decks_offline(&decks.state, decks.device, BENCH_FRAME_FRAMES,
                             out.data() + size_t(f) * BENCH_FRAME_FRAMES * 2);
        const int playing = playing_sfx_channels();
        playing_sum += uint64_t(playing);
        if (r.min_playing_after_fill < 0) {
            if (playing == SFX_CHANNELS) r.min_playing_after_fill = playing;
        } else if (playing < r.min_playing_after_fill) {
            r.min_playing_after_fill = playing;
        }
    }
    r.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu_s = thread_cpu_seconds() - cpu_start;
    r.trigger_s = std::chrono::duration<double>(trigger_time).count();
    r.mean_playing = double(playing_sum) / game_frames;
    for (int16_t v : out)
        if (std::abs(double(v)) > r.peak_abs) r.peak_abs = std::abs(double(v));
    r.songs[0] = a->current_song;
    r.songs[1] = decks.b->current_song;
    if (stages) {
        stages->mix = plat::get_sound_mix_profile(decks.device);
        stages->voice_ns = track_render_profile.voice_ns;
        stages->delay_ns = track_render_profile.delay_ns;
        track_render_profile.on = false;
    }
    close_offline_decks(&decks);
    return r;
}

// Prints each stage's time and share of a profiled run's wall time.
inline void print_stage_shares(const MixRun& r, const StageTimes& t) {
    struct Row {
        const char* name;
        double s;
    };
    const double ns = 1e-9;
    const plat::SoundMixProfile& m = t.mix;
    const Row rows[] = {
        {"voices", t.voice_ns * ns},
        {"track delay lines", t.delay_ns * ns},
        {"effect: eq (4 per track)", m.effect_ns[int(plat::SoundEffectKind::ParamEq)] * ns},
        {"effect: echo", m.effect_ns[int(plat::SoundEffectKind::Echo)] * ns},
        {"effect: compressor", m.effect_ns[int(plat::SoundEffectKind::Compressor)] * ns},
        {"effect: chorus", m.effect_ns[int(plat::SoundEffectKind::Chorus)] * ns},
        {"effect: reverb", m.effect_ns[int(plat::SoundEffectKind::Reverb)] * ns},
        {"device: read, resample, sum", m.resample_ns * ns},
        {"sound-effect triggers", r.trigger_s},
    };
    double known = 0.0;
    std::printf("  %-30s %8s %7s\n", "stage", "wall_s", "share");
    for (const Row& row : rows) {
        std::printf("  %-30s %8.3f %6.1f%%\n", row.name, row.s, 100.0 * row.s / r.wall_s);
        known += row.s;
    }
    const double rest = r.wall_s - known;
    std::printf("  %-30s %8.3f %6.1f%%\n", "other: sequencers, turns", rest, 100.0 * rest / r.wall_s);
    std::printf("  %-30s %8.3f (%.2f x real time with the clocks on)\n", "whole run", r.wall_s,
                r.audio_s / r.wall_s);
}
