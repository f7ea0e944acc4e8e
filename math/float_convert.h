// Float to int32 / int64 conversion with x86 truncation semantics (cvttsd2si / cvttss2si):
// toward zero, and the type's minimum for NaN, infinities and values whose truncation does
// not fit.
#pragma once

#include <cstdint>

inline int32_t truncate_to_int32(double x) {
    // The truncation fits when -2^31 - 1 < x < 2^31; NaN fails both tests.
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
    return INT32_MIN;
}

inline int32_t truncate_to_int32(float x) { return truncate_to_int32(static_cast<double>(x)); }

inline int64_t truncate_to_int64(double x) {
    // -2^63 is the lowest double whose truncation fits.
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
    return INT64_MIN;
}

inline int64_t truncate_to_int64(float x) { return truncate_to_int64(static_cast<double>(x)); }

// A colour component in [0, 1] as a byte: truncated, then clamped to 0..255.
inline uint8_t unit_to_byte(float v) {
    const int32_t b = truncate_to_int32(v * 255.0f);
    return uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
}
