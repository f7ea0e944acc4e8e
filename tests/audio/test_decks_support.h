// Two decks set up on an offline sound device with the embedded songs, as the window's
// create operation sets them up, and a clock the test moves by hand.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/sequencer.h"
#include "audio/sound_output.h"
#include "platform/sound_device.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace audio_test {

// Two decks are 47 MB, cleared and filled before any other thread sees them and freed after the
// device is closed: under the thread sanitizer those writes are not traced (seconds a test
// otherwise). Everything between is.
struct UntracedWrites {
#if defined(__SANITIZE_THREAD__)
    UntracedWrites() { __tsan_ignore_thread_begin(); }
    ~UntracedWrites() { __tsan_ignore_thread_end(); }
#endif
};

inline int64_t manual_now = 0;
inline int64_t read_manual_clock() { return manual_now; }

struct TestDecks {
    plat::SoundDevice* device = nullptr;
    std::unique_ptr<Deck> a, b;
    AudioThreadState state{};

    explicit TestDecks(const plat::OfflineSoundOptions& options = {}) {
        static bool bound = false;
        if (!bound) {
            bind_audio_resources();
            bound = true;
        }
        device = plat::open_offline_sound_device(&options);
        use_sound_device(device);
        {
            [[maybe_unused]] UntracedWrites untraced;
            a = std::make_unique<Deck>();
            b = std::make_unique<Deck>();
            construct_deck(a.get(), 1);
            construct_deck(b.get(), 0);
        }
        init_deck_audio(a.get(), b.get());
        init_deck_audio(b.get(), a.get());
        use_sound_device(nullptr);
        init_audio_thread_state(&state, a.get(), b.get());
    }
    ~TestDecks() {
        set_audio_clock(nullptr);
        plat::close_sound_device(device);
        release_deck_audio(a.get());
        release_deck_audio(b.get());
        sound_device = nullptr;
        for (plat::SoundBuffer*& channel : sfx_channels) channel = nullptr;
        [[maybe_unused]] UntracedWrites untraced;
        a.reset();
        b.reset();
    }
    // Sequencer tests step the clock themselves.
    void use_manual_clock(int64_t now) {
        manual_now = now;
        set_audio_clock(read_manual_clock);
    }
};

inline bool has_songs() {
    plat::ResourceBytes bytes;
    return plat::find_resource("SONG0", "MUS", &bytes);
}

}  // namespace audio_test
