// Song and automation images: byte layout, loading into deck slots, sizes and the restore key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "support/fatal_exit_line.h"

namespace {

using Image = std::vector<unsigned char>;

// Writes the value's bytes in host order; memcpy allows unaligned offsets.
void put32(Image& image, size_t offset, int32_t value) { std::memcpy(&image[offset], &value, 4); }
void put64(Image& image, size_t offset, int64_t value) { std::memcpy(&image[offset], &value, 8); }

// Layout of a song image: a 40-byte header, then 64 patterns of 6700 bytes, each a 44-byte pattern
// header followed by 128 events of 52 bytes, ordered by track and then by step. Pattern 3, track
// 2, step 5 gives 40 + 3 * 6700 + 44 + 37 * 52 = 22108.
size_t event_offset(int pattern, int track, int step) {
    return 40 + size_t(pattern) * 6700 + 44 + size_t(track * 16 + step) * 52;
}

// A song image written field by field at the offsets of the format.
Image make_song_image(int32_t tempo, int32_t length, int32_t gain) {
    // 428840 bytes is the 40-byte header plus 64 patterns of 6700 bytes.
    Image image(428840, 0);
    put32(image, 0, tempo);
    put32(image, 4, length);
    put32(image, 8, 0x81);   // mute mask
    put32(image, 20, gain);
    put32(image, 36, 0x40);  // feedback-delay mask
    for (int p = 0; p < 64; ++p) {
        // Offset 8 of a pattern header loads as header[2].
        put32(image, 40 + size_t(p) * 6700 + 8, 16);
        // Every event gets volume 10, length 4 and byte 25 set to 1, the same bytes a constructed
        // song holds.
        for (int e = 0; e < 128; ++e) {
            const size_t at = event_offset(p, e / 16, e % 16);
            put32(image, at + 4, 10);
            put32(image, at + 8, 4);
            image[at + 25] = 1;
        }
    }
    const size_t at = event_offset(3, 2, 5);
    image[at] = 1;             // on
    put32(image, at + 4, 20);  // volume
    put32(image, at + 8, 2);   // length
    put32(image, at + 12, 40); // note
    put32(image, at + 20, 7);  // instrument
    put32(image, at + 32, 3);  // coarse offset
    // The value at offset 36 is expected to load as ROLL_REFERENCE_MARKER rather than as itself.
    put32(image, at + 36, 808909);
    put32(image, at + 44, 808);
    put32(image, at + 48, 1234);
    return image;
}

Image make_automation_image(int32_t events, int32_t start_pattern, int32_t start_gain) {
    // Layout of an automation image: 16 memories of 1036 bytes up to 16576, a 1024-byte start set
    // up to 17600, then 2000 events of 16 bytes up to 49600. Event count, start pattern and start
    // gain follow at 49600, 49604 and 49608; the last four bytes stay zero.
    Image image(49616, 0);
    for (int k = 0; k < 2000; ++k) {
        // An empty event has -1 for both its control id and its value, as in a constructed record.
        put32(image, 17600 + size_t(k) * 16, -1);
        put32(image, 17600 + size_t(k) * 16 + 4, -1);
    }
    // Within a memory, the 1024 toggles come first, then the used byte at 1024, the pattern at
    // 1028 and the gain at 1032.
    image[2 * 1036 + 1024] = 1;            // memory 2 used
    image[2 * 1036 + 143] = 1;             // memory 2: toggle 143 on
    put32(image, 2 * 1036 + 1028, 9);      // memory 2 pattern
    put32(image, 2 * 1036 + 1032, -4);     // memory 2 gain
    image[16576 + 205] = 1;                // start set: control 205
    put32(image, 17600 + 16, 24);          // event 1: stop song
    put32(image, 17600 + 16 + 4, 6);
    // An event holds its id at 0, its value at 4 and a 64-bit time at 8.
    put64(image, 17600 + 16 + 8, 123456789012LL);
    put32(image, 49600, events);
    put32(image, 49604, start_pattern);
    put32(image, 49608, start_gain);
    return image;
}

// An owns value of 1 builds a deck that loads the A cells; 0 builds one that loads the B cells, as
// the loading tests show.
std::unique_ptr<Deck> make_song_deck(uint8_t owns) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), owns);
    return deck;
}

plat::ResourceBytes cell_of(const Image& image) { return plat::ResourceBytes{image.data(), image.size()}; }

// Compares every byte with a freshly constructed song, so it relies on construct_song writing
// every byte, which the 0x5A test checks.
bool song_is_empty(const Song& song) {
    Song empty;
    construct_song(&empty);
    return std::memcmp(&song, &empty, sizeof(Song)) == 0;
}

}  // namespace

TEST(SongFormat, SongImageFieldsLandAtTheirOffsets) {
    const Image image = make_song_image(123, 9, -5);
    std::unique_ptr<Song> song(new Song());
    load_song_image(song.get(), image.data(), image.size());
    EXPECT_EQ(song->tempo, 123);
    EXPECT_EQ(song->length, 9);
    EXPECT_EQ(song->mute_mask, 0x81);
    EXPECT_EQ(song->gain_db, -5);
    EXPECT_EQ(song->feedback_delay_mask, 0x40);
    EXPECT_EQ(song->patterns[7].header[2], 16);
    const NoteEvent& e = song->patterns[3].events[2 * 16 + 5];
    EXPECT_EQ(e.on, 1);
    EXPECT_EQ(e.volume, 20);
    EXPECT_EQ(e.length, 2);
    EXPECT_EQ(e.note, 40);
    EXPECT_EQ(e.instrument, 7);
    EXPECT_EQ(e.coarse_offset, 3);
    EXPECT_EQ(e.roll_marker, ROLL_REFERENCE_MARKER);
    EXPECT_EQ(e.sound_type, 808);
    EXPECT_EQ(e.fine_offset, 1234);
    EXPECT_EQ(song->patterns[3].events[2 * 16 + 4].on, 0);
}

TEST(SongFormat, AutomationImageFieldsLandAtTheirOffsets) {
    const Image image = make_automation_image(61, 4, -3);
    std::unique_ptr<AutomationRecord> record(new AutomationRecord());
    load_automation_image(record.get(), image.data(), image.size());
    EXPECT_EQ(record->memories[2].used, 1);
    EXPECT_EQ(record->memories[2].toggles[143], 1);
    EXPECT_EQ(record->memories[2].pattern, 9);
    EXPECT_EQ(record->memories[2].gain_db, -4);
    EXPECT_EQ(record->memories[1].used, 0);
    EXPECT_EQ(record->start_set[205], 1);
    EXPECT_EQ(record->start_set[204], 0);
    EXPECT_EQ(record->events[1].control_id, 24);
    EXPECT_EQ(record->events[1].value, 6);
    EXPECT_EQ(record->events[1].time, 123456789012LL);
    EXPECT_EQ(record->events[2].control_id, -1);
    EXPECT_EQ(record->event_count, 61);
    EXPECT_EQ(record->start_pattern, 4);
    EXPECT_EQ(record->start_gain_db, -3);
}

TEST(SongFormat, ConstructedRecordsHoldTheirDefaults) {
    std::unique_ptr<Song> song(new Song());
    // The 0x5A fill lets memcmp catch any byte that construct_song leaves unwritten.
    std::memset(song.get(), 0x5A, sizeof(Song));
    construct_song(song.get());
    EXPECT_EQ(song->tempo, 140);
    EXPECT_EQ(song->length, 64);
    EXPECT_EQ(song->mute_mask | song->auto_eq_mask | song->duration_override_mask | song->gain_db |
                  song->low_cut_mask | song->repeat_delay_mask | song->half_speed_mask |
                  song->feedback_delay_mask,
              0);
    // The constructed song is the same bytes as an image written from the format's defaults.
    Image image = make_song_image(140, 64, 0);
    // The default image is the test image with both masks cleared and the one special event put
    // back to the defaults every event has.
    put32(image, 8, 0);
    put32(image, 36, 0);
    const size_t at = event_offset(3, 2, 5);
    std::memset(&image[at], 0, 52);
    put32(image, at + 4, 10);
    put32(image, at + 8, 4);
    image[at + 25] = 1;
    EXPECT_EQ(std::memcmp(song.get(), image.data(), image.size()), 0);

    std::unique_ptr<AutomationRecord> record(new AutomationRecord());
    std::memset(record.get(), 0x5A, sizeof(AutomationRecord));
    construct_automation_record(record.get());
    Image expected(49616, 0);
    for (int k = 0; k < 2000; ++k) {
        put32(expected, 17600 + size_t(k) * 16, -1);
        put32(expected, 17600 + size_t(k) * 16 + 4, -1);
    }
    EXPECT_EQ(std::memcmp(record.get(), expected.data(), expected.size()), 0);
}

TEST(SongFormat, NullImageLeavesTheSlotAsConstructed) {
    std::unique_ptr<Song> song(new Song());
    construct_song(song.get());
    // A null image of size zero is accepted and leaves the slot untouched, unlike a nonzero wrong
    // size, which ends the process.
    load_song_image(song.get(), nullptr, 0);
    EXPECT_TRUE(song_is_empty(*song));
}

TEST(SongFormatDeathTest, WrongSizedImagesEndTheProcess) {
    const Image song = make_song_image(120, 4, 0);
    const Image record = make_automation_image(10, 0, 0);
    std::unique_ptr<Song> song_slot(new Song());
    std::unique_ptr<AutomationRecord> record_slot(new AutomationRecord());
    struct Case {
        bool song;
        size_t bytes;
    };
    // Song images one byte short, four bytes over and tiny, and automation images one byte short
    // and four over.
    const Case cases[] = {{true, 428839}, {true, 428844}, {true, 4}, {false, 49615}, {false, 49620}};
    for (const Case& c : cases) {
        if (c.song) {
            Image image(c.bytes, 0);
            // As much of a valid image is copied as fits, so only the size differs from a good
            // image.
            std::memcpy(image.data(), song.data(), std::min(c.bytes, song.size()));
            EXPECT_FATAL_EXIT(load_song_image(song_slot.get(), image.data(), image.size()), 428840,
                              "song image of the wrong size")
                << c.bytes;
        } else {
            Image image(c.bytes, 0);
            std::memcpy(image.data(), record.data(), std::min(c.bytes, record.size()));
            EXPECT_FATAL_EXIT(load_automation_image(record_slot.get(), image.data(), image.size()), 49616,
                              "automation image of the wrong size")
                << c.bytes;
        }
    }
}

// Fills the resource cells with in-memory images and restores them afterwards.
class SongLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The global cells are saved, emptied and refilled with images owned by this fixture;
        // TearDown puts the saved cells back.
        saved_ = resource_cells;
        resource_cells = ResourceCells{};
        for (int i = 0; i < SONG_CELLS; ++i) {
            // Each song cell gets its own tempo, length and gain so that the slots can be told
            // apart: cell 8 has tempo 118.
            songs_a_.push_back(make_song_image(110 + i, 4 + i, i - 6));
            resource_cells.songs_a[i] = cell_of(songs_a_.back());
        }
        // Only cells 0 and 6 to 11 get B songs and automation, A and B; all other B cells and
        // automation cells stay empty.
        for (int i : {0, 6, 7, 8, 9, 10, 11}) {
            songs_b_[i] = make_song_image(150 + i, 5, 2);
            automation_a_[i] = make_automation_image(59 + i, i % 4, -i);
            automation_b_[i] = make_automation_image(70 + i, 1, i);
            resource_cells.songs_b[i] = cell_of(songs_b_[i]);
            resource_cells.automation_a[i] = cell_of(automation_a_[i]);
            resource_cells.automation_b[i] = cell_of(automation_b_[i]);
        }
    }
    void TearDown() override { resource_cells = saved_; }

    ResourceCells saved_;
    std::vector<Image> songs_a_;
    Image songs_b_[SONG_CELLS];
    Image automation_a_[SONG_CELLS];
    Image automation_b_[SONG_CELLS];
};

TEST_F(SongLoading, DeckAGetsEverySongAndItsAutomation) {
    std::unique_ptr<Deck> deck = make_song_deck(1);
    load_deck_songs(deck.get());
    for (int i = 0; i < SONG_CELLS; ++i) {
        EXPECT_EQ(std::memcmp(&deck->songs[i], songs_a_[i].data(), sizeof(Song)), 0) << i;
        // Every loaded song keeps a pristine copy, not only songs 1 to 5.
        EXPECT_EQ(std::memcmp(&deck->pristine_songs[i], songs_a_[i].data(), sizeof(Song)), 0) << i;
    }
    for (int i : {0, 6, 7, 8, 9, 10, 11})
        EXPECT_EQ(std::memcmp(&deck->automation_records[i], automation_a_[i].data(),
                              sizeof(AutomationRecord)),
                  0)
            << i;
    // Songs 1 to 5 have no automation cell, so their records stay as constructed: no events and an
    // empty first event.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(deck->automation_records[i].event_count, 0);
        EXPECT_EQ(deck->automation_records[i].events[0].control_id, -1);
    }
    // Slots past the resource cells stay as constructed in both the live and the pristine copies.
    for (int i = 12; i < DECK_SONG_SLOTS; ++i) {
        EXPECT_TRUE(song_is_empty(deck->songs[i])) << i;
        EXPECT_TRUE(song_is_empty(deck->pristine_songs[i])) << i;
        EXPECT_EQ(deck->automation_records[i].event_count, 0);
    }
}

TEST_F(SongLoading, DeckBGetsOnlyItsOwnForms) {
    std::unique_ptr<Deck> deck = make_song_deck(0);
    load_deck_songs(deck.get());
    for (int i : {0, 6, 7, 8, 9, 10, 11}) {
        EXPECT_EQ(deck->songs[i].tempo, 150 + i);
        EXPECT_EQ(deck->automation_records[i].event_count, 70 + i);
        // Deck B keeps no pristine copies.
        EXPECT_TRUE(song_is_empty(deck->pristine_songs[i]));
    }
    // Requesting song 3 on deck B plays an empty song: 64 silent patterns at 140 bpm.
    for (int i : {1, 2, 3, 4, 5, 12, 13, 14}) {
        EXPECT_TRUE(song_is_empty(deck->songs[i])) << i;
        EXPECT_EQ(deck->songs[i].tempo, 140);
        EXPECT_EQ(deck->automation_records[i].event_count, 0);
    }
}

TEST_F(SongLoading, MissingCellsLeaveSlotsEmpty) {
    // An empty cell counts as missing and leaves the slot as constructed, without ending the
    // process, while cell 8 still loads.
    resource_cells.songs_a[7] = plat::ResourceBytes{};
    resource_cells.automation_a[7] = plat::ResourceBytes{};
    std::unique_ptr<Deck> deck = make_song_deck(1);
    load_deck_songs(deck.get());
    EXPECT_TRUE(song_is_empty(deck->songs[7]));
    EXPECT_EQ(deck->automation_records[7].event_count, 0);
    EXPECT_EQ(deck->songs[8].tempo, 118);
}

TEST_F(SongLoading, BadSongSizeEndsTheProcess) {
    // One byte short is fatal; the size is put back before the second case so that only the
    // automation image, four bytes over here, is wrong for the A deck.
    resource_cells.songs_b[9].size -= 1;
    std::unique_ptr<Deck> deck = make_song_deck(0);
    EXPECT_FATAL_EXIT(load_deck_songs(deck.get()), 428840, "song image of the wrong size");
    resource_cells.songs_b[9].size += 1;
    resource_cells.automation_a[0].size += 8;
    std::unique_ptr<Deck> deck_a_like = make_song_deck(1);
    EXPECT_FATAL_EXIT(load_deck_songs(deck_a_like.get()), 49616, "automation image of the wrong size");
}

TEST_F(SongLoading, RestoreKeyBringsBackTheLoadedSongInEverySlot) {
    std::unique_ptr<Deck> deck = make_song_deck(1);
    load_deck_songs(deck.get());
    // Nonzero table values make the scramble change bytes in every slot tried.
    for (int i = 0; i < DECK_RANDOM_VALUES; ++i) deck->deck_random_table[i] = 1000 + i;
    for (int slot : {0, 3, 7, 11}) {
        deck->current_song = slot;
        // The restore copies back the loaded song, so this live mute change is undone along with
        // the scramble.
        deck->songs[slot].mute_mask = 0xFF;  // live changes are undone too
        scramble_current_song(deck.get());
        EXPECT_NE(std::memcmp(&deck->songs[slot], songs_a_[slot].data(), sizeof(Song)), 0);
        restore_current_song(deck.get());
        EXPECT_EQ(std::memcmp(&deck->songs[slot], songs_a_[slot].data(), sizeof(Song)), 0) << slot;
    }
}

TEST_F(SongLoading, ScrambleDrawsOneValuePerEventModuloNine) {
    std::unique_ptr<Deck> deck = make_song_deck(1);
    load_deck_songs(deck.get());
    for (int i = 0; i < DECK_RANDOM_VALUES; ++i) deck->deck_random_table[i] = i * 7 + 3;
    deck->current_song = 8;
    // Each draw first moves the cursor on by one and wraps it at 2000: the first event reads entry
    // 1991, the tenth reads entry 0 and the 129th, event 0 of pattern 1, reads entry 119; each
    // value modulo 9 becomes that event's coarse offset.
    deck->random_cursor = 1990;
    scramble_current_song(deck.get());
    // Events in song order: pattern-major, then track-major within a pattern.
    EXPECT_EQ(deck->songs[8].patterns[0].events[0].coarse_offset, (1991 * 7 + 3) % 9);
    EXPECT_EQ(deck->songs[8].patterns[0].events[9].coarse_offset, (0 * 7 + 3) % 9);
    EXPECT_EQ(deck->songs[8].patterns[1].events[0].coarse_offset, ((1990 + 129) % 2000 * 7 + 3) % 9);
    // All 64 * 128 = 8192 events draw once, so the cursor ends at (1990 + 8192) % 2000 = 182.
    EXPECT_EQ(deck->random_cursor, (1990 + 64 * 128) % 2000);
}

TEST_F(SongLoading, KeysLeaveTheSongAloneWhileAutomationPlaysOrNoSongIsCurrent) {
    std::unique_ptr<Deck> deck = make_song_deck(1);
    load_deck_songs(deck.get());
    for (int i = 0; i < DECK_RANDOM_VALUES; ++i) deck->deck_random_table[i] = 5;
    deck->current_song = 6;
    // While automation plays, both keys leave the song and the cursor untouched.
    deck->automation_playing = 1;
    deck->songs[6].gain_db = 11;
    scramble_current_song(deck.get());
    restore_current_song(deck.get());
    EXPECT_EQ(deck->songs[6].gain_db, 11);
    EXPECT_EQ(deck->songs[6].patterns[0].events[0].coarse_offset, 0);
    EXPECT_EQ(deck->random_cursor, 0);

    deck->automation_playing = 0;
    // With no current song, both keys again change nothing.
    deck->current_song = -1;  // a request is pending
    scramble_current_song(deck.get());
    restore_current_song(deck.get());
    EXPECT_EQ(deck->random_cursor, 0);
    EXPECT_EQ(deck->songs[6].gain_db, 11);
}
