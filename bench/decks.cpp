// Real-time factor of both decks playing offline: seconds of audio rendered (sequencers,
// voices, delay lines and the device's mix with its effect chains) per second of wall time.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/song_requests.h"
#include "audio/sound_output.h"
#include "audio/wavetable_bank.h"
#include "platform/sound_device.h"

int main() {
    bind_audio_resources();
    // The bank the first frame builds, so that the oscillator voices cost what they do in play.
    std::unique_ptr<float[]> bank(new float[WAVETABLE_BANK_FLOATS]);
    for (int t = 0; t < WAVETABLE_COUNT; ++t) fill_wavetable(bank.get(), t);
    wavetable_bank = bank.get();
    const int songs[] = {0, 1, 6, 7, 10};
    const uint32_t seconds = 10;
    std::vector<int16_t> out(size_t(seconds) * plat::SOUND_RATE * 2);
    std::printf("song  seconds  wall_s  realtime_factor\n");
    for (int song : songs) {
        plat::SoundDevice* device = plat::open_offline_sound_device();
        use_sound_device(device);
        auto a = std::make_unique<Deck>();
        auto b = std::make_unique<Deck>();
        construct_deck(a.get(), 1);
        construct_deck(b.get(), 0);
        init_deck_audio(a.get(), b.get());
        init_deck_audio(b.get(), a.get());
        use_sound_device(nullptr);
        AudioThreadState state;
        init_audio_thread_state(&state, a.get(), b.get());
        request_song_both_decks(a.get(), b.get(), song);

        const auto start = std::chrono::steady_clock::now();
        render_decks_offline(&state, device, seconds * plat::SOUND_RATE, out.data());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%4d  %7u  %6.3f  %15.2f\n", song, seconds, wall, seconds / wall);

        plat::close_sound_device(device);
        sound_device = nullptr;
        for (plat::SoundBuffer*& channel : sfx_channels) channel = nullptr;
    }
    wavetable_bank = nullptr;
    return 0;
}
