// Placeholder first-frame builders: each family file replaces its own.
#include "models/object_library.h"

void build_mirrored_object_lists(ModelLibrary*) {}
void build_swarm_lists(ModelLibrary*) {}
void generate_textures(ModelLibrary*) {}
void build_object_trail_lists(ModelLibrary*) {}
void build_branching_lists(ModelLibrary*) {}
void build_lift_display_lists(ModelLibrary*) {}
void build_piece_lists(ModelLibrary*) {}
void build_ribbon_chain_lists(ModelLibrary*) {}
void build_spiral_cluster_lists(ModelLibrary*) {}
void build_ring_lists(ModelLibrary*) {}
void build_bumpy_sphere_lists(ModelLibrary*) {}
void build_seeded_shape_lists(ModelLibrary*) {}
void build_object_stack_lists(ModelLibrary*) {}
void build_lattice_walk_lists(ModelLibrary*) {}

// Placeholder drawing calls of the composite families: they draw nothing until their family
// file replaces them.
void draw_mirrored_object(const ModelLibrary*, int32_t, int32_t, bool, const float*, float) {}
void draw_object_trail_path(ModelLibrary*, int32_t, int32_t, float, bool, int32_t, bool, Vec2, bool, int32_t, bool,
                            RectRecord* bounds, bool, Vec3) {
    if (bounds) *bounds = RectRecord{};
}
void draw_object_scatter(const ModelLibrary*, int32_t, int32_t, int32_t, float, int32_t) {}
