// The game's one-shot sounds on the 32 effect channels of deck A.
#include <cmath>
#include <cstring>

#include "math/float_convert.h"
#include "audio/deck.h"

namespace {

constexpr int SFX_MAX_COPIES = 4;
constexpr int32_t SFX_NORMAL_RATE = 44100;
constexpr int32_t SFX_LOWEST_RATE = 22050;

// Calls from the main thread and the scene worker are serialised here.
plat::CriticalSection sfx_lock;

// timeGetTime: the device clock, so that the offline device steps it in tests.
uint32_t sfx_clock_ms() {
    return sound_device ? plat::sound_device_clock_ms(sound_device) : plat::time_ms();
}

bool channel_playing(plat::SoundBuffer* channel) {
    return plat::get_sound_status(channel) == plat::SOUND_STATUS_PLAYING;
}

// What a channel's buffer held after the player last filled it: the lock it took and the
// sample and bytes it copied. While nobody else has locked the buffer since, those bytes are
// still the sample's and everything past them is still silence.
struct ChannelFill {
    const plat::SoundBuffer* buffer;
    uint64_t lock;
    size_t bytes;
    const int16_t* sample;
};
ChannelFill channel_fills[SFX_CHANNELS];

// Copies the sample from the start of the channel and zeroes the rest.
void fill_channel(int c, plat::SoundBuffer* channel, const SampleSlot& sample) {
    const ChannelFill before = channel_fills[c];
    const bool known = before.buffer == channel && before.lock != 0 &&
                       plat::sound_buffer_last_lock(channel) == before.lock;
    size_t left = sample.frames ? size_t(sample.bytes > 0 ? sample.bytes : 0) : 0;
    if (left > size_t(SFX_CHANNEL_BYTES)) left = SFX_CHANNEL_BYTES;
    const size_t copied = left;
    if (known && before.sample == sample.frames && before.bytes == copied) return;  // it holds the sample already
    plat::SoundLock lock;
    if (!plat::lock_sound_buffer(channel, 0, plat::sound_buffer_bytes(channel),
                                 plat::SOUND_LOCK_ENTIRE_BUFFER, &lock))
        return;
    size_t sounding = known ? before.bytes : size_t(lock.bytes1) + lock.bytes2;  // may not be silent
    const unsigned char* from = reinterpret_cast<const unsigned char*>(sample.frames);
    void* parts[2] = {lock.data1, lock.data2};
    const uint32_t sizes[2] = {lock.bytes1, lock.bytes2};
    for (int p = 0; p < 2; ++p) {
        if (!parts[p]) continue;
        const size_t copy = left < sizes[p] ? left : sizes[p];
        if (copy) std::memcpy(parts[p], from, copy);
        const size_t dirty = sounding < sizes[p] ? sounding : sizes[p];
        if (dirty > copy) std::memset(static_cast<unsigned char*>(parts[p]) + copy, 0, dirty - copy);
        from += copy;
        left -= copy;
        sounding -= dirty;
    }
    channel_fills[c] = {channel, plat::sound_buffer_last_lock(channel), copied, sample.frames};
    plat::unlock_sound_buffer(channel, &lock);
}

uint32_t effect_rate(Deck* deck, bool random_rate) {
    if (!random_rate) return SFX_NORMAL_RATE;
    return uint32_t(SFX_LOWEST_RATE + take_deck_random(deck) % SFX_LOWEST_RATE);
}

int32_t effect_volume(int32_t level, bool use_float_level, float float_level) {
    int64_t v = use_float_level ? int64_t(truncate_to_int32(std::fabs(float_level) * -3.0))
                                : int64_t(level) * 1000 - 10000;
    if (v < plat::SOUND_VOLUME_MIN) v = plat::SOUND_VOLUME_MIN;
    if (v > plat::SOUND_VOLUME_MAX) v = plat::SOUND_VOLUME_MAX;
    return int32_t(v);
}

}  // namespace

void play_sound_effect(Deck* deck, int32_t id, int32_t level, bool random_rate,
                       bool use_float_level, float float_level, bool steal) {
    // A negative id would index outside the tables as much as a large one.
    if (uint32_t(id) >= uint32_t(SFX_IDS)) plat::fatal_exit(plat::ExitPlace::sfx_id_out_of_range);

    plat::enter(&sfx_lock);
    SfxSchedule& schedule = deck->sfx_schedule;
    if (deck->sfx_played_this_frame[id]) {
        plat::leave(&sfx_lock);
        return;
    }
    deck->sfx_played_this_frame[id] = 1;

    const int32_t volume = effect_volume(level, use_float_level, float_level);

    int copies = 0;
    for (int c = 0; c < SFX_CHANNELS; ++c) {
        if (!sfx_channels[c]) continue;
        if (!channel_playing(sfx_channels[c]))
            schedule.channel_owner[c] = -1;
        else if (schedule.channel_owner[c] == id)
            ++copies;
    }

    // Times are compared by their differences, which hold across the clock's wrap.
    const uint32_t now = sfx_clock_ms();
    if (schedule.has_started[id] &&
        now - schedule.last_start_ms[id] < uint32_t(schedule.min_interval_ms[id])) {
        plat::leave(&sfx_lock);
        return;
    }

    int channel = -1;
    if (copies < SFX_MAX_COPIES) {
        for (int c = 0; c < SFX_CHANNELS && channel < 0; ++c)
            if (sfx_channels[c] && !channel_playing(sfx_channels[c])) channel = c;
        if (channel >= 0) {
            plat::SoundBuffer* buffer = sfx_channels[channel];
            fill_channel(channel, buffer, sfx_slot[id]);
            plat::set_sound_frequency(buffer, effect_rate(deck, random_rate));
            plat::set_sound_position(buffer, 0);
            plat::play_sound_buffer(buffer, false);
            plat::set_sound_volume(buffer, volume);
        }
    }
    if (channel < 0) {
        if (!steal) {
            plat::leave(&sfx_lock);
            return;
        }
        // The oldest copy started before this millisecond.
        const uint32_t steal_now = sfx_clock_ms();
        int32_t oldest_age = 0;
        for (int c = 0; c < SFX_CHANNELS; ++c) {
            if (!sfx_channels[c] || schedule.channel_owner[c] != id) continue;
            const int32_t age = int32_t(steal_now - schedule.channel_start_ms[c]);
            if (age > oldest_age) {
                channel = c;
                oldest_age = age;
            }
        }
        if (channel < 0) {
            plat::leave(&sfx_lock);
            return;
        }
        plat::SoundBuffer* buffer = sfx_channels[channel];
        plat::stop_sound_buffer(buffer);
        fill_channel(channel, buffer, sfx_slot[id]);
        plat::set_sound_frequency(buffer, effect_rate(deck, random_rate));
        plat::set_sound_volume(buffer, volume);
        plat::set_sound_position(buffer, 0);
        plat::play_sound_buffer(buffer, false);
    }

    const uint32_t started = sfx_clock_ms();
    schedule.last_start_ms[id] = started;
    schedule.has_started[id] = 1;
    schedule.channel_owner[channel] = id;
    schedule.channel_start_ms[channel] = started;
    plat::leave(&sfx_lock);
}

void play_game_sound(SoundEffectId id, int32_t level, uint32_t style) {
    play_sound_effect(&deck_a, static_cast<int32_t>(id), level, (style & sfx_random_rate) != 0, false, 0.0f,
                      (style & sfx_steal) != 0);
}
