// Pictures from a direction bent by the pixel's row and column: the 4096 detail pattern and
// slot 40's wave texture. Neither draws from the random stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/float_convert.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "models/textures/texture_set.h"
#include "models/textures/texture_work.h"

namespace {

constexpr int32_t wave_size = 1024;
// Both steps are added once per pixel in row-major order across the whole 1024 x 1024 field, so
// each row adds 1024 steps: g grows by 2^-9 a row and l by 2^-10.
constexpr float g_step = 1.0f / 524288.0f;   // 2^-19
constexpr float l_step = 1.0f / 1048576.0f;  // 2^-20

Vec3 cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct RowWarp {
    float a, b;
};

// Example: y = 0 gives a = 0 and b = sin(1), about 0.841.
RowWarp row_warp(int32_t y, float inv_n) {
    const float a = std::sin(float(y) * inv_n * 3.1315f);
    return RowWarp{a, std::sin(std::cos(a) + a)};
}

// What a pixel's column alone decides.
struct ColumnWarp {
    float e, s, cos_e;
};

// Depends only on the column, so column_warps computes it once per column and every row reuses it.
ColumnWarp column_warp(int32_t x, float inv_n) {
    const float e = std::sin(float(x) * inv_n * 3.1315f);
    return ColumnWarp{e, std::sin(e), std::cos(e)};
}

// The pixel's direction P, bent into V1 (P is left normalised, as warp_direction leaves it).
struct PixelWarp {
    Vec3 p, v1;
};

// The row's parity and the sum of the row and column angles go to warp_direction, which writes V1
// from P.
PixelWarp pixel_warp(int32_t y, ColumnWarp column, RowWarp row) {
    PixelWarp out;
    out.p.x = std::cos(column.s + row.a) + column.s;
    out.p.y = column.cos_e + row.b;
    out.p.z = std::sin(out.p.x) + std::cos(out.p.y);
    warp_direction(&out.v1, y % 2, &out.p, row.a + column.e);
    return out;
}

std::vector<ColumnWarp> column_warps(int32_t n) {
    std::vector<ColumnWarp> out(n);
    const float inv_n = 1.0f / float(n);
    for (int32_t x = 0; x < n; ++x) out[x] = column_warp(x, inv_n);
    return out;
}

// Example: q = 0.81 gives 0.9 and q = 0.25 gives 0.5. A NaN (negative input cannot reach sqrt
// after fabs) becomes 0 through clamp_unit.
float remap_component(float q) {
    q = std::fabs(q);
    return clamp_unit(q > 0.5f ? std::sqrt(q) : 1.0f - std::sqrt(q));
}

// V1 normalised (or (1, 0, 0) when too short), then each component remapped.
Vec3 remapped_direction(Vec3 v) {
    const float len = length3(v);
    if (len >= 1e-5f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    } else {
        v = Vec3{1.0f, 0.0f, 0.0f};
    }
    return Vec3{remap_component(v.x), remap_component(v.y), remap_component(v.z)};
}

// Truncates toward zero, so 1.0 gives 254 and 0.5 gives 127; clamped inputs never reach 255.
int32_t byte_of(float v) { return truncate_to_int32(double(v) * 254.9); }

// The grey comes from the mean of the remapped V1 bytes and is zeroed below 200. The alpha comes
// from the angle between V1 and a second direction bent from -P. A k0 of 0.5 or more gives alpha
// 254, and a NaN from acos gives alpha 0.
uint32_t detail_pixel(int32_t x, int32_t y, ColumnWarp column, RowWarp row) {
    PixelWarp w = pixel_warp(y, column, row);
    Vec3 minus_p{-w.p.x, -w.p.y, -w.p.z};
    Vec3 v2;
    warp_direction(&v2, x % 2, &minus_p, row.a * column.e);
    const Vec3 d = remapped_direction(w.v1);
    int32_t g = (byte_of(d.z) + byte_of(d.y) + byte_of(d.x)) / 3;
    if (g < 200) g = 0;
    const Vec3 c = cross(w.v1, v2);
    const float k0 = (std::sin(6.283f * length3(c)) * 3.1315f - std::acos(dot3(w.v1, v2))) * 0.15915963f;
    const float k = clamp_unit(2.0f * clamp_unit(k0));
    const uint32_t grey = uint32_t(g);
    return pack_rgba(grey, grey, grey, uint32_t(byte_of(k)));
}

// ---- Wave texture ----------------------------------------------------------------------

using Field = std::vector<float>;

float& at(Field& f, int32_t row, int32_t column) { return f[size_t(row) * wave_size + column]; }

// Reads row trunc(sqrt(y)), column trunc(sqrt(x)) of the field as it stands. In row 0, columns 0
// and 1 read their own cell before it is written, so they see 0. h is at most 0.5 because |p + q|
// <= 2. The stored value mixes a third of the mean remapped direction with two thirds of h.
void height_row(Field& f, const std::vector<ColumnWarp>& columns, int32_t y, float l, float g) {
    const float inv = 1.0f / 1024.0f;
    const float fy = float(y) * inv * 6.283f;
    const RowWarp row = row_warp(y, inv);
    const int32_t source_row = int32_t(std::sqrt(double(y)));
    for (int32_t x = 0; x < wave_size; ++x) {
        const float m = at(f, source_row, int32_t(std::sqrt(double(x))));
        const double p = std::sin(double(2.0f * std::sin(6.283f * m) + 0.5f * l + fy));
        const double q = std::sin(double(std::sin((1.0f - g) * (float(x) / 1024.0f) * 6.283f) + l));
        const float h = float(std::clamp(0.25 * std::fabs(p + q), 0.0, 1.0));
        g += g_step;
        l += l_step;
        const Vec3 d = remapped_direction(pixel_warp(y, columns[x], row).v1);
        at(f, y, x) = 0.33f * ((d.x + d.y + d.z) * 0.333333343f) + 0.66f * h;
    }
}

// Row start values are accumulated serially with the same additions height_row makes, so rows run
// out of order still get bit-identical l and g.
void fill_height_field(Field& f) {
    const std::vector<ColumnWarp> columns = column_warps(wave_size);
    std::vector<float> row_l(wave_size), row_g(wave_size);
    float l = 0.0f, g = 1.0f;
    for (int32_t y = 0; y < wave_size; ++y) {
        row_l[y] = l;
        row_g[y] = g;
        for (int32_t x = 0; x < wave_size; ++x) g += g_step, l += l_step;
    }
    // Row y reads row trunc(sqrt(y)), which lies above it from row 2 on: rows 0 and 1 read
    // their own earlier columns and run alone; later rows run in chunks whose sources are done.
    show_texture_progress(progress_wave_heights);
    for (int32_t y = 0; y < 2; ++y) height_row(f, columns, y, row_l[y], row_g[y]);
    int32_t c0 = 2;
    while (c0 < wave_size) {
        // Rows below c0 * c0 read only rows below c0, which are finished. Example chunks: [2,4),
        // [4,16), [16,256), then 256 rows at a time.
        const int32_t c1 = std::min({c0 + 256, c0 * c0, wave_size});
        run_row_chunks(c0, c1, c1 - c0, 5, 93, [&](int32_t y) { height_row(f, columns, y, row_l[y], row_g[y]); });
        c0 = c1;
    }
}

// Applies a 7-tap box filter, vertical then horizontal, both in place; indexes past an edge repeat
// the edge pixel.
void smooth_field(Field& f) {
    const float seventh = 1.0f / 7.0f;
    // Vertical, in place: each row sees the rows above it already smoothed; columns apart.
    for (int32_t r0 = 0; r0 < wave_size; r0 += 256) {
        for (int32_t r = r0; r < r0 + 256; ++r)
            if (r % 10 == 0) show_texture_progress(progress_wave_smoothing);
#pragma omp parallel for schedule(static)
        // Column blocks are independent, and each walks its rows in order, so the parallel result
        // matches a serial pass.
        for (int32_t block = 0; block < wave_size / 32; ++block) {
            for (int32_t y = r0; y < r0 + 256; ++y) {
                for (int32_t x = block * 32; x < block * 32 + 32; ++x) {
                    float sum = 0.0f;
                    for (int32_t i = -3; i <= 3; ++i) sum += at(f, std::clamp(y + i, 0, wave_size - 1), x);
                    at(f, y, x) = sum * seventh;
                }
            }
        }
    }
    // Horizontal, in place within each row.
    run_row_chunks(0, wave_size, 256, 10, 96, [&](int32_t y) {
        for (int32_t x = 0; x < wave_size; ++x) {
            float sum = 0.0f;
            for (int32_t i = -3; i <= 3; ++i) sum += at(f, y, std::clamp(x + i, 0, wave_size - 1));
            at(f, y, x) = sum * seventh;
        }
    });
}

// One mask row: a pixel is set where its shaded normal turns away from its left neighbour's
// by more than the pattern allows.
void mask_row(Field& f, std::vector<uint8_t>& mask, int32_t r) {
    const float step = 0.0009765625f;  // 2^-10
    // Equals r / 1024, built from the 128-row tile and the offset within it. Example: r = 130
    // gives 0.125 + 2/1024.
    const float hr = float(r / 128) * 0.125f + float(r % 128) * step;
    const float u = hr * 17530.0f - 8765.0f;
    const float dr = (hr + step) * 17530.0f - 8765.0f - u;
    Vec3 reference{};
    // Stops at column 1022 because it reads x + 1; the caller likewise stops rows at 1022 because
    // of r + 1.
    for (int32_t x = 0; x < wave_size - 1; ++x) {
        const float hc = float(x / 128) * 0.125f + float(x % 128) * step;
        const float xc = hc * 17530.0f - 8765.0f;
        const float dc = (hc + step) * 17530.0f - 8765.0f - xc;
        const float fv = at(f, r, x);
        const float e1 = 321.0f * (fv - at(f, r + 1, x));
        const float e2 = 321.0f * (at(f, r + 1, x + 1) - fv);
        Vec3 n{e1 * dc, -dr * (e2 + e1), dr * dc};
        if (!(double(length3(n)) >= 1e-5)) plat::fatal_exit(plat::ExitPlace::warped_texture_normal_zero);
        normalize_vec3(&n);
        // Flipped so z is never negative, which keeps neighbouring normals comparable regardless
        // of sign.
        if (n.z <= 0.0f) n = Vec3{-n.x, -n.y, -n.z};
        // At each 128-pixel tile edge the normal is compared with itself (dot 1), so such a pixel
        // is set only when limit exceeds 0.05.
        if (r % 128 == 0 || x % 128 == 0) reference = n;
        const float h = 6.283f * fv;
        const float s = (u * std::cos(h) - xc * std::sin(h)) / 17530.0f;
        const float t = (u * std::sin(h) + xc * std::cos(h)) / 17530.0f;
        const float i1 = std::fabs(std::sin(std::cos(31.415f * t) + 106.811f * fv + 50.264f * s)) - 0.7f;
        const float yy = 7.5396f * s, zz = 14.4509f * t;
        const float i2 =
            std::fabs(std::sin(zz * yy * h) + std::sin(h * h * h) + std::cos(zz * zz) + std::cos(yy * yy)) - 0.7f;
        const float limit = clamp_unit(std::min(i1, i2));
        if (double(dot3(n, reference)) < double(limit) + 0.95) mask[size_t(r) * wave_size + x] = 1;
        // The next pixel compares against this one, its left neighbour.
        reference = n;
    }
}

}  // namespace

// Each pixel depends only on its own row and column, so 512-row parallel chunks give the same
// image as a row-by-row pass; a code is shown every tenth row.
void fill_detail_texture(uint8_t* image) {
    const int32_t n = large_texture_size;
    const float inv_n = 1.0f / float(n);
    const std::vector<ColumnWarp> columns = column_warps(n);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image);
    run_row_chunks(0, n, 512, 10, 90, [&](int32_t y) {
        const RowWarp row = row_warp(y, inv_n);
        uint32_t* out = pixels + size_t(y) * n;
        for (int32_t x = 0; x < n; ++x) out[x] = detail_pixel(x, y, columns[x], row);
    });
}

// The size argument is ignored; image must hold 1024 x 1024 RGBA words.
void generate_wave_texture(ModelLibrary*, uint8_t* image, int32_t) {
    Field f(size_t(wave_size) * wave_size, 0.0f);
    std::vector<uint8_t> mask(size_t(wave_size) * wave_size, 0);
    show_texture_progress(progress_wave_begin);
    fill_height_field(f);
    smooth_field(f);
    // Row and column 1023 stay clear.
    for (int32_t band = 0; band < 8; ++band) {
        show_texture_progress(progress_wave_directions);
        // The last band covers rows 896 to 1022, because mask_row reads row r + 1.
        run_row_chunks(band * 128, std::min(band * 128 + 128, wave_size - 1), 128, 0, 0,
                       [&](int32_t r) { mask_row(f, mask, r); });
    }
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image);
    // The picture is the mask transposed.
    run_row_chunks(0, wave_size, 256, 10, 98, [&](int32_t i) {
        for (int32_t j = 0; j < wave_size; ++j)
            pixels[size_t(j) * wave_size + i] = mask[size_t(i) * wave_size + j] ? pack_rgba(255, 255, 255, 255) : 0u;
    });
    // Softening in place, column by column, rows in order: each pixel sees its left column and
    // the pixel above already softened. R, G and B are equal throughout, so one is computed.
    for (int32_t c = 0; c < wave_size; ++c) {
        if (c % 10 == 0) show_texture_progress(progress_wave_columns);
        const int32_t cl = std::max(c - 1, 0), cr = std::min(c + 1, wave_size - 1);
        for (int32_t r = 0; r < wave_size; ++r) {
            const int32_t ru = std::max(r - 1, 0), rd = std::min(r + 1, wave_size - 1);
            auto grey = [&](int32_t row, int32_t column) { return int32_t(pixels[size_t(row) * wave_size + column] & 255u); };
            const int32_t sum = grey(ru, cl) + grey(ru, c) + grey(ru, cr) + grey(r, cl) + grey(r, cr) + grey(rd, cl) +
                                grey(rd, c) + grey(rd, cr);
            // Weights the centre 3 and the eight neighbours 1 each, over 11. Example: a lone 255
            // among zeros gives 765 / 11 = 69, while all 255 stays 255.
            const uint32_t v = uint32_t(std::min(255, (3 * grey(r, c) + sum) / 11));
            uint32_t& p = pixels[size_t(r) * wave_size + c];
            // Alpha keeps the mask's 255 or 0.
            p = pack_rgba(v, v, v, p >> 24);
        }
    }
}
