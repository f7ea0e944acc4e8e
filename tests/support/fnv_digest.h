// Test support: the 64-bit FNV-1a digest tests pin generated records with.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t fnv_digest_basis = 14695981039346656037ull;

inline uint64_t fnv_digest(const void* data, size_t size, uint64_t h = fnv_digest_basis) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
