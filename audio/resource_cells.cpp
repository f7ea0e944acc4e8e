/*
 * Looks up each embedded instrument, effect and song resource by name into the global cells, then
 * turns the instrument and effect WAVE images into sample slots. fill_sample_slots reads only what
 * bind_audio_resources left in the cells, so it must run after it. A resource that is not found
 * becomes an empty cell, which wave_sample turns into an empty slot.
 */
#include "audio/resource_cells.h"

#include <cstdio>
#include <cstring>

ResourceCells resource_cells;

namespace {

void bind_cell(const char* name, const char* type, plat::ResourceBytes* cell) {
    // Resetting on failure leaves no stale pointer from an earlier binding.
    if (!plat::find_resource(name, type, cell)) *cell = plat::ResourceBytes{};
}

}  // namespace

void bind_audio_resources() {
    // Ample for the longest name, "SONG11_AUTB".
    char name[136];
    for (int k = 1; k <= INSTRUMENT_CELLS; ++k) {
        std::snprintf(name, sizeof name, "INS_%d", k);
        bind_cell(name, "WAVE", &resource_cells.instruments[k]);
        if (resource_cells.instruments[k].data)
            plat::lock_memory(resource_cells.instruments[k].data, resource_cells.instruments[k].size);
    }
    for (int k = 1; k <= SOUND_EFFECT_CELLS; ++k) {
        std::snprintf(name, sizeof name, "SFX_%d", k);
        bind_cell(name, "WAVE", &resource_cells.sound_effects[k]);
        // Locked as the instruments are: an effect is copied into its channel in the middle
        // of a frame (main thread or scene worker), where a page taken in from disk would hold
        // the frame up.
        if (resource_cells.sound_effects[k].data)
            plat::lock_memory(resource_cells.sound_effects[k].data, resource_cells.sound_effects[k].size);
    }
    for (int i = 0; i < SONG_CELLS; ++i) {
        std::snprintf(name, sizeof name, "SONG%d", i);
        bind_cell(name, "MUS", &resource_cells.songs_a[i]);
        // Songs 1 to 5 have no B or automation forms, so those cells are never written.
        if (i >= 1 && i <= 5) continue;
        std::snprintf(name, sizeof name, "SONG%dB", i);
        bind_cell(name, "MUS", &resource_cells.songs_b[i]);
        std::snprintf(name, sizeof name, "SONG%d_AUT", i);
        bind_cell(name, "MUS", &resource_cells.automation_a[i]);
        std::snprintf(name, sizeof name, "SONG%d_AUTB", i);
        bind_cell(name, "MUS", &resource_cells.automation_b[i]);
    }
}

SampleSlot wave_sample(const plat::ResourceBytes& image) {
    if (!image.data || image.size < size_t(WAVE_SAMPLE_OFFSET)) return SampleSlot{nullptr, 0};
    uint32_t riff_size = 0;
    // The RIFF size field sits at byte 4, and memcpy reads it without an aligned load, in host
    // byte order.
    std::memcpy(&riff_size, image.data + 4, 4);
    // For example, a field of 1,046 on a 1,000-byte image gives 1,000 bytes, cut to the 954 after
    // the header. A field under 46 gives 0.
    int64_t bytes = int64_t(riff_size) - WAVE_SAMPLE_OFFSET;
    const int64_t available = int64_t(image.size) - WAVE_SAMPLE_OFFSET;
    if (bytes > available) bytes = available;
    if (bytes < 0) bytes = 0;
    return SampleSlot{reinterpret_cast<const int16_t*>(image.data + WAVE_SAMPLE_OFFSET),
                      int32_t(bytes)};
}

void fill_sample_slots() {
    for (int n = 1; n <= INSTRUMENT_CELLS; ++n)
        instrument_slot[n] = wave_sample(resource_cells.instruments[n]);
    // Instrument 0 plays the same sample as instrument 1.
    instrument_slot[0] = instrument_slot[1];
    for (int k = 0; k < SFX_IDS; ++k) {
        // Ids 19 and up fall back to effect 1.
        const int number = k < SOUND_EFFECT_CELLS ? k + 1 : 1;
        sfx_slot[k] = wave_sample(resource_cells.sound_effects[number]);
    }
}
