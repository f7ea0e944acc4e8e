// Song and automation records: the melody rolls' constructed values and the loading of the
// bound MUS images.
#include <cstring>

#include "audio/deck.h"
#include "audio/resource_cells.h"

// Builds empty melody rolls and copies the MUS song and automation images from the resource cells
// into a deck's slots. Each image loader does nothing for a null image, ends the program when the
// byte count is not exactly the record's size, then copies the image in one piece and locks the
// slot's memory. load_deck_songs picks the cells by owns_device: such a deck loads every song slot
// with a pristine copy, plus automation records 0 and 6 onward from the A cells, while any other
// deck loads songs and automation records 0 and 6 onward from the B cells.
void construct_melody_roll(MelodyRoll* roll) {
    for (NoteEvent& event : roll->events) construct_note_event(&event);
    roll->count = 0;
}

void load_song_image(Song* slot, const unsigned char* image, size_t bytes) {
    if (!image) return;
    // The record is filled by one raw byte copy, so any other size cannot be a valid image and
    // stops the program rather than leaving a partly filled slot.
    if (bytes != sizeof(Song)) plat::fatal_exit(plat::ExitPlace::song_image_size);
    std::memcpy(slot, image, sizeof(Song));
    plat::lock_memory(slot, sizeof(Song));
}

void load_automation_image(AutomationRecord* slot, const unsigned char* image, size_t bytes) {
    if (!image) return;
    if (bytes != sizeof(AutomationRecord)) plat::fatal_exit(plat::ExitPlace::automation_image_size);
    std::memcpy(slot, image, sizeof(AutomationRecord));
    plat::lock_memory(slot, sizeof(AutomationRecord));
}

namespace {

void load_song_cell(Deck* deck, int slot, const plat::ResourceBytes& cell, bool keep_pristine) {
    load_song_image(&deck->songs[slot], cell.data, cell.size);
    // The pristine copy comes from the same cell, so it starts identical to the live song that
    // play then changes in place.
    if (keep_pristine) load_song_image(&deck->pristine_songs[slot], cell.data, cell.size);
}

}  // namespace

void load_deck_songs(Deck* deck) {
    const ResourceCells& cells = resource_cells;
    if (deck->owns_device) {
        // Every song of deck A keeps a pristine copy, so the restore key never empties a
        // playing song.
        for (int i = 0; i < SONG_CELLS; ++i) load_song_cell(deck, i, cells.songs_a[i], true);
        load_automation_image(&deck->automation_records[0], cells.automation_a[0].data,
                              cells.automation_a[0].size);
        // Automation records 1 through 5 are skipped, so they keep whatever they held before this
        // call.
        for (int i = 6; i < SONG_CELLS; ++i)
            load_automation_image(&deck->automation_records[i], cells.automation_a[i].data,
                                  cells.automation_a[i].size);
    } else {
        load_song_cell(deck, 0, cells.songs_b[0], false);
        load_automation_image(&deck->automation_records[0], cells.automation_b[0].data,
                              cells.automation_b[0].size);
        // For this deck, slots 1 through 5 get neither a song nor an automation record from the B
        // cells.
        for (int i = 6; i < SONG_CELLS; ++i) {
            load_song_cell(deck, i, cells.songs_b[i], false);
            load_automation_image(&deck->automation_records[i], cells.automation_b[i].data,
                                  cells.automation_b[i].size);
        }
    }
}
