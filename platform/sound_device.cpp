// The sound device: buffers, cursors, notifications, effect chains and the mixer, with the
// SDL audio callback, a silent real-time fallback and the offline device that tests step.
// The arithmetic (effects, conversions, sums, resampling) is dsp/'s.
#include "platform/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "dsp/effects.h"
#include "dsp/mix.h"
#include "dsp/prefetch.h"
#include "dsp/processor.h"
#include "platform/mix_ring.h"
#include "platform/std_thread.h"

namespace plat {

namespace {

constexpr uint32_t mix_chunk_frames = 1024;
// Mixes go in slices short enough that callers of the buffer functions never wait long for
// the lock, and notifications fire at a fine grain.
constexpr uint32_t mix_slice_frames = 256;
constexpr uint64_t unit_step = uint64_t(1) << 32;  // 32.32 fixed point: one source frame
// Locks of one buffer whose regions are kept; the writers hold one at a time.
constexpr int max_open_locks = 4;
// Source frames one chunk can take at the highest frequency, plus the two of a priming.
constexpr uint32_t max_source_frames =
    uint32_t((uint64_t(mix_chunk_frames) * SOUND_FREQUENCY_MAX) / SOUND_RATE) + 8;

enum class Backend { Offline, Sdl, Silent };

uint64_t step_for(uint32_t hz) { return (uint64_t(hz) << 32) / SOUND_RATE; }

float volume_gain(int32_t hundredths_db) {
    if (hundredths_db <= SOUND_VOLUME_MIN) return 0.0f;
    return float(std::pow(10.0, double(hundredths_db) / 2000.0));
}

}  // namespace

// An effect of a buffer's chain: its DSP and the device's lock, which parameter reads and
// writes take.
struct SoundEffect {
    dsp::Effect effect;
    std::mutex* guard;
};

struct SoundBuffer {
    SoundDevice* device;
    uint8_t* data;
    uint32_t bytes;
    uint32_t frames;
    bool playing;
    bool looping;
    int32_t volume;
    int32_t pan;
    uint32_t frequency;
    uint64_t step;
    float gain_left, gain_right;
    // Playback: pos is the frame being heard next; h0 and h1 are the processed frames at pos
    // and pos + 1, frac the position between them; next_fetch the next frame the chain takes.
    uint32_t pos;
    uint64_t frac;
    bool primed;
    float h0[2], h1[2];
    uint32_t next_fetch;
    std::vector<SoundNotify> notifications;
    // Locks not yet unlocked. The mixer reads their frames as silence: the writer may be
    // writing them. Past the table, a lock is only counted and the whole buffer is silent.
    int lock_count;
    int open_lock_count;  // regions in open_locks, at most max_open_locks
    SoundLock open_locks[max_open_locks];
    uint64_t last_lock;  // number of the latest lock
    SoundEffect* effects[SOUND_MAX_EFFECTS];
    dsp::Effect* chain[SOUND_MAX_EFFECTS];  // each effect's DSP, in order
    int effect_count;
    // A slice's frames taken and through the chain ahead of the mix, beside other buffers'.
    bool chained;
    float chained_frames[2 * mix_slice_frames];
};

struct SoundDevice {
    std::mutex mutex;
    Backend backend = Backend::Offline;
    OfflineSoundOptions options;
    SoundBuffer* buffers[SOUND_MAX_BUFFERS] = {};
    int buffer_count = 0;
    int buffers_created = 0;
    std::atomic<uint64_t> frames_mixed{0};
    uint32_t write_lead_frames = mix_chunk_frames;
    float accum[2 * mix_chunk_frames];
    // The two frames a buffer holds (h0, h1) and then the frames its chain gave for a chunk.
    float source[2 * (2 + max_source_frames)];
    bool profiling = false;
    SoundMixProfile profile{};
    // SDL backend: the mix runs ahead on the mixer thread into a ring of output frames, and
    // the callback only copies them out, so a slow mix never delays the device.
    SDL_AudioDeviceID sdl_id = 0;
    MixRing ring;
    Event* ring_drained = nullptr;  // set by the callback after each take
    // The thread that mixes: ahead of the callback, or alone at the output's pace when there
    // is no audio device.
    std::thread mixer_thread;
    std::atomic<bool> mixer_stop{false};
};

namespace {

// ---- Registry of real-time devices, stopped at process exit ------------------------------------

constexpr int max_realtime_devices = 8;
std::mutex registry_mutex;
SoundDevice* realtime_devices[max_realtime_devices];
std::once_flag shutdown_once;

void halt_device(SoundDevice* d) {
    if (d->backend == Backend::Sdl && d->sdl_id != 0) {
        SDL_CloseAudioDevice(d->sdl_id);  // waits for a running callback to return
        d->sdl_id = 0;
    }
    if (d->mixer_thread.joinable()) {
        d->mixer_stop.store(true);
        if (d->ring_drained) set_event(d->ring_drained);
        if (d->mixer_thread.get_id() == std::this_thread::get_id())
            d->mixer_thread.detach();
        else
            d->mixer_thread.join();
    }
}

void stop_realtime_devices() {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (SoundDevice*& d : realtime_devices) {
        if (d) halt_device(d);
        d = nullptr;
    }
}

void register_realtime_device(SoundDevice* d) {
    std::call_once(shutdown_once, [] {
        add_shutdown_hook(stop_realtime_devices);
        std::atexit(stop_realtime_devices);
        keep_library_exit_guard_first();
    });
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (SoundDevice*& slot : realtime_devices) {
        if (!slot) {
            slot = d;
            return;
        }
    }
}

void unregister_realtime_device(SoundDevice* d) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (SoundDevice*& slot : realtime_devices)
        if (slot == d) slot = nullptr;
}

// ---- Mixing -------------------------------------------------------------------------------------

void set_gains(SoundBuffer* b) {
    float v = volume_gain(b->volume);
    b->gain_left = b->pan > 0 ? v * volume_gain(-b->pan) : v;
    b->gain_right = b->pan < 0 ? v * volume_gain(b->pan) : v;
}

// How many of the `count` frames from frame `f` (not wrapping) lie all inside or all outside
// the buffer's locked regions, and which.
uint32_t locked_run(const SoundBuffer* b, uint32_t f, uint32_t count, bool* locked) {
    *locked = b->lock_count > b->open_lock_count;
    if (b->lock_count == 0 || *locked) return count;
    uint32_t open_run = count, locked_run = 0;
    for (int k = 0; k < 2 * b->open_lock_count; ++k) {
        const SoundLock& l = b->open_locks[k / 2];
        const uint32_t first_byte = k % 2 ? 0 : uint32_t(static_cast<const uint8_t*>(l.data1) - b->data);
        const uint32_t bytes = k % 2 ? l.bytes2 : l.bytes1;
        if (bytes == 0) continue;
        const uint32_t first = first_byte / SOUND_FRAME_BYTES;
        const uint32_t end = uint32_t((uint64_t(first_byte) + bytes + SOUND_FRAME_BYTES - 1) / SOUND_FRAME_BYTES);
        if (f >= first && f < end)
            locked_run = std::max(locked_run, end - f);
        else if (first > f)
            open_run = std::min(open_run, first - f);
    }
    *locked = locked_run > 0;
    return *locked ? std::min(count, locked_run) : open_run;
}

// Reads `count` frames from frame `first` as floats; a looping buffer wraps, a one-shot one
// reads silence past its end. Frames of a locked region read as silence.
void fetch_frames(const SoundBuffer* b, uint32_t first, uint32_t count, float* out) {
    const int16_t* pcm = reinterpret_cast<const int16_t*>(b->data);
    uint32_t f = first;
    for (uint32_t i = 0; i < count;) {
        if (f >= b->frames) {
            if (!b->looping) {
                std::fill(out + 2 * i, out + 2 * count, 0.0f);
                return;
            }
            f %= b->frames;
        }
        bool locked;
        const uint32_t run = locked_run(b, f, std::min(count - i, b->frames - f), &locked);
        float* to = out + 2 * size_t(i);
        i += run;
        f += run;
        if (locked) {
            std::fill(to, to + 2 * size_t(run), 0.0f);
            continue;
        }
        dsp::pcm_to_floats(pcm + 2 * size_t(f - run), to, 2 * run);
    }
}

void run_chain(SoundDevice* d, SoundBuffer* b, float* samples, uint32_t count) {
    dsp::process_effect_chain(b->chain, b->effect_count, samples, int(count),
                              d->profiling ? d->profile.effect_ns : nullptr);
}

uint32_t wrap_frame(const SoundBuffer* b, uint64_t f) { return uint32_t(f % b->frames); }

void prime(SoundDevice* d, SoundBuffer* b, float* scratch) {
    fetch_frames(b, b->pos, 2, scratch);
    run_chain(d, b, scratch, 2);
    b->h0[0] = scratch[0];
    b->h0[1] = scratch[1];
    b->h1[0] = scratch[2];
    b->h1[1] = scratch[3];
    b->next_fetch = b->looping ? wrap_frame(b, uint64_t(b->pos) + 2) : b->pos + 2;
    b->primed = true;
}

void fire_stop_notifications(SoundBuffer* b) {
    for (const SoundNotify& n : b->notifications)
        if (n.offset == SOUND_OFFSET_STOP) set_event(n.event);
}

// Fires the notifications whose frame lies in the `count` frames played from `start`. The
// table is kept in offset order (stop notifications last), so only those passed are visited.
void fire_passed(SoundBuffer* b, uint32_t start, uint64_t count) {
    if (count == 0 || b->notifications.empty()) return;
    const std::vector<SoundNotify>& table = b->notifications;
    auto fire_from = [&](uint32_t first_frame, uint64_t frames) {
        auto it = std::lower_bound(table.begin(), table.end(), uint64_t(first_frame) * SOUND_FRAME_BYTES,
                                   [](const SoundNotify& n, uint64_t byte) { return n.offset < byte; });
        for (; it != table.end() && it->offset != SOUND_OFFSET_STOP; ++it) {
            if (it->offset / SOUND_FRAME_BYTES - uint64_t(first_frame) >= frames) break;
            set_event(it->event);
        }
    };
    if (count >= b->frames) {
        fire_from(0, b->frames);
        return;
    }
    const uint64_t to_end = b->frames - start;
    fire_from(start, std::min<uint64_t>(count, to_end));
    if (count > to_end) fire_from(0, count - to_end);
}

// At the output rate and on a whole frame: output frame i is frame i of h0, h1, src[0], ...
// Returns the frames played (fewer than n when a one-shot buffer ends).
uint32_t mix_unit_step(SoundBuffer* b, const float* src, uint32_t n, float* acc, bool* ended) {
    uint32_t m = n;
    if (!b->looping && uint64_t(b->pos) + n >= b->frames) {
        m = b->frames - b->pos;
        *ended = true;
    }
    const float gl = b->gain_left, gr = b->gain_right;
    auto at = [&](uint32_t k) { return k == 0 ? b->h0 : (k == 1 ? b->h1 : src + 2 * size_t(k - 2)); };
    for (uint32_t i = 0; i < m && i < 2; ++i) dsp::add_scaled(acc + 2 * i, at(i), 1, gl, gr);
    if (m > 2) dsp::add_scaled(acc + 4, src, m - 2, gl, gr);
    const float* next0 = at(m);
    const float* next1 = at(m + 1);
    const float h0[2] = {next0[0], next0[1]}, h1[2] = {next1[0], next1[1]};
    b->h0[0] = h0[0];
    b->h0[1] = h0[1];
    b->h1[0] = h1[0];
    b->h1[1] = h1[1];
    b->pos = uint32_t((uint64_t(b->pos) + m) % b->frames);
    return m;
}

// At another rate: output frame i lies between the frames j and j + 1 of `seq` (h0, h1 and
// then the chunk's frames), where j and the fraction are the whole and fractional parts of
// frac + i x step in 32.32 fixed point. A one-shot buffer ends where its position reaches its
// last frame. Mixes, advances the buffer and returns the source frames played.
uint64_t mix_resampled(SoundBuffer* b, const float* seq, uint32_t n, float* acc, bool* ended) {
    const uint64_t frac = b->frac, step = b->step;
    const uint64_t total = frac + uint64_t(n) * step;
    uint32_t m = n;
    if (!b->looping && (total >> 32) >= uint64_t(b->frames - b->pos)) {
        // The first output frame after which the position has reached the end.
        const uint64_t need = (uint64_t(b->frames - b->pos) << 32) - frac;
        m = uint32_t((need + step - 1) / step);
        *ended = true;
    }
    dsp::add_resampled(seq, frac, step, m, acc, b->gain_left, b->gain_right);
    if (*ended) return b->frames - b->pos;
    const uint64_t played = total >> 32;
    const float* h = seq + 2 * played;
    b->h0[0] = h[0];
    b->h0[1] = h[1];
    b->h1[0] = h[2];
    b->h1[1] = h[3];
    b->frac = uint32_t(total);
    b->pos = uint32_t((uint64_t(b->pos) + played) % b->frames);
    return played;
}

// Reads the `count` frames the chain takes next into `to` and moves on.
void take_frames(SoundBuffer* b, uint32_t count, float* to) {
    fetch_frames(b, b->next_fetch, count, to);
    b->next_fetch = b->looping ? wrap_frame(b, uint64_t(b->next_fetch) + count) : b->next_fetch + count;
    // The next chunk's frames, read when every other buffer has had its turn.
    if (b->next_fetch < b->frames)
        dsp::prefetch_range(b->data + size_t(b->next_fetch) * SOUND_FRAME_BYTES,
                       size_t(std::min<uint64_t>(count + 1, b->frames - b->next_fetch)) * SOUND_FRAME_BYTES);
}

// Buffers that play at the output rate with chains of the same kinds take their `n` frames
// and run their chains side by side before the mix (each chain the same arithmetic as alone).
void run_chains_together(SoundDevice* d, uint32_t n) {
    if (n > mix_slice_frames) return;  // chained_frames holds one slice
    SoundBuffer* group[SOUND_MAX_BUFFERS];
    bool grouped[SOUND_MAX_BUFFERS] = {};
    auto joins = [&](int i) {
        const SoundBuffer* b = d->buffers[i];
        return !grouped[i] && b->playing && b->primed && b->effect_count > 0 && b->step == unit_step && b->frac == 0;
    };
    for (int first = 0; first < d->buffer_count; ++first) {
        if (!joins(first)) continue;
        int count = 0;
        for (int i = first; i < d->buffer_count; ++i) {
            SoundBuffer* b = d->buffers[i];
            if (!joins(i)) continue;
            if (count > 0) {
                const SoundBuffer* leader = group[0];
                bool same = b->effect_count == leader->effect_count;
                for (int e = 0; same && e < b->effect_count; ++e) same = b->chain[e]->kind == leader->chain[e]->kind;
                if (!same) continue;
            }
            grouped[i] = true;
            group[count++] = b;
        }
        if (count < 2) continue;  // mixed alone as before
        dsp::Effect* const* chains[SOUND_MAX_BUFFERS];
        float* frames[SOUND_MAX_BUFFERS];
        for (int k = 0; k < count; ++k) {
            take_frames(group[k], n, group[k]->chained_frames);
            chains[k] = group[k]->chain;
            frames[k] = group[k]->chained_frames;
            group[k]->chained = true;
        }
        dsp::process_effect_chains(chains, count, group[0]->effect_count, frames, int(n),
                                   d->profiling ? d->profile.effect_ns : nullptr);
    }
}

void mix_buffer(SoundDevice* d, SoundBuffer* b, uint32_t n) {
    float* src = d->source + 4;
    if (b->chained) {
        src = b->chained_frames;
        b->chained = false;
    } else {
        if (!b->primed) prime(d, b, src);
        // Frames the chain must take for this chunk: one per whole step of the position.
        uint64_t advances = (b->frac + uint64_t(n) * b->step) >> 32;
        if (advances > max_source_frames) advances = max_source_frames;  // cannot happen
        take_frames(b, uint32_t(advances), src);
        run_chain(d, b, src, uint32_t(advances));
    }

    const uint32_t start = b->pos;
    uint64_t played = 0;
    bool ended = false;
    float* acc = d->accum;
    if (b->step == unit_step && b->frac == 0) {
        played = mix_unit_step(b, src, n, acc, &ended);
    } else {
        float* seq = d->source;
        seq[0] = b->h0[0];
        seq[1] = b->h0[1];
        seq[2] = b->h1[0];
        seq[3] = b->h1[1];
        played = mix_resampled(b, seq, n, acc, &ended);
    }
    fire_passed(b, start, played);
    if (ended) {
        b->playing = false;
        b->pos = 0;
        b->frac = 0;
        b->primed = false;
        fire_stop_notifications(b);
    }
}

// Mixes up to one chunk into `out` (may be null). The caller holds the device's mutex.
void mix_chunk(SoundDevice* d, uint32_t n, int16_t* out) {
    const int64_t started = d->profiling ? perf_counter() : 0;
    // Counted first: a notification this chunk fires finds its frames among those mixed.
    d->frames_mixed.fetch_add(n);
    std::fill(d->accum, d->accum + 2 * n, 0.0f);
    run_chains_together(d, n);
    for (int i = 0; i < d->buffer_count; ++i) {
        SoundBuffer* b = d->buffers[i];
        if (b->playing) mix_buffer(d, b, n);
    }
    if (out) dsp::floats_to_pcm(d->accum, out, 2 * n);
    if (d->profiling) d->profile.total_ns += perf_counter() - started;
}

void mix_frames(SoundDevice* d, uint32_t frames, int16_t* out) {
    while (frames > 0) {
        uint32_t n = std::min(frames, mix_slice_frames);
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            mix_chunk(d, n, out);
        }
        if (out) out += 2 * n;
        frames -= n;
    }
}

// A thread that mixes or feeds the output: off its creator's processor, raised where allowed.
void start_output_thread() {
    dsp::flush_denormals();
    release_thread_processor();
    set_thread_priority(nullptr, 2);
}

void sdl_callback(void* userdata, Uint8* stream, int len) {
    static thread_local bool started = false;
    if (!started) {
        start_output_thread();  // SDL's thread inherits the placement of the opener
        started = true;
    }
    auto* d = static_cast<SoundDevice*>(userdata);
    // What the mixer has not made in time plays as silence: the callback never waits for it.
    take_mix_ring(&d->ring, reinterpret_cast<int16_t*>(stream), uint32_t(len) / SOUND_FRAME_BYTES);
    set_event(d->ring_drained);
}

// Keeps the ring its lead ahead of the callback, a slice at a time, and sleeps until
// the callback takes some.
void run_ring_mixer(SoundDevice* d) {
    start_output_thread();
    while (!d->mixer_stop.load()) {
        while (int16_t* slice = mix_ring_slice(&d->ring)) {
            mix_frames(d, mix_slice_frames, slice);
            commit_mix_ring_slice(&d->ring);
        }
        wait_event(d->ring_drained, WAIT_FOREVER);
    }
}

void run_silent_mixer(SoundDevice* d) {
    start_output_thread();
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(int64_t(mix_chunk_frames) * 1000000000 / SOUND_RATE);
    auto next = clock::now();
    while (!d->mixer_stop.load()) {
        mix_frames(d, mix_chunk_frames, nullptr);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

SoundDevice* new_device(Backend backend) {
    auto* d = new SoundDevice;
    d->backend = backend;
    return d;
}

// The device's period. SDL asks a sound server for a stream of one period (PulseAudio's
// target length), so the period is all the sound queued at the server, the slack that rides
// out a stall of the thread feeding it: 1024 frames (23 ms) left a gap on any stall of a few
// milliseconds, and 60 ms played without one. 2048 frames are 46 ms; a longer period only
// delays what the keys do to the music.
constexpr uint32_t device_period_frames = 2048;

// The mixer keeps two callbacks' worth ahead: a sound server whose feeding thread was held up
// asks for two periods back to back, and a busy machine can delay the mixer by a period. The
// output is that much later than the mix.
void set_up_ring(SoundDevice* d, uint32_t callback_frames) {
    init_mix_ring(&d->ring, 2 * callback_frames, mix_slice_frames);
    d->ring_drained = create_event(false, false);
}

// Says once, on standard error, why the game is silent.
void report_no_sound(const char* what, const char* reason) {
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr, "quelb: no sound: %s (%s)\n", what, reason && *reason ? reason : "no reason given");
        std::fflush(stderr);
    });
}

bool is_effect_chain_locked(const SoundBuffer* b) { return b->playing || b->lock_count > 0; }

// Numbers of the buffer locks, for the whole process (devices come and go).
std::atomic<uint64_t> lock_numbers{0};

}  // namespace

// ---- Device -----------------------------------------------------------------------------------

SoundDevice* open_sdl_sound_device() {
    SoundDevice* d = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report_no_sound("no audio driver could be started", SDL_GetError());
    } else {
        d = new_device(Backend::Sdl);
        SDL_AudioSpec want{}, have{};
        want.freq = SOUND_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = SOUND_CHANNELS;
        want.samples = uint16_t(device_period_frames);
        want.callback = sdl_callback;
        want.userdata = d;
        // No allowed changes: SDL converts to whatever the hardware wants.
        d->sdl_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (d->sdl_id == 0) {
            report_no_sound("no sound device could be opened", SDL_GetError());
            delete d;
            d = nullptr;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            // The write cursor leads the mix, not the output: the music machine sees the
            // same cursors whatever the period.
            set_up_ring(d, have.samples ? have.samples : device_period_frames);
        }
    }
    // Without a device the game plays on, mixed at the output's pace and heard by no one.
    if (!d) d = new_device(Backend::Silent);
    register_realtime_device(d);
    if (d->backend == Backend::Sdl) {
        d->mixer_thread = start_std_thread(ExitPlace::sound_mixer_thread_not_created, run_ring_mixer, d);
        SDL_PauseAudioDevice(d->sdl_id, 0);
    } else {
        d->mixer_thread = start_std_thread(ExitPlace::sound_mixer_thread_not_created, run_silent_mixer, d);
    }
    return d;
}

SoundDevice* open_offline_sound_device(const OfflineSoundOptions* options) {
    SoundDevice* d = new_device(Backend::Offline);
    if (options) d->options = *options;
    d->write_lead_frames = d->options.write_lead_frames;
    return d;
}

void step_sound_device(SoundDevice* device, uint32_t frames, int16_t* out) {
    if (!device || device->backend != Backend::Offline) return;
    uint32_t previous = dsp::flush_denormals();
    mix_frames(device, frames, out);
    dsp::restore_denormal_mode(previous);
}

void close_sound_device(SoundDevice* device) {
    if (!device) return;
    if (device->backend != Backend::Offline) {
        unregister_realtime_device(device);
        halt_device(device);
        if (device->backend == Backend::Sdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    while (device->buffer_count > 0) release_sound_buffer(device->buffers[device->buffer_count - 1]);
    if (device->ring_drained) destroy_event(device->ring_drained);
    delete device;
}

bool sound_device_is_offline(const SoundDevice* device) {
    return device && device->backend == Backend::Offline;
}

int64_t sound_device_clock_ns(const SoundDevice* device) {
    if (!device || device->backend != Backend::Offline) return perf_counter();
    unsigned __int128 ns = (unsigned __int128)device->frames_mixed.load() * 1000000000u / SOUND_RATE;
    return device->options.start_ns + int64_t(ns);
}

uint32_t sound_device_clock_ms(const SoundDevice* device) {
    if (!device || device->backend != Backend::Offline) return time_ms();
    return uint32_t(uint64_t(sound_device_clock_ns(device)) / 1000000u);
}

uint64_t sound_device_frames_mixed(const SoundDevice* device) {
    return device ? device->frames_mixed.load() : 0;
}

void set_sound_mix_profiling(SoundDevice* device, bool on) {
    if (!device) return;
    std::lock_guard<std::mutex> lock(device->mutex);
    device->profiling = on;
}

SoundMixProfile get_sound_mix_profile(SoundDevice* device) {
    SoundMixProfile p{};
    if (!device) return p;
    std::lock_guard<std::mutex> lock(device->mutex);
    p = device->profile;
    int64_t effects = 0;
    for (int64_t ns : p.effect_ns) effects += ns;
    p.resample_ns = p.total_ns - effects;
    return p;
}

// ---- Buffers ------------------------------------------------------------------------------------

SoundBuffer* create_sound_buffer(SoundDevice* device, uint32_t bytes) {
    if (!device || bytes < SOUND_MIN_BYTES || bytes > SOUND_MAX_BYTES || bytes % SOUND_FRAME_BYTES)
        return nullptr;
    // Made before the lock: a refused allocation ends the process through a shutdown that
    // stops the mixer, which takes this lock.
    auto* b = new SoundBuffer{};
    b->device = device;
    b->data = new (std::nothrow) uint8_t[bytes]();
    b->bytes = bytes;
    b->frames = bytes / SOUND_FRAME_BYTES;
    b->frequency = SOUND_RATE;
    b->step = unit_step;
    set_gains(b);
    bool taken = false;
    if (b->data) {
        std::lock_guard<std::mutex> lock(device->mutex);
        taken = device->buffer_count < SOUND_MAX_BUFFERS &&
                (device->options.max_buffers < 0 || device->buffers_created < device->options.max_buffers);
        if (taken) {
            device->buffers[device->buffer_count++] = b;
            ++device->buffers_created;
        }
    }
    if (taken) return b;
    delete[] b->data;
    delete b;
    return nullptr;
}

void release_sound_buffer(SoundBuffer* buffer) {
    if (!buffer) return;
    SoundDevice* d = buffer->device;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        for (int i = 0; i < d->buffer_count; ++i) {
            if (d->buffers[i] == buffer) {
                d->buffers[i] = d->buffers[--d->buffer_count];
                break;
            }
        }
    }
    for (int e = 0; e < buffer->effect_count; ++e) delete buffer->effects[e];
    delete[] buffer->data;
    delete buffer;
}

uint32_t sound_buffer_bytes(const SoundBuffer* buffer) { return buffer ? buffer->bytes : 0; }

bool play_sound_buffer(SoundBuffer* b, bool looping) {
    if (!b) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    if (!b->playing) b->primed = false;
    if (b->looping != looping && b->primed) {
        // The read-ahead was taken under the other rule; start it again from the cursor.
        b->primed = false;
    }
    b->looping = looping;
    b->playing = true;
    return true;
}

bool stop_sound_buffer(SoundBuffer* b) {
    if (!b) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    if (b->playing) {
        b->playing = false;
        b->primed = false;
        fire_stop_notifications(b);
    }
    return true;
}

bool get_sound_position(const SoundBuffer* b, uint32_t* play, uint32_t* write) {
    if (!b) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    uint32_t p = b->pos;
    if (play) *play = p * SOUND_FRAME_BYTES;
    if (write) {
        uint64_t lead = b->playing ? ((uint64_t(b->device->write_lead_frames) * b->step) >> 32) + 1 : 0;
        *write = uint32_t((uint64_t(p) + lead) % b->frames) * SOUND_FRAME_BYTES;
    }
    return true;
}

bool set_sound_position(SoundBuffer* b, uint32_t play) {
    if (!b || play >= b->bytes) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    b->pos = play / SOUND_FRAME_BYTES;
    b->frac = 0;
    b->primed = false;
    return true;
}

uint32_t get_sound_status(const SoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    if (!b->playing) return 0;
    return SOUND_STATUS_PLAYING | (b->looping ? SOUND_STATUS_LOOPING : 0);
}

bool set_sound_volume(SoundBuffer* b, int32_t volume) {
    if (!b || volume < SOUND_VOLUME_MIN || volume > SOUND_VOLUME_MAX) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    b->volume = volume;
    set_gains(b);
    return true;
}

int32_t get_sound_volume(const SoundBuffer* b) {
    if (!b) return SOUND_VOLUME_MIN;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    return b->volume;
}

bool set_sound_pan(SoundBuffer* b, int32_t pan) {
    if (!b || pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    b->pan = pan;
    set_gains(b);
    return true;
}

int32_t get_sound_pan(const SoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    return b->pan;
}

bool set_sound_frequency(SoundBuffer* b, uint32_t hz) {
    if (!b) return false;
    if (hz == SOUND_FREQUENCY_ORIGINAL) hz = SOUND_RATE;
    if (hz < SOUND_FREQUENCY_MIN || hz > SOUND_FREQUENCY_MAX) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    b->frequency = hz;
    b->step = step_for(hz);
    return true;
}

uint32_t get_sound_frequency(const SoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    return b->frequency;
}

bool lock_sound_buffer(SoundBuffer* b, uint32_t offset, uint32_t bytes, uint32_t flags, SoundLock* out) {
    if (!b || !out) return false;
    if (flags & SOUND_LOCK_ENTIRE_BUFFER) {
        bytes = b->bytes;
        offset = 0;
    }
    if (flags & SOUND_LOCK_FROM_WRITE_CURSOR) {
        if (!get_sound_position(b, nullptr, &offset)) return false;
        if (flags & SOUND_LOCK_ENTIRE_BUFFER) bytes = b->bytes;
    }
    if (offset >= b->bytes || bytes == 0 || bytes > b->bytes) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    uint32_t first = std::min(bytes, b->bytes - offset);
    out->data1 = b->data + offset;
    out->bytes1 = first;
    out->data2 = bytes > first ? b->data : nullptr;
    out->bytes2 = bytes - first;
    if (b->open_lock_count < max_open_locks) b->open_locks[b->open_lock_count++] = *out;
    ++b->lock_count;
    b->last_lock = ++lock_numbers;
    return true;
}

uint64_t sound_buffer_last_lock(const SoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    return b->last_lock;
}

bool unlock_sound_buffer(SoundBuffer* b, const SoundLock* region) {
    if (!b || !region) return false;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    // The parts as the lock gave them, with at most the bytes it gave.
    for (int k = 0; k < b->open_lock_count; ++k) {
        const SoundLock& l = b->open_locks[k];
        if (region->data1 == l.data1 && region->bytes1 <= l.bytes1 &&
            (region->bytes2 == 0 || (region->data2 == l.data2 && region->bytes2 <= l.bytes2))) {
            b->open_locks[k] = b->open_locks[--b->open_lock_count];
            --b->lock_count;
            return true;
        }
    }
    // A lock past the table: any region of the buffer.
    auto* p1 = static_cast<uint8_t*>(region->data1);
    bool ok = b->lock_count > b->open_lock_count && p1 >= b->data && p1 < b->data + b->bytes &&
              region->bytes1 <= uint32_t(b->data + b->bytes - p1) &&
              (region->bytes2 == 0 || (region->data2 == b->data && region->bytes2 <= b->bytes));
    if (!ok) return false;
    --b->lock_count;
    return true;
}

bool set_sound_notifications(SoundBuffer* b, int count, const SoundNotify* table) {
    if (!b || count < 0 || count > SOUND_MAX_NOTIFICATIONS || (count > 0 && !table)) return false;
    if (b->device->options.refuse_notifications) return false;
    for (int i = 0; i < count; ++i) {
        if (!table[i].event) return false;
        if (table[i].offset != SOUND_OFFSET_STOP && table[i].offset >= b->bytes) return false;
    }
    // Sorted before the lock; the old table, swapped out, is freed after it.
    std::vector<SoundNotify> sorted(table, table + count);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SoundNotify& x, const SoundNotify& y) { return x.offset < y.offset; });
    std::lock_guard<std::mutex> lock(b->device->mutex);
    if (b->playing) return false;
    b->notifications.swap(sorted);
    return true;
}

// ---- Effects --------------------------------------------------------------------------------------

bool set_sound_effects(SoundBuffer* b, int count, const SoundEffectKind* kinds) {
    if (!b || count < 0 || count > SOUND_MAX_EFFECTS || (count > 0 && !kinds)) return false;
    if (b->device->options.refuse_effects && count > 0) return false;
    for (int i = 0; i < count; ++i) {
        int k = int(kinds[i]);
        if (k < int(SoundEffectKind::ParamEq) || k > int(SoundEffectKind::Reverb)) return false;
    }
    {
        std::lock_guard<std::mutex> lock(b->device->mutex);
        if (is_effect_chain_locked(b)) return false;
    }
    // Built outside the lock: the lines are allocated here, never in the mixer.
    SoundEffect* fresh[SOUND_MAX_EFFECTS] = {};
    for (int i = 0; i < count; ++i) {
        fresh[i] = new SoundEffect;
        dsp::init_effect(&fresh[i]->effect, kinds[i]);
        fresh[i]->guard = &b->device->mutex;
    }
    SoundEffect* old[SOUND_MAX_EFFECTS] = {};
    int old_count;
    {
        std::lock_guard<std::mutex> lock(b->device->mutex);
        if (is_effect_chain_locked(b)) {
            for (int i = 0; i < count; ++i) delete fresh[i];
            return false;
        }
        old_count = b->effect_count;
        std::copy(b->effects, b->effects + old_count, old);
        std::copy(fresh, fresh + SOUND_MAX_EFFECTS, b->effects);
        for (int i = 0; i < count; ++i) b->chain[i] = &fresh[i]->effect;
        b->effect_count = count;
        b->primed = false;
    }
    for (int i = 0; i < old_count; ++i) delete old[i];
    return true;
}

SoundEffect* find_sound_effect(SoundBuffer* b, SoundEffectKind kind, int index) {
    if (!b || index < 0) return nullptr;
    std::lock_guard<std::mutex> lock(b->device->mutex);
    for (int i = 0; i < b->effect_count; ++i) {
        if (b->effects[i]->effect.kind == kind && index-- == 0) return b->effects[i];
    }
    return nullptr;
}

SoundEffectKind sound_effect_kind(const SoundEffect* effect) { return effect->effect.kind; }

namespace {

std::mutex* guard_of(const SoundEffect* e) { return e->guard; }

template <typename Params, typename State>
bool get_params(const SoundEffect* e, SoundEffectKind kind, const State dsp::Effect::*state, Params* out) {
    if (!e || !out || e->effect.kind != kind) return false;
    std::lock_guard<std::mutex> lock(*guard_of(e));
    *out = (e->effect.*state).params;
    return true;
}

template <typename Params, typename State>
bool set_params(SoundEffect* e, SoundEffectKind kind, bool (*valid)(const Params&),
                void (*apply)(State*, const Params&), State dsp::Effect::*state, const Params& p) {
    if (!e || e->effect.kind != kind || !valid(p)) return false;
    std::lock_guard<std::mutex> lock(*guard_of(e));
    apply(&(e->effect.*state), p);
    return true;
}

}  // namespace

// A set replaces the block between two mixed chunks: it takes the device lock.
bool get_param_eq(const SoundEffect* e, ParamEqParams* out) {
    return get_params(e, SoundEffectKind::ParamEq, &dsp::Effect::eq, out);
}
bool set_param_eq(SoundEffect* e, const ParamEqParams& p) {
    return set_params(e, SoundEffectKind::ParamEq, dsp::param_eq_params_valid,
                      dsp::apply_param_eq, &dsp::Effect::eq, p);
}
bool get_echo(const SoundEffect* e, EchoParams* out) {
    return get_params(e, SoundEffectKind::Echo, &dsp::Effect::echo, out);
}
bool set_echo(SoundEffect* e, const EchoParams& p) {
    return set_params(e, SoundEffectKind::Echo, dsp::echo_params_valid,
                      dsp::apply_echo, &dsp::Effect::echo, p);
}
bool get_compressor(const SoundEffect* e, CompressorParams* out) {
    return get_params(e, SoundEffectKind::Compressor, &dsp::Effect::compressor, out);
}
bool set_compressor(SoundEffect* e, const CompressorParams& p) {
    return set_params(e, SoundEffectKind::Compressor, dsp::compressor_params_valid,
                      dsp::apply_compressor, &dsp::Effect::compressor, p);
}
bool get_chorus(const SoundEffect* e, ChorusParams* out) {
    return get_params(e, SoundEffectKind::Chorus, &dsp::Effect::chorus, out);
}
bool set_chorus(SoundEffect* e, const ChorusParams& p) {
    return set_params(e, SoundEffectKind::Chorus, dsp::chorus_params_valid,
                      dsp::apply_chorus, &dsp::Effect::chorus, p);
}
bool get_reverb(const SoundEffect* e, ReverbParams* out) {
    return get_params(e, SoundEffectKind::Reverb, &dsp::Effect::reverb, out);
}
bool set_reverb(SoundEffect* e, const ReverbParams& p) {
    return set_params(e, SoundEffectKind::Reverb, dsp::reverb_params_valid,
                      dsp::apply_reverb, &dsp::Effect::reverb, p);
}

}  // namespace plat
