// Timed waypoint paths: position, a smoothly turning heading and seven per-key values.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

// One of the seven per-key values; its meaning belongs to the path's user.
union KeyValue {
    int32_t i;
    float f;
    uint8_t bytes[4];
};

// 13 words: x, y, z, time, heading x, heading y, seven values.
struct PathKey {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float time = 0.0f;
    float heading_x = 0.0f, heading_y = 0.0f;
    KeyValue values[7] = {};
};

constexpr int k_key_path_capacity = 500;
constexpr float k_key_path_step = 0.6f;

struct KeyPath {
    PathKey keys[k_key_path_capacity];
    Vec3 position;
    Vec2 heading;
    float time = 0.0f;
    uint8_t loop = 0;         // 1: start again at key 0 after the last key
    int32_t current_key = 0;  // the key that starts the current segment
    uint8_t finished = 0;     // 1: the end was reached (without loop)
    int32_t key_count = 0;
    KeyValue values[7] = {};  // of the current segment
};

// One step of 0.6 time units. A looping path whose keys never span time 0.6 stops its search
// after one full cycle instead of searching for ever.
void advance_key_path(KeyPath* path);

// The generators write keys only (1 <= n <= 500; other n write nothing). The caller sets
// key_count, time, loop, current_key and finished.
void generate_random_key_path(KeyPath* path, int n, float total_time, Vec2 centre, float radius);
void generate_circle_key_path(KeyPath* path, int n, float total_time, Vec2 centre, float radius);
// Length 100, amplitude 200, total time 100; needs n >= 2.
void generate_sine_key_path(KeyPath* path, int n);
