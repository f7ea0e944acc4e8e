// Voice life (start, reset, idle) and the frame generator.
#include "audio/voice.h"

#include <cmath>
#include <cstring>

namespace {

// Frequency in Hz of a note number.
// TODO(voices): read the deck's note table once audio/deck.h provides it.
int32_t note_frequency(int32_t note) {
    static const float base[12] = {27.5f, 29.14f, 30.87f, 32.7f,  34.65f, 36.71f,
                                   38.89f, 41.2f, 43.65f, 46.25f, 49.0f,  51.5f};
    if (note < 0 || note >= 144) return 0;
    return static_cast<int32_t>(static_cast<double>(1 << (note / 12)) * base[note % 12]);
}

// Truncates toward zero and keeps the low 16 bits.
inline int16_t to_int16(double x) {
    if (!(x > -2147483648.0 && x < 2147483648.0)) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(x));
}

}  // namespace

void start_voice(Voice* voice, const int16_t* samples, int32_t play_bytes, float volume,
                 int32_t start_byte, uint8_t half_speed, int32_t note, int32_t sound_type,
                 int32_t bytes_per_32nd, int32_t track_index, int32_t sample_bytes,
                 uint8_t repeat_send, uint8_t feedback_send) {
    if (samples == nullptr || play_bytes == 0) return;
    voice->sample_bytes = sample_bytes;
    voice->note = note;
    voice->note_hz = voice->current_hz = note_frequency(note);
    voice->samples = samples;
    voice->volume = volume;
    voice->sound_type = sound_type;
    voice->track_index = track_index;
    voice->half_speed = half_speed;
    voice->repeat_send = repeat_send;
    voice->feedback_send = feedback_send;
    voice->active = 1;
    voice->done = 0;
    voice->length_frames = voice->remaining = play_bytes / 4;
    voice->start_frame = start_byte / 4;
    voice->frames_per_16th = bytes_per_32nd / 2;
    voice->position = voice->phase_offset = voice->tick_count = 0;
    voice->cycle_count = voice->repick_count = 0;
    voice->last_phase = 0.0f;
    voice->boundary_due = 0;
    voice->envelope = 0.0f;
    voice->output = {0, 0};
    WaveCycle* c = &voice->cycle;
    c->last_variant = -1;
    c->scratch_build = c->crossfade = c->crossfade_curve = 0;
    c->fade = 1.0f;
    c->fade_step = 0.3f;
    std::memset(c->history_re, 0, sizeof c->history_re);
    std::memset(c->history_im, 0, sizeof c->history_im);
}

Voice* reset_voice(Voice* voice) {
    const int32_t remaining = voice->remaining;
    const int32_t start_frame = voice->start_frame;
    WaveCycle kept = voice->cycle;
    std::memset(voice, 0, sizeof *voice);
    voice->remaining = remaining;
    voice->start_frame = start_frame;
    WaveCycle* c = &voice->cycle;
    std::memcpy(c->points, kept.points, sizeof c->points);
    std::memcpy(c->stored, kept.stored, sizeof c->stored);
    std::memcpy(c->previous, kept.previous, sizeof c->previous);
    std::memcpy(c->spectrum_re, kept.spectrum_re, sizeof c->spectrum_re);
    std::memcpy(c->spectrum_im, kept.spectrum_im, sizeof c->spectrum_im);
    c->scratch_build = kept.scratch_build;
    c->crossfade = kept.crossfade;
    c->crossfade_curve = kept.crossfade_curve;
    c->fade = kept.fade;
    c->fade_step = kept.fade_step;
    c->last_variant = -1;
    return voice;
}

void return_voice_to_idle(Voice* voice) {
    voice->length_frames = voice->sample_bytes = voice->position = voice->phase_offset = 0;
    voice->start_frame = 0;
    voice->volume = 0.0f;
    voice->tick_count = voice->note_hz = voice->current_hz = voice->note = 0;
    voice->sound_type = voice->cycle_count = voice->repick_count = voice->track_index = 0;
    voice->last_phase = 0.0f;
    voice->boundary_due = 0;
    voice->frames_per_16th = 0;
    voice->envelope = 0.0f;
    voice->repeat_send = voice->feedback_send = 0;
    voice->samples = nullptr;
    voice->output = {0, 0};
    voice->done = voice->active = voice->half_speed = 0;
}

void generate_voice_frame(Voice* voice) {
    if (voice->done) return;
    voice->remaining = voice->length_frames - voice->position;
    if (voice->remaining == 0) {
        voice->done = 1;
        voice->output = {0, 0};
        return;
    }
    if (voice->half_speed) voice->previous_output = voice->output;
    float gain = voice->volume;
    if (voice->remaining <= 256)
        gain = static_cast<float>(voice->remaining) / 256.0f * voice->volume;
    else if (voice->position <= 256)
        gain = static_cast<float>(voice->position) / 256.0f * voice->volume;
    const int16_t* frame = voice->samples + 2 * (voice->start_frame + voice->position);
    voice->output.left = to_int16(static_cast<float>(frame[0]) * gain);
    voice->output.right = to_int16(static_cast<float>(frame[1]) * gain);
    if (voice->half_speed && (voice->tick_count & 1)) {
        voice->output.left = static_cast<int16_t>((voice->previous_output.left + voice->output.left) / 2);
        voice->output.right = static_cast<int16_t>((voice->previous_output.right + voice->output.right) / 2);
        voice->tick_count++;
        return;
    }
    voice->position++;
    voice->tick_count++;
}
