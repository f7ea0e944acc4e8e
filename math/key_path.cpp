// Key paths: stepping and the three patrol generators.
#include "math/key_path.h"

#include <algorithm>
#include <cmath>

#include "math/random_stream.h"

namespace {

// Caps key_count at capacity, so a larger stored count never indexes past keys.
int usable_key_count(const KeyPath& path) { return std::min(path.key_count, k_key_path_capacity); }

void copy_values(KeyValue* to, const KeyValue* from) {
    for (int v = 0; v < 7; ++v) to[v] = from[v];
}

// The length of (x, y); a too-short pair is first replaced by a random signed direction.
float usable_length(float* x, float* y) {
    // Tested in double; !(h > 0) also catches a NaN length, leaving (1, 0).
    float h = std::sqrt(*x * *x + *y * *y);
    if (static_cast<double>(h) < 1e-7) {
        Vec2 r;
        make_random_vec2(&r, 1.0f, true);
        *x = r.x;
        *y = r.y;
        h = std::sqrt(*x * *x + *y * *y);
        if (!(h > 0.0f)) *x = 1.0f, *y = 0.0f, h = 1.0f;
    }
    return h;
}

// Unit heading from (hx, hy).
void set_key_heading(PathKey* key, float hx, float hy) {
    const float h = usable_length(&hx, &hy);
    key->heading_x = hx / h;
    key->heading_y = hy / h;
}

// Tangent heading (-g / h, f / h) of an offset (f, g).
void set_tangent_heading(PathKey* key, float f, float g) {
    // (f, g) turned a quarter turn: an offset (r, 0) gives heading (0, 1).
    const float h = usable_length(&f, &g);
    key->heading_x = -g / h;
    key->heading_y = f / h;
}

void close_path(KeyPath* path, int n, float total_time) {
    // The last key becomes a copy of the first, replacing the generator's key, with only its time
    // changed; with n = 1 the lone key gets total_time.
    path->keys[n - 1] = path->keys[0];
    path->keys[n - 1].time = total_time;
}

}  // namespace

void advance_key_path(KeyPath* path) {
    // A finished path returns before its time steps; the search only moves forward from
    // current_key.
    if (path->finished) return;
    path->time += k_key_path_step;
    const int count = usable_key_count(*path);
    int i = path->current_key;
    if (i < 0 || i >= count) return;

    const PathKey* keys = path->keys;
    bool wrapped = false;
    for (;;) {
        if (i == count - 1) {
            if (!path->loop) {
                const PathKey& last = keys[count - 1];
                path->finished = 1;
                path->current_key = 0;
                path->position = Vec3{last.x, last.y, last.z};
                path->heading = Vec2{last.heading_x, last.heading_y};
                copy_values(path->values, last.values);
                return;
            }
            // A second wrap in one step means no segment spans time 0.6: stop searching.
            if (wrapped) return;
            wrapped = true;
            // A loop restarts at one step, dropping any overshoot past the last key.
            path->time = k_key_path_step;
            i = 0;
            path->current_key = 0;
        }
        // Both ends are inclusive, so a time equal to a key's matches the earlier segment.
        if (i + 1 < count && keys[i].time <= path->time && path->time <= keys[i + 1].time) break;
        i += 1;
        if (i >= count) return;
    }

    const PathKey& k0 = keys[i];
    const PathKey& k1 = keys[i + 1];
    copy_values(path->values, k0.values);
    float span = k1.time - k0.time;
    // Two keys at the same time: stand on the first.
    float m = span != 0.0f ? (path->time - k0.time) / span : 0.0f;
    path->position = Vec3{k0.x + m * (k1.x - k0.x), k0.y + m * (k1.y - k0.y), k0.z + m * (k1.z - k0.z)};

    // The heading turns from k0's by m of the unsigned angle between both headings; a NaN dot
    // product counts as a half turn.
    float q = k0.heading_x * k1.heading_x + k0.heading_y * k1.heading_y;
    q = std::isnan(q) ? -1.0f : std::clamp(q, -1.0f, 1.0f);
    float a = std::acos(q) * m;
    float c = std::cos(a), s = std::sin(a);
    path->heading = Vec2{k0.heading_x * c - k0.heading_y * s, k0.heading_x * s + k0.heading_y * c};
    normalize_vec2(&path->heading);
    path->current_key = i;
}

void generate_random_key_path(KeyPath* path, int n, float total_time, Vec2 centre, float radius) {
    if (n < 1 || n > k_key_path_capacity) return;
    float step = total_time / static_cast<float>(n);
    float t = 0.0f;
    for (int k = 0; k < n; ++k) {
        PathKey& key = path->keys[k];
        float x = centre.x + take_random_signed(radius);
        float y = centre.y + take_random_signed(radius);
        float hx = take_random_signed(radius);
        float hy = take_random_signed(radius);
        key.x = x;
        key.y = y;
        key.z = 0.0f;
        key.time = t;
        set_key_heading(&key, hx, hy);
        t += step;
        // Only keys 0, 3, 6 and so on get values and the extra draw; others keep theirs. values[0]
        // is zeroed as an int before its second byte is set.
        if (k % 3 == 0) {
            float b = take_random_signed(k_full_turn);
            key.values[0].i = 0;
            key.values[0].bytes[1] = 1;
            key.values[1].i = 1;
            key.values[2].i = 1;
            key.values[3].i = 10;
            key.values[4].f = 60.0f * std::cos(b);
            key.values[5].f = 60.0f * std::sin(b);
            key.values[6].i = 0;
        }
    }
    // Example: n = 4 and total_time 8 give times 0, 2, 4, then 8, so the last segment spans two
    // steps.
    close_path(path, n, total_time);
}

void generate_circle_key_path(KeyPath* path, int n, float total_time, Vec2 centre, float radius) {
    if (n < 1 || n > k_key_path_capacity) return;
    float inv_n = 1.0f / static_cast<float>(n);
    float angle_step = inv_n * k_full_turn;
    float time_step = inv_n * total_time;
    float angle = 0.0f, t = 0.0f;
    for (int k = 0; k < n; ++k) {
        PathKey& key = path->keys[k];
        float f = radius * std::cos(angle);
        float g = radius * std::sin(angle);
        key.x = centre.x + f;
        key.y = centre.y + g;
        key.time = t;
        set_tangent_heading(&key, f, g);
        angle += angle_step;
        t += time_step;
    }
    // close_path replaces key n - 1, so n = 4 visits the circle points at 0, 90 and 180 degrees; z
    // keeps whatever it held.
    close_path(path, n, total_time);
}

void generate_sine_key_path(KeyPath* path, int n) {
    if (n < 2 || n > k_key_path_capacity) return;
    const int half = n / 2;
    const float half_f = static_cast<float>(half);
    const float time_step = 100.0f / static_cast<float>(n);
    const float angle_step = k_full_turn / static_cast<float>(n);
    float angle = 0.0f, t = 0.0f;
    for (int k = 0; k < half; ++k) {
        PathKey& key = path->keys[k];
        key.x = (static_cast<float>(k) / half_f) * 100.0f;
        key.y = 200.0f * std::sin(angle);
        key.time = t;
        key.heading_x = 1.0f;
        key.heading_y = 0.0f;
        angle += angle_step;
        t += time_step;
    }
    for (int k = half; k < n; ++k) {
        PathKey& key = path->keys[k];
        float x = (static_cast<float>(half - k) / half_f) * 100.0f;
        float y = 200.0f * std::sin(angle);
        key.x = x;
        key.y = y;
        key.time = t;
        // Perpendicular to the position vector: (-y / h, x / h).
        set_tangent_heading(&key, x, y);
        angle -= angle_step;
        t += time_step;
    }
    // Example: n = 4 gives (0, 0), (50, 200), (0, about 0), then (0, 0) again at times 0, 25, 50,
    // 100.
    close_path(path, n, 100.0f);
}
