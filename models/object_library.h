// The object library and every level-independent list and texture built on the first frame.
#pragma once

#include "models/model_library.h"

// Seven groups of 150 turtle objects, the point impostors, the point-shape store, then the
// builders below in their fixed order under one seed. Main thread, context current,
// recording off, the random stream live.
void build_model_library();
// Whether build_model_library times the impostor bake (true): a benchmark that compares
// pictures of two builds clears it, as the timing's choice differs from run to run.
extern bool model_library_bake_timed;
struct ObjectGroupStats;
// The same on `lib`; stats (may be null) receives what the object groups took. With
// timed_bake false the impostor bake keeps every level's point list (no timing).
void build_model_library_into(ModelLibrary* lib, ObjectGroupStats* stats, bool timed_bake = true);

// The first-frame builders that compose lists from library objects, in build order.
void build_mirrored_object_lists(ModelLibrary* lib);
void build_swarm_lists(ModelLibrary* lib);
void generate_textures(ModelLibrary* lib);
void build_object_trail_lists(ModelLibrary* lib);
void build_branching_lists(ModelLibrary* lib);
// The lift bodies are drawn by the object renderers, above this folder: through the shell's
// hook. Without it no lift list is built.
inline void build_lift_display_lists(ModelLibrary* lib) {
    if (model_hooks.compile_lift_lists) model_hooks.compile_lift_lists(lib);
}
void build_piece_lists(ModelLibrary* lib);
void build_ribbon_chain_lists(ModelLibrary* lib);
void build_spiral_cluster_lists(ModelLibrary* lib);
void build_ring_lists(ModelLibrary* lib);
void build_bumpy_sphere_lists(ModelLibrary* lib);
void build_seeded_shape_lists(ModelLibrary* lib);
// The same draws and lists, but each shell chain list stays empty until shell_chain_list
// first asks for it (the chains hold most of the library's memory). The game's build uses it.
void build_seeded_shape_lists_held(ModelLibrary* lib);
// The shell chain list (level 0..7, shape 0..19), compiled now if it was held: the same list
// build_seeded_shape_lists makes, the draw stream left as it was. Main thread, no list open.
int32_t shell_chain_list(ModelLibrary* lib, int32_t level, int32_t shape);
// Every level of one shape's shell chain compiled now where held: what a drawer that records on
// the scene worker, where GL is refused, calls at whatever level of detail. Main thread.
void compile_shell_chain_levels(ModelLibrary* lib, int32_t shape);
void build_object_stack_lists(ModelLibrary* lib);
void build_lattice_walk_lists(ModelLibrary* lib);

// ---- The phases of build_model_library, in order -----------------------------------------

// 1. The object groups. Each reseeds the generator and builds its 150 objects, retrying an
// index until its shape is accepted; colour black before group 3, white before group 6.
// Returns the group's runs (accepted and rejected); segment_counts (150, may be null)
// receives the segments each accepted object was compiled from.
int32_t build_object_group(ModelLibrary* lib, int32_t group, int32_t* segment_counts);
struct ObjectGroupStats {
    int32_t attempts[7];
    int32_t segment_counts[library_groups * library_group_objects];
    uint32_t end_rand_states[7];  // the generator's state after each group
};
// Groups 0..6 in order (stats may be null).
void build_object_groups(ModelLibrary* lib, ObjectGroupStats* stats);
// 2. library_built_sound at full volume on deck A.
void play_object_library_sound();
// 3. bake_point_impostors (models/turtle/point_impostors.h).
// 4. srand(909808), progress 100, the point-shape store (exit 53662 without a sample).
void load_point_shapes_after_seed(ModelLibrary* lib);
// 5. The builders, each after its progress code; then the end code.
struct ModelBuilderStep {
    int32_t progress_code;
    const char* name;
    void (*build)(ModelLibrary* lib);  // null: the code alone
};
constexpr int model_builder_step_count = 17;
extern const ModelBuilderStep model_builder_steps[model_builder_step_count];
void run_model_builder_step(ModelLibrary* lib, const ModelBuilderStep& step);
