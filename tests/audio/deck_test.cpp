// Deck construction, the note table, the control table and the writes the game makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/deck.h"
#include "audio/resource_cells.h"

namespace {

// construct_deck fills the heap object in place; owns becomes owns_device.
std::unique_ptr<Deck> make_deck(uint8_t owns) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), owns);
    return deck;
}

}  // namespace

// Each static deck's table points back to it, and the shared counter frequency matches the
// platform's. The note table is already filled before any test builds it.
TEST(DeckLife, StaticDecksAreBuiltBeforeMain) {
    EXPECT_EQ(deck_a.owns_device, 1);
    EXPECT_EQ(deck_b.owns_device, 0);
    EXPECT_EQ(deck_a.control_table.deck, &deck_a);
    EXPECT_EQ(deck_b.control_table.deck, &deck_b);
    EXPECT_EQ(deck_a.qpc_frequency, plat::perf_frequency());
    EXPECT_EQ(audio_counter_frequency, plat::perf_frequency());
    EXPECT_EQ(note_table[12], 55);
}

// Both values of owns give the same paused, songless state, with -1 for the requested and current
// song and -1 for the retrigger step.
TEST(DeckLife, ConstructedDeckIsPausedWithNoSong) {
    for (uint8_t owns : {uint8_t(1), uint8_t(0)}) {
        std::unique_ptr<Deck> deck = make_deck(owns);
        EXPECT_EQ(deck->owns_device, owns);
        EXPECT_EQ(deck->paused, 1);
        EXPECT_EQ(deck->requested_song, -1);
        EXPECT_EQ(deck->current_song, -1);
        EXPECT_EQ(deck->song_start_pending, 1);
        EXPECT_EQ(deck->retrigger_gate, 1);
        EXPECT_EQ(deck->auto_variation, 1);
        EXPECT_EQ(deck->position.retrigger_step, -1);
        EXPECT_EQ(deck->action_request, 0);
        EXPECT_EQ(deck->other_deck, nullptr);
        EXPECT_EQ(deck->control_table.deck, deck.get());
        EXPECT_EQ(deck->control_table.automation_cursor, 0);
        // Every slot holds the silent song and an empty automation record.
        for (int s = 0; s < DECK_SONG_SLOTS; ++s) {
            EXPECT_EQ(deck->songs[s].tempo, 140);
            EXPECT_EQ(deck->songs[s].length, 64);
            EXPECT_EQ(deck->pristine_songs[s].tempo, 140);
            EXPECT_EQ(deck->automation_records[s].event_count, 0);
            EXPECT_EQ(deck->automation_records[s].events[1999].control_id, -1);
            EXPECT_EQ(deck->automation_records[s].events[1999].value, -1);
            EXPECT_EQ(deck->melody_rolls[s][15].events[255].volume, 10);
            EXPECT_EQ(deck->melody_rolls[s][15].count, 0);
        }
        // Only slot 14 is checked: pattern events start off with length 4.
        EXPECT_EQ(deck->songs[14].patterns[63].events[127].on, 0);
        EXPECT_EQ(deck->songs[14].patterns[63].events[127].length, 4);
        for (const Track& track : deck->tracks) {
            EXPECT_EQ(track.current_voice.active, 0);
            EXPECT_EQ(track.pending_voice.done, 0);
        }
        // Entry 31 of channel_owner starts at -1.
        EXPECT_EQ(deck->sfx_schedule.channel_owner[31], -1);
    }
}

// instrument_slot is global: entry 200 is saved and put back so later tests see it unchanged, and
// building any deck clears it.
TEST(DeckLife, ConstructionClearsTheInstrumentTable) {
    const SampleSlot saved = instrument_slot[200];
    static const int16_t frames[4] = {};
    instrument_slot[200] = SampleSlot{frames, 8};
    std::unique_ptr<Deck> deck = make_deck(0);
    EXPECT_EQ(instrument_slot[200].frames, nullptr);
    EXPECT_EQ(instrument_slot[200].bytes, 0);
    instrument_slot[200] = saved;
}

TEST(DeckLife, NoteTable) {
    build_note_table();
    struct Case {
        int index;
        int32_t hz;
    };
    const Case cases[] = {{0, 27},    {1, 29},     {11, 51},     {12, 55},
                          {13, 58},   {23, 103},   {141, 94720}, {143, 105472}};
    // Spot values from the lowest index (27) to 143 (105,472); the next loop checks that every
    // entry strictly rises.
    for (const Case& c : cases) EXPECT_EQ(note_table[c.index], c.hz) << c.index;
    for (int i = 1; i < NOTE_TABLE_SIZE; ++i) EXPECT_GT(note_table[i], note_table[i - 1]) << i;
}

// Ids 0 to 313 each map to a control whose id field matches.
TEST(DeckLife, ControlTableRegistersEveryIdInOrder) {
    std::unique_ptr<Deck> deck = make_deck(1);
    const ControlTable& table = deck->control_table;
    ASSERT_EQ(table.control_count, 314);
    for (int id = 0; id < table.control_count; ++id) {
        ASSERT_NE(table.controls_by_id[id], nullptr) << id;
        EXPECT_EQ(table.controls_by_id[id]->id, id);
    }
    EXPECT_EQ(table.controls_by_id[59], &both_mode_control);
    EXPECT_EQ(both_mode_control.excluded_from_memories, 1);
    // The table's own 313 controls are all used, none twice.
    EXPECT_EQ(table.controls_by_id[313], &table.controls[312]);
    struct Case {
        int id;
        int kind;
        int toggle;
    };
    // Kind -1 (ids 59, 62, 313) marks a control with no kind.
    const Case cases[] = {{0, 14, 1},     {6, 11, 0},    {7, 10, 0},    {22, 18, 1},   {24, 6, 0},
                          {37, 21, 0},    {38, 20, 0},   {42, 25, 0},   {58, 75, 0},   {59, -1, 1},
                          {60, 201, 1},   {62, -1, 1},   {67, 200, 0},  {130, 200, 0}, {131, 300, 0},
                          {143, 0, 1},    {159, 3, 1},   {167, 2, 1},   {198, 100, 1}, {215, 666, 1},
                          {223, 300, 0},  {272, 400, 1}, {273, 500, 0}, {289, 400, 1}, {313, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(table.controls_by_id[c.id]->kind, c.kind) << c.id;
        EXPECT_EQ(table.controls_by_id[c.id]->is_toggle, c.toggle) << c.id;
    }
}

// While action_request is set, a second post returns false and leaves the first kind and value in
// place. Clearing the flag, as the sequencer does, lets the next post through.
TEST(DeckLife, MusicActionPostedWhilePendingIsLost) {
    std::unique_ptr<Deck> deck = make_deck(1);
    EXPECT_TRUE(post_music_action(deck.get(), 4, 17));
    EXPECT_FALSE(post_music_action(deck.get(), 4, 99));
    EXPECT_EQ(deck->action_request, 1);
    EXPECT_EQ(deck->action_kind, 4);
    EXPECT_EQ(deck->action_value, 17);
    deck->action_request = 0;  // the sequencer took it
    EXPECT_TRUE(post_music_action(deck.get(), 1, 5));
    EXPECT_EQ(deck->action_value, 5);
}

// The song request clears retrigger_gate and auto_variation, which construction had set to 1, and
// drops the loop lock and the current song.
TEST(DeckLife, SongRequestClearsTheGameFlags) {
    std::unique_ptr<Deck> deck = make_deck(1);
    deck->current_song = 3;
    deck->pattern_loop_lock = 1;
    post_song_request(deck.get(), 12);
    EXPECT_EQ(deck->current_song, -1);
    EXPECT_EQ(deck->requested_song, 12);
    EXPECT_EQ(deck->pattern_loop_lock, 0);
    EXPECT_EQ(deck->retrigger_gate, 0);
    EXPECT_EQ(deck->auto_variation, 0);
    // An empty slot plays a song with a usable tempo.
    EXPECT_EQ(deck->songs[12].tempo, 140);
}

// The cursor moves before reading, so a fresh deck returns entry 1 (101). From 1998 it returns
// entry 1999 (2099), then wraps to entry 0 (100).
TEST(DeckLife, RandomCursorIsPreIncrementedAndWraps) {
    std::unique_ptr<Deck> deck = make_deck(1);
    for (int i = 0; i < DECK_RANDOM_VALUES; ++i) deck->deck_random_table[i] = i + 100;
    EXPECT_EQ(take_deck_random(deck.get()), 101);
    EXPECT_EQ(take_deck_random(deck.get()), 102);
    deck->random_cursor = 1998;
    EXPECT_EQ(take_deck_random(deck.get()), 2099);
    EXPECT_EQ(take_deck_random(deck.get()), 100);
    EXPECT_EQ(take_deck_random(deck.get()), 101);
}

namespace {

// The scheduler state of thread `tid` of this process ('R' running, 'S' sleeping, ...), or 0.
char thread_state(pid_t tid) {
    // The thread name in parentheses may contain spaces or ')', so the state is taken two
    // characters after the last ')'. A missing or short file gives 0.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

}  // namespace

// The main thread holds mix_lock, so pause_deck_mixing on another thread must sleep without
// setting paused. Only after leave and join may paused become 1.
TEST(DeckLife, PauseTakesTheMixLock) {
    std::unique_ptr<Deck> deck = make_deck(0);
    set_deck_paused(deck.get(), false);
    EXPECT_EQ(deck->paused, 0);
    plat::enter(&deck->mix_lock);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread other([&] {
        tid = gettid();
        pause_deck_mixing(deck.get());
        done = true;
    });
    // Wait until the other thread sleeps (nothing but the lock puts it to sleep) or gets
    // through without the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool blocked = false;
    // The deadline makes a thread that never sleeps fail the test instead of hanging it. tid stays
    // 0 until the thread has started.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        const pid_t t = tid.load();
        if (t != 0 && thread_state(t) == 'S') {
            blocked = true;
            break;
        }
        std::this_thread::yield();
    }
    EXPECT_FALSE(done.load()) << "paused without the lock";
    EXPECT_TRUE(blocked);
    // atomic_ref is used because the other thread may still be writing paused.
    EXPECT_EQ(std::atomic_ref<uint8_t>(deck->paused).load(), 0);
    plat::leave(&deck->mix_lock);
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(deck->paused, 1);
}

// ---- Samples from WAVE images ----------------------------------------------------------

namespace {

// RIFF tag and size field at offsets 0 and 4 in host byte order; bytes 8 to 45 stay zero, and from
// 46 on each byte holds the low byte of its index.
std::vector<unsigned char> make_wave(uint32_t riff_size, size_t total) {
    std::vector<unsigned char> image(total, 0);
    std::memcpy(image.data(), "RIFF", 4);
    std::memcpy(image.data() + 4, &riff_size, 4);
    for (size_t i = 46; i < total; ++i) image[i] = uint8_t(i);
    return image;
}

}  // namespace

// The sample length is the size field less 46: 992 - 46 = 946.
TEST(DeckSamples, WaveSampleStartsAtByte46WithRiffSizeLess46) {
    const auto image = make_wave(1000 - 8, 1000);
    const SampleSlot slot = wave_sample(plat::ResourceBytes{image.data(), image.size()});
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(slot.frames), image.data() + 46);
    EXPECT_EQ(slot.bytes, 1000 - 8 - 46);
}

// A size field larger than the image is cut to the image end (1000 - 46 = 954). A field below the
// header or an image shorter than 46 bytes gives 0, and an empty image gives null frames.
TEST(DeckSamples, BrokenWaveImagesStayInsideTheImage) {
    struct Case {
        uint32_t riff_size;
        size_t total;
        int32_t bytes;
    };
    const Case cases[] = {
        {100000, 1000, 1000 - 46},  // size field larger than the image
        {20, 1000, 0},              // size field smaller than the header
        {992, 40, 0},               // image shorter than the header
    };
    for (const Case& c : cases) {
        const auto image = make_wave(c.riff_size, c.total);
        EXPECT_EQ(wave_sample(plat::ResourceBytes{image.data(), image.size()}).bytes, c.bytes)
            << c.riff_size << " " << c.total;
    }
    EXPECT_EQ(wave_sample(plat::ResourceBytes{}).frames, nullptr);
}

// A cell holding 4n + 4096 bytes gives 4n + 4096 - 54. instrument_slot[k] uses cell k, with slot 0
// repeating slot 1, and sfx_slot[k] uses cell k+1. Slots past the last cell repeat sfx_slot[0].
// resource_cells is restored and the slots are refilled so later tests see the real samples.
TEST(DeckSamples, SlotTablesRepeatTheFirstSamples) {
    const ResourceCells saved = resource_cells;
    std::vector<std::vector<unsigned char>> waves;
    waves.reserve(60);
    for (int n = 1; n <= INSTRUMENT_CELLS; ++n) {
        waves.push_back(make_wave(uint32_t(4096 + n * 4 - 8), size_t(4096 + n * 4)));
        resource_cells.instruments[n] = plat::ResourceBytes{waves.back().data(), waves.back().size()};
    }
    for (int n = 1; n <= SOUND_EFFECT_CELLS; ++n) {
        waves.push_back(make_wave(uint32_t(2000 + n * 4 - 8), size_t(2000 + n * 4)));
        resource_cells.sound_effects[n] = plat::ResourceBytes{waves.back().data(), waves.back().size()};
    }
    fill_sample_slots();
    EXPECT_EQ(instrument_slot[0].frames, instrument_slot[1].frames);
    EXPECT_EQ(instrument_slot[33].bytes, 4096 + 33 * 4 - 54);
    EXPECT_EQ(sfx_slot[0].bytes, 2000 + 4 - 54);
    EXPECT_EQ(sfx_slot[18].bytes, 2000 + 19 * 4 - 54);
    EXPECT_EQ(sfx_slot[25].frames, sfx_slot[0].frames);
    EXPECT_EQ(sfx_slot[31].frames, sfx_slot[0].frames);
    resource_cells = saved;
    fill_sample_slots();
}
