// The sequencer tick, the tempo, the track speeds and the fade-out.
#include "audio/sequencer.h"

#include <atomic>

#include "math/float_convert.h"
#include "audio/audio_hooks.h"
#include "audio/controls.h"
#include "audio/note_trigger.h"
#include "audio/song_requests.h"
#include "platform/sound_device.h"

// Starts true, so live steps take no random pattern-loop lock until the shell writes false.
std::atomic<bool> sequencer_title_mode{true};

namespace {

AudioClock clock_override = nullptr;

constexpr int32_t BYTES_PER_SECOND = 176400;  // 44,100 Hz stereo 16-bit
// The number of sixteenths before automatic variation begins, and the number of sixteenths each
// variation phase lasts.
constexpr int32_t AUTO_VARIATION_START = 1152;
constexpr int32_t AUTO_VARIATION_PERIOD = 512;

// Null buffers are skipped. Even-numbered tracks take even_hz and odd ones take odd_hz.
void set_track_rates(Deck* deck, uint32_t even_hz, uint32_t odd_hz) {
    for (int t = 0; t < DECK_TRACKS; ++t) {
        plat::SoundBuffer* buffer = deck->track_buffers8[t];
        if (buffer) plat::set_sound_frequency(buffer, (t % 2) == 0 ? even_hz : odd_hz);
    }
}

// A over offset_numbers, B over offset_multipliers: base = A x B.
int32_t regroove_base(const Regroover* r) {
    // Each set flag adds its 1-based position. offset_numbers set at 0 and 2 give A = 4, and a
    // multiplier at 1 gives B = 2, so the base is 8. If either set is empty, the base is 0.
    int32_t a = 0, b = 0;
    for (int k = 0; k < 8; ++k) {
        if (r->offset_numbers[k]) a += k + 1;
        if (r->offset_multipliers[k]) b += k + 1;
    }
    return a * b;
}

bool test_regroove(const Regroover* r, const uint8_t* mods, const uint8_t* mults) {
    if (!r->regroove_enabled) return false;
    const int64_t value = int64_t(r->regroove_count) + regroove_base(r);
    // P is the product of (k + 2) over the set mults, or 1 when none is set. Mults 0 and 1 give 6,
    // so mod 1 fires whenever count + base is a multiple of 12. With no mod set, the test never
    // fires.
    int64_t product = 1;
    for (int k = 0; k < 8; ++k)
        if (mults[k]) product *= k + 2;
    for (int k = 0; k < 8; ++k)
        if (mods[k] && value % (product * (k + 1)) == 0) return true;
    return false;
}

// The event of track t at the deck's step in its pattern.
const NoteEvent* step_event(const Song* song, const Deck* deck, int t) {
    // Negative pattern numbers wrap up too. Track t's events start at t * PATTERN_STEPS in the
    // flat event array.
    int32_t pattern = deck->current_pattern % SONG_PATTERNS;
    if (pattern < 0) pattern += SONG_PATTERNS;
    int32_t step = deck->position.step_in_pattern & (PATTERN_STEPS - 1);
    return &song->patterns[pattern].events[t * PATTERN_STEPS + step];
}

int32_t positive_modulo(int32_t value, int32_t divisor) {
    // A divisor of 0 or less gives 0. Otherwise -1 over 5 gives 4.
    if (divisor <= 0) return 0;
    int32_t m = value % divisor;
    return m < 0 ? m + divisor : m;
}

void sweep_automated_eq(Deck* deck, const Song* song) {
    const int32_t p = deck->current_pattern;
    const int32_t s = deck->position.step_in_pattern;
    for (int t = 0; t < DECK_TRACKS; ++t) {
        plat::SoundEffect* eq = deck->auto_eq_filters[t];
        if (!eq) continue;
        plat::ParamEqParams params;
        plat::get_param_eq(eq, &params);
        if (song->auto_eq_mask & (1 << t)) {
            // A masked track gets a narrow boost whose centre walks with pattern and step. Pattern
            // 1, step 2 gives (13 + 0 + 12 + 0) % 8 = 1, so 110 Hz. Unmasked tracks sit flat at 8
            // kHz.
            params.center = float(((p * 13 + (p / 2) * 7 + s * 6 + s / 3) % 8) * 110);
            params.bandwidth = 5.0f;
            params.gain = 13.0f;
        } else {
            params.center = 8000.0f;
            params.bandwidth = 12.0f;
            params.gain = 0.0f;
        }
        plat::set_param_eq(eq, params);  // a 0 Hz centre is refused and ignored
    }
}

void perform_song_start(Deck* deck, Song* song, AutomationRecord* record, int64_t now, int64_t t) {
    deck->current_pattern = 0;
    deck->next_step_time = now;
    // With automation recorded or played, the song starts at the record's pattern. base_pattern
    // follows it, since the pattern modulator in play_step adds it.
    if (deck->automation_recording || deck->automation_playing) {
        deck->automation_start = now;
        deck->base_pattern = deck->current_pattern = record->start_pattern;
    } else {
        deck->base_pattern = 0;
    }
    if (deck->automation_playing) fire_control(&deck->control_table, t, record, false, 0, false);
    deck->position = SongPosition{};
    // Drops any change or action asked for before the start, so none lands on the new song's first
    // step.
    deck->change_pending.store(0, std::memory_order_release);
    std::atomic_ref<uint8_t>(deck->action_request).store(0, std::memory_order_release);
    // The tempo returns to the song header's, undoing any doubling or halving.
    compute_deck_tempo(deck, song->tempo);
    deck->tempo_bpm = song->tempo;
    deck->song_start_pending = 0;
    clear_track_notes(deck);
}

// The game's requests and the automatic variation of a live step.
void apply_live_requests(Deck* deck, const Song* song, bool* short_notes, bool* silence) {
    SongPosition& pos = deck->position;
    if (!sequencer_title_mode) {
        // The random value is taken on every live step outside the title, but only step 0 uses it.
        // v = 10,000 gives 0.305, which locks the pattern into looping.
        const int32_t v = take_deck_random(deck);
        if (pos.step_in_pattern == 0)
            deck->pattern_loop_lock = float(v) * (1.0f / 32767.0f) < 0.333f ? 1 : 0;
    }

    if (deck->change_pending.load(std::memory_order_acquire)) {
        // Steps in [change_start_step, change_end_step) play short when change_window is set and
        // are silent otherwise.
        if (pos.change_start_step <= pos.step_count && pos.step_count < pos.change_end_step) {
            if (deck->change_window)
                *short_notes = true;
            else
                *silence = true;
        }
        // At the window's end, the speed and tempo changes apply once. With both tempo flags set,
        // halving comes last and wins.
        if (pos.step_count >= pos.change_end_step) {
            if (deck->change_alternate_speeds)
                set_tracks_alternate_speed(deck, (pos.sixteenth_count / 512) % 2 == 0);
            else if (deck->change_normal_speed)
                set_tracks_normal_speed(deck);
            if (deck->change_double_tempo) set_deck_tempo(deck, 2 * song->tempo, false);
            if (deck->change_halve_tempo) set_deck_tempo(deck, song->tempo / 2, false);
            deck->change_pending.store(0, std::memory_order_release);
        }
    }

    std::atomic_ref<uint8_t> request(deck->action_request);
    // Actions wait for an even step. The request is then cleared whatever its kind, unknown kinds
    // included.
    if (request.load(std::memory_order_acquire) && pos.step_in_pattern % 2 == 0) {
        switch (deck->action_kind) {
            case MUSIC_ACTION_RESTART_PATTERN: pos.step_in_pattern = 0; break;
            case MUSIC_ACTION_HALF_SPEED: set_tracks_half_speed(deck); break;
            case MUSIC_ACTION_NORMAL_SPEED: set_tracks_normal_speed(deck); break;
            case MUSIC_ACTION_BEAT_JUMP:
                // For example, step_count 5 in pattern 2 gives (7 % 4) * 4 = step 12.
                pos.step_in_pattern = ((pos.step_count + deck->current_pattern) % 4) * 4;
                break;
            case MUSIC_ACTION_JUMP_PATTERN:
                deck->current_pattern = positive_modulo(deck->action_value, song->length);
                pos.step_in_pattern = 0;
                break;
            default: break;
        }
        request.store(0, std::memory_order_release);
    }

    // The phase is (sixteenth_count / 512) % 6, and changes act only when it moves. At count
    // 1,153, n is 2, so the first phase seen is 2: it doubles the tempo, and every phase-2 step
    // plays short. Phase 0 restores the song tempo.
    if (deck->auto_variation && pos.sixteenth_count > AUTO_VARIATION_START) {
        const int32_t n = pos.sixteenth_count / AUTO_VARIATION_PERIOD;
        const int32_t phase = n % 6;
        const int32_t tempo = song->tempo;
        if (deck->variation_state != phase) {
            switch (phase) {
                case 1: set_deck_tempo(deck, tempo / 2, false); break;
                case 2: set_deck_tempo(deck, 2 * tempo, false); break;
                case 3: set_tracks_half_speed(deck); break;
                case 4:
                case 5: set_tracks_alternate_speed(deck, n % 2 == 0); break;
                default: set_deck_tempo(deck, tempo, false); break;
            }
            deck->variation_state = phase;
        }
        if (phase == 2) *short_notes = true;
    }
}

void play_step_notes(Deck* deck, const Song* song, bool short_notes) {
    for (int t = 0; t < DECK_TRACKS; ++t) {
        const int32_t bit = 1 << t;
        if (song->mute_mask & bit) continue;
        // Once the retrigger gate is on, every track is silent past retrigger_step.
        if (deck->retrigger_gate && deck->position.sixteenth_count > deck->position.retrigger_step) continue;
        play_track_step(&deck->tracks[t], step_event(song, deck, t),
                        short_notes || (song->duration_override_mask & bit) != 0,
                        (song->half_speed_mask & bit) != 0, t, (song->repeat_delay_mask & bit) != 0,
                        (song->feedback_delay_mask & bit) != 0);
    }
}

bool modulator_on(const Deck* deck) {
    return deck->eighth_note_mode || deck->quarter_note_mode || deck->half_note_mode;
}

void play_step(Deck* deck, Song* song, AutomationRecord* record, int64_t now, int64_t t) {
    SongPosition& pos = deck->position;
    // The order matters. Song start, memory recall and pattern reset place the step before the
    // regroover and retrigger modes move it. The pattern is then chosen from the final step.
    if (deck->song_start_pending) perform_song_start(deck, song, record, now, t);

    if (pos.recall_pending && pos.sixteenth_count == pos.recall_at) {
        pos.step_in_pattern = 0;
        pos.recall_at = 0;
        pos.recall_pending = 0;
        recall_memory_slot(&deck->control_table, record, pos.recall_slot);
        pos.recall_slot = 0;
    }
    Regroover* r = &deck->regroover;
    if (pos.pattern_reset_pending) {
        pos.step_in_pattern = 0;
        r->regroove_count = 0;
        pos.pattern_reset_pending = 0;
    }
    // Advance skips one step. A retrig in the same tick wins over it, because it runs after.
    if (test_regroove_advance(r)) pos.step_in_pattern = (pos.step_in_pattern + 1) % PATTERN_STEPS;
    if (test_regroove_retrig(r)) pos.step_in_pattern = 0;

    // Quarter mode loops the first four steps: step 4 goes back to 0, as would 8. Half mode loops
    // the first eight.
    if (deck->retrigger_quarter_mode && pos.step_in_pattern % 4 == 0)
        pos.step_in_pattern = 0;
    else if (deck->retrigger_half_mode && pos.step_in_pattern % 8 == 0)
        pos.step_in_pattern = 0;

    // The modulator flips between part_a and part_b every divisor steps. In quarter mode, step 5
    // gives 5 / 4 = 1, which is odd, so it picks part_b plus the base.
    int32_t divisor = deck->eighth_note_mode ? 2 : deck->quarter_note_mode ? 4 : deck->half_note_mode ? 8 : 0;
    if (divisor) {
        const int32_t base = deck->direct_mode ? 0 : deck->base_pattern;
        deck->current_pattern = ((pos.step_in_pattern / divisor) % 2 == 0 ? deck->part_a : deck->part_b) + base;
    }
    // Each step's pattern is wrapped into the song, whatever chose it. A song length of 0 or less
    // gives pattern 0.
    deck->current_pattern = positive_modulo(deck->current_pattern, deck->song_length);

    if (pos.step_in_pattern % 2 == 0) sweep_automated_eq(deck, song);

    bool short_notes = false;
    bool silence = false;
    // Live requests and auto variation act only when no automation is recording or playing. They
    // only ever set their flags to true, so they cannot undo a regroove silence.
    const bool live = !deck->automation_recording && !deck->automation_playing;
    if (test_regroove_silence(r)) silence = true;
    if (live) apply_live_requests(deck, song, &short_notes, &silence);

    if (!silence) play_step_notes(deck, song, short_notes);

    pos.step_count += 1;
    pos.sixteenth_count += 1;
    pos.step_in_pattern += 1;
    r->regroove_count += 1;
    if (pos.step_in_pattern > PATTERN_STEPS - 1) {
        // A pattern-loop lock or a running modulator holds the pattern. Otherwise it moves on,
        // wrapping to 0 at the pattern table's end or at the song's length.
        if (!deck->pattern_loop_lock && !modulator_on(deck)) deck->current_pattern += 1;
        pos.step_in_pattern = 0;
        if (deck->current_pattern == SONG_PATTERNS || deck->current_pattern == deck->song_length)
            deck->current_pattern = 0;
    }
    if (pos.step_count / PATTERN_STEPS >= song->length) {
        // The change window shifts down with step_count, so a pending change keeps its distance.
        // The tempo is recomputed from tempo_bpm, so a changed tempo stays in force.
        pos.change_start_step -= pos.step_count;
        pos.change_end_step -= pos.step_count;
        pos.step_count = 0;
        compute_deck_tempo(deck, deck->tempo_bpm);
    }
}

}  // namespace

int64_t audio_clock_now() {
    if (clock_override) return clock_override();
    return plat::sound_device_clock_ns(sound_device);
}

void set_audio_clock(AudioClock clock) { clock_override = clock; }

void compute_deck_tempo(Deck* deck, int32_t bpm) {
    // 4 * float(bpm) is float(4 * bpm) without the int overflow.
    const float seconds = 60.0f / (4.0f * float(bpm));
    // At 120 bpm, seconds is 0.125. That gives 22,050 bytes per sixteenth, 11,025 per 32nd and a
    // delay of 22,050 bytes, and ticks_per_16th is an eighth of qpc_frequency.
    deck->ticks_per_16th = truncate_to_int64(float(deck->qpc_frequency) * seconds);
    deck->bytes_per_16th = truncate_to_int32(seconds * float(BYTES_PER_SECOND));
    deck->bytes_per_32nd = deck->bytes_per_16th / 2;
    const int32_t delay = 2 * deck->bytes_per_32nd;
    // A tempo of 0 or below would give no delay at all: it fails like a too-slow one.
    if (delay >= REPEAT_LINE_FRAMES || delay <= 0) plat::fatal_exit(plat::ExitPlace::tempo_too_slow);
    for (Track& track : deck->tracks) track.delay_length = delay;
}

void set_deck_tempo(Deck* deck, int32_t bpm, bool store) {
    if (store) {
        if (Song* song = current_song(deck)) song->tempo = bpm;
    }
    deck->tempo_bpm = bpm;
    compute_deck_tempo(deck, bpm);
}

void set_tracks_half_speed(Deck* deck) { set_track_rates(deck, TRACK_RATE_HALF, TRACK_RATE_HALF); }

void set_tracks_normal_speed(Deck* deck) { set_track_rates(deck, TRACK_RATE_NORMAL, TRACK_RATE_NORMAL); }

void set_tracks_alternate_speed(Deck* deck, bool even_tracks_normal) {
    if (even_tracks_normal)
        set_track_rates(deck, TRACK_RATE_NORMAL, TRACK_RATE_HALF);
    else
        set_track_rates(deck, TRACK_RATE_HALF, TRACK_RATE_NORMAL);
}

bool test_regroove_advance(const Regroover* r) { return test_regroove(r, r->advance_mods, r->advance_mults); }

bool test_regroove_retrig(const Regroover* r) { return test_regroove(r, r->retrig_mods, r->retrig_mults); }

bool test_regroove_silence(const Regroover* r) { return test_regroove(r, r->silence_mods, r->silence_mults); }

void run_sequencer_tick(Deck* deck, bool try_lock) {
    if (try_lock) {
        if (!plat::try_enter(&deck->mix_lock)) return;
    } else {
        plat::enter(&deck->mix_lock);
    }
    // A song request may set current_song to -1 while the tick runs: read it once, and the
    // tick finishes with the song it began with.
    const int32_t song_index = current_song_index(deck);
    Song* song = song_index >= 0 ? &deck->songs[song_index] : nullptr;
    if (deck->paused || !song || song->length <= 0) {
        plat::leave(&deck->mix_lock);
        return;
    }
    AutomationRecord* record = &deck->automation_records[song_index];
    const int64_t now = audio_clock_now();
    const int64_t due = deck->next_step_time + deck->ticks_per_16th;
    // A step is due only once now passes next_step_time by more than one sixteenth. t is then the
    // step's due time rather than now, so automation fires at the step's time.
    const bool step_due = now > due;
    const int64_t t = step_due ? due : now;

    if (!deck->song_start_pending && deck->automation_playing)
        fire_control(&deck->control_table, t, record, false, 0, false);
    // A pending song start forces a step even when none is due.
    if (!step_due && !deck->song_start_pending) {
        plat::leave(&deck->mix_lock);
        return;
    }
    // next_step_time moves by one sixteenth, not to now, so a late deck catches up one step per
    // tick. A song start then overwrites it with now.
    deck->next_step_time = due;
    play_step(deck, song, record, now, t);
    plat::leave(&deck->mix_lock);
}

void fade_out_tracks(Deck* deck) {
    // One step a millisecond, paced on the clock: a slow frame or a late wake-up is taken out
    // of the following steps' sleeps, so the fade lasts its second and no longer.
    const int64_t start = plat::perf_counter();
    const int64_t step_ns = plat::perf_frequency() / 1000;
    plat::WaitableTimer timer;
    int step = 0;
    // v runs 0, -10, ... -9,990, which is 1,000 steps. The hook runs on steps 0, 100, ... 900, ten
    // calls in all.
    for (int32_t v = 0; v > -10000; v -= 10, ++step) {
        if (step % 100 == 0 && audio_hooks.fade_frame) audio_hooks.fade_frame();
        for (plat::SoundBuffer* buffer : deck->track_buffers8)
            if (buffer) plat::set_sound_volume(buffer, v);
        // The wait aims at the next step's deadline counted from start, so a step that ran past it
        // does not wait at all.
        const int64_t left = start + (step + 1) * step_ns - plat::perf_counter();
        if (left > 0) {
            plat::set_timer_relative(&timer, left);
            plat::wait_timer(&timer);
        }
    }
    for (plat::SoundBuffer* buffer : deck->track_buffers8)
        if (buffer) plat::set_sound_volume(buffer, 0);
}
