// The landscape record: allocation, reset, the marked-cell ring and the flood fill.
#include "world/landscape.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>

#include "math/random_stream.h"
#include "platform/platform.h"

Landscape* allocate_landscape() {
    auto* l = static_cast<Landscape*>(plat::map_zeroed_block(sizeof(Landscape)));
    if (!l) return nullptr;
    // Every part but the shore directions is written in the build: take those pages now, from
    // all processors. The directions are written sparsely and keep small pages, so that their
    // untouched pages cost no memory.
    auto* bytes = reinterpret_cast<unsigned char*>(l);
    auto* directions = reinterpret_cast<unsigned char*>(l->shore_directions);
    auto* after = reinterpret_cast<unsigned char*>(std::end(l->shore_directions));
    plat::keep_small_pages(directions, sizeof l->shore_directions);
    plat::fault_in_block(bytes, size_t(directions - bytes));
    plat::fault_in_block(after, size_t(bytes + sizeof(Landscape) - after));
    return l;
}

namespace {

// Every pointer is nulled after it is freed, so calling this again, or deleting after a reset,
// frees nothing twice.
void free_tile_buffers(Landscape* l) {
    for (int32_t level = 0; level < landscape_lod_count; ++level) {
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            std::free(l->tile_vertices[level][t]);
            std::free(l->tile_normals[level][t]);
            std::free(l->tile_colours[level][t]);
            std::free(l->tile_line_indices[level][t]);
            l->tile_vertices[level][t] = nullptr;
            l->tile_normals[level][t] = nullptr;
            l->tile_colours[level][t] = nullptr;
            l->tile_line_indices[level][t] = nullptr;
        }
    }
}

// Zeroed buffers come from calloc and plain ones from malloc. A failed allocation ends the program
// through fatal_exit instead of returning null.
template <class T>
T* allocate_tile_buffer(size_t elements, bool zeroed) {
    void* p = zeroed ? std::calloc(elements, sizeof(T)) : std::malloc(elements * sizeof(T));
    if (!p) plat::fatal_exit(plat::ExitPlace::landscape_tile_buffer_not_allocated);
    return static_cast<T*>(p);
}

}  // namespace

// The tile buffers and the shore-cell block are freed before the record itself is unmapped,
// because their pointers live inside it.
void delete_landscape(Landscape* l) {
    if (!l) return;
    free_tile_buffers(l);
    std::free(l->tile_cell_block);
    plat::unmap_block(l, sizeof(Landscape));
}

Landscape* reset_landscape(Landscape* l, bool relief, Zone* zone) {
    for (MarkedCell& m : l->marked_cell_ring) m = MarkedCell{0, 0, 0};
    l->rect = RectRecord{};
    // Only shore cells get a direction: the pages are handed back rather than read and
    // cleared, so that those of a fresh record stay untaken (they cost no memory until a
    // direction lands on them).
    plat::zero_by_release(l->shore_directions, sizeof l->shore_directions);
    // Each island slot takes one random draw for its seed, and every slot's size class starts at
    // 20.
    for (LandscapeIsland& island : l->islands) {
        island = LandscapeIsland{};
        island.seed = take_random_int();
        island.size_class = 20;
    }
    std::free(l->tile_cell_block);
    l->tile_cell_block = nullptr;
    // tile_cells point into the block freed just above, so all 64 are nulled with it.
    for (CellIndex*& cells : l->tile_cells) cells = nullptr;
    std::memset(l->overflow_cells, 0, sizeof l->overflow_cells);
    l->zone = zone;
    l->island_texture_count = 0;
    l->height_offset = -50.0f;
    l->height_scale = 1.0f;
    l->island_count = 0;
    l->relief = relief ? 1 : 0;
    l->overflow_cell_count = 0;
    l->marked_cursor = 0;
    for (LandscapeCell& c : l->cells) {
        c.flags = 0;
        // All cell flags are cleared, but only the piece bit of detail_flags; the other detail
        // bits survive a reset.
        c.detail_flags &= static_cast<uint8_t>(~cell_detail_piece);
    }
    std::memset(l->island_cell_counts, 0, sizeof l->island_cell_counts);
    free_tile_buffers(l);
    for (int32_t level = 0; level < landscape_lod_count; ++level) {
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            l->tile_line_index_counts[level][t] = 0;
            l->tile_lists[level][t] = 0;
            // The b, c and d lists exist only for the first two levels of detail.
            if (level < 2) l->tile_lists_b[level][t] = l->tile_lists_c[level][t] = l->tile_lists_d[level][t] = 0;
            l->tile_cell_counts[t] = 0;
            if (level != 0) continue;
            // Only relief zones get vertex, normal and colour buffers, holding 3, 3 and 4 values
            // per vertex. At 65,536 vertices a tile's vertex buffer holds 196,608 int16. Line
            // index buffers are allocated for every zone and are left uninitialised.
            if (relief) {
                l->tile_vertices[0][t] = allocate_tile_buffer<int16_t>(tile_vertex_capacity * 3, true);
                l->tile_normals[0][t] = allocate_tile_buffer<int8_t>(tile_vertex_capacity * 3, true);
                l->tile_colours[0][t] = allocate_tile_buffer<uint8_t>(tile_vertex_capacity * 4, true);
            }
            l->tile_line_indices[0][t] = allocate_tile_buffer<uint32_t>(tile_vertex_capacity, false);
        }
    }
    l->mesh_base = -1;
    return l;
}

void mark_landscape_cell(Landscape* l, int32_t i, int32_t j) {
    const uint32_t s = l->marked_cursor;
    MarkedCell& slot = l->marked_cell_ring[s];
    // Reusing a slot first clears the marked bit of the cell it held. With 5000 slots, the 5001st
    // mark unmarks the first cell.
    if (slot.used) l->cells[landscape_index(slot.i, slot.j)].flags &= static_cast<uint8_t>(~cell_marked);
    slot = MarkedCell{static_cast<uint16_t>(i), static_cast<uint16_t>(j), 1};
    l->cells[landscape_index(i, j)].flags |= cell_marked;
    l->marked_cursor = (s + 1) % marked_ring_capacity;
}

int32_t flood_fill_landscape(Landscape* l, int32_t i, int32_t j, uint16_t (*stack)[2], int32_t min_cell[2],
                             int32_t max_cell[2]) {
    // The bounds are set to the seed before any test, so a seed that is out of range or not open
    // returns 0 with both bounds at the seed.
    min_cell[0] = max_cell[0] = i;
    min_cell[1] = max_cell[1] = j;
    if (i < 0 || i >= landscape_side || j < 0 || j >= landscape_side) return 0;
    const auto open = [l](int32_t a, int32_t b) {
        const int32_t k = landscape_index(a, b);
        // A cell is open when it is ground and has no island id yet.
        return (l->cells[k].flags & cell_ground) && l->island_ids[k] == 0;
    };
    if (!open(i, j)) return 0;
    int32_t count = 0;
    const auto widen = [&](int32_t a, int32_t b) {
        if (a < min_cell[0]) min_cell[0] = a;
        if (b < min_cell[1]) min_cell[1] = b;
        if (a > max_cell[0]) max_cell[0] = a;
        if (b > max_cell[1]) max_cell[1] = b;
    };
    int32_t top = 0;
    stack[top][0] = static_cast<uint16_t>(i);
    stack[top][1] = static_cast<uint16_t>(j);
    ++top;
    while (top > 0) {
        // Checked once per pop. Each pop can push up to four cells, so the stack can grow by three
        // per pass.
        if (top >= flood_stack_capacity - 1) plat::fatal_exit(plat::ExitPlace::landscape_flood_stack_full);
        --top;
        const int32_t a = stack[top][0], b = stack[top][1];
        // Only the seed can pass this test. Neighbours are marked -1 and counted when pushed, so
        // no cell is counted twice.
        if (open(a, b)) {
            l->island_ids[landscape_index(a, b)] = -1;
            ++count;
            widen(a, b);
        }
        // Only interior cells spread, which keeps every neighbour index inside the field.
        if (a < 1 || a > landscape_side - 2 || b < 1 || b > landscape_side - 2) continue;
        const int32_t next[4][2] = {{a, b + 1}, {a, b - 1}, {a + 1, b}, {a - 1, b}};
        for (const auto& n : next) {
            if (!open(n[0], n[1])) continue;
            l->island_ids[landscape_index(n[0], n[1])] = -1;
            stack[top][0] = static_cast<uint16_t>(n[0]);
            stack[top][1] = static_cast<uint16_t>(n[1]);
            ++top;
            ++count;
            widen(n[0], n[1]);
        }
    }
    return count;
}
