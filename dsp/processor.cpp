// The processor's vector level and denormal mode for the sound loops.
#include "dsp/processor.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUELB_HAVE_MXCSR 1
#endif

namespace dsp {

namespace {
// Starts at the top level so that nothing is lowered until limit_vector_level is called.
std::atomic<int> vector_level_limit{2};
}

int vector_level() {
#if defined(__x86_64__)
    // Computed once, on first call; AVX-512 needs both F and VL because the kernels target
    // avx512vl.
    static const int level =
        !__builtin_cpu_supports("avx2")
            ? 0
            : (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 2 : 1);
    // A lowered limit takes effect on the next call.
    return std::min(level, vector_level_limit.load(std::memory_order_relaxed));
#else
    return 0;
#endif
}

void limit_vector_level(int level) {
    // Out-of-range requests are clamped, e.g. 5 gives 2 and -1 gives 0.
    vector_level_limit.store(std::clamp(level, 0, 2), std::memory_order_relaxed);
}

uint32_t flush_denormals() {
#ifdef QUELB_HAVE_MXCSR
    uint32_t previous = _mm_getcsr();
    _mm_setcsr(previous | 0x8040u);  // flush to zero, denormals are zero
    return previous;
#else
    return 0;
#endif
}

void restore_denormal_mode(uint32_t previous) {
#ifdef QUELB_HAVE_MXCSR
    // Restores the whole word, rounding mode included.
    _mm_setcsr(previous);
#else
    (void)previous;
#endif
}

}  // namespace dsp
