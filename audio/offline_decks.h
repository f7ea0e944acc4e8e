// Both decks on an offline sound device: what the deck benchmarks and the mix measurements
// render through, frame by frame, with no audio thread or sound card.
#pragma once

#include <memory>

#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/song_requests.h"
#include "audio/sound_output.h"
#include "audio/wavetable_bank.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

struct OfflineDecks {
    plat::SoundDevice* device;
    std::unique_ptr<Deck> a, b;
    AudioThreadState state;
};

// Binds the audio resources and fills the bank the first frame builds, so that the
// oscillator voices sound and cost what they do in play. The bank stays in use while it lives.
inline std::unique_ptr<float[]> prepare_offline_audio() {
    bind_audio_resources();
    std::unique_ptr<float[]> bank(new float[WAVETABLE_BANK_FLOATS]);
    fill_wavetables(bank.get(), 0, WAVETABLE_COUNT);
    wavetable_bank = bank.get();
    return bank;
}

// A fresh offline device with deck A (its owner) and deck B on it, both asked for `song`.
inline void open_offline_decks(OfflineDecks* d, int song) {
    d->device = plat::open_offline_sound_device();
    use_sound_device(d->device);
    d->a = std::make_unique<Deck>();
    d->b = std::make_unique<Deck>();
    construct_deck(d->a.get(), 1);
    construct_deck(d->b.get(), 0);
    init_deck_audio(d->a.get(), d->b.get());
    init_deck_audio(d->b.get(), d->a.get());
    use_sound_device(nullptr);
    init_audio_thread_state(&d->state, d->a.get(), d->b.get());
    request_song_both_decks(d->a.get(), d->b.get(), song);
}

// Closes the device and forgets its effect channels; the decks stay readable.
inline void close_offline_decks(OfflineDecks* d) {
    plat::close_sound_device(d->device);
    sound_device = nullptr;
    for (plat::SoundBuffer*& channel : sfx_channels) channel = nullptr;
}
