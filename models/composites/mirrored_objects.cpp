// Mirrored object lists: one library object in each quadrant of a unit tile, mirrored so the
// tile has four-fold mirror symmetry.
#include <algorithm>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"

namespace {

constexpr int32_t tile_levels = 8;
constexpr int32_t tile_variants = library_group_objects;

// The object scaled to 0.5 x 0.5 in each quadrant: as compiled upper right, mirrored in x
// upper left, in y lower right, in both lower left.
void draw_four_quadrants(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index) {
    struct Quadrant {
        float x, y, sx, sy;
    };
    static constexpr Quadrant quadrants[4] = {
        {0.25f, 0.25f, 1.0f, 1.0f}, {-0.25f, 0.25f, -1.0f, 1.0f}, {0.25f, -0.25f, 1.0f, -1.0f},
        {-0.25f, -0.25f, -1.0f, -1.0f}};
    for (int32_t c = 0; c < 4; ++c) {
        push_matrix();
        translate_matrix(quadrants[c].x, quadrants[c].y, 0.0f);
        if (c != 0) scale_matrix(quadrants[c].sx, quadrants[c].sy, 1.0f);
        draw_library_object(lib, style, group, index, 0.5f, 0.5f);
        pop_matrix();
    }
}

}  // namespace

void build_mirrored_object_lists(ModelLibrary* lib) {
    for (int32_t k = 0; k < tile_levels; ++k) {
        for (int32_t j = 0; j < tile_variants; ++j) {
            compile_shape_list(&lib->mirrored_object_lists[0][k][j], [&] {
                set_gl_color(0.5f, 0.5f, 0.5f);
                const int32_t d = seeded_entry(lib->seeded_table, uint32_t(j));
                int32_t e = walk_seeded_chain(lib, d, 2, 1) % 7;
                if (e == 5 || e == 6) e = 0;
                draw_four_quadrants(lib, k, e, d);
            });
        }
    }
    for (int32_t k = 0; k < tile_levels; ++k)
        for (int32_t j = 0; j < tile_variants; ++j)
            compile_shape_list(&lib->mirrored_object_lists[1][k][j], [&] { draw_four_quadrants(lib, k, 3, j); });
}

void draw_mirrored_object(const ModelLibrary* lib, int32_t variant, int32_t level, bool coloured,
                          const float colour[3], float scale) {
    const int32_t i = variant % tile_variants;
    level = std::clamp(level, 0, tile_levels - 1);
    if (!coloured) {
        call_display_list(lib->mirrored_object_lists[0][level][i]);
        return;
    }
    set_gl_color(colour[0] * scale, colour[1] * scale, colour[2] * scale);
    call_display_list(lib->mirrored_object_lists[1][level][i]);
}
