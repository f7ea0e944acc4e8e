// Landscape textures, island textures and the mask.
#include "world/landscape_textures.h"
#include "math/rect.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/readback_target.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "models/textures/texture_upload.h"
#include "platform/platform.h"
#include "platform/std_thread.h"
#include "world/zone.h"

namespace {

// Row-major 3 x 3.
struct M3 {
    float m[3][3];
};

// (A X)[r][c] = A[r][2] X[2][c] + A[r][1] X[1][c], then + A[r][0] X[0][c].
M3 multiply(const M3& a, const M3& x) {
    M3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = (a.m[r][2] * x.m[2][c] + a.m[r][1] * x.m[1][c]) + a.m[r][0] * x.m[0][c];
    return out;
}

M3 rotation_x(float a) {
    const float c = std::cos(a), s = std::sin(a);
    // The [0][0] entry is (1 - c) + c, which float rounding can leave slightly off 1; rotation_y
    // does the same on its middle entry.
    return M3{{{(1.0f - c) + c, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

M3 rotation_y(float b) {
    const float c = std::cos(b), s = std::sin(b);
    return M3{{{c, 0.0f, s}, {0.0f, (1.0f - c) + c, 0.0f}, {-s, 0.0f, c}}};
}

// The third row of P for a matrix mode.
void pattern_row(const M3& m, const M3& rx, const M3& ry, int32_t mode, float out[3]) {
    // Modes 0 and 2 divide the third row of m, term by term, by column c of m or of ry and negate
    // the sum, so a zero divisor gives an infinite or NaN term. Mode 1 is the third row of m times
    // m, mode 3 rx's third row and any other mode ry's.
    switch (mode) {
        case 0:
        case 2: {
            const M3& d = mode == 0 ? m : ry;
            for (int c = 0; c < 3; ++c)
                out[c] = ((0.0f - m.m[2][0] / d.m[0][c]) - m.m[2][1] / d.m[1][c]) - m.m[2][2] / d.m[2][c];
            return;
        }
        case 1:
            for (int c = 0; c < 3; ++c) out[c] = (m.m[2][2] * m.m[2][c] + m.m[2][1] * m.m[1][c]) + m.m[2][0] * m.m[0][c];
            return;
        case 3:
            for (int c = 0; c < 3; ++c) out[c] = rx.m[2][c];
            return;
        default:
            for (int c = 0; c < 3; ++c) out[c] = ry.m[2][c];
            return;
    }
}

// For non-negative x and y, modes 0 to 2 sum two remainders into 0..248 and the squaring modes
// give 0..124; e.g. x = 10, y = 4 give 40 + 2 = 42 in mode 0 and 43 + 42 = 85 in mode 1.
int32_t pattern_value(int32_t mode, int32_t x, int32_t y) {
    const int32_t p = x * y;
    switch (mode) {
        case 0: return p % 125 + (x / (y + 1)) % 125;
        case 1: {
            const int32_t q = 3 * x + 3 * y;
            return (q + 1) % 125 + q % 125;
        }
        case 2: return ((x / 3) / (y / 3 + 1)) % 125 + ((y / 3) * (x / 3)) % 125;
        case 3: {
            const int32_t v = 7 * (p % 5 - p % 7) + 10 * (p % 3 - p % 11);
            return (v * v) % 125;
        }
        default: {
            const int32_t v = 7 * (p % 7 + p % 5) - 10 * (p % 11 + p % 3);
            return (v * v) % 125;
        }
    }
}

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Grey of a kept pixel from its shade and pattern value.
int32_t combine_grey(int32_t mode, int32_t shade, int32_t q) {
    // Modes 2 and 3 drop the shade and keep the pattern, modes 1 and others the reverse, and mode
    // 0 mixes both into 21..250.
    switch (mode) {
        case 0:
            q = clamp_int(q, 20, 100);
            shade = clamp_int(shade, 1, 150);
            break;
        case 1:
            q = 0;
            // Doubling goes through unsigned, so a large shade wraps rather than overflowing a
            // signed int before the clamp; e.g. 31750 doubles to 63500 and clamps to 254.
            shade = clamp_int(static_cast<int32_t>(static_cast<uint32_t>(shade) * 2u), 0, 254);
            break;
        case 2:
            q = clamp_int(2 * q, 0, 254);
            shade = 0;
            break;
        case 3:
            q = clamp_int(q, 0, 254);
            shade = 0;
            break;
        default:
            q = 0;
            shade = clamp_int(shade, 0, 254);
            break;
    }
    return (shade + q) % 256;
}

void upload_landscape_texture(uint32_t name, const uint8_t* image) {
    upload_texture_repeat(&model_library, static_cast<int32_t>(name), image, landscape_side, landscape_side);
}

void fill_flag_image(const Landscape& l, uint8_t* image, bool kept_only) {
#pragma omp parallel for schedule(static)
    // Each row writes only its own pixels, so rows split across threads; every byte is 255 for a
    // shore cell that passes the optional kept test, else 0.
    for (int32_t y = 0; y < landscape_side; ++y)
        for (int32_t x = 0; x < landscape_side; ++x) {
            const int32_t k = landscape_index(x, y);
            const bool on = (l.cells[k].flags & cell_shore) && (!kept_only || test_kept_island_cell(l, k));
            std::memset(image + 4 * (y * landscape_side + x), on ? 255 : 0, 4);
        }
}

}  // namespace

bool test_kept_island_cell(const Landscape& l, int32_t index) {
    const int32_t s = l.island_ids[index];
    // Kept cells belong to an island with a positive even id, at most island_list_cell_limit cells
    // and no texture of its own; e.g. id 4 under the limit is kept, while id 3 never is.
    return s > 0 && s % 2 == 0 && l.island_cell_counts[s] <= island_list_cell_limit && !l.islands[s].textured;
}

namespace {

// The pattern without the loading screen: safe off the main thread.
void fill_landscape_pattern(const Landscape& l, int32_t seed, uint8_t* image) {
    const SeededTable& table = model_library.seeded_table;
    const uint32_t s0 = static_cast<uint32_t>(seed);
    // Three separate modes come from seeded entries at fixed offsets from the zone seed, each
    // reduced modulo 5.
    const int32_t matrix_mode = seeded_entry(table, s0 + 808) % 5;
    const int32_t pattern_mode = seeded_entry(table, s0 + 303) % 5;
    const int32_t combine_mode = seeded_entry(table, s0 + 909) % 5;
    std::vector<M3> rx(landscape_side), ry(landscape_side);
    for (int32_t k = 0; k < landscape_side; ++k) {
        // Column and row k get the angle k / 1024 x 6.283; both tables are built once so the scan
        // only looks them up.
        const float angle = static_cast<float>(k) / 1024.0f * 6.283f;
        rx[k] = rotation_x(angle);
        ry[k] = rotation_y(angle);
    }
    // Cleared to zero so cells that are not kept stay transparent black.
    std::memset(image, 0, static_cast<size_t>(landscape_cell_count) * 4);
    M3 m{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    // The running matrix chains through every pixel, so the scan stays in order.
    for (int32_t x = 0; x < landscape_side; ++x) {
        for (int32_t y = 0; y < landscape_side; ++y) {
            // Example x = 0, y = 0 gives o = 0, even, so ry[0]; o can be negative, and a negative
            // odd o leaves -1 under %, which also picks rx[x].
            const int32_t o = y / (x + 1) - y * y - x / (y + 1) + x * x;
            // The running product changes before the kept test below, so skipped pixels still move
            // it.
            m = multiply(m, o % 2 == 0 ? ry[y] : rx[x]);
            const int32_t k = landscape_index(x, y);
            if (!test_kept_island_cell(l, k)) continue;
            float row[3];
            pattern_row(m, rx[x], ry[y], matrix_mode, row);
            const int32_t island = l.island_ids[k];
            // Only the third component counts; the island id picks a weight from 50 to 250 by id %
            // 5.
            const float f = (row[0] * 0.0f + row[1] * 0.0f) + row[2] * static_cast<float>(50 * (island % 5 + 1));
            // Example: row[2] = 0.5 on island 4 gives f = 125 and shade 31750, which combine_grey
            // clamps or drops by mode.
            const int32_t shade = truncate_to_int32(static_cast<double>(truncate_to_int32(f)) * 254.0);
            const int32_t grey = combine_grey(combine_mode, shade, pattern_value(pattern_mode, x, y));
            uint8_t* px = image + 4 * (y * landscape_side + x);
            px[0] = px[1] = px[2] = static_cast<uint8_t>(grey);
            // Alpha 122 marks a kept pixel; build_landscape_textures later finds kept pixels by
            // non-zero alpha.
            px[3] = 122;
        }
    }
}

void show_pattern_progress() {
    // One progress call per five columns, ceil(landscape_side / 5) in all, whichever path builds
    // the pattern.
    for (int32_t x = 0; x < landscape_side; x += 5) show_model_progress(progress_landscape_pattern);
}

uint8_t* allocate_pattern_image() {
    auto* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(landscape_cell_count) * 4));
    // Allocation failure ends the process, so callers never receive null.
    if (!image) plat::fatal_exit(plat::ExitPlace::landscape_pattern_image_not_allocated);
    return image;
}

}  // namespace

void make_landscape_pattern(const Landscape& l, int32_t seed, uint8_t* image) {
    // Progress and fill both run on the calling thread, in that order.
    show_pattern_progress();
    fill_landscape_pattern(l, seed, image);
}

void start_landscape_pattern(const Zone& z, LandscapePattern* job) {
    // The job holds the image until build_landscape_textures takes it; the worker reads the
    // landscape by reference, so it must stay alive and unchanged until the join.
    job->image = allocate_pattern_image();
    job->worker = plat::start_std_thread(plat::ExitPlace::landscape_pattern_thread_not_created, fill_landscape_pattern,
                                         std::cref(*z.landscape), z.header.seed, job->image);
}

void build_landscape_textures(Zone* z, LandscapePattern* job) {
    ZoneHeader& hd = z->header;
    const Landscape& l = *z->landscape;
    // One texture name per landscape_textures slot, generated before the worker is joined.
    for (uint32_t& name : hd.landscape_textures) glGenTextures(1, &name);
    // Progress is shown while the worker may still be filling the image; the join then waits for
    // it.
    show_pattern_progress();
    job->worker.join();
    uint8_t* const image = job->image;
    // Clearing job->image hands the buffer to this function, which frees it at the end.
    job->image = nullptr;
    upload_landscape_texture(hd.landscape_textures[landscape_pattern_slot], image);
#pragma omp parallel for schedule(static)
    for (int32_t k = 0; k < landscape_cell_count; ++k) {
        uint8_t* px = image + 4 * k;
        // Kept pixels turn white and keep alpha 122; all others stay 0, giving the cover image.
        if (px[3]) px[0] = px[1] = px[2] = 255;
    }
    upload_landscape_texture(hd.landscape_textures[landscape_cover_slot], image);
    // The same buffer is refilled in full for each flag image, after the uploads above; the cover
    // step must come first because it reads the pattern's alpha.
    fill_flag_image(l, image, false);
    upload_landscape_texture(hd.landscape_textures[landscape_shore_slot], image);
    fill_flag_image(l, image, true);
    upload_landscape_texture(hd.landscape_textures[landscape_kept_shore_slot], image);
    std::free(image);
}

namespace {

int32_t texture_side(int32_t span) {
    // Smallest power of two, at least 2, covering the span, and 1024 above 512; e.g. 1 gives 2,
    // 300 gives 512 and 513 gives 1024.
    if (span > 512) return 1024;
    int32_t w = 2;
    while (w < span) w *= 2;
    return w;
}

}  // namespace

void build_island_texture(Zone* z, int32_t a, uint8_t* scratch) {
    if (!scratch) plat::fatal_exit(plat::ExitPlace::island_texture_without_scratch);
    Landscape* l = z->landscape;
    LandscapeIsland& is = l->islands[a];
    glGenTextures(1, &is.texture);
    // Each call appends one name to island_textures.
    l->island_textures[l->island_texture_count++] = is.texture;
    const int32_t w = texture_side(is.max_cell[0] - is.min_cell[0] + 1);
    const int32_t h = texture_side(is.max_cell[1] - is.min_cell[1] + 1);
    const RectRecord& r = z->header.arena_rect;
    // Cell size in world units comes from the arena rect; the texture rect spans the full
    // power-of-two size, which can pass the island's max cell.
    const float sx = rect_width(r) / 1024.0f, sy = rect_height(r) / 1024.0f;
    const float xa = r.c0.x + static_cast<float>(is.min_cell[0]) * sx;
    const float xb = r.c0.x + static_cast<float>(is.min_cell[0] + w) * sx;
    // ya is taken at the far row min + h and yb at min_cell[1], the reverse of the order used for
    // xa and xb.
    const float ya = r.c3.y + static_cast<float>(is.min_cell[1] + h) * sy;
    const float yb = r.c3.y + static_cast<float>(is.min_cell[1]) * sy;
    make_rect(&is.texture_rect, xa, ya, xb, yb);
    const RectRecord& t = is.texture_rect;
    is.centre[0] = t.c0.x + rect_width(t) / 2.0f;
    is.centre[1] = t.c3.y + rect_height(t) / 2.0f;
    is.centre[2] = 0.0f;
    // Grey runs from 50 to 250 by a % 5, the same weight fill_landscape_pattern uses.
    const uint8_t g = static_cast<uint8_t>(50 * (a % 5 + 1));
    for (int32_t i = is.min_cell[0]; i < is.min_cell[0] + w; ++i)
        for (int32_t j = is.min_cell[1]; j < is.min_cell[1] + h; ++j) {
            // scratch holds w x h RGBA pixels, up to 1024 x 1024 x 4 bytes.
            uint8_t* px = scratch + 4 * ((j - is.min_cell[1]) * w + (i - is.min_cell[0]));
            // Padding past max_cell stays transparent; && stops at the first false, so island_ids
            // and cells are indexed only inside the island's box.
            const bool on = i <= is.max_cell[0] && j <= is.max_cell[1] &&
                            l->island_ids[landscape_index(i, j)] == a &&
                            (l->cells[landscape_index(i, j)].flags & cell_ground);
            px[0] = px[1] = px[2] = on ? g : 0;
            px[3] = on ? 255 : 0;
        }
    upload_texture_clamp(&model_library, static_cast<int32_t>(is.texture), scratch, w, h);
}

namespace {

// A mask quad over (x0, y0)..(x1, y1) drawn at once into the open list. Texture coordinates by
// corner: left top, right top, right bottom, left bottom.
void submit_mask_quad(uint32_t texture, float x0, float y0, float x1, float y1, const float uv[4][2],
                      bool corner_colours) {
    QuadCommand& q = quad_list[quad_record_index];
    // Drawn c0, c2, c1, c3: left top, right top, right bottom, left bottom.
    const float corners[4][3] = {{x0, y1, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y0, 0.0f}};
    // uv is given left top, right top, right bottom, left bottom while corners holds left top,
    // right bottom, right top, left bottom, so entries 1 and 2 swap to match.
    const int from[4] = {0, 2, 1, 3};
    for (int c = 0; c < 4; ++c) {
        std::memcpy(q.corners[c], corners[c], sizeof q.corners[c]);
        q.texcoords[c][0] = uv[from[c]][0];
        q.texcoords[c][1] = uv[from[c]][1];
    }
    // Flat and corner colours are all white, so the texture alone decides each texel.
    for (float* rgb : {q.color, q.corner_colors[0], q.corner_colors[1], q.corner_colors[2]})
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
    q.alpha = 1.0f;
    // Alpha testing is on for each quad, so texels failing the mask pass's alpha function leave no
    // mark.
    q.alpha_test = 1;
    q.use_corner_colors = corner_colours ? 1 : 0;
    q.texture = texture;
    record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
}

}  // namespace

void build_mask_list(Zone* z) {
    ZoneHeader& hd = z->header;
    // One display list per zone holds every mask quad; depth testing is off inside it, so later
    // quads draw over earlier ones.
    hd.mask_list = glGenLists(1);
    open_guarded_list(hd.mask_list);
    disable_gl_cap(GL_DEPTH_TEST);
    const uint32_t field = static_cast<uint32_t>(model_library.field_texture_4096);
    // Two sets of four quads: s = 0.5 covers -0.5..0.5 and s = 0.53 reaches 0.03 past it on each
    // side.
    for (float s : {0.5f, 0.53f}) {
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t c = 0; c < 2; ++c) {
                // Example s = 0.5, r = 0, c = 0: x from -0.5 to 0 and y from 0 to 0.5, the left
                // top quarter.
                const float x0 = -s + static_cast<float>(c) * s, x1 = -s + static_cast<float>(c + 1) * s;
                const float y0 = s - static_cast<float>(r + 1) * s, y1 = s - static_cast<float>(r) * s;
                // Left top (0, 0), right top (0, 0.75), right bottom (0.75, 0.75), left bottom
                // (0.75, 0); odd columns swap left and right, odd rows top and bottom.
                float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.0f}};
                // Mirroring makes neighbouring quarters meet on the same texels along their shared
                // edge.
                if (c % 2) {
                    std::swap(uv[0], uv[1]);
                    std::swap(uv[3], uv[2]);
                }
                if (r % 2) {
                    std::swap(uv[0], uv[3]);
                    std::swap(uv[1], uv[2]);
                }
                submit_mask_quad(field, x0, y0, x1, y1, uv, true);
            }
    }
    if (!hd.has_maze_grid) {
        // Corners (x, y) in the order left top, right top, right bottom, left bottom.
        const float xy[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
        float uv[4][2];
        for (int k = 0; k < 4; ++k) uv[k][0] = xy[k][0] + 0.5f, uv[k][1] = xy[k][1] + 0.5f;
        submit_mask_quad(hd.landscape_textures[landscape_cover_slot], -0.5f, -0.5f, 0.5f, 0.5f, uv, false);
        // The overlay chance depends only on the zone seed; mask_overlay is set here but never
        // cleared, so a 1 already in the header also draws the overlay.
        const uint32_t key = static_cast<uint32_t>(hd.seed) + 43872u;
        if (unit_from_draw(seeded_entry(model_library.seeded_table, key)) < 0.66f) hd.mask_overlay = 1;
        if (hd.mask_overlay) {
            // Orientation is 1..3 for a non-negative seed; each case turns the coordinates about
            // the centre, e.g. left top (-0.5, 0.5) maps to (0, 0), (1, 0) or (1, 1).
            hd.mask_overlay_orientation = hd.seed % 3 + 1;
            for (int k = 0; k < 4; ++k) {
                const float x = xy[k][0], y = xy[k][1];
                switch (hd.mask_overlay_orientation) {
                    case 1: uv[k][0] = 0.5f - y, uv[k][1] = x + 0.5f; break;
                    case 2: uv[k][0] = 0.5f - x, uv[k][1] = 0.5f - y; break;
                    default: uv[k][0] = y + 0.5f, uv[k][1] = 0.5f - x; break;
                }
            }
            submit_mask_quad(hd.landscape_textures[landscape_cover_slot], -0.5f, -0.5f, 0.5f, 0.5f, uv, false);
        }
    }
    enable_gl_cap(GL_DEPTH_TEST);
    close_guarded_list();
}

void mark_masked_cells(Landscape* l, const uint8_t* rgba) {
#pragma omp parallel for schedule(static)
    // Column c, row r of the image marks cell (c, r) when its alpha is non-zero; flags are only
    // added here, never cleared.
    for (int32_t c = 0; c < mask_target_side; ++c)
        for (int32_t r = 0; r < mask_target_side; ++r)
            if (rgba[4 * (r * mask_target_side + c) + 3] != 0) l->cells[landscape_index(c, r)].flags |= cell_masked;
}

namespace {

// Every state the mask's quads depend on, as the game's set-up leaves it for textured quads.
void set_mask_state() {
    // Program 0 and texture units 1..3 disabled leave only unit 0 in play; the loop stops before
    // GL_TEXTURE0 and then selects it.
    if (ext::glUseProgramObjectARB) ext::glUseProgramObjectARB(0);
    if (ext::glActiveTextureARB) {
        for (GLenum unit = GL_TEXTURE3; unit > GL_TEXTURE0; --unit) {
            ext::glActiveTextureARB(unit);
            glDisable(GL_TEXTURE_2D);
        }
        ext::glActiveTextureARB(GL_TEXTURE0);
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_LIGHTING, GL_FOG, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
                       GL_ALPHA_TEST, GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_DITHER, GL_COLOR_LOGIC_OP,
                       GL_POLYGON_SMOOTH, GL_MULTISAMPLE, GL_COLOR_MATERIAL, GL_POLYGON_STIPPLE, GL_TEXTURE_1D,
                       GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_COLOR_SUM, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2,
                       GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5})
        glDisable(cap);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Cover texels carry alpha 122, about 0.48, and pass GREATER 0.1; cleared texels at 0 are
    // discarded.
    glAlphaFunc(GL_GREATER, 0.1f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    // Clearing to transparent black means only texels drawn in this pass can mark cells.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// One target for every zone's mask, kept for the program as the impostor bake keeps its own:
// each pass clears it first, and making its 8 MB anew per zone costs more than the pass.
// Without it no cell would be masked and the same level code would give another world, so
// the process ends there.
const ReadbackTarget& mask_target() {
    static ReadbackTarget target;
    // Created on the first call only; later calls return the same target.
    if (target.framebuffer == 0 && !create_readback_target(&target, mask_target_side, mask_target_side))
        plat::fatal_exit(plat::ExitPlace::landscape_mask_target_not_made);
    return target;
}

}  // namespace

void rasterise_mask_into_landscape(Zone* z) {
    Landscape* l = z->landscape;
    GLhandleARB program = 0;
    // The current program is saved to restore after the pass; without glGetHandleARB it stays 0.
    if (ext::glGetHandleARB) program = ext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    // Attributes and all three matrix stacks are pushed before any state change and popped in
    // reverse after the read, returning the caller's state.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The caller's framebuffers are bound again after the pass.
    GLint previous_draw = 0, previous_read = 0;
    // Both bindings are read before the mask target is bound.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_read);
    bind_readback_target(mask_target());
    set_mask_state();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view spans -0.5..0.5 to match the mask quads, so the s = 0.53 set is clipped to the
    // target.
    glOrtho(-0.5, 0.5, -0.5, 0.5, 0.0, -15000.0);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glCallList(z->header.mask_list);
    std::vector<uint8_t> pixels(static_cast<size_t>(mask_target_side) * mask_target_side * 4);
    // Pack alignment is client state, restored by glPopClientAttrib below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the whole target as RGBA bytes, four per texel, while it is still bound.
    glReadPixels(0, 0, mask_target_side, mask_target_side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    unbind_readback_target();
    ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous_draw));
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_read));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    if (ext::glUseProgramObjectARB) ext::glUseProgramObjectARB(program);
    // A zone without a landscape (none is built without has_landscape) has no cells to mark.
    if (l != nullptr) mark_masked_cells(l, pixels.data());
    // The pass takes one pending window message without dispatching it.
    plat::WindowMessage message;
    plat::peek_message(&message, true);
    // Leaves the modelview matrix selected.
    select_modelview_matrix();
}
