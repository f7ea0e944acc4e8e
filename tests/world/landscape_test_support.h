// Landscape test helpers: the point shapes and level codes the build reads, a zone over a
// fixture maze with a ring of platforms, a bare landscape record, and a digest of a built
// landscape.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "gl/meshes.h"
#include "math/random_stream.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/level_codes.h"
#include "world/level_digest.h"
#include "world/world.h"
#include "world/world_test_support.h"
#include "world/zone.h"

namespace landtest {

// What the build reads besides the zone, for the life of a zone of these tests: the embedded
// point shapes (emptied again after, as other tests of this program expect an empty store),
// the level codes and level 3.
class BuildInputs {
public:
    BuildInputs() {
        if (model_library.sample_count == 0) {
            plat::ResourceBytes shapes;
            plat::find_resource("BTURTLES", "TBIN", &shapes);
            model_library.bturtles_data = shapes.data;
            model_library.bturtles_size = shapes.size;
            load_point_shape_store(&model_library);
            loaded_ = true;
        }
        init_level_code_table();
        level = 3;
    }
    ~BuildInputs() {
        if (loaded_) model_library.sample_count = 0;
        level = saved_level_;
    }
    BuildInputs(const BuildInputs&) = delete;
    BuildInputs& operator=(const BuildInputs&) = delete;

private:
    bool loaded_ = false;
    int32_t saved_level_ = level;
};

// A heap zone with its landscape and its build inputs, released together.
class ZonePtr {
public:
    ZonePtr() = default;
    explicit ZonePtr(Zone* z) : inputs_(std::make_unique<BuildInputs>()), zone_(z) {}
    ZonePtr(ZonePtr&&) = default;
    ZonePtr& operator=(ZonePtr&&) = default;
    ~ZonePtr() {
        if (zone_) delete_landscape(zone_->landscape);
    }
    Zone* get() const { return zone_.get(); }
    Zone* operator->() const { return zone_.get(); }
    Zone& operator*() const { return *zone_; }

private:
    std::unique_ptr<BuildInputs> inputs_;
    std::unique_ptr<Zone> zone_;
};

// A zone on the 6,250-unit arena round the origin: the fixture maze of a layout case (its own
// draws), twelve platforms on a ring (every fourth a charge platform) and the header for
// `seed`, at level 3. Leaves the generator seeded with `seed` for the landscape's draws.
inline ZonePtr make_zone(int32_t seed, int32_t layout = 0, bool relief = true) {
    ZonePtr z(new Zone());
    {
        worldtest::FixtureSources sources;
        auto maze = worldtest::build_layout_case(worldtest::layout_cases[layout]);
        z->maze = *maze;
    }
    z->platform_count = 12;
    for (int32_t p = 0; p < z->platform_count; ++p) {
        Platform& pl = z->platforms[p];
        const float a = static_cast<float>(p) * 0.5236f;
        pl.outline.centre = Vec2{2400.0f * std::cos(a), 2400.0f * std::sin(a)};
        pl.outline.radius = 60.0f + 10.0f * static_cast<float>(p % 3);
        pl.charge_platform = p % 4 == 0;
        pl.seed = 1000 + 37 * p;
    }
    ZoneHeader& h = z->header;
    h.seed = seed;
    h.height_scale = 250.0f;
    h.zone_index = 1;
    h.has_landscape = 1;
    h.landscape_variant = relief ? 1 : 0;
    make_square_around(&h.arena_rect, Vec2{}, 3125.0f);
    set_live_rand(true);
    crt_srand(static_cast<uint32_t>(seed));
    return z;
}

// A reset landscape (256 draws) on the zone's arena, every cell ground at height 0.
inline Landscape* attach_bare_landscape(Zone* z, bool relief = true) {
    delete_landscape(z->landscape);
    Landscape* l = allocate_landscape();
    reset_landscape(l, relief, z);
    l->rect = z->header.arena_rect;
    l->height_scale = relief ? z->header.height_scale : 1.0f;
    for (int32_t k = 0; k < landscape_cell_count; ++k) {
        l->cells[k].flags = cell_ground;
        l->island_ids[k] = 0;
        l->heights[k] = 0.0f;
    }
    z->landscape = l;
    return l;
}

// The landscape's generated data (heights, flags without `masked`, islands, shore cells and
// directions, meshes) and the generator's state after the build.
inline uint64_t digest_landscape(const Landscape& l) {
    worldtest::Digest d;
    d.h = digest_landscape_into(l, d.h);
    d.i32(static_cast<int32_t>(crt_rand_state));
    return d.h;
}

}  // namespace landtest
