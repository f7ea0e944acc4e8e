// The sound device: secondary buffers of 44.1 kHz 16-bit stereo mixed to one output, with
// play and write cursors, position notifications, volume, pan, frequency, status, region
// locks and a per-buffer chain of effects. Game code includes this header, never SDL.
//
// Two backends: SDL's audio callback (real time) and an offline device that tests step by a
// number of frames. Everything else is the same code. Calls return false (or null) where the
// host API would return a failure code; a refused call changes nothing.
#pragma once

#include <cstdint>

#include "dsp/effect_params.h"
#include "platform/platform.h"

namespace plat {

// ---- Formats and limits ----------------------------------------------------------------

using dsp::SOUND_RATE;                     // frames per second of every buffer and the output
constexpr int SOUND_CHANNELS = 2;
constexpr int SOUND_FRAME_BYTES = 4;       // two signed 16-bit samples, left first
constexpr int SOUND_MAX_BUFFERS = 128;     // live buffers per device
constexpr uint32_t SOUND_MIN_BYTES = 4;
constexpr uint32_t SOUND_MAX_BYTES = 0x0FFFFFFF;
constexpr int SOUND_MAX_NOTIFICATIONS = 1024;
constexpr int SOUND_MAX_EFFECTS = 8;       // effects in one buffer's chain

constexpr int32_t SOUND_VOLUME_MIN = -10000;  // hundredths of a dB; the minimum is silence
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;
constexpr uint32_t SOUND_FREQUENCY_ORIGINAL = 0;  // set_sound_frequency(0): back to 44,100
constexpr uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr uint32_t SOUND_FREQUENCY_MAX = 200000;

// Status bits.
constexpr uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr uint32_t SOUND_STATUS_LOOPING = 0x4;

// Lock flags.
constexpr uint32_t SOUND_LOCK_FROM_WRITE_CURSOR = 0x1;
constexpr uint32_t SOUND_LOCK_ENTIRE_BUFFER = 0x2;

// A notification offset that fires when the buffer stops (by a stop call or at the end of
// a one-shot play).
constexpr uint32_t SOUND_OFFSET_STOP = 0xFFFFFFFFu;

// ---- Device ---------------------------------------------------------------------------------

struct SoundDevice;
struct SoundBuffer;
struct SoundEffect;

// Opens the real-time device on SDL's audio callback (the driver comes from SDL_AUDIODRIVER).
// The mix runs on a thread of its own three callbacks ahead of the output (cursors and
// notifications move with the mix); the callback only copies the mixed frames out and plays
// silence where the mix is late. When no audio device can be opened it opens a silent device whose mixer runs on a thread of
// its own at the same pace, so that cursors and notifications still advance. Null only when
// even that fails. Registers its stop with add_shutdown_hook, so the callback ends before
// static objects die.
SoundDevice* open_sdl_sound_device();

struct OfflineSoundOptions {
    // How far the write cursor leads the play cursor, in frames (the mixer's read-ahead).
    uint32_t write_lead_frames = 1024;
    // The device clock starts here; it then advances with the frames stepped.
    int64_t start_ns = 0;
    // Faults for tests: buffers beyond this count are refused (-1: no limit); notification
    // tables refused; effect chains refused.
    int max_buffers = -1;
    bool refuse_notifications = false;
    bool refuse_effects = false;
};
// An offline device that mixes only when stepped: deterministic, no thread, no SDL.
SoundDevice* open_offline_sound_device(const OfflineSoundOptions* options = nullptr);
// Mixes `frames` output frames (interleaved left, right into `out`, which may be null) and
// advances every playing buffer, firing its notifications. Offline devices only.
void step_sound_device(SoundDevice* device, uint32_t frames, int16_t* out);
// Stops the device (the callback first), then frees it and every buffer it still holds.
void close_sound_device(SoundDevice* device);
bool sound_device_is_offline(const SoundDevice* device);

// The device's clocks: the platform clocks for the real-time device; for an offline device
// start_ns plus the frames stepped so far. Audio code that must run deterministically in
// tests reads time through these.
int64_t sound_device_clock_ns(const SoundDevice* device);
uint32_t sound_device_clock_ms(const SoundDevice* device);
// Output frames mixed since the device opened.
uint64_t sound_device_frames_mixed(const SoundDevice* device);

// Where the mixer's time goes, summed while profiling is on (benchmarks): each effect kind
// (by SoundEffectKind), reading and resampling the buffers into the mix, and whole mix calls.
struct SoundMixProfile {
    int64_t effect_ns[dsp::SOUND_EFFECT_KINDS];
    int64_t resample_ns;
    int64_t total_ns;
};
void set_sound_mix_profiling(SoundDevice* device, bool on);
SoundMixProfile get_sound_mix_profile(SoundDevice* device);

// ---- Buffers ---------------------------------------------------------------------------------

// A buffer of `bytes` (a multiple of 4 in SOUND_MIN_BYTES..SOUND_MAX_BYTES) filled with
// silence, stopped at position 0, volume 0, pan 0, frequency 44,100, no effects.
SoundBuffer* create_sound_buffer(SoundDevice* device, uint32_t bytes);
// Stops the buffer and frees it.
void release_sound_buffer(SoundBuffer* buffer);
uint32_t sound_buffer_bytes(const SoundBuffer* buffer);

// Play from the current position; looping wraps at the end, else the buffer stops there and
// its position returns to 0. Playing a playing buffer only changes the looping flag.
bool play_sound_buffer(SoundBuffer* buffer, bool looping);
// Stops; the position stays where it is.
bool stop_sound_buffer(SoundBuffer* buffer);
// Play cursor (the next byte the mixer takes) and write cursor (the first byte not yet
// committed to the mix); either pointer may be null.
bool get_sound_position(const SoundBuffer* buffer, uint32_t* play, uint32_t* write);
// Moves the play cursor (rounded down to a whole frame); refused past the end.
bool set_sound_position(SoundBuffer* buffer, uint32_t play);
uint32_t get_sound_status(const SoundBuffer* buffer);

// Hundredths of a dB in SOUND_VOLUME_MIN..SOUND_VOLUME_MAX; out of range is refused.
bool set_sound_volume(SoundBuffer* buffer, int32_t volume);
int32_t get_sound_volume(const SoundBuffer* buffer);
// -10000 (left only) .. 10000 (right only), hundredths of a dB taken off the other side.
bool set_sound_pan(SoundBuffer* buffer, int32_t pan);
int32_t get_sound_pan(const SoundBuffer* buffer);
// Playback rate in Hz, resampled to the output rate; SOUND_FREQUENCY_ORIGINAL or
// SOUND_FREQUENCY_MIN..SOUND_FREQUENCY_MAX, else refused.
bool set_sound_frequency(SoundBuffer* buffer, uint32_t hz);
uint32_t get_sound_frequency(const SoundBuffer* buffer);

// A locked region: at most two parts, the second from the buffer's start when the region
// wraps. Writes go straight into the buffer's memory.
struct SoundLock {
    void* data1 = nullptr;
    uint32_t bytes1 = 0;
    void* data2 = nullptr;
    uint32_t bytes2 = 0;
};
// Locks `bytes` from `offset` (or from the write cursor, or the whole buffer, by flags).
// Refused when the offset is past the end, or bytes is 0 or larger than the buffer. A playing
// buffer may be locked: until the unlock the mixer takes the region's frames as silence and
// never reads them (beyond four open locks of one buffer, the whole buffer), and the unlock
// hands what was written to the mixer. Cursors and notifications move as ever.
bool lock_sound_buffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                       SoundLock* out);
// Takes the parts a lock gave, with byte counts up to those given (what was written);
// refused when they do not come from an open lock of this buffer.
bool unlock_sound_buffer(SoundBuffer* buffer, const SoundLock* region);
// Every lock of any buffer takes the next number of one count for the process; this is the
// number of the buffer's latest lock (0 before its first). A writer that remembers it can
// tell whether anyone has locked the buffer since.
uint64_t sound_buffer_last_lock(const SoundBuffer* buffer);

// ---- Position notifications -------------------------------------------------------------------

struct SoundNotify {
    uint32_t offset;  // byte offset, or SOUND_OFFSET_STOP
    Event* event;     // an auto-reset event, set when the play cursor passes the offset
};
// The cursor passes an offset when the mixer takes the frame that holds it: an offset of 0
// fires as soon as a buffer started at 0 begins to play, and again after each wrap. The
// mixer runs in slices of 256 frames, so an event is set at most that late.
// Replaces the buffer's notifications (count 0 clears them). Refused while the buffer plays,
// when count exceeds SOUND_MAX_NOTIFICATIONS, or on an offset past the end or a null event.
bool set_sound_notifications(SoundBuffer* buffer, int count, const SoundNotify* table);

// ---- Effects ------------------------------------------------------------------------------------

// The kinds and parameter blocks are the effects' own (dsp/effect_params.h), with their
// documented ranges and defaults; a block with any value out of range (or NaN) is refused as
// a whole.
using dsp::SoundEffectKind;
using dsp::ParamEqParams;
using dsp::EchoParams;
using dsp::CompressorParams;
using dsp::ChorusParams;
using dsp::ReverbParams;
using dsp::COMPRESSOR_RELEASE_MIN;
using dsp::REVERB_IN_GAIN_MIN;
using dsp::CHORUS_WAVE_TRIANGLE;
using dsp::CHORUS_WAVE_SIN;

// Replaces the buffer's effect chain with `count` effects in order (0 removes them), each at
// its defaults. Refused while the buffer plays or is locked, or when count > 8.
bool set_sound_effects(SoundBuffer* buffer, int count, const SoundEffectKind* kinds);
// The `index`-th effect of `kind` in the buffer's chain (0 = the first of that kind), or null.
SoundEffect* find_sound_effect(SoundBuffer* buffer, SoundEffectKind kind, int index);
SoundEffectKind sound_effect_kind(const SoundEffect* effect);

// Read and write an effect's parameter block. A get fills the block and returns true when the
// effect is of that kind; a set is refused (false, nothing changed) for another kind or any
// value out of range. A set keeps the effect's running state (delay lines, envelopes).
bool get_param_eq(const SoundEffect* effect, ParamEqParams* out);
bool set_param_eq(SoundEffect* effect, const ParamEqParams& params);
bool get_echo(const SoundEffect* effect, EchoParams* out);
bool set_echo(SoundEffect* effect, const EchoParams& params);
bool get_compressor(const SoundEffect* effect, CompressorParams* out);
bool set_compressor(SoundEffect* effect, const CompressorParams& params);
bool get_chorus(const SoundEffect* effect, ChorusParams* out);
bool set_chorus(SoundEffect* effect, const ChorusParams& params);
bool get_reverb(const SoundEffect* effect, ReverbParams* out);
bool set_reverb(SoundEffect* effect, const ReverbParams& params);

}  // namespace plat
