// The object library and every level-independent list and texture built on the first frame.
#pragma once

#include "models/model_library.h"

// Seven groups of 150 turtle objects, the point impostors, the point-shape store, then the
// builders below in their fixed order under one seed.
void build_model_library();

// The first-frame builders that compose lists from library objects, in build order.
void build_mirrored_object_lists(ModelLibrary* lib);
void build_swarm_lists(ModelLibrary* lib);
void generate_textures(ModelLibrary* lib);
void build_object_trail_lists(ModelLibrary* lib);
void build_branching_lists(ModelLibrary* lib);
void build_lift_display_lists(ModelLibrary* lib);
void build_piece_lists(ModelLibrary* lib);
void build_ribbon_chain_lists(ModelLibrary* lib);
void build_spiral_cluster_lists(ModelLibrary* lib);
void build_ring_lists(ModelLibrary* lib);
void build_bumpy_sphere_lists(ModelLibrary* lib);
void build_seeded_shape_lists(ModelLibrary* lib);
void build_object_stack_lists(ModelLibrary* lib);
void build_lattice_walk_lists(ModelLibrary* lib);

// Drawing calls of the composite families, in either drawing mode.
// One tile of the mirrored bank: coloured sets colour x scale first.
void draw_mirrored_object(const ModelLibrary* lib, int32_t variant, int32_t level, bool coloured,
                          const float colour[3], float scale);
// A drifting walk of count steps from start with an object at each step and its path line;
// without use_random every step comes from the SeededTable by seed.
void draw_object_trail_path(ModelLibrary* lib, int32_t count, int32_t group, float size, bool use_random,
                            int32_t seed, bool clamp, Vec2 start, bool sparse_flips, int32_t flip_divisor,
                            bool objects_after, RectRecord* bounds, bool colour_line, Vec3 colour);
// count objects at SeededTable offsets from seed; no draws.
void draw_object_scatter(const ModelLibrary* lib, int32_t count, int32_t style, int32_t group, float size,
                         int32_t seed);
