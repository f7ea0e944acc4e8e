// Seeded shape lists: columns of turned, warped square tiles, and chains of textured sphere
// shells growing and turning about seeded axes, by level of detail and shape.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "models/shapes/shape_library.h"
#include "models/shapes/textured_sphere.h"

namespace {

constexpr int32_t levels = 8;
constexpr int32_t shapes = 20;

float signed_value(const ModelLibrary* lib, int32_t key) { return seeded_unit_value(lib, uint32_t(key), 1); }
int32_t walk(const ModelLibrary* lib, int32_t a, uint32_t b, uint32_t c) { return walk_seeded_chain(lib, a, b, c); }

struct Tile {
    Vec3 corners[4];  // in drawing order
    float grey;
    uint32_t texture;
};

// The tiles of one column, from height 0 up to 1 in steps of 1 / (500 - 60 level).
std::vector<Tile> plan_tile_column(const ModelLibrary* lib, int32_t level, int32_t shape) {
    std::vector<Tile> tiles;
    const float h = 1.0f / float(500 - 60 * level);
    const float sixth = 1.0f / 6.0f;
    static constexpr float square[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    int32_t l = 500 * shape;
    float y = 0.0f;
    do {
        const int32_t m = seeded_entry(lib->seeded_table, uint32_t(l));
        Tile tile;
        const float a = signed_value(lib, walk(lib, m, 6, 1)) * k_full_turn;
        const float ca = std::cos(a), sa = std::sin(a);
        for (int32_t k = 0; k < 4; ++k) {
            const float px = square[k][0] * sixth, py = square[k][1] * sixth;
            const float z = y + 15.0f * h * signed_value(lib, walk(lib, m, uint32_t(k + 1), 1));
            tile.corners[k] = Vec3{px * ca - py * sa, px * sa + py * ca, z};
        }
        tile.grey = float(double(signed_value(lib, walk(lib, m, 5, 1))) * 0.2);
        tile.texture = uint32_t(lib->small_texture_ids[interference_slot + 2 * (m % interference_pairs)]);
        tiles.push_back(tile);
        y += h;
        ++l;
    } while (y < 1.0f);
    return tiles;
}

void draw_tile_column(const std::vector<Tile>& tiles) {
    for (const Tile& t : tiles) {
        const Vec3 g{t.grey, t.grey, t.grey};
        emit_quad(t.texture, t.corners[0], t.corners[3], t.corners[2], t.corners[1], g, 1.0f);
    }
}

// The objects a chain of the level places on its windows.
const int32_t* chain_objects(const ModelLibrary* lib, int32_t level) {
    return level == 0 ? &lib->object_list_ids[0][0] : &lib->impostor_list_ids[level - 1][0];
}

// The shells of a chain of the level, smallest first: fn(scale p, quarter, decorated).
template <class Fn>
void for_each_shell(int32_t level, Fn fn) {
    const float d = 1.0f / float((10 - level) * 10);
    float p = 0.0f;
    do {
        // Quarters include both ends; the first match wins.
        int32_t quarter = 3;
        for (int32_t q = 0; q < 3; ++q) {
            if (p >= 0.25f * float(q) && p <= 0.25f * float(q + 1)) {
                quarter = q;
                break;
            }
        }
        fn(p, quarter, p + d > 0.25f * float(quarter + 1));
        p += d;
    } while (p < 1.0f);
}

void draw_shell_chain(const ModelLibrary* lib, const int32_t* ids, int32_t shape, int32_t level,
                      const SphereSectionWindows& windows) {
    glPushAttrib(GL_CURRENT_BIT);
    Matrix3 m{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for_each_shell(level, [&](float p, int32_t quarter, bool decorate) {
        const float start = 0.25f * float(quarter);
        const uint32_t k1 = uint32_t(3 * quarter + 1);
        Vec3 axis{signed_value(lib, walk(lib, shape, k1, 0)), signed_value(lib, walk(lib, shape, k1 + 1, 0)),
                  signed_value(lib, walk(lib, shape, k1 + 2, 0))};
        normalize_vec3(&axis);
        const float local = p - start;
        if (double(local) > 0.0001) {
            Matrix3 r;
            build_axis_angle_matrix3(&r, axis, local * k_quarter_turn);
            multiply_matrix3(&m, r);
        }
        Vec3 turn_axis;
        float angle;
        extract_axis_angle(m, &turn_axis, &angle);
        push_matrix();
        rotate_matrix(angle * k_radians_to_degrees, turn_axis.x, turn_axis.y, turn_axis.z);
        scale_matrix(p, p, p);
        const float grey = std::clamp((1.0f - p) * 0.5f, 0.0f, 1.0f);
        set_gl_color(grey, grey, grey);
        draw_textured_sphere_section(windows, ids, &lib->object_bounds[0], decorate ? 1 : 0);
        pop_matrix();
    });
    glPopAttrib();
}

// The draws of a chain of the level, without drawing it.
void take_shell_chain_draws(int32_t level, const SphereSectionWindows& windows) {
    for_each_shell(level, [&](float, int32_t, bool decorate) {
        take_textured_sphere_section_draws(windows, decorate ? 1 : 0);
    });
}

// A shell chain kept as what its compile reads: the draw stream where it starts, the objects it
// places and its shape's windows. Compiled again from these it is the same list.
struct StreamPoint {
    uint8_t live;
    uint32_t crt_state, cursor;
};

StreamPoint stream_point() {
    return StreamPoint{random_stream.use_live_rand.load(std::memory_order_relaxed), crt_rand_state,
                       get_random_cursor()};
}

void set_stream_point(const StreamPoint& p) {
    set_live_rand(p.live != 0);
    crt_rand_state = p.crt_state;
    set_random_cursor(p.cursor);
}

struct HeldChains {
    const ModelLibrary* lib = nullptr;
    std::vector<SphereSectionWindows> windows;
    int32_t objects[levels][library_group_objects] = {};
    StreamPoint start[levels][shapes] = {};
    bool held[levels][shapes] = {};
};
HeldChains held_chains;

void build_lists(ModelLibrary* lib, bool hold_chains) {
    // The tiles and the shells' windows take no draws: plan every column and shape at once.
    std::vector<std::vector<Tile>> columns(levels * shapes);
    std::vector<SphereSectionWindows> windows(shapes);
#pragma omp parallel for schedule(dynamic)
    for (int32_t c = 0; c < levels * shapes + shapes; ++c) {
        if (c < levels * shapes)
            columns[size_t(c)] = plan_tile_column(lib, c / shapes, c % shapes);
        else
            plan_sphere_section_windows(walk(lib, c - levels * shapes, 13, 0), &windows[size_t(c - levels * shapes)]);
    }
    // One progress report before each column's list is opened, then the column, then its
    // chain (held: its draws taken and an empty list).
    for (int32_t i = 0; i < levels; ++i) {
        for (int32_t j = 0; j < shapes; ++j) {
            show_model_progress(progress_seeded_shapes);
            compile_shape_list(&lib->tile_column_list_ids[i][j],
                               [&] { draw_tile_column(columns[size_t(i * shapes + j)]); });
            if (!hold_chains) {
                compile_shape_list(&lib->shell_chain_list_ids[i][j],
                                   [&] { draw_shell_chain(lib, chain_objects(lib, i), j, i, windows[size_t(j)]); });
                continue;
            }
            // Its draws taken, its list left empty until first asked for.
            held_chains.start[i][j] = stream_point();
            held_chains.held[i][j] = true;
            take_shell_chain_draws(i, windows[size_t(j)]);
            compile_shape_list(&lib->shell_chain_list_ids[i][j], [] {});
        }
    }
    if (hold_chains) held_chains.windows = std::move(windows);
}

}  // namespace

void build_seeded_shape_lists(ModelLibrary* lib) {
    if (held_chains.lib == lib) held_chains = HeldChains{};
    build_lists(lib, false);
}

void build_seeded_shape_lists_held(ModelLibrary* lib) {
    held_chains = HeldChains{};
    held_chains.lib = lib;
    for (int32_t i = 0; i < levels; ++i)
        std::copy_n(chain_objects(lib, i), library_group_objects, held_chains.objects[i]);
    build_lists(lib, true);
}

int32_t shell_chain_list(ModelLibrary* lib, int32_t level, int32_t shape) {
    const int32_t id = lib->shell_chain_list_ids[level][shape];
    if (held_chains.lib != lib || !held_chains.held[level][shape]) return id;
    held_chains.held[level][shape] = false;
    const StreamPoint now = stream_point();
    set_stream_point(held_chains.start[level][shape]);
    reopen_shape_list(id);
    draw_shell_chain(lib, held_chains.objects[level], shape, level, held_chains.windows[size_t(shape)]);
    close_shape_list();
    set_stream_point(now);
    return id;
}

void compile_shell_chain_levels(ModelLibrary* lib, int32_t shape) {
    for (int32_t level = 0; level < levels; ++level) shell_chain_list(lib, level, shape);
}
