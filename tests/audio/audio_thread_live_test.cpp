// The title song on the program's own threads: the decks and the audio thread started as the
// window's create operation starts them, on SDL's device (its callback thread and the device's
// mixer thread), the wavetables filled and song 0 requested on both decks as the first frame
// does, played through its first memory recall, 13.6 s in; then the process's shutdown stops
// the threads. The audio thread never ends, so all of it runs in a process of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio_thread.h"
#include "audio/resource_cells.h"
#include "audio/song_requests.h"
#include "audio/wavetable_bank.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

namespace {

// How far both songs play: the recall is due 13.6 s in.
constexpr int64_t live_song_ns = 16'000'000'000;
// Frames mixed after that, and how many of those that reach the output must sound (the output
// plays silence where the mixer falls behind): at least a quarter of a second, with a root mean
// square of the samples above the floor.
constexpr uint64_t live_frames_after = plat::SOUND_RATE;
constexpr size_t live_sounding_frames = plat::SOUND_RATE / 4;
constexpr double live_silence_rms = 300.0;
constexpr auto live_limit = std::chrono::seconds(900);

// SDL's disk driver writes what the device plays here; the output from the mark on was
// played after the songs were 16 s in.
char live_capture_path[] = "/tmp/quelb_title_recall_XXXXXX";
off_t live_capture_mark = 0;

off_t captured_bytes() {
    struct stat st;
    return stat(live_capture_path, &st) == 0 ? st.st_size : 0;
}

// A roll reference restarts its track's roll too; with none in the song, a track's restart
// mark is set only by a memory recall (a song start clears it).
bool song_refers_to_rolls(const Song& song) {
    for (const Pattern& pattern : song.patterns)
        for (const NoteEvent& event : pattern.events)
            if (event.on && event.roll_marker == ROLL_REFERENCE_MARKER) return true;
    return false;
}

// Under the deck's lock, which the sequencer holds while it recalls.
void say_whether_recalled(Deck* deck, char name) {
    plat::enter(&deck->mix_lock);
    int marked = 0;
    for (const Track& track : deck->tracks) marked += track.roll_restart != 0;
    const bool rolls = song_refers_to_rolls(deck->songs[0]);
    plat::leave(&deck->mix_lock);
    if (rolls)
        std::fprintf(stderr, "song 0 of deck %c refers to melody rolls\n", name);
    else if (marked == DECK_TRACKS)
        std::fprintf(stderr, "deck %c recalled\n", name);
    else
        std::fprintf(stderr, "deck %c not recalled: %d of %d tracks marked\n", name, marked, DECK_TRACKS);
}

void say_whether_sounding() {
    std::vector<int16_t> out;
    if (std::FILE* f = std::fopen(live_capture_path, "rb")) {
        const off_t from = live_capture_mark / plat::SOUND_FRAME_BYTES * plat::SOUND_FRAME_BYTES;
        const off_t bytes = captured_bytes() - from;
        out.resize(bytes > 0 ? size_t(bytes) / sizeof(int16_t) : 0);
        if (std::fseek(f, long(from), SEEK_SET) == 0)
            out.resize(std::fread(out.data(), sizeof(int16_t), out.size(), f));
        std::fclose(f);
    }
    std::remove(live_capture_path);
    size_t sounding = 0;
    double sum = 0.0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] == 0 && out[i + 1] == 0) continue;
        ++sounding;
        sum += double(out[i]) * out[i] + double(out[i + 1]) * out[i + 1];
    }
    const double rms = sounding ? std::sqrt(sum / double(2 * sounding)) : 0.0;
    if (sounding >= live_sounding_frames && rms >= live_silence_rms)
        std::fprintf(stderr, "the mix sounds after the recall\n");
    else
        std::fprintf(stderr, "the mix is silent after the recall: %zu of %zu frames, rms %.1f\n", sounding,
                     out.size() / 2, rms);
}

// Registered before the decks, so it runs after the audio thread and the device have stopped.
void check_after_shutdown() {
    say_whether_recalled(&deck_a, 'a');
    say_whether_recalled(&deck_b, 'b');
    say_whether_sounding();
}

// The song's own clock: its steps times their length. Where the audio thread falls behind (a
// busy machine, a sanitizer) the steps lag the device's frames and the counter by seconds.
// Read under the deck's lock when it is free: the sequencer takes it for every tick, and a
// wait for it could wait long.
bool song_past(Deck* deck, int64_t ns) {
    if (!plat::try_enter(&deck->mix_lock)) return false;
    const bool past = int64_t(deck->position.sixteenth_count) * deck->ticks_per_16th >= ns;
    plat::leave(&deck->mix_lock);
    return past;
}

// Polls until `done`; past the limit says what it waited for and ends.
template <class Done>
void wait_for(const char* what, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + live_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "no %s\n", what);
            plat::quit_process();
        }
        plat::sleep_ms(10);
    }
}

void play_title_song_through_the_recall() {
    const int fd = mkstemp(live_capture_path);
    if (fd < 0) std::_Exit(2);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", live_capture_path, 1);
    plat::add_shutdown_hook(check_after_shutdown);

    bind_audio_resources();
    init_audio_decks_and_thread();
    if (!sound_device || plat::sound_device_is_offline(sound_device)) std::_Exit(3);
    generate_wavetables();
    request_song_both_decks(&deck_a, &deck_b, 0);

    wait_for("16 s of song", [] { return song_past(&deck_a, live_song_ns) && song_past(&deck_b, live_song_ns); });
    live_capture_mark = captured_bytes();
    const uint64_t mixed = plat::sound_device_frames_mixed(sound_device);
    wait_for("mix", [=] { return plat::sound_device_frames_mixed(sound_device) >= mixed + live_frames_after; });
    plat::quit_process();
}

TEST(AudioThreadLive, TitleSongRecallsItsMemoryOnBothDecksAndSoundsOn) {
    plat::ResourceBytes bytes;
    if (!plat::find_resource("SONG0", "MUS", &bytes)) GTEST_SKIP() << "no embedded songs";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(play_title_song_through_the_recall(), ::testing::ExitedWithCode(0),
                "deck a recalled\ndeck b recalled\nthe mix sounds after the recall\n$");
}

}  // namespace
