// The audio thread's turns, block rendering through the track delay lines, the offline
// driver and the start of the thread.
#include "audio/audio_thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "audio/sound_output.h"
#include "dsp/prefetch.h"
#include "dsp/processor.h"

TrackRenderProfile track_render_profile;

namespace {

constexpr int32_t SAMPLE_LIMIT = 32760;
constexpr uint32_t TRACK_BLOCK_FRAMES = TRACK_BLOCK_BYTES / plat::SOUND_FRAME_BYTES;
constexpr int32_t SILENCE_FLOOR = 3;

AudioThreadState audio_thread_state;

// Shutdown: the thread parks between turns once asked, so that nothing it touches is taken
// down under it.
std::atomic<bool> audio_thread_stop{false};
std::atomic<bool> audio_thread_parked{false};
std::atomic<std::thread::id> audio_thread_identity{};
constexpr int STOP_WAIT_MS = 200;

void stop_audio_thread() {
    audio_thread_stop.store(true);
    if (audio_thread_identity.load() == std::this_thread::get_id()) return;  // exiting from it
    if (audio_thread_identity.load() == std::thread::id{}) return;           // never ran
    for (int waited = 0; waited < STOP_WAIT_MS && !audio_thread_parked.load(); ++waited)
        plat::sleep_ms(1);
}

struct WaitList {
    plat::Event* events[AUDIO_WAIT_CAPACITY];
    int count;
};

void tick_if_playing(Deck* deck, bool try_lock) {
    if (deck->current_song != -1) run_sequencer_tick(deck, try_lock);
}

void take_song_requests(AudioThreadState* state) {
    Deck* a = state->decks[0];
    if (!plat::try_enter(&a->song_request_lock)) return;
    for (Deck* deck : state->decks)
        if (deck->requested_song != deck->current_song && deck->requested_song != -1)
            start_song(deck, deck->requested_song);
    plat::leave(&a->song_request_lock);
}

void restart_all_buffers(AudioThreadState* state) {
    for (Deck* deck : state->decks)
        for (plat::SoundBuffer* buffer : deck->track_buffers8)
            if (buffer) plat::set_sound_volume(buffer, plat::SOUND_VOLUME_MIN);
    for (Deck* deck : state->decks)
        for (plat::SoundBuffer* buffer : deck->track_buffers8)
            if (buffer) plat::stop_sound_buffer(buffer);
    for (auto& cursors : state->block_cursor)
        for (int32_t& cursor : cursors) cursor = 0;
    for (Deck* deck : state->decks)
        for (auto& table : deck->notify_tables)
            for (plat::SoundNotify& notify : table)
                if (notify.event) plat::reset_event(notify.event);
}

void play_all_buffers(AudioThreadState* state) {
    for (Deck* deck : state->decks)
        for (plat::SoundBuffer* buffer : deck->track_buffers8)
            if (buffer) plat::play_sound_buffer(buffer, true);
    for (int k = 0; k < DECK_TRACKS; ++k) {
        for (Deck* deck : state->decks)
            if (deck->track_buffers8[k]) plat::set_sound_position(deck->track_buffers8[k], 0);
        for (Deck* deck : state->decks)
            if (deck->track_buffers8[k]) plat::set_sound_volume(deck->track_buffers8[k], 0);
    }
}

// Blocks between the write and the play cursor of a track buffer.
int32_t measured_blocks(plat::SoundBuffer* buffer) {
    uint32_t play = 0, write = 0;
    if (!buffer || !plat::get_sound_position(buffer, &play, &write)) return 0;
    int64_t distance = write > play ? int64_t(write) - play : int64_t(write) - play + TRACK_BUFFER_BYTES;
    return int32_t(distance / TRACK_BLOCK_BYTES);
}

// Renders the track's next block if its notification has fired; else puts the event on the
// wait list. True while the track may render more.
bool render_if_due(AudioThreadState* state, int d, int t, WaitList* waits) {
    Deck* deck = state->decks[d];
    if (!deck->track_buffers8[t]) return false;
    int32_t& cursor = state->block_cursor[d][t];
    plat::Event* event = deck->notify_tables[t][cursor].event;
    if (event && plat::wait_event(event, 0)) {
        render_track_block(&deck->tracks[t], TRACK_BLOCK_BYTES, (deck->play_distance + cursor) % TRACK_BLOCKS);
        cursor = (cursor + 1) % TRACK_BLOCKS;
        return true;
    }
    if (event && waits->count < AUDIO_WAIT_CAPACITY) waits->events[waits->count++] = event;
    return false;
}

// A sample of -1, 0 or 1 is written as 3.
inline int32_t sample_floor(int32_t x) { return uint32_t(x + 1) < 3u ? SILENCE_FLOOR : x; }

// What the voices give the delay lines for one frame.
// A block of the voices' frames, left and right interleaved, with a mask per sample
// (all ones or zero) of the frame's sends to the two delay lines.
struct VoiceFrames {
    int16_t samples[2 * TRACK_BLOCK_FRAMES];
    int16_t repeat[2 * TRACK_BLOCK_FRAMES], feedback[2 * TRACK_BLOCK_FRAMES];
};

// A voice's run of frames from frame `i`: its samples and its sends; returns the end.
uint32_t voice_run(Voice* voice, VoiceFrames* v, uint32_t i, uint32_t frames) {
    const uint32_t end = i + uint32_t(generate_voice_frames(voice, v->samples + 2 * i, int(frames - i)));
    const int16_t repeat = voice->repeat_send != 0 ? -1 : 0;
    const int16_t feedback = voice->feedback_send != 0 ? -1 : 0;
    std::fill(v->repeat + 2 * i, v->repeat + 2 * end, repeat);
    std::fill(v->feedback + 2 * i, v->feedback + 2 * end, feedback);
    return end;
}

// False when neither voice can sound in the block: the track is silent throughout. The
// current voice plays until it is done, then the pending one, then silence.
bool generate_track_frames(Track* track, VoiceFrames* v, uint32_t frames) {
    Voice* current = &track->current_voice;
    Voice* pending = &track->pending_voice;
    if (current->done && !(pending->active && !pending->done)) return false;
    uint32_t i = 0;
    if (!current->done) i = voice_run(current, v, i, frames);
    if (i < frames && pending->active && !pending->done) i = voice_run(pending, v, i, frames);
    std::fill(v->samples + 2 * i, v->samples + 2 * frames, int16_t(0));
    std::fill(v->repeat + 2 * i, v->repeat + 2 * frames, int16_t(0));
    std::fill(v->feedback + 2 * i, v->feedback + 2 * frames, int16_t(0));
    return true;
}

typedef int16_t v8s __attribute__((vector_size(16)));
typedef uint16_t v8u __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));
// The eight-frame forms below are always inlined into their AVX2 loop: their 32-byte vectors
// cross no call. (The templates are instantiated further on, so the warning stays off from
// here.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef int16_t v16s __attribute__((vector_size(32)));
typedef uint16_t v16u __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));

// The first or last half of the samples as int32, and int32 in the int16 range back.
inline v4i widen_low(v8s x) { return v4i(__builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16; }
inline v4i widen_high(v8s x) { return v4i(__builtin_shufflevector(x, x, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16; }
inline v8s narrow(v4i low, v4i high) {
#if defined(__SSE2__)
    return v8s(_mm_packs_epi32(__m128i(low), __m128i(high)));
#else
    return __builtin_shufflevector(v8s(low), v8s(high), 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}
[[gnu::always_inline]] inline v8i widen_low(v16s s) {
    return __builtin_convertvector(__builtin_shufflevector(s, s, 0, 1, 2, 3, 4, 5, 6, 7), v8i);
}
[[gnu::always_inline]] inline v8i widen_high(v16s s) {
    return __builtin_convertvector(__builtin_shufflevector(s, s, 8, 9, 10, 11, 12, 13, 14, 15), v8i);
}
[[gnu::always_inline]] inline v16s narrow(v8i low, v8i high) {
    const v8s a = __builtin_convertvector(low, v8s), b = __builtin_convertvector(high, v8s);
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// A frame's sum clamped and kept off the silent values, as the scalar form.
template <class I>
[[gnu::always_inline]] inline I frame_out(I sum) {
    sum = sum > SAMPLE_LIMIT ? SAMPLE_LIMIT : sum;
    sum = sum < -SAMPLE_LIMIT ? -SAMPLE_LIMIT : sum;
    return ((sum >= -1) & (sum <= 1)) ? SILENCE_FLOOR : sum;
}

template <class S>
[[gnu::always_inline]] inline S load(const void* p) {
    S v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class S>
[[gnu::always_inline]] inline void store(void* p, S v) {
    std::memcpy(p, &v, sizeof v);
}

// Frames of the delay lines at once (four in a v8s, eight in a v16s, U its unsigned form),
// the lines' positions `cursor` and `k` at least one frame more than that from their ends:
// each frame writes its slots and reads the next, which the frame after it writes, so every
// read sees the slot as it was before the run.
template <bool Silent, class S, class U>
[[gnu::always_inline]] inline void track_delays_n(Track* track, const VoiceFrames* v, uint32_t i, int16_t* out,
                                                  int32_t cursor, int32_t k) {
    S x = {}, repeat = {}, feedback = {};
    if constexpr (!Silent) {
        x = load<S>(v->samples + 2 * i);
        repeat = load<S>(v->repeat + 2 * i);
        feedback = load<S>(v->feedback + 2 * i);
    }
    const S old = load<S>(&track->feedback_line[k]);
    const S next_feedback = load<S>(&track->feedback_line[k + 1]);
    const S next_repeat = load<S>(&track->repeat_line[cursor + 1]);
    x = repeat ? x / 2 : x;
    store(&track->repeat_line[cursor], S(x & repeat));
    x = feedback ? x / 2 : x;
    store(&track->feedback_line[k], S(U(old / 3) + U(x & feedback)));  // wraps as int16
    const auto low = frame_out(widen_low(next_feedback) + widen_low(next_repeat) + widen_low(x));
    const auto high = frame_out(widen_high(next_feedback) + widen_high(next_repeat) + widen_high(x));
    store(out + 2 * i, narrow(low, high));
}

// The frames through the two delay lines. Silent: no voice sounds in the block, so only
// the tails play (the repeat line is cleared as the cursor passes and the feedback line
// decays by a third) and `v` is not read. Wide: eight frames at a step where they fit.
template <bool Silent, bool Wide>
[[gnu::always_inline]] inline void run_track_delays_body(Track* track, const VoiceFrames* v, int16_t* out,
                                                         uint32_t frames) {
    const int32_t half = std::max(track->delay_length / 2, 1);
    const int32_t length = std::max(track->delay_length, 1);
    int32_t cursor = track->delay_cursor;
    int32_t k = cursor % half;  // cursor % half, stepped along with the cursor
    for (uint32_t i = 0; i < frames; ++i) {
        if constexpr (Wide) {
            if (i + 8 <= frames && cursor + 8 < length && k + 8 < half) {
                track_delays_n<Silent, v16s, v16u>(track, v, i, out, cursor, k);
                cursor += 8;
                k += 8;
                i += 7;
                continue;
            }
        }
        if (i + 4 <= frames && cursor + 4 < length && k + 4 < half) {
            track_delays_n<Silent, v8s, v8u>(track, v, i, out, cursor, k);
            cursor += 4;
            k += 4;
            i += 3;
            continue;
        }
        int32_t left = 0, right = 0;
        bool repeat = false, feedback = false;
        if constexpr (!Silent) {
            left = v->samples[2 * i];
            right = v->samples[2 * i + 1];
            repeat = v->repeat[2 * i] != 0;
            feedback = v->feedback[2 * i] != 0;
        }
        StereoFrame16& repeat_slot = track->repeat_line[cursor];
        if (repeat) {
            left /= 2;
            right /= 2;
            repeat_slot = {int16_t(left), int16_t(right)};
        } else {
            repeat_slot = {0, 0};
        }
        StereoFrame16& feedback_slot = track->feedback_line[k];
        if (feedback) {
            left /= 2;
            right /= 2;
            feedback_slot.left = int16_t(feedback_slot.left / 3 + left);
            feedback_slot.right = int16_t(feedback_slot.right / 3 + right);
        } else {
            feedback_slot.left = int16_t(feedback_slot.left / 3);
            feedback_slot.right = int16_t(feedback_slot.right / 3);
        }
        if (++cursor >= length) {
            cursor = cursor == length ? 0 : cursor % length;
            k = cursor % half;
        } else if (++k == half) {
            k = 0;
        }
        const StereoFrame16& fb = track->feedback_line[k];
        const StereoFrame16& rp = track->repeat_line[cursor];
        const int32_t out_left = int32_t(fb.left) + rp.left + left;
        const int32_t out_right = int32_t(fb.right) + rp.right + right;
        out[2 * i] = int16_t(sample_floor(std::clamp(out_left, -SAMPLE_LIMIT, SAMPLE_LIMIT)));
        out[2 * i + 1] = int16_t(sample_floor(std::clamp(out_right, -SAMPLE_LIMIT, SAMPLE_LIMIT)));
    }
    track->delay_cursor = cursor;
}

#if defined(__x86_64__)
template <bool Silent>
__attribute__((target("avx2"))) void run_track_delays_avx2(Track* track, const VoiceFrames* v, int16_t* out,
                                                           uint32_t frames) {
    run_track_delays_body<Silent, true>(track, v, out, frames);
}
#endif

template <bool Silent>
void run_track_delays(Track* track, const VoiceFrames* v, int16_t* out, uint32_t frames) {
#if defined(__x86_64__)
    if (dsp::vector_level() >= 1) {
        run_track_delays_avx2<Silent>(track, v, out, frames);
        return;
    }
#endif
    run_track_delays_body<Silent, false>(track, v, out, frames);
}

// The delay lines' slots the next `frames` frames touch (up to the lines' ends) and the
// output: the lines of all tracks together are far larger than the caches.
void prefetch_track_frames(const Track* track, const int16_t* out, uint32_t frames) {
    const int32_t length = std::max(track->delay_length, 1);
    const int32_t half = std::max(track->delay_length / 2, 1);
    const int32_t cursor = std::min(track->delay_cursor, length - 1);
    const int32_t k = cursor % half;
    const uint32_t repeat = std::min<uint32_t>(2 * frames + 1, uint32_t(length - cursor));
    const uint32_t feedback = std::min<uint32_t>(2 * frames + 1, uint32_t(half - k));
    dsp::prefetch_range(&track->repeat_line[cursor], size_t(repeat) * sizeof(StereoFrame16));
    dsp::prefetch_range(&track->feedback_line[k], size_t(feedback) * sizeof(StereoFrame16));
    dsp::prefetch_range(out, size_t(frames) * sizeof(StereoFrame16));
}

// The voices' frames through the track's two delay lines into the locked block.
void render_frames(Track* track, int16_t* out, uint32_t bytes) {
    VoiceFrames v;
    prefetch_track_frames(track, out, bytes / plat::SOUND_FRAME_BYTES);
    for (uint32_t done = 0, frames = bytes / plat::SOUND_FRAME_BYTES; done < frames;) {
        const uint32_t n = std::min<uint32_t>(frames - done, TRACK_BLOCK_FRAMES);
        const int64_t t0 = track_render_profile.on ? plat::perf_counter() : 0;
        const bool sounding = generate_track_frames(track, &v, n);
        const int64_t t1 = track_render_profile.on ? plat::perf_counter() : 0;
        if (sounding)
            run_track_delays<false>(track, &v, out + 2 * done, n);
        else
            run_track_delays<true>(track, nullptr, out + 2 * done, n);
        if (track_render_profile.on) {
            track_render_profile.voice_ns += t1 - t0;
            track_render_profile.delay_ns += plat::perf_counter() - t1;
        }
        done += n;
    }
}

struct OfflineWait {
    AudioThreadState* state;
    plat::SoundDevice* device;
    int16_t* out;
    uint64_t frames_done;
    uint64_t frames_wanted;
};

// Moves carried frames to the output.
void take_carry(OfflineWait* w) {
    AudioThreadState* s = w->state;
    const uint32_t n = uint32_t(std::min<uint64_t>(s->offline_carry_frames, w->frames_wanted - w->frames_done));
    if (n == 0) return;
    if (w->out) std::memcpy(w->out + 2 * w->frames_done, s->offline_carry + 2 * s->offline_carry_start, size_t(n) * 4);
    s->offline_carry_start = s->offline_carry_frames == n ? 0 : s->offline_carry_start + n;
    s->offline_carry_frames -= n;
    w->frames_done += n;
}

// Mixes one slice: into the output while it wants frames, else into the carry. False when
// the carry is full.
bool step_offline(OfflineWait* w) {
    AudioThreadState* s = w->state;
    if (s->offline_carry_frames + OFFLINE_SLICE_FRAMES > OFFLINE_CARRY_FRAMES) return false;
    if (s->offline_carry_start + s->offline_carry_frames + OFFLINE_SLICE_FRAMES > OFFLINE_CARRY_FRAMES) {
        std::memmove(s->offline_carry, s->offline_carry + 2 * s->offline_carry_start,
                     size_t(s->offline_carry_frames) * 4);
        s->offline_carry_start = 0;
    }
    int16_t* slice = s->offline_carry + 2 * (s->offline_carry_start + s->offline_carry_frames);
    plat::step_sound_device(w->device, OFFLINE_SLICE_FRAMES, slice);
    s->offline_carry_frames += OFFLINE_SLICE_FRAMES;
    take_carry(w);
    return true;
}

// Wait-all on the offline device: steps it until every event has fired. Fails, giving back
// the events it took, only when the carry cannot hold more.
bool offline_wait_all(void* context, plat::Event* const* events, int count) {
    auto* w = static_cast<OfflineWait*>(context);
    bool seen[AUDIO_WAIT_CAPACITY] = {};
    for (;;) {
        bool all = true;
        for (int i = 0; i < count; ++i) {
            if (!seen[i]) seen[i] = plat::wait_event(events[i], 0);
            all = all && seen[i];
        }
        if (all) return true;
        if (!step_offline(w)) {
            for (int i = 0; i < count; ++i)
                if (seen[i]) plat::set_event(events[i]);
            return false;
        }
    }
}

}  // namespace

bool wait_all_events(void*, plat::Event* const* events, int count) {
    for (int i = 0; i < count; ++i)
        if (!plat::wait_event(events[i], plat::WAIT_FOREVER)) return false;
    return true;
}

void init_audio_thread_state(AudioThreadState* state, Deck* a, Deck* b) {
    state->decks[0] = a;
    state->decks[1] = b;
    for (auto& cursors : state->block_cursor)
        for (int32_t& cursor : cursors) cursor = -1;
    state->restart_track_buffers = 1;
    state->wait_all = wait_all_events;
    state->wait_context = nullptr;
    state->offline_carry_start = 0;
    state->offline_carry_frames = 0;
}

int run_audio_turn(AudioThreadState* state) {
    Deck* a = state->decks[0];
    Deck* b = state->decks[1];
    const bool restart = state->restart_track_buffers != 0;

    take_song_requests(state);
    if (restart) restart_all_buffers(state);
    tick_if_playing(a, !restart);
    tick_if_playing(b, !restart);

    WaitList waits;
    waits.count = 0;
    for (int t = 0; t < DECK_TRACKS; ++t) {
        if (restart && t == 0) play_all_buffers(state);

        a->play_distance = std::max(a->play_distance, measured_blocks(a->track_buffers8[t]));
        b->play_distance = std::clamp(b->play_distance, 0, MAX_PLAY_DISTANCE_B);
        b->play_distance = std::clamp(std::max(b->play_distance, measured_blocks(b->track_buffers8[t])), 0,
                                      MAX_PLAY_DISTANCE_B);
        const int32_t budget = a->extra_latency + std::max(a->play_distance, b->play_distance);

        bool waiting[2] = {false, false};
        for (int32_t i = 0; i < budget; ++i) {
            for (int d = 0; d < 2; ++d)
                if (!waiting[d]) waiting[d] = !render_if_due(state, d, t, &waits);
            tick_if_playing(a, true);
            tick_if_playing(b, true);
            if (waiting[0] && waiting[1]) break;
        }
    }

    if (waits.count > 0 && state->wait_all(state->wait_context, waits.events, waits.count))
        for (int i = 0; i < waits.count; ++i) plat::set_event(waits.events[i]);
    state->restart_track_buffers = 0;
    return waits.count;
}

void render_track_block(Track* track, int bytes, int block) {
    plat::SoundLock region;
    if (!plat::lock_sound_buffer(track->buffer, uint32_t(block * TRACK_BLOCK_BYTES), uint32_t(bytes), 0, &region))
        plat::fatal_exit(plat::ExitPlace::track_lock_failed);
    if (region.bytes1 % plat::SOUND_FRAME_BYTES != 0) plat::fatal_exit(plat::ExitPlace::track_region_first_part_split);
    if (region.bytes2 % plat::SOUND_FRAME_BYTES != 0) plat::fatal_exit(plat::ExitPlace::track_region_second_part_split);
    render_frames(track, static_cast<int16_t*>(region.data1), region.bytes1);
    if (region.bytes2 != 0) render_frames(track, static_cast<int16_t*>(region.data2), region.bytes2);
    plat::unlock_sound_buffer(track->buffer, &region);

    Voice* current = &track->current_voice;
    Voice* pending = &track->pending_voice;
    if (current->done && pending->active && !pending->done) {
        *current = *pending;
        return_voice_to_idle(pending);
    }
}

unsigned run_audio_thread(void*) {
    audio_thread_identity.store(std::this_thread::get_id());
    dsp::flush_denormals();
    init_audio_thread_state(&audio_thread_state, &deck_a, &deck_b);
    while (!audio_thread_stop.load(std::memory_order_relaxed)) run_audio_turn(&audio_thread_state);
    audio_thread_parked.store(true);
    for (;;) plat::sleep_ms(1000);
}

void init_audio_decks_and_thread() {
    audio_thread_entry = run_audio_thread;
    init_deck_audio(&deck_a, &deck_b);
    init_deck_audio(&deck_b, &deck_a);
    plat::add_shutdown_hook(stop_audio_thread);  // runs before the device's own stop
    if (deck_a.audio_thread_handle) plat::resume_thread(deck_a.audio_thread_handle);
}

void render_decks_offline(AudioThreadState* state, plat::SoundDevice* device, uint32_t frames,
                          int16_t* out) {
    OfflineWait wait{state, device, out, 0, frames};
    take_carry(&wait);
    const AudioWaitAll saved_wait = state->wait_all;
    void* const saved_context = state->wait_context;
    state->wait_all = offline_wait_all;
    state->wait_context = &wait;
    while (wait.frames_done < wait.frames_wanted) {
        if (run_audio_turn(state) == 0 && wait.frames_done < wait.frames_wanted) step_offline(&wait);
    }
    state->wait_all = saved_wait;
    state->wait_context = saved_context;
}
