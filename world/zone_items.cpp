/*
 * Builds and indexes a zone's items. Records are reset with clamped seed draws, and spawn_items
 * appends rings of debris or a rosette of floor quads. bin_zone_items assigns each unbinned item
 * to a grid cell, sorts the item array by cell and counts the items per cell. Every random draw
 * comes from the shared stream in a fixed order, one per exchange in the sort. sort_items_by_cell
 * makes the same exchanges as sort_items_by_cell_reference, and so takes the same draws. Items
 * past the zone's capacity are dropped without error.
 */
#include "world/zone_items.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "math/random_stream.h"
#include "models/model_library.h"
#include "world/zone.h"

namespace {

constexpr int32_t debris_group = 3;
constexpr int32_t rosette_quads = 30;

// Seeds stay in 1..32767: a draw of 0 becomes 1, one of 40000 becomes 32767.
int32_t clamp_seed(int32_t v) { return std::clamp(v, 1, 32767); }

// Sentinels for an empty record: radius, object group, object index and id at -1, and the cell
// unbinned so that bin_zone_items places it later.
void clear_item(Item* item) {
    *item = Item{};
    item->radius = -1.0f;
    item->object_group = -1;
    item->object_index = -1;
    item->id = -1;
    item->grid_cell = item_unbinned;
}

// Leftmost position in [from, n) whose key is below `bound`, or -1: a minimum tree over the
// keys answers it in O(log n).
class KeyMinTree {
public:
    // Leaves are padded to a power of two with INT16_MAX, which is never below an int16 bound, so
    // padding never answers a query. Five keys give eight leaves in a sixteen-slot array.
    explicit KeyMinTree(const std::vector<int16_t>& keys) : n_(static_cast<int32_t>(keys.size())) {
        size_ = 1;
        while (size_ < n_) size_ *= 2;
        tree_.assign(2 * size_, INT16_MAX);
        for (int32_t i = 0; i < n_; ++i) tree_[size_ + i] = keys[i];
        for (int32_t i = size_ - 1; i >= 1; --i) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
    }
    // Rewrites one leaf and recomputes each ancestor's minimum up to the root, in O(log n).
    void set(int32_t i, int16_t v) {
        int32_t p = size_ + i;
        tree_[p] = v;
        for (p /= 2; p >= 1; p /= 2) tree_[p] = std::min(tree_[2 * p], tree_[2 * p + 1]);
    }
    int32_t find_first_below(int32_t from, int16_t bound) const {
        if (from >= n_) return -1;
        return descend(1, 0, size_, from, bound);
    }

private:
    // Prunes a subtree that lies wholly before `from` or whose minimum is not below the bound. The
    // left half is tried first, so the first hit is the leftmost.
    int32_t descend(int32_t node, int32_t lo, int32_t hi, int32_t from, int16_t bound) const {
        if (hi <= from || tree_[node] >= bound) return -1;
        if (hi - lo == 1) return lo;
        const int32_t mid = (lo + hi) / 2;
        const int32_t left = descend(2 * node, lo, mid, from, bound);
        return left >= 0 ? left : descend(2 * node + 1, mid, hi, from, bound);
    }
    int32_t n_;
    int32_t size_;
    std::vector<int16_t> tree_;
};

// Columns run right from x_min and rows run down from y_max, so row 0 is the top edge.
struct GridGeometry {
    float x_min, y_max, cell_w, cell_h, margin;
    Vec2 centre(int32_t c, int32_t r) const {
        return Vec2{x_min + (static_cast<float>(c) + 0.5f) * cell_w, y_max - (static_cast<float>(r) + 0.5f) * cell_h};
    }
};

GridGeometry measure_item_grid(const Zone& z) {
    const RectRecord& a = z.header.arena_rect;
    const float w = rect_width(a), h = rect_height(a);
    return GridGeometry{std::min(a.c0.x, a.c2.x), std::max(a.c0.y, a.c3.y), w / static_cast<float>(item_grid_side),
                        h / static_cast<float>(item_grid_side), measure_item_grid_margin(z)};
}

// The distance is three-dimensional: the cell centre sits at height 0, so the item's height counts
// against its reach.
bool item_near_cell(const Item& item, const GridGeometry& g, int32_t c, int32_t r) {
    const Vec2 p = g.centre(c, r);
    const float dx = item.position[0] - p.x, dy = item.position[1] - p.y, dz = item.position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) < item.radius + g.margin;
}

// The first cell in index order (column-major) near enough to the item, or -1. Only the
// columns and rows within reach can pass; one cell of slack either side covers rounding.
int32_t find_item_cell(const Item& item, const GridGeometry& g) {
    const float reach = item.radius + g.margin;
    // A radius plus margin that is zero, negative or NaN matches no cell.
    if (!(reach > 0.0f)) return -1;
    int32_t c_lo = 0, c_hi = item_grid_side - 1, r_lo = 0, r_hi = item_grid_side - 1;
    // The window is narrowed only when every input is finite and the cells have size; otherwise
    // all cells are scanned.
    if (std::isfinite(reach) && reach < 1e30f && g.cell_w > 0.0f && g.cell_h > 0.0f &&
        std::isfinite(item.position[0]) && std::isfinite(item.position[1])) {
        // Example: x_min 0, cell width 10, item x 55, reach 12. From 43 gives floor(3.8) - 1 = 2,
        // and to 67 gives ceil(6.2) + 1 = 8, so columns 2..8 are tried. Both ends are clamped to
        // 0..31.
        const auto span = [](double from, double to, double cell, int32_t* lo, int32_t* hi) {
            *lo = static_cast<int32_t>(std::clamp(std::floor(from / cell - 0.5) - 1.0, 0.0, 31.0));
            *hi = static_cast<int32_t>(std::clamp(std::ceil(to / cell - 0.5) + 1.0, 0.0, 31.0));
        };
        span(double(item.position[0]) - reach - g.x_min, double(item.position[0]) + reach - g.x_min, g.cell_w, &c_lo,
             &c_hi);
        // Rows are measured down from y_max, matching GridGeometry::centre.
        span(double(g.y_max) - item.position[1] - reach, double(g.y_max) - item.position[1] + reach, g.cell_h, &r_lo,
             &r_hi);
    }
    // The index is column * item_grid_side + row, the encoding that measure_item_cell_centre
    // decodes.
    for (int32_t c = c_lo; c <= c_hi; ++c)
        for (int32_t r = r_lo; r <= r_hi; ++r)
            if (item_near_cell(item, g, c, r)) return c * item_grid_side + r;
    return -1;
}

}  // namespace

void reset_item(Item* item, int32_t seed_draw) {
    clear_item(item);
    item->seed = clamp_seed(seed_draw);
}

Item* init_item(Item* item) {
    reset_item(item, take_random_int());
    return item;
}

// A null zone or a full item table drops the item silently; the caller's draws for it are already
// taken.
void append_zone_item(Zone* z, const Item& item) {
    if (z == nullptr || z->item_count >= item_capacity) return;
    z->items[z->item_count++] = item;
}

// Mode 0 lays rings of debris objects round the centre; any other mode lays a rosette of 30 floor
// quads. Each item takes its draws in a fixed order before it is appended.
void spawn_items(Zone* z, Vec2 centre, float radius, int32_t per_ring, int32_t rings, int32_t mode) {
    if (mode == 0) {
        // One draw picks the grey for the whole call: 0.9 when it is below 0.33, else 0.3.
        const bool bright = take_random_unit() < 0.33f;
        const float grey = bright ? 0.9f : 0.3f;
        const float step = k_full_turn / static_cast<float>(per_ring);
        float r = radius;
        for (int32_t i = 0; i < rings; ++i) {
            // Each ring's start angle is offset 0.25 radian from the ring before.
            const float s = 0.25f * static_cast<float>(i);
            const float stop = s + k_full_turn;
            for (float m = s; m < stop; m += step) {
                Item item{};
                item.position[0] = centre.x + r * std::sin(m);
                item.position[1] = centre.y + r * std::cos(m);
                item.position[2] = 5.0f;
                item.seed = clamp_seed(take_random_int());
                item.copy_offset[2] = 1.0f;
                item.draw_kind = item_kind_debris;
                item.anim_period = 100;
                item.anim_step = take_random_int() % 50;
                item.use_colour = 1;
                item.visible = 1;
                item.colour[0] = item.colour[1] = item.colour[2] = grey;
                item.rotation_axis[2] = 1.0f;
                item.rotate = 1;
                item.rotation_angle = unit_from_draw(take_random_int()) * 360.0f;
                item.object_group = debris_group;
                item.object_index = static_cast<int16_t>(take_random_int() % library_group_objects);
                const RectRecord& b = model_library.object_bounds[debris_group * library_group_objects + item.object_index];
                item.corners = b;
                // Objects are scaled so their bounds span sqrt(r) across: at r 100, each spans 10
                // units.
                const float across = std::sqrt(r);
                item.scale[0] = across / rect_width(b);
                item.scale[1] = across / rect_height(b);
                item.scale[2] = 1.0f;
                item.lod_bias = 1;
                item.id = take_object_id();
                // The radius is stored negative, as the larger of the two scales.
                item.radius = -std::max(item.scale[0], item.scale[1]);
                item.grid_cell = item_unbinned;
                append_zone_item(z, item);
            }
            // Rings shrink by sqrt(radius) but never below 1. Radius 100 gives rings at 100, 90
            // and so on down to 10, then 1 from there on.
            r = std::clamp(r - std::sqrt(radius), 1.0f, radius);
        }
        return;
    }
    const float h = radius / 2.0f;
    float a = 0.0f;
    // 0.20943333 radian is about a thirtieth of a full turn, so the 30 quads go once round the
    // centre.
    for (int32_t k = 0; k < rosette_quads; ++k, a += 0.20943333f) {
        const Vec2 e1{std::cos(a), std::sin(a)};
        const Vec2 e2{-std::sin(a), std::cos(a)};
        // Each quad is a rectangle with one corner at the centre, half the radius along e1 and the
        // full radius along e2.
        const Vec2 corners[4] = {centre, add_vec2(centre, scale_vec2(e1, h)), add_vec2(centre, scale_vec2(e2, radius)),
                                 add_vec2(add_vec2(centre, scale_vec2(e1, h)), scale_vec2(e2, radius))};
        Item item{};
        item.corners = RectRecord{corners[0], corners[1], corners[2], corners[3]};
        item.seed = clamp_seed(take_random_int());
        item.object_index = static_cast<int16_t>(take_random_int());
        item.position[2] = -7.5f + 3.0f * unit_from_draw(take_random_int());
        // The colour is a third of a randomly chosen entry of the maze's zone colour grid.
        const int32_t p = take_random_int() % colour_grid_side;
        const int32_t q = take_random_int() % colour_grid_side;
        const float* grid = z->maze.zone_colour_grid[p * colour_grid_side + q];
        for (int c = 0; c < 3; ++c) item.colour[c] = static_cast<float>(0.33 * double(grid[c]));
        item.draw_kind = item_kind_floor_quad;
        item.visible = 1;
        item.object_group = -1;
        item.radius = -1.0f;
        item.grid_cell = item_unbinned;
        item.id = take_object_id();
        append_zone_item(z, item);
    }
}

// A quadratic exchange sort on grid_cell. For each i, every later item whose key is below the
// current key at i is swapped with it, taking one draw per exchange. Returns the exchange count.
int64_t sort_items_by_cell_reference(Zone* z) {
    int64_t exchanges = 0;
    for (int32_t i = 0; i < z->item_count; ++i) {
        int16_t key = z->items[i].grid_cell;
        for (int32_t j = i + 1; j < z->item_count; ++j) {
            if (z->items[j].grid_cell >= key) continue;
            key = z->items[j].grid_cell;
            take_random_int();
            std::swap(z->items[i], z->items[j]);
            ++exchanges;
        }
    }
    return exchanges;
}

// Each pass of the exchange sort rotates item i through the chain of ever smaller keys after
// it: the tree finds each next link at once instead of comparing every later item.
int64_t sort_items_by_cell(Zone* z) {
    // Fewer than two items need no exchange and take no draws.
    const int32_t n = z->item_count;
    if (n < 2) return 0;
    std::vector<int16_t> keys(n);
    std::vector<int32_t> order(n);
    for (int32_t i = 0; i < n; ++i) keys[i] = z->items[i].grid_cell, order[i] = i;
    KeyMinTree tree(keys);
    int64_t exchanges = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Each search starts past the last exchange, with keys[i] already lowered, just as the
        // quadratic scan goes on from j + 1.
        for (int32_t j = tree.find_first_below(i + 1, keys[i]); j >= 0; j = tree.find_first_below(j + 1, keys[i])) {
            take_random_int();
            // Only keys and the order permutation move here. The leaf for i is left stale because
            // every later search starts past i.
            std::swap(keys[i], keys[j]);
            std::swap(order[i], order[j]);
            tree.set(j, keys[j]);
            ++exchanges;
        }
    }
    if (exchanges == 0) return 0;
    // order[i] names the original item that ends at position i; the items are moved once, through
    // a copy.
    std::vector<Item> sorted(z->items, z->items + n);
    for (int32_t i = 0; i < n; ++i) z->items[i] = sorted[order[i]];
    return exchanges;
}

// The larger of 1.5 deck heights and one cell's width along the arena's longer side.
float measure_item_grid_margin(const Zone& z) {
    const RectRecord& a = z.header.arena_rect;
    const float w = rect_width(a), h = rect_height(a);
    return std::max(1.5f * z.maze.settings.deck_height, std::max(w, h) / static_cast<float>(item_grid_side));
}

Vec2 measure_item_cell_centre(const Zone& z, int32_t cell) {
    return measure_item_grid(z).centre(cell / item_grid_side, cell % item_grid_side);
}

// Order: clear the per-cell tables, find cells for unbinned items, record cells and radii, sort by
// cell, then count. An empty zone returns with the tables cleared.
void bin_zone_items(Zone* z) {
    ItemGrid& grid = z->item_grid;
    std::fill(std::begin(grid.cell_item_count), std::end(grid.cell_item_count), 0);
    std::fill(std::begin(grid.cell_max_radius), std::end(grid.cell_max_radius), 0.0f);
    std::fill(std::begin(grid.cell_visible), std::end(grid.cell_visible), 0);
    const int32_t n = z->item_count;
    if (n == 0) return;
    const GridGeometry g = measure_item_grid(*z);
    std::vector<int32_t> cell(n, -1);
#pragma omp parallel for schedule(static)
    // Each iteration only reads items and writes its own slot of `cell`, so iterations are
    // independent. The results are written back serially afterwards.
    for (int32_t i = 0; i < n; ++i)
        if (z->items[i].grid_cell == item_unbinned) cell[i] = find_item_cell(z->items[i], g);
    for (int32_t i = 0; i < n; ++i) {
        // Items already binned, or matching no cell, are skipped here: they keep their cell and
        // add nothing to cell_max_radius.
        if (cell[i] < 0) continue;
        Item& item = z->items[i];
        item.grid_cell = static_cast<int16_t>(cell[i]);
        grid.cell_max_radius[cell[i]] = std::max(grid.cell_max_radius[cell[i]], item.radius);
    }
    // Counting after the sort means each cell's items form one contiguous run, in ascending cell
    // order.
    sort_items_by_cell(z);
    std::fill(std::begin(grid.cell_item_count), std::end(grid.cell_item_count), 0);
    std::fill(std::begin(grid.cell_visible), std::end(grid.cell_visible), 0);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t c = z->items[i].grid_cell;
        // Only cell numbers within the grid are counted.
        if (c >= 0 && c < item_grid_cells) ++grid.cell_item_count[c];
    }
}
