// Set-up of a deck's output on the sound device, and the deck-wide gain operations.
#include "audio/sound_output.h"

#include <algorithm>
#include <cstring>

#include "audio/resource_cells.h"

using plat::SoundEffectKind;

// Order matters: install_track_effects finds each effect by kind and by its occurrence among that
// kind. So the four ParamEq entries are found as 0 (first slot), 1 (third), 2 and 3 (last two),
// and reordering changes which filter each deck pointer gets.
const plat::SoundEffectKind track_effect_chain[TRACK_EFFECT_COUNT] = {
    SoundEffectKind::ParamEq,    SoundEffectKind::Echo,   SoundEffectKind::ParamEq,
    SoundEffectKind::Compressor, SoundEffectKind::Chorus, SoundEffectKind::Reverb,
    SoundEffectKind::ParamEq,    SoundEffectKind::ParamEq,
};

// Read only by create_audio_thread, so it must be set before init_deck_audio runs on the deck that
// owns the device.
plat::ThreadProc audio_thread_entry = nullptr;

namespace {

// Set by use_sound_device; open_device opens SDL's device only while this is null.
plat::SoundDevice* injected_device = nullptr;

// Stands in for the audio thread until one is given.
unsigned idle_audio_thread(void*) { return 0; }

// Written once per track into the last two EQs of the chain; set_deck_gain resets only the
// automated EQ and low-cut filters, so these stay as set.
constexpr plat::ParamEqParams fixed_low_eq{80.0f, 36.0f, -9.0f};
constexpr plat::ParamEqParams fixed_presence_eq{2500.0f, 36.0f, 9.0f};

// Every track's compressor settings, at `gain` dB. The release asked for (20 ms) is below
// the compressor's range, which would refuse the whole block: it is written as the minimum.
void set_track_compressor_params(plat::CompressorParams* cp, float gain) {
    cp->gain = gain;
    cp->attack = 5.0f;
    // std::max takes the larger of 20 and the platform minimum, so a minimum below 20 would let
    // the asked release through unchanged.
    cp->release = std::max(20.0f, plat::COMPRESSOR_RELEASE_MIN);
    cp->threshold = -20.0f;
    cp->ratio = 2.5f;
    cp->predelay = 2.0f;
}

// Fills the sound_device global that create_sfx_channels and set_up_track create their buffers on,
// so it must run before both.
void open_device() {
    sound_device = injected_device ? injected_device : plat::open_sdl_sound_device();
}

void create_sfx_channels() {
    // A failed buffer ends the process at once; each channel is otherwise left centred, at
    // position 0 and at SFX_CHANNEL_VOLUME, without being played.
    for (int c = 0; c < SFX_CHANNELS; ++c) {
        plat::SoundBuffer* buffer = plat::create_sound_buffer(sound_device, SFX_CHANNEL_BYTES);
        if (!buffer) plat::fatal_exit(plat::ExitPlace::sfx_channel_buffer_not_created);
        sfx_channels[c] = buffer;
        plat::set_sound_frequency(buffer, plat::SOUND_RATE);
        plat::set_sound_pan(buffer, 0);
        plat::set_sound_position(buffer, 0);
        plat::set_sound_volume(buffer, SFX_CHANNEL_VOLUME);
    }
}

void set_up_track(Deck* deck, int t) {
    plat::SoundBuffer* buffer = plat::create_sound_buffer(sound_device, TRACK_BUFFER_BYTES);
    if (!buffer) plat::fatal_exit(plat::ExitPlace::track_buffer_not_created);
    deck->track_buffers[t] = buffer;
    deck->track_buffers8[t] = buffer;

    // Reads the buffer back from track_buffers8[t], so both pointer fields must be filled before
    // this call.
    install_track_effects(deck, t, 0);

    plat::SoundNotify* table = deck->notify_tables[t];
    // Splits the buffer into TRACK_BLOCKS equal blocks: block k's event sits at k *
    // TRACK_BLOCK_BYTES, e.g. block 2 at twice the block size.
    for (int k = 0; k < TRACK_BLOCKS; ++k) {
        table[k].offset = uint32_t(k * TRACK_BLOCK_BYTES);
        table[k].event = plat::create_event(false, false);
    }
    if (!plat::set_sound_notifications(buffer, TRACK_BLOCKS, table))
        plat::fatal_exit(plat::ExitPlace::notification_table_refused);

    plat::SoundLock whole;
    // An entire-buffer lock yields one region in data1, which is zeroed and kept in track_memory.
    // If the lock fails, track_memory[t] is left as it was and set-up goes on.
    if (plat::lock_sound_buffer(buffer, 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &whole)) {
        std::memset(whole.data1, 0, whole.bytes1);
        deck->track_memory[t] = whole.data1;
        plat::unlock_sound_buffer(buffer, &whole);
        // track_memory keeps pointing into the buffer after the unlock; this pins that region for
        // the whole buffer size.
        plat::lock_memory(whole.data1, TRACK_BUFFER_BYTES);
    }

    plat::set_sound_frequency(buffer, plat::SOUND_RATE);
    plat::set_sound_pan(buffer, 0);
    plat::set_sound_position(buffer, 0);
    plat::set_sound_volume(buffer, 0);
    // Started looping straight away, at volume 0, so the block notifications fire from set-up on.
    plat::play_sound_buffer(buffer, true);

    Track& track = deck->tracks[t];
    track.deck = deck;
    track.buffer = buffer;
    track.index = t;
    track.delay_cursor = 0;
    track.delay_length = TRACK_DELAY_FRAMES;
    track.roll_restart = 0;
    track.roll_active = 0;
    track.roll_index = 0;
    track.roll_position = 0;
    track.roll_length = 0;
    track.roll_transpose = 0;
}

// audio_thread_id is the fixed value 1, not one read from the platform.
void create_audio_thread(Deck* deck) {
    plat::ThreadProc proc = audio_thread_entry ? audio_thread_entry : idle_audio_thread;
    plat::Thread* thread = plat::create_thread(proc, nullptr, true);
    if (!thread) plat::fatal_exit(plat::ExitPlace::audio_thread_not_created);
    deck->audio_thread_handle = thread;
    deck->audio_thread_id = 1;
    plat::set_thread_name(thread, "audio thread");
    plat::set_thread_priority(thread, 2);
    // Left unplaced: any processor is shared with the parallel loops.
}

}  // namespace

// Only takes effect if called before init_deck_audio runs on the deck that owns the device.
void use_sound_device(plat::SoundDevice* device) { injected_device = device; }

// The third argument is ignored.
void install_track_effects(Deck* deck, int t, int) {
    plat::SoundBuffer* buffer = deck->track_buffers8[t];
    plat::set_sound_effects(buffer, TRACK_EFFECT_COUNT, track_effect_chain);

    plat::SoundEffect* low_cut = plat::find_sound_effect(buffer, SoundEffectKind::ParamEq, 0);
    plat::SoundEffect* echo = plat::find_sound_effect(buffer, SoundEffectKind::Echo, 0);
    plat::SoundEffect* auto_eq = plat::find_sound_effect(buffer, SoundEffectKind::ParamEq, 1);
    plat::SoundEffect* compressor = plat::find_sound_effect(buffer, SoundEffectKind::Compressor, 0);
    plat::SoundEffect* chorus = plat::find_sound_effect(buffer, SoundEffectKind::Chorus, 0);
    plat::SoundEffect* reverb = plat::find_sound_effect(buffer, SoundEffectKind::Reverb, 0);
    plat::SoundEffect* low_eq = plat::find_sound_effect(buffer, SoundEffectKind::ParamEq, 2);
    plat::SoundEffect* presence_eq = plat::find_sound_effect(buffer, SoundEffectKind::ParamEq, 3);

    plat::set_param_eq(low_eq, fixed_low_eq);
    plat::set_param_eq(presence_eq, fixed_presence_eq);

    // Only the effects adjusted later are kept on the deck; chorus and the fixed EQs are not.
    deck->auto_eq_filters[t] = auto_eq;
    deck->compressors[t] = compressor;
    deck->echoes[t] = echo;
    deck->low_cut_filters[t] = low_cut;

    plat::CompressorParams cp;
    // Each block is read first, so fields not set keep the effect's current values; a failed read
    // skips that effect's settings.
    if (plat::get_compressor(compressor, &cp)) {
        set_track_compressor_params(&cp, 0.0f);
        plat::set_compressor(compressor, cp);
    }
    plat::ChorusParams ch;
    if (plat::get_chorus(chorus, &ch)) {
        ch.wet_dry_mix = 25.0f;
        ch.depth = 10.0f;
        ch.feedback = 10.0f;
        ch.frequency = 2.0f;
        ch.waveform = plat::CHORUS_WAVE_SIN;
        ch.delay = 2.0f;
        ch.phase = 2;
        plat::set_chorus(chorus, ch);
    }
    plat::ReverbParams rv;
    if (plat::get_reverb(reverb, &rv)) {
        rv.in_gain = -2.0f;
        rv.reverb_mix = -30.0f;
        rv.reverb_time = 1500.0f;
        plat::set_reverb(reverb, rv);
        // Stored only when the read succeeded, so set_deck_gain later skips tracks whose reverb
        // was never readable.
        deck->reverbs[t] = reverb;
    }
    plat::EchoParams ep;
    if (plat::get_echo(echo, &ep)) {
        // Even tracks delay left 1 and right 4, odd tracks the mirror, so neighbouring tracks lean
        // to opposite sides.
        bool even = (t % 2) == 0;
        ep.wet_dry_mix = 100.0f;
        ep.feedback = 0.0f;
        ep.pan_delay = 0;
        ep.left_delay = even ? 1.0f : 4.0f;
        ep.right_delay = even ? 4.0f : 1.0f;
        plat::set_echo(echo, ep);
    }
}

// The device must be opened before the tracks create their buffers on it; songs load before the
// audio thread exists, and the deck record is pinned last.
void init_deck_audio(Deck* deck, Deck* other) {
    deck->other_deck = other;
    if (deck->owns_device) open_device();

    for (int t = 0; t < DECK_TRACKS; ++t) set_up_track(deck, t);

    if (deck->owns_device) {
        create_sfx_channels();
        fill_sample_slots();
    }
    load_deck_songs(deck);
    deck->extra_latency = 0;
    deck->play_distance = START_PLAY_DISTANCE;
    if (deck->owns_device) create_audio_thread(deck);
    plat::lock_memory(deck, sizeof *deck);
}

// Destroys and nulls every notification event of every track, then the thread record.
void release_deck_audio(Deck* deck) {
    for (auto& table : deck->notify_tables)
        for (plat::SoundNotify& notify : table) {
            plat::destroy_event(notify.event);
            notify.event = nullptr;
        }
    plat::destroy_thread(deck->audio_thread_handle);
    deck->audio_thread_handle = nullptr;
}

void set_track_compressors(Deck* deck, float gain) {
    for (int t = 0; t < DECK_TRACKS; ++t) {
        plat::SoundEffect* compressor = deck->compressors[t];
        // A missing compressor ends the process; the get_compressor result itself is not checked
        // here.
        if (!compressor) plat::fatal_exit(plat::ExitPlace::track_without_compressor);
        plat::CompressorParams cp;
        plat::get_compressor(compressor, &cp);
        set_track_compressor_params(&cp, gain);
        plat::set_compressor(compressor, cp);
    }
}

// Examples: 6 gives min 0 - 2 = -2; -30 gives -32; -96 gives -98, then raised to
// REVERB_IN_GAIN_MIN.
float reverb_in_gain(int32_t gain_db) {
    return std::max(float(std::min(gain_db, 0) - 2), plat::REVERB_IN_GAIN_MIN);
}

void set_deck_gain(Deck* deck, int gain_db, bool reverb_only) {
    // Example: 20 clamps to 12, giving compressor gain 12 and reverb in-gain -2; -40 gives
    // compressor gain 0 and in-gain -42.
    int g = std::clamp(gain_db, -96, 12);
    set_track_compressors(deck, g > 0 ? float(g) : 0.0f);
    for (int t = 0; t < DECK_TRACKS; ++t) {
        plat::ReverbParams rv;
        if (!plat::get_reverb(deck->reverbs[t], &rv)) continue;
        rv.in_gain = reverb_in_gain(g);
        rv.reverb_time = 1500.0f;
        // Without reverb_only the mix is left as it was; with it, the mix returns to its set-up
        // value.
        if (reverb_only) rv.reverb_mix = -30.0f;
        plat::set_reverb(deck->reverbs[t], rv);
    }
    if (!reverb_only) {
        for (int t = 0; t < DECK_TRACKS; ++t) {
            // Resetting to NEUTRAL_EQ also clears any LOW_CUT_ON another part of the engine wrote.
            plat::set_param_eq(deck->auto_eq_filters[t], NEUTRAL_EQ);
            plat::set_param_eq(deck->low_cut_filters[t], NEUTRAL_EQ);
        }
    }
}
