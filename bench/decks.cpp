// Real-time factor of both decks playing offline on the calling thread (one core), for every song,
// alone and with all 32 sound-effect channels busy: seconds of audio rendered (sequencers,
// voices, delay lines and the device's mix with its effect chains) per second of wall time.
// Then the time share of each stage for the first song with the effects. The digest (FNV-1a
// of the mix with the effects) shows that a faster mix gives the same output.
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/resource_cells.h"
#include "bench/offline_decks.h"

int main() {
    const std::unique_ptr<float[]> bank = prepare_offline_audio();
    const uint32_t seconds = 10;
    std::vector<int16_t> out;
    std::printf("song  seconds  decks_wall_s  decks_rtf  decks_cpu_rtf  with_32sfx_wall_s  with_32sfx_rtf  with_32sfx_cpu_rtf  digest\n");
    for (int song = 0; song < SONG_CELLS; ++song) {
        const MixRun alone = render_game_frames(song, seconds, false, out);
        const MixRun busy = render_game_frames(song, seconds, true, out);
        uint64_t digest = 14695981039346656037ull;
        for (int16_t v : out) {
            const uint16_t bits = uint16_t(v);
            digest = (digest ^ (bits & 0xFF)) * 1099511628211ull;
            digest = (digest ^ (bits >> 8)) * 1099511628211ull;
        }
        std::printf("%4d  %7.2f  %12.3f  %9.2f  %13.2f  %17.3f  %14.2f  %18.2f  %020llu\n", song, alone.audio_s,
                    alone.wall_s, alone.audio_s / alone.wall_s, alone.audio_s / alone.cpu_s, busy.wall_s,
                    busy.audio_s / busy.wall_s, busy.audio_s / busy.cpu_s, static_cast<unsigned long long>(digest));
    }
    std::printf("stages of song 0 with 32 sound effects:\n");
    StageTimes stages{};
    const MixRun profiled = render_game_frames(0, seconds, true, out, &stages);
    print_stage_shares(profiled, stages);
    wavetable_bank = nullptr;
    return 0;
}
