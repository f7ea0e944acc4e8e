// The mixer's arithmetic over interleaved stereo frames of floats at full scale 1.0: 16-bit
// samples in and out, sums scaled by a gain per side, and linear resampling. Each runs the
// widest vectors the processor offers (vector_level), with the same bits at every width.
#pragma once

#include <cstdint>

namespace dsp {

// `n` 16-bit samples to floats: x / 32768.
void pcm_to_floats(const int16_t* in, float* out, uint32_t n);

// acc's `frames` frames += src's frames x (left, right).
void add_scaled(float* acc, const float* src, uint32_t frames, float left, float right);

// acc's frame i += (left, right) x the frame at frac + i x step of `seq` (32.32 fixed point, in
// frames), linear between the frames j and j + 1 around it by the top 24 bits of the fraction.
// `seq` holds every frame reached and the one after it.
void add_resampled(const float* seq, uint64_t frac, uint64_t step, uint32_t frames, float* acc, float left,
                   float right);

// `n` samples of a sum to 16 bits: x 32768, rounded to nearest, clamped; NaN gives -32768.
void floats_to_pcm(const float* in, int16_t* out, uint32_t n);

}  // namespace dsp
