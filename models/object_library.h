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
// The lift bodies are drawn by the object renderers, above this folder: the shell sets the
// hook at start-up. Without a hook no lift list is built.
extern void (*lift_lists_hook)(ModelLibrary* lib);
inline void build_lift_display_lists(ModelLibrary* lib) {
    if (lift_lists_hook) lift_lists_hook(lib);
}
void build_piece_lists(ModelLibrary* lib);
void build_ribbon_chain_lists(ModelLibrary* lib);
void build_spiral_cluster_lists(ModelLibrary* lib);
void build_ring_lists(ModelLibrary* lib);
void build_bumpy_sphere_lists(ModelLibrary* lib);
void build_seeded_shape_lists(ModelLibrary* lib);
void build_object_stack_lists(ModelLibrary* lib);
void build_lattice_walk_lists(ModelLibrary* lib);
