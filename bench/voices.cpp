// Prints real-time factors of the voice frame generator: 16 voices (two decks of eight
// tracks) over a mix of sound types, each sound type alone on 16 voices, and 32 plain
// one-shot sample voices.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "audio/voice.h"
#include "audio/wavetable_bank.h"

namespace {

// Frames a second; render turns its seconds into this many frames.
constexpr int RATE = 44100;
constexpr int32_t BYTES_PER_32ND = 9450;  // 140 bpm
// Note spacing in frames: 9450 / 2 = 4725 frames, about 0.107 s at 44100.
constexpr int SIXTEENTH = BYTES_PER_32ND / 2;

// Interleaved stereo, two values a frame; the peaks (14000 + 3000 left, 12000 + 2000 right) stay
// within int16.
std::vector<int16_t> make_instrument(int frames) {
    std::vector<int16_t> s(2 * size_t(frames));
    for (int j = 0; j < frames; ++j) {
        s[2 * j] = static_cast<int16_t>(14000.0 * std::sin(j * 0.0627) + 3000.0 * std::sin(j * 0.31));
        s[2 * j + 1] = static_cast<int16_t>(12000.0 * std::sin(j * 0.0631 + 0.5) + 2000.0 * std::cos(j * 0.17));
    }
    return s;
}

// Renders `seconds` of audio through `count` voices, a new note on each every sixteenth.
// Returns audio seconds per wall-clock second.
double render(int count, const int32_t* types, int type_count, const std::vector<int16_t>& sample,
              double seconds, bool one_shot) {
    std::vector<Voice> voices(count);
    for (Voice& v : voices) {
        std::memset(&v, 0, sizeof v);
        reset_voice(&v);
    }
    // Length in bytes, two per value: the 2-second sample of 88200 frames holds 176400 values, so
    // 352800 bytes.
    const int32_t bytes = static_cast<int32_t>(sample.size() * 2);
    const int frames = static_cast<int>(seconds * RATE);
    // Each voice's left output is summed, and the sum feeds a print condition, so the generated
    // frames are used.
    int64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (f % SIXTEENTH == 0) {
            const int step = f / SIXTEENTH;
            for (int i = 0; i < count; ++i) {
                // A one-shot voice still playing is not restarted and plays its whole sample
                // through; the others restart every sixteenth.
                if (one_shot && !voices[i].done && voices[i].active) continue;
                // Looping voices play 4 × 4725 × 2 = 37800 bytes a note.
                const int32_t play = one_shot ? bytes : 4 * SIXTEENTH * 2;
                // Pitches run 36 to 71, e.g. step 1, voice 2: 36 + 19 = 55; the type index moves
                // on by one each step, so every voice cycles through the list.
                start_voice(&voices[i], sample.data(), play, 0.8f, 0, 0, 36 + (step * 5 + i * 7) % 36,
                            types[(i + step) % type_count], BYTES_PER_32ND, i % 8, bytes, 0, 0);
            }
        }
        for (Voice& v : voices) {
            generate_voice_frame(&v);
            sink += v.output.left;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink == 42) std::printf(" ");
    // For example, 20 audio seconds in 0.5 s of wall time gives 40.
    return seconds / wall;
}

}  // namespace

int main() {
    build_note_table();
    // The global bank must be allocated and filled before any voice is rendered.
    wavetable_bank = static_cast<float*>(std::calloc(WAVETABLE_BANK_FLOATS, sizeof(float)));
    if (wavetable_bank == nullptr) return 1;
    fill_wavetables(wavetable_bank, 0, WAVETABLE_COUNT);
    const auto sample = make_instrument(RATE * 2);

    std::vector<int32_t> all;
    // Types 0 to 52, then 808 and 53: 55 types in all.
    for (int32_t t = 0; t <= 52; ++t) all.push_back(t);
    all.push_back(808);
    all.push_back(53);
    std::printf("real-time factor (audio seconds per second, one thread)\n");
    std::printf("  16 voices, all sound types mixed: %8.1f\n",
                render(16, all.data(), static_cast<int>(all.size()), sample, 20.0, false));

    // Starts above any real factor, so the first type measured sets it.
    double worst = 1e30;
    int32_t worst_type = 0;
    std::printf("  16 voices of one sound type:\n");
    for (int32_t type : all) {
        const double rtf = render(16, &type, 1, sample, 3.0, false);
        std::printf("    type %3d: %8.1f\n", type, rtf);
        if (rtf < worst) worst = rtf, worst_type = type;
    }
    std::printf("  slowest: type %d at %.1f\n", worst_type, worst);

    const int32_t plain = 0;
    std::printf("  32 one-shot plain sample voices: %8.1f\n", render(32, &plain, 1, sample, 20.0, true));
    return 0;
}
