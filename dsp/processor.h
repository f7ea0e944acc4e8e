// What the sound loops ask of the processor: the widest vectors it runs, and flushing
// denormals on the thread that runs them.
#pragma once

#include <cstdint>

namespace dsp {

// The widest vectors the processor runs for the sound's loops: 2 AVX-512 (with its 256-bit
// forms), 1 AVX2, 0 neither; at most the limit (2 unless a test lowers it to compare the
// forms, which give the same bits).
int vector_level();
void limit_vector_level(int level);

// Sets flush-to-zero and denormals-are-zero on the calling thread; returns the previous
// control word so that restore_denormal_mode can put it back.
uint32_t flush_denormals();
void restore_denormal_mode(uint32_t previous);

}  // namespace dsp
