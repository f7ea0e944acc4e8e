// The landscape build: record, heights, flattening, meshes, islands, shore cells, decoration
// lists and textures, in that order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gl/meshes.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "world/landscape.h"
#include "world/landscape_textures.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Gives island k every cell of the box lo..hi that still holds -1, leaving cells of other islands
// and cells marked 0 or -2 as they are, then stores its cell count, box, arena rectangle, centre
// and radius.
void accept_island(Landscape* l, int32_t k, int32_t count, const int32_t lo[2], const int32_t hi[2]) {
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            int16_t& id = l->island_ids[landscape_index(i, j)];
            if (id == -1) id = static_cast<int16_t>(k);
        }
    l->island_cell_counts[k] = count;
    LandscapeIsland& island = l->islands[k];
    island.min_cell[0] = lo[0], island.min_cell[1] = lo[1];
    island.max_cell[0] = hi[0], island.max_cell[1] = hi[1];
    const RectRecord& r = l->rect;
    const float w = rect_width(r), h = rect_height(r);
    // Cell columns map linearly across the arena width in steps of width / 1024 from c0.x: with a
    // width of 2048 and lo[0] = 10, xa is c0.x + 20. Rows run the same way from c3.y.
    const float xa = r.c0.x + static_cast<float>(lo[0]) * w / 1024.0f, xb = r.c0.x + static_cast<float>(hi[0]) * w / 1024.0f;
    const float ya = r.c3.y + static_cast<float>(lo[1]) * h / 1024.0f, yb = r.c3.y + static_cast<float>(hi[1]) * h / 1024.0f;
    make_rect(&island.rect, xa, ya, xb, yb);
    const RectRecord& b = island.rect;
    island.centre[0] = rect_width(b) * 0.5f + b.c0.x;
    island.centre[1] = rect_height(b) * 0.5f + b.c3.y;
    island.centre[2] = 0.0f;
    island.radius = compute_rect_centre_radius(b);
}

// Discards a fill too small to be an island. Shore cells it reached go back to 0, and every other
// cell still at -1 becomes -2, which the island scan never starts a fill from, since it starts
// only at id 0.
void reject_island(Landscape* l, const int32_t lo[2], const int32_t hi[2]) {
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            const int32_t k = landscape_index(i, j);
            // This pass must come first: the next one turns every remaining -1 into -2, which
            // would also catch these shore cells.
            if (l->island_ids[k] == -1 && (l->cells[k].flags & cell_shore)) l->island_ids[k] = 0;
        }
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            int16_t& id = l->island_ids[landscape_index(i, j)];
            if (id == -1) id = -2;
        }
}

// The shore test of a row: the same answer for every cell of row i.
bool shore_row_taken(int32_t i) {
    return unit_from_draw(seeded_entry(model_library.seeded_table, static_cast<uint32_t>(i))) < 0.5f;
}

template <class T>
T* allocate_scratch(size_t count, plat::ExitPlace place) {
    void* p = std::calloc(count, sizeof(T));
    if (!p) plat::fatal_exit(place);
    return static_cast<T*>(p);
}

void finish_step(const char* step) {
    if (landscape_step_probe) landscape_step_probe(step);
}

}  // namespace

void (*landscape_step_probe)(const char* step) = nullptr;

// Scans cells row by row and flood-fills each ground cell whose id is still 0, keeping fills
// larger than reject_limit as islands numbered from 1. Returns one past the highest number handed
// out, 1 when fills ran but none was kept, and 0 when no fill started.
int32_t find_landscape_islands(Landscape* l, uint16_t (*stack)[2], int32_t reject_limit) {
    int32_t k = 0;
    for (int32_t i = 0; i < landscape_side; ++i) {
        if (i % 10 == 0) show_model_progress(progress_islands);
        for (int32_t j = 0; j < landscape_side; ++j) {
            const int32_t c = landscape_index(i, j);
            if (l->island_ids[c] != 0 || !(l->cells[c].flags & cell_ground) || k > island_accept_limit) continue;
            // Id 0 is never an island number, so the first fill takes 1.
            k = std::max(k, 1);
            int32_t lo[2], hi[2];
            const int32_t count = flood_fill_landscape(l, i, j, stack, lo, hi);
            if (count > reject_limit) {
                accept_island(l, k, count, lo, hi);
                ++k;
            } else if (count > 0) {
                reject_island(l, lo, hi);
            }
        }
    }
    return k;
}

// Lists each tile's shore cells in rows picked by shore_row_taken, all in one shared block. A
// counting pass sizes the block, running sums give each tile its slice, and a second pass with the
// same scan fills it, so each tile writes exactly the count it reported.
void collect_tile_shore_cells(Landscape* l) {
    int32_t counts[landscape_tile_count] = {};
    const auto scan = [l](int32_t t, auto visit) {
        const int32_t ti = t / landscape_tile_row, tj = t % landscape_tile_row;
        for (int32_t i = ti * landscape_tile_side; i < (ti + 1) * landscape_tile_side; ++i) {
            if (i == landscape_side - 1) continue;
            const bool row = shore_row_taken(i);
            for (int32_t j = tj * landscape_tile_side; j < (tj + 1) * landscape_tile_side; ++j) {
                if (j == landscape_side - 1) continue;
                visit(i, j, row);
            }
        }
    };
#pragma omp parallel for schedule(dynamic)
    for (int32_t t = 0; t < landscape_tile_count; ++t)
        scan(t, [&](int32_t i, int32_t j, bool row) {
            const int32_t k = landscape_index(i, j);
            // Ids below 0 left by the island scan return to 0 here, everywhere but the last row
            // and column.
            if (l->island_ids[k] < 0) l->island_ids[k] = 0;
            if (row && (l->cells[k].flags & cell_shore)) ++counts[t];
        });
    int32_t total = 0;
    for (int32_t c : counts) total += c;
    std::free(l->tile_cell_block);
    // At least one item is taken, because calloc of zero items may return null, which would end
    // the program here.
    l->tile_cell_block = allocate_scratch<CellIndex>(static_cast<size_t>(std::max(total, 1)),
                                                     plat::ExitPlace::landscape_shore_cells_not_allocated);
    int32_t offset = 0;
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        if (t % landscape_tile_row == 0) show_model_progress(progress_shore_cells);
        // Slices follow in tile order: counts 3, 0, 5 give tiles 0, 1, 2 the offsets 0, 3, 3.
        l->tile_cells[t] = l->tile_cell_block + offset;
        offset += counts[t];
    }
#pragma omp parallel for schedule(dynamic)
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        int32_t n = 0;
        scan(t, [&](int32_t i, int32_t j, bool row) {
            if (row && (l->cells[landscape_index(i, j)].flags & cell_shore)) l->tile_cells[t][n++] = CellIndex{i, j};
        });
        l->tile_cell_counts[t] = n;
    }
}

void build_landscape_ground(Zone* z, bool flat) {
    ZoneHeader& hd = z->header;
    show_model_progress(progress_landscape_ground);
    auto* stack =
        allocate_scratch<uint16_t[2]>(flood_stack_capacity, plat::ExitPlace::landscape_flood_scratch_not_allocated);
    z->landscape = nullptr;
    Landscape* l = allocate_landscape();
    if (!l) plat::fatal_exit(plat::ExitPlace::landscape_record_not_allocated);
    reset_landscape(l, !flat, z);
    z->landscape = l;
    l->height_offset = -50.0f;
    float scale = 1.0f;
    if (!flat) {
        scale = hd.height_scale;
        // A negative or NaN scale becomes 0, since NaN fails the >= test; anything above 1000 is
        // held at 1000.
        if (!(scale >= 0.0f)) scale = 0.0f;
        if (scale > 1000.0f) scale = 1000.0f;
    }
    l->height_scale = scale;
    l->rect = hd.arena_rect;
    for (int32_t k = 0; k < landscape_cell_count; ++k) {
        l->cells[k].flags |= cell_ground;
        l->island_ids[k] = 0;
        l->heights[k] = 0.0f;
    }
    finish_step("record");
    make_landscape_heights(l, hd.seed, level);
    finish_step("heights");
    show_model_progress(progress_heights_done);
    flatten_landscape_under_maze(z);
    show_model_progress(progress_flattened);
    finish_step("flattening");
    if (model_library.sample_count <= 0) plat::fatal_exit(plat::ExitPlace::landscape_without_point_shapes);

    // The draws that are not kept still advance the shared random stream, so the draws after them
    // depend on these being taken.
    take_random_int();
    LandscapeMeshStyle style{};
    style.shading_style = take_random_int() % 3;
    // Adding 4 before the second % keeps the pattern in 0..3 for a negative level: level -1 gives
    // (-1 + 4) % 4 = 3.
    l->colour_pattern = ((level % 4) + 4) % 4;
    take_random_int();
    style.double_lighting = take_random_int() % 2 == 0;
    style.mesh_base = -1;
    // Every relief landscape takes 64 records; a full table leaves the meshes undrawn.
    if (l->relief && mesh_count + landscape_tile_count <= mesh_table_capacity) {
        style.mesh_base = mesh_count;
        mesh_count += landscape_tile_count;
    }
    l->mesh_base = style.mesh_base;
    style.scale = std::clamp(l->height_scale, 0.0f, 1000.0f);
    style.base_height = hd.base_height;
    style.zone_index = hd.zone_index;
    build_landscape_meshes(l, style);
    finish_step("meshes");

    // Islands must be found before the shore lists, because collect_tile_shore_cells resets the -1
    // and -2 ids the island scan leaves behind.
    const int32_t k = find_landscape_islands(l, stack, island_size_limits[1]);
    finish_step("islands");
    collect_tile_shore_cells(l);
    // Stored after the shore lists; k counts slot 0 as well, so islands are numbered 1 to k - 1.
    l->island_count = static_cast<int16_t>(k);
    std::free(stack);
    finish_step("shore cells");
}

void build_landscape(Zone* z, bool flat) {
    build_landscape_ground(z, flat);
    LandscapePattern pattern;
    {
        plat::HeapScratchBlocks scratch;
        build_island_lists(z);
        finish_step("island lists");
        // The texture pattern reads the islands, which the tile lists leave as they are.
        start_landscape_pattern(*z, &pattern);
        build_tile_lists(z);
        finish_step("tile lists");
    }
    Landscape* l = z->landscape;
    build_landscape_textures(z, &pattern);
    finish_step("textures");
    // One 32-bit value per cell, reused for every island texture and handed on as bytes.
    auto* image = allocate_scratch<uint32_t>(static_cast<size_t>(landscape_cell_count),
                                             plat::ExitPlace::landscape_texture_scratch_not_allocated);
    // Starts at 1 because id 0 is not an island.
    for (int32_t a = 1; a < l->island_count; ++a) {
        if (!l->islands[a].textured) continue;
        show_model_progress(progress_island_texture);
        build_island_texture(z, a, reinterpret_cast<uint8_t*>(image));
    }
    std::free(image);
    finish_step("island textures");
}
