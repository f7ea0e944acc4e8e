// The texture set's order, its simple slots and its sprites.
#include "models/textures/texture_set.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gl/gl_ext.h"
#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "models/textures/texture_upload.h"
#include "models/textures/texture_work.h"
#include "platform/platform.h"

namespace {

constexpr int32_t work_pixels = texture_work_size * texture_work_size;
// Zero is 0 in every channel, alpha included.
constexpr uint32_t transparent_black = 0;
constexpr uint32_t opaque_black = pack_rgba(0, 0, 0, 255);
constexpr uint32_t opaque_white = pack_rgba(255, 255, 255, 255);

// Each uint32_t of the work image is one packed RGBA pixel of texture_pixels.
uint32_t* work_image(ModelLibrary* lib) { return reinterpret_cast<uint32_t*>(lib->texture_pixels); }

void fill_work_image(ModelLibrary* lib, uint32_t value) { std::fill_n(work_image(lib), work_pixels, value); }

// Clears the work image row by row, showing `code` before rows that are multiples of 100.
void clear_work_image_showing(ModelLibrary* lib, uint32_t value, int32_t code) {
    uint32_t* w = work_image(lib);
    for (int32_t row = 0; row < texture_work_size; ++row) {
        if (row % 100 == 0) show_model_progress(code);
        std::fill_n(w + row * texture_work_size, texture_work_size, value);
    }
}

void make_texture_name(int32_t* slot) {
    GLuint name = 0;
    glGenTextures(1, &name);
    *slot = int32_t(name);
}

// Both a full-size and a small name are made, and upload_texture_slot needs both.
void name_slot(ModelLibrary* lib, int32_t n) {
    make_texture_name(&lib->texture_ids[n]);
    make_texture_name(&lib->small_texture_ids[n]);
}

// The slot's picture and its copy of every eighth pixel, assembled at the start of the large image.
void upload_texture_slot(ModelLibrary* lib, int32_t n) {
    upload_texture_repeat(lib, lib->texture_ids[n], lib->texture_pixels, texture_work_size, texture_work_size);
    const uint32_t* w = work_image(lib);
    uint32_t* small = reinterpret_cast<uint32_t*>(lib->large_texture_pixels);
    // Small pixel (column i, row j) copies work pixel (8i, 8j); column 2, row 3 reads row 24,
    // column 16. It writes into large_texture_pixels, so every slot upload must run before
    // finish_texture_set frees that buffer.
    for (int32_t j = 0; j < small_texture_size; ++j)
        for (int32_t i = 0; i < small_texture_size; ++i)
            small[j * small_texture_size + i] = w[(8 * j) * texture_work_size + 8 * i];
    upload_texture_repeat(lib, lib->small_texture_ids[n], lib->large_texture_pixels, small_texture_size,
                          small_texture_size);
    // texture_count rises once per slot, not once per upload.
    lib->texture_count += 1;
}

// Uploads a 2 x 2 texture from the start of the work image.
void upload_tiny(ModelLibrary* lib, int32_t name) { upload_texture_repeat(lib, name, lib->texture_pixels, 2, 2); }

// A draw modulo the store's size (at least 1).
int32_t pick_sample(const ModelLibrary* lib, int32_t modulus) { return take_random_int() % std::max(modulus, 1); }

// ---- Slots 0 to 10 --------------------------------------------------------------------------

// 8 x 8 cells of 128 pixels, cell columns outer: fn(cell row top, cell column left).
template <class Fn>
void for_each_cell(int32_t code, Fn fn) {
    // Progress is shown once per cell column, before its cells are visited from top to bottom.
    for (int32_t b = 0; b < 8; ++b) {
        show_model_progress(code);
        for (int32_t top = 0; top < texture_work_size; top += 128) fn(top, 128 * b);
    }
}

void make_atlas_slot(ModelLibrary* lib) {
    name_slot(lib, atlas_slot);
    uint32_t* w = work_image(lib);
    int32_t m = 0;
    for_each_cell(progress_atlas_cell, [&](int32_t top, int32_t left) {
        if (lib->sample_count <= 0) return;
        // m walks the samples in order and wraps: with 3 samples the cells get 0, 1, 2, 0, 1, ...
        const int32_t s = m % lib->sample_count;
        m = s + 1;
        plot_sample_shape(lib, s, 128, top + 64, left + 64, [&](int32_t at, const SamplePoint& p) {
            w[at] = pack_rgba(unit_to_byte(p.r), unit_to_byte(p.g), unit_to_byte(p.b), 255);
        });
    });
    upload_texture_slot(lib, atlas_slot);
}

void make_thinned_shapes_slot(ModelLibrary* lib) {
    name_slot(lib, thinned_shapes_slot);
    uint32_t* w = work_image(lib);
    fill_work_image(lib, transparent_black);
    // Each of the 300 placements takes its three draws before the empty-store check, so the draw
    // count does not depend on the store.
    for (int32_t i = 0; i < 300; ++i) {
        if (i % 10 == 0) show_model_progress(progress_scattered_shapes);
        const int32_t cx = take_random_int() % 1024;
        const int32_t cy = take_random_int() % 1024;
        const int32_t s = pick_sample(lib, lib->sample_count);
        if (lib->sample_count <= 0) continue;
        plot_sample_shape(lib, s, 64, cy, cx, [&](int32_t at, const SamplePoint&) { w[at] = opaque_white; });
    }
    // Clearing the outer rows and columns keeps the 3 x 3 test below inside the image.
    for (int32_t row = 0; row < texture_work_size; ++row) {
        if (row % 100 == 0) show_model_progress(progress_shapes_border);
        uint32_t* line = w + row * texture_work_size;
        if (row == 0 || row == texture_work_size - 1) {
            std::fill_n(line, texture_work_size, transparent_black);
        } else {
            line[0] = transparent_black;
            line[texture_work_size - 1] = transparent_black;
        }
    }
    // A pixel counts as solid when its top byte, the alpha, is 255.
    auto solid = [&](int32_t row, int32_t column) { return (w[row * texture_work_size + column] >> 24) == 255u ? 1 : 0; };
    // Clears any pixel with a solid diagonal neighbour and fewer than two solid edge neighbours.
    // The work is in place, so pixels already cleared above and to the left change later tests in
    // the same pass.
    for (int32_t row = 1; row < texture_work_size - 1; ++row) {
        if (row % 100 == 0) show_model_progress(progress_shapes_thinning);
        for (int32_t x = 1; x < texture_work_size - 1; ++x) {
            const int32_t diagonal =
                solid(row - 1, x - 1) + solid(row - 1, x + 1) + solid(row + 1, x - 1) + solid(row + 1, x + 1);
            const int32_t edge = solid(row - 1, x) + solid(row + 1, x) + solid(row, x - 1) + solid(row, x + 1);
            if (diagonal >= 1 && edge < 2) w[row * texture_work_size + x] = transparent_black;
        }
    }
    upload_texture_slot(lib, thinned_shapes_slot);
    show_model_progress(progress_thinned_shapes_done);
}

void make_noise_lattice_slot(ModelLibrary* lib) {
    name_slot(lib, noise_lattice_slot);
    uint8_t* w = lib->texture_pixels;
    // The phase restarts on every row, so its wave is the same for every row.
    int32_t wave[texture_work_size];
    float o = 0.0f;
    for (int32_t x = 0; x < texture_work_size; ++x) {
        wave[x] = truncate_to_int32(std::sin(o * 10.0f) * 50.0f);
        o += 5.99193572e-6f;
    }
    for (int32_t y = 0; y < texture_work_size; ++y) {
        if (y % 100 == 0) show_model_progress(progress_noise_rows);
        for (int32_t x = 0; x < texture_work_size; ++x) {
            uint8_t* p = w + (y * texture_work_size + x) * 4;
            // For a non-negative draw the noise lies between the wave value and 199 above it, and
            // is then clamped to 0..255.
            const int32_t noise = wave[x] + take_random_int() % 200;
            const uint8_t v = uint8_t(std::clamp(noise, 0, 255));
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
            const int32_t e = take_random_int();
            // When x or y is 0, x * y is 0 and the test always holds, so row 0 and column 0 always
            // take the dark replacement and its extra draw.
            if ((x * y) % (e % 20 + 1) == 0) {
                const uint8_t f = uint8_t(take_random_int() % 100);
                p[0] = p[1] = p[2] = f;
            }
            // Alpha 0 on every fifth row and column and on every fourth diagonal leaves only the
            // gaps of a lattice visible.
            if (y % 5 == 0 || x % 5 == 0 || (x + y) % 4 == 0) p[3] = 0;
        }
    }
    show_model_progress(progress_noise_made);
    // The average weights the centre twice and its eight neighbours once each, then divides by 9.
    // Columns are the outer loop and the work is in place, so the left and upper neighbours are
    // already smoothed. Edge pixels and alpha are left as they are.
    for (int32_t c = 1; c < texture_work_size - 1; ++c) {
        if (c % 100 == 0) show_model_progress(progress_noise_smoothing);
        for (int32_t r = 1; r < texture_work_size - 1; ++r) {
            uint8_t* p = w + (r * texture_work_size + c) * 4;
            for (int32_t ch = 0; ch < 3; ++ch) {
                int32_t sum = 2 * p[ch];
                for (int32_t dr = -1; dr <= 1; ++dr)
                    for (int32_t dc = -1; dc <= 1; ++dc)
                        if (dr != 0 || dc != 0) sum += w[((r + dr) * texture_work_size + c + dc) * 4 + ch];
                // Ten weights over 9 can reach 283, hence the cap at 255.
                p[ch] = uint8_t(std::min(255, sum / 9));
            }
        }
    }
    upload_texture_slot(lib, noise_lattice_slot);
    show_model_progress(progress_noise_lattice_done);
}

// Every pixel in order: `hit` when one draw modulo `modulus` is 0, else `miss`.
void fill_random_dots(ModelLibrary* lib, int32_t modulus, uint32_t hit, uint32_t miss) {
    uint32_t* w = work_image(lib);
    // Every pixel takes one draw; a modulus of 88 lights about one pixel in 88.
    for (int32_t i = 0; i < work_pixels; ++i) w[i] = take_random_int() % modulus == 0 ? hit : miss;
}

void make_white_dots_slot(ModelLibrary* lib) {
    name_slot(lib, white_dots_slot);
    show_model_progress(progress_white_dots);
    fill_random_dots(lib, 88, opaque_white, transparent_black);
    upload_texture_slot(lib, white_dots_slot);
    show_model_progress(progress_white_dots_done);
}

void make_black_dots_slot(ModelLibrary* lib) {
    name_slot(lib, black_dots_slot);
    show_model_progress(progress_black_dots);
    fill_random_dots(lib, 16, opaque_black, opaque_white);
    upload_texture_slot(lib, black_dots_slot);
    show_model_progress(progress_black_dots_done);
}

void make_grid_specks_slot(ModelLibrary* lib) {
    name_slot(lib, grid_specks_slot);
    show_model_progress(progress_grid_specks);
    uint32_t* w = work_image(lib);
    for (int32_t y = 0; y < texture_work_size; ++y) {
        for (int32_t x = 0; x < texture_work_size; ++x) {
            uint32_t& p = w[y * texture_work_size + x];
            // Pixels on the 8-pixel grid lines skip the first branch, so they are never
            // transparent white. Off-grid pixels take one or two draws.
            if (y % 8 != 0 && x % 8 != 0 && take_random_unit() < 0.7f) {
                p = pack_rgba(255, 255, 255, 0);
                continue;
            }
            if (take_random_unit() < 0.7f) p = opaque_black;
        }
    }
    upload_texture_slot(lib, grid_specks_slot);
}

void make_silhouette_slot(ModelLibrary* lib) {
    name_slot(lib, silhouette_slot);
    uint8_t* w = lib->texture_pixels;
    fill_work_image(lib, opaque_black);
    show_model_progress(progress_silhouette_begin);
    int32_t t = 0;
    for_each_cell(progress_silhouette_cell, [&](int32_t top, int32_t left) {
        if (lib->sample_count <= 0) return;
        // Only alpha is cleared, so each shape is cut as a transparent hole in the opaque black
        // image.
        plot_sample_shape(lib, t, 128, top + 64, left + 64, [&](int32_t at, const SamplePoint&) { w[at * 4 + 3] = 0; });
        // After the last sample is reached it is reused for every remaining cell.
        t = std::min(t + 1, lib->sample_count - 1);
    });
    upload_texture_slot(lib, silhouette_slot);
    show_model_progress(progress_silhouette_done);
}

void make_random_cells_slot(ModelLibrary* lib) {
    name_slot(lib, random_cells_slot);
    uint32_t* w = work_image(lib);
    fill_work_image(lib, transparent_black);
    show_model_progress(progress_random_cells_begin);
    for_each_cell(progress_random_cell, [&](int32_t top, int32_t left) {
        // The modulus is sample_count - 1, so with 5 samples only 0..3 are drawn; with one sample
        // the modulus becomes 1 and sample 0 is used.
        const int32_t s = pick_sample(lib, lib->sample_count - 1);
        if (lib->sample_count <= 0) return;
        plot_sample_shape(lib, s, 128, top + 64, left + 64, [&](int32_t at, const SamplePoint&) { w[at] = opaque_white; });
    });
    upload_texture_slot(lib, random_cells_slot);
    show_model_progress(progress_random_cells_done);
}

void make_lattice_slot(ModelLibrary* lib) {
    name_slot(lib, lattice_slot);
    show_model_progress(progress_lattice);
    uint32_t* w = work_image(lib);
    int32_t k = 1;
    // Cells are visited row by row here, not column by column as in for_each_cell, and k grows
    // from 2 by one per cell.
    for (int32_t top = 0; top < texture_work_size; top += 128) {
        for (int32_t left = 0; left < texture_work_size; left += 128) {
            k += 1;
            int32_t n = 0;
            for (int32_t r = 0; r < 128; ++r) {
                // n runs on across rows inside a cell. With k = 2, even rows use e = 1 and light
                // odd n, and odd rows light even n. Each 128-wide row starts at an even n, so the
                // first cell is a checkerboard.
                const int32_t e = (k % 2 == 0 && r % 2 == 0) ? k / 2 : 0;
                for (int32_t c = 0; c < 128; ++c) {
                    uint32_t& p = w[(top + r) * texture_work_size + left + c];
                    if ((n + e) % k == 0) {
                        // For a non-negative draw the grey is 211 to 255.
                        const uint32_t v = uint32_t(255 - take_random_int() % 45);
                        p = pack_rgba(v, v, v, 255);
                    } else {
                        p = transparent_black;
                    }
                    n += 1;
                }
            }
        }
    }
    upload_texture_slot(lib, lattice_slot);
    show_model_progress(progress_lattice_done);
}

void make_tiny_dots_slot(ModelLibrary* lib) {
    name_slot(lib, tiny_dots_slot);
    show_model_progress(progress_tiny_dots);
    // Every pixel is filled and its draw taken, though only a 2 x 2 corner is uploaded.
    fill_random_dots(lib, 88, pack_rgba(255, 255, 255, 127), pack_rgba(0, 0, 0, 127));
    upload_tiny(lib, lib->texture_ids[tiny_dots_slot]);
    upload_tiny(lib, lib->small_texture_ids[tiny_dots_slot]);
    // Counted here because upload_texture_slot, which counts the other slots, is not used.
    lib->texture_count += 1;
    show_model_progress(progress_tiny_dots_done);
}

void make_frayed_shapes_slot(ModelLibrary* lib) {
    name_slot(lib, frayed_shapes_slot);
    uint32_t* w = work_image(lib);
    clear_work_image_showing(lib, transparent_black, progress_frayed_clear);
    show_model_progress(progress_frayed_begin);
    for (int32_t i = 0; i < 800; ++i) {
        if (i % 50 == 0) show_model_progress(progress_frayed_shapes);
        const int32_t cx = take_random_int() % 1024;
        const int32_t cy = take_random_int() % 1024;
        const int32_t s = pick_sample(lib, lib->sample_count);
        // Shapes with more than 500 points are skipped after their draws; short-circuiting keeps
        // the point count from being read when the store is empty.
        if (lib->sample_count <= 0 || lib->sample_point_counts[s] > 500) continue;
        plot_sample_shape(lib, s, 64, cy, cx, [&](int32_t at, const SamplePoint&) { w[at] = opaque_white; });
    }
    show_model_progress(progress_frayed_shapes_placed);
    // Over 21 passes the protected box grows from 100..924 to 0..1024. Pixels outside it may be
    // cleared with chance 0.13 each pass, so pixels nearer the edge get more chances. Column 50 is
    // exposed in passes 0..9; column 0 in passes 0..19.
    for (int32_t pass = 0; pass <= 20; ++pass) {
        if (pass % 5 == 0) show_model_progress(progress_fraying);
        const int32_t lo = 100 - 5 * pass, hi = 924 + 5 * pass;
        for (int32_t row = 0; row < texture_work_size; ++row) {
            const bool row_out = row < lo || row > hi;
            for (int32_t x = 0; x < texture_work_size; ++x) {
                if (!row_out && x >= lo && x <= hi) {
                    // Jumping to hi skips the whole protected run, which also takes no draws
                    // there.
                    x = hi;  // the inner run draws nothing
                    continue;
                }
                if (take_random_unit() < 0.13f) w[row * texture_work_size + x] = transparent_black;
            }
        }
    }
    upload_texture_slot(lib, frayed_shapes_slot);
    show_model_progress(progress_frayed_done);
}

// ---- Circle-packed pairs --------------------------------------------------------------------

// The n x n interference field, copied when it was made ahead.
void make_interference_field(uint8_t* image, int32_t n, PreparedPicture which, int32_t every, int32_t code) {
    // A null result means no prepared picture, and the field is computed here instead.
    const uint8_t* ready = take_prepared_picture(which);
    if (!ready) {
        fill_interference_field(image, n, every, code);
        return;
    }
    // The same progress codes are shown that filling row by row would show.
    show_row_codes(0, n, every, code);
    std::memcpy(image, ready, size_t(n) * size_t(n) * 4);
}

struct PairFamily {
    int32_t first_slot;
    int32_t start_code, field_every, field_code;
    int32_t chain_capacity, chain_shapes;
    uint32_t chain_code_shapes;
    int32_t chain_code;
    int32_t discs;
    float even_radius, odd_radius;
    int32_t disc_every, disc_code;
    int32_t uploaded_code, speckle_code, end_code;  // end_code 0: none
};

// The values follow PairFamily's field order, so reordering its fields changes their meaning.
constexpr PairFamily first_family{interference_slot, 62, 0, 0, 30, 1, 0, 0, 50000, 100.0f, 20.0f, 500, 63, 64, 65, 0};
constexpr PairFamily second_family{dense_interference_slot, 69, 10, 70, 800, 10, (1u << 0) | (1u << 5), 71, 75000,
                                   75.0f, 15.0f, 800, 72, 74, 73, 75};

void make_pair_family(ModelLibrary* lib, const PairFamily& f) {
    // The chain is static and shared by both families and every pair; it is rebuilt before each
    // use.
    static SampleChain chain;
    // Slots are paired as neighbours: each pair fills first_slot + k and the slot after it.
    for (int32_t k = 0; k < 2 * interference_pairs; k += 2) {
        const int32_t a = f.first_slot + k, b = a + 1;
        show_model_progress(f.start_code);
        name_slot(lib, a);
        make_interference_field(lib->texture_pixels, texture_work_size, PreparedPicture::field_1024, f.field_every,
                                f.field_code);
        build_sample_chain(lib, &chain, texture_work_size, f.chain_capacity, f.chain_shapes, f.chain_code_shapes,
                           f.chain_code);
        pack_discs(lib->texture_pixels, texture_work_size, chain, f.discs, f.even_radius, f.odd_radius, f.disc_every,
                   f.disc_code);
        upload_texture_slot(lib, a);
        show_model_progress(f.uploaded_code);
        name_slot(lib, b);
        // The second slot starts from the first slot's finished pixels, still in texture_pixels,
        // so the first must be uploaded before this changes them.
        whiten_random_pixels(lib->texture_pixels, f.speckle_code);
        upload_texture_slot(lib, b);
        if (f.end_code) show_model_progress(f.end_code);
    }
}

void make_first_family(ModelLibrary* lib) { make_pair_family(lib, first_family); }
void make_second_family(ModelLibrary* lib) { make_pair_family(lib, second_family); }

void make_corner_slot(ModelLibrary* lib) {
    // Only the full-size name is made; small_texture_ids for this slot is not set.
    make_texture_name(&lib->texture_ids[corner_slot]);
    upload_tiny(lib, lib->texture_ids[corner_slot]);
    lib->texture_count += 1;
    show_model_progress(progress_corner_done);
}

void make_white_slot(ModelLibrary* lib) {
    make_texture_name(&lib->texture_ids[white_slot]);
    uint32_t* w = work_image(lib);
    for (int32_t row = 0; row < texture_work_size; ++row) {
        if (row % 100 == 0) show_model_progress(progress_white);
        for (int32_t x = 0; x < texture_work_size; ++x) {
            // The C library generator advances once per pixel.
            crt_rand();  // taken and not used
            w[row * texture_work_size + x] = opaque_white;
        }
    }
    upload_tiny(lib, lib->texture_ids[white_slot]);
    lib->texture_count += 1;
    // The small name is the full-size name, so no second texture exists for this slot.
    lib->small_texture_ids[white_slot] = lib->texture_ids[white_slot];
    show_model_progress(progress_white_done);
}

void bind_on_unit(uint32_t unit, int32_t name) {
    // The extension pointer can be null; then the bind lands on the active unit.
    if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

void make_wave_slot(ModelLibrary* lib) {
    if (const uint8_t* ready = take_prepared_picture(PreparedPicture::wave))
        std::memcpy(lib->texture_pixels, ready, size_t(texture_work_size) * texture_work_size * 4);
    else
        generate_wave_texture(lib, lib->texture_pixels, texture_work_size);
    show_model_progress(progress_wave_made);
    name_slot(lib, wave_slot);
    upload_texture_slot(lib, wave_slot);
    // The wave texture is left bound on unit 2.
    bind_on_unit(2, lib->texture_ids[wave_slot]);
}

// ---- Sprites ----------------------------------------------------------------------------------

void make_sprite_pair(ModelLibrary* lib, int32_t* name_128, int32_t* name_32, bool five_times, int32_t clear_code) {
    make_texture_name(name_128);
    make_texture_name(name_32);
    show_model_progress(clear_code);  // before row 0
    show_model_progress(clear_code);  // before row 100
    draw_ring_sprite(lib->texture_pixels, five_times);
    // The 128 x 128 sprite is uploaded from the start of the work image.
    upload_texture_repeat(lib, *name_128, lib->texture_pixels, 128, 128);
    if (five_times) show_model_progress(progress_ring_sprite_large);
    const uint32_t* sprite = work_image(lib);
    uint32_t* small = reinterpret_cast<uint32_t*>(lib->large_texture_pixels);
    for (int32_t j = 0; j < 32; ++j)
        for (int32_t i = 0; i < 32; ++i) small[j * 32 + i] = sprite[(4 * j) * 128 + 4 * i];
    upload_texture_repeat(lib, *name_32, lib->large_texture_pixels, 32, 32);
    show_model_progress(five_times ? progress_ring_sprites_done : progress_disc_sprites_done);
}

void make_disc_sprites(ModelLibrary* lib) {
    make_sprite_pair(lib, &lib->sprite_texture_128, &lib->sprite_texture_32, false, progress_disc_sprite_clear);
}

void make_ring_sprites(ModelLibrary* lib) {
    make_sprite_pair(lib, &lib->ring_sprite_texture_128, &lib->ring_sprite_texture_32, true, progress_ring_sprite_clear);
}

// ---- The two 4096 textures ------------------------------------------------------------------

void make_field_texture(ModelLibrary* lib) {
    static SampleChain chain;
    make_texture_name(&lib->field_texture_4096);
    make_interference_field(lib->large_texture_pixels, large_texture_size, PreparedPicture::field_4096, 100,
                            progress_field_rows);
    show_model_progress(progress_field_made);
    // Same chain and disc settings as the first family, on the large image, with progress every
    // 1000 discs.
    build_sample_chain(lib, &chain, large_texture_size, 30, 1, 0, 0);
    pack_discs(lib->large_texture_pixels, large_texture_size, chain, 50000, 100.0f, 20.0f, 1000,
               progress_field_discs);
    upload_texture_4096(lib, lib->field_texture_4096, lib->large_texture_pixels);
    show_model_progress(progress_field_done);
}

void make_detail_texture(ModelLibrary* lib) {
    make_texture_name(&lib->detail_texture_4096);
    // Without a prepared picture the detail is filled into large_texture_pixels and uploaded from
    // there.
    const uint8_t* pixels = take_prepared_picture(PreparedPicture::detail);
    if (!pixels) {
        fill_detail_texture(lib->large_texture_pixels);
        pixels = lib->large_texture_pixels;
    }
    upload_texture_4096(lib, lib->detail_texture_4096, pixels);
    // The detail texture is left bound on unit 3.
    bind_on_unit(3, lib->detail_texture_4096);
}

void finish_texture_set(ModelLibrary* lib) {
    // Holds the two large textures and both families' slots, so 2 + 4 * interference_pairs must
    // stay at most 26.
    GLuint names[26];
    int32_t count = 0;
    names[count++] = GLuint(lib->field_texture_4096);
    names[count++] = GLuint(lib->detail_texture_4096);
    for (int32_t first : {interference_slot, dense_interference_slot})
        for (int32_t n = first; n < first + 2 * interference_pairs; ++n) names[count++] = GLuint(lib->texture_ids[n]);
    GLclampf priorities[26];
    std::fill_n(priorities, 26, 1.0f);
    glPrioritizeTextures(count, names, priorities);
    // Waits for the prework and frees its pictures; large_texture_pixels is then freed and set to
    // null, so generate_textures allocates it again on its next call.
    release_prepared_pictures();
    std::free(lib->large_texture_pixels);
    lib->large_texture_pixels = nullptr;
}

}  // namespace

void draw_ring_sprite(uint8_t* image, bool five_times) {
    int32_t* sprite = reinterpret_cast<int32_t*>(image);
    // The sprite is cleared to zero, fully transparent, before the circles are drawn.
    std::fill_n(sprite, 128 * 128, 0);
    // Five-times mode draws each radius at these centres, repeating 64,64 and offsetting by one
    // pixel to thicken the rings.
    static const int32_t centres[5][2] = {{64, 64}, {64, 64}, {64, 65}, {65, 64}, {65, 65}};
    for (int32_t i = 1; i <= 60; ++i) {
        // Radius 1 is 255 and radius 60 is 255 - 177 = 78; alpha is half the grey, 127 down to 39.
        const uint32_t v = uint32_t(255 - 3 * (i - 1));
        const int32_t value = int32_t(pack_rgba(v, v, v, v / 2));
        for (int32_t c = 0; c < (five_times ? 5 : 1); ++c)
            rasterize_circle(centres[c][0], centres[c][1], i, sprite, 128, 128, value);
    }
}

// Steps run in this order and draw from one random stream, so moving a step changes every random
// texture after it. The prework makes its pictures in the order these steps take them.
const TextureBuildStep texture_build_steps[texture_build_step_count] = {
    {"slot 0 atlas", make_atlas_slot},
    {"slot 1 thinned shapes", make_thinned_shapes_slot},
    {"slot 2 noise lattice", make_noise_lattice_slot},
    {"slot 3 white dots", make_white_dots_slot},
    {"slot 4 black dots", make_black_dots_slot},
    {"slot 5 grid specks", make_grid_specks_slot},
    {"slot 6 silhouettes", make_silhouette_slot},
    {"slot 7 random cells", make_random_cells_slot},
    {"slot 8 lattices", make_lattice_slot},
    {"slot 9 tiny dots", make_tiny_dots_slot},
    {"slot 10 frayed shapes", make_frayed_shapes_slot},
    {"slots 11-22 interference", make_first_family},
    {"slot 23 corner", make_corner_slot},
    {"slot 24 white", make_white_slot},
    {"slots 25-36 dense interference", make_second_family},
    {"slot 40 wave", make_wave_slot},
    {"disc sprites", make_disc_sprites},
    {"ring sprites", make_ring_sprites},
    {"field 4096", make_field_texture},
    {"detail 4096", make_detail_texture},
    {"priorities", finish_texture_set},
};

void generate_textures(ModelLibrary* lib) {
    // The buffer is allocated zeroed, only when missing; failure ends the process at its own exit
    // place.
    if (!lib->large_texture_pixels) {
        lib->large_texture_pixels = static_cast<unsigned char*>(std::calloc(k_large_texture_pixels_bytes, 1));
        if (!lib->large_texture_pixels) plat::fatal_exit(plat::ExitPlace::large_texture_pixels_not_allocated);
    }
    for (const TextureBuildStep& step : texture_build_steps) step.build(lib);
}
