// The object library build: seven groups of 150 turtle objects, the impostors, the
// point-shape store and the first-frame builders.
#include "models/object_library.h"

#include <cmath>

#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/progress_codes.h"
#include "models/shapes/curve_table.h"
#include "models/textures/texture_set.h"
#include "models/turtle/point_impostors.h"
#include "models/turtle/point_shape_store.h"
#include "models/turtle/turtle_compiler.h"
#include "models/turtle/turtle_interpreter.h"
#include "models/turtle/turtle_program.h"
#include "platform/platform.h"


namespace {

// Which writer fills turtle_program before each attempt of a group.
enum class ProgramWriter : uint8_t { random_steps, turtle, fixed, seeded, random_program, preset_a, preset_b };

// How one group writes, runs and accepts its objects. Random directions, scales and
// budgets are drawn per run where the flags say so.
struct ObjectGroupRecipe {
    // Passed to crt_srand at the group's start, so a group's draws do not depend on the groups
    // built before it.
    uint32_t seed;
    ProgramWriter writer;
    // Passed as is to run_turtle_program.
    uint8_t draw_nodes;
    bool random_direction;
    bool random_scales;
    // Passed to run_turtle_program; -1 draws one per run.
    int32_t budget;  // -1: a draw % 80
    // Fixed run scales, replaced by random ones when random_scales is set.
    float length_scale, angle_scale, colour_scale;
    float budget_factor;
    // Passed to compile_turtle_shape together with the two colour flags below.
    int32_t min_segments;
    uint8_t uncoloured, snap_colours;
};

// Indexed by group number; groups 5 and 6 leave their scales at 0 because random_scales replaces
// them on every run.
constexpr ObjectGroupRecipe k_group_recipes[library_groups] = {
    {4387162, ProgramWriter::random_steps, 0, false, false, 20, 0.5f, 1.3f, 0.5f, 0.8f, 40, 0, 1},
    {8763473, ProgramWriter::turtle, 1, false, false, 15, 0.33f, 0.33f, 0.77f, 0.5f, 10, 0, 1},
    {1247634, ProgramWriter::fixed, 1, false, false, 25, 0.2f, 0.5f, 0.8f, 0.5f, 1, 0, 0},
    {1322345, ProgramWriter::seeded, 0, false, false, 25, 0.2f, 0.5f, 0.8f, 0.5f, 40, 1, 0},
    {2477882, ProgramWriter::random_program, 1, true, false, 25, 0.2f, 0.5f, 0.8f, 0.5f, 1, 0, 0},
    {1111111, ProgramWriter::preset_a, 1, true, true, -1, 0, 0, 0, 0.5f, 5, 0, 0},
    {9191919, ProgramWriter::preset_b, 1, true, true, 225, 0, 0, 0, 0.5f, 20, 1, 0},
};

// Counts the attempts of a whole group, not of one object: attempt 2001 still runs, and the next
// check exits the process.
constexpr int32_t k_group_attempt_limit = 2000;
// Where a group that runs past the limit ends the process.
constexpr plat::ExitPlace k_group_attempt_exits[] = {
    plat::ExitPlace::object_group_0_runs, plat::ExitPlace::object_group_1_runs, plat::ExitPlace::object_group_2_runs,
    plat::ExitPlace::object_group_3_runs, plat::ExitPlace::object_group_4_runs, plat::ExitPlace::object_group_5_runs,
    plat::ExitPlace::object_group_6_runs,
};
static_assert(sizeof k_group_attempt_exits / sizeof k_group_attempt_exits[0] == library_groups);
// The random-step writer fills 200 steps, the length set before the groups are built.
constexpr int32_t k_random_steps = 200;
constexpr float k_random_step_scale = 2500.0f;

// Group 2: a trunk, a node and two mirrored nested runs turned by the object's index.
void write_fixed_program(ModelLibrary* lib, int32_t index) {
    // The fixed program uses five steps: a line of 1300, a node, a left and a right restart, then
    // a turn whose next step leads back to step 0.
    lib->turtle_program_length = 5;
    const struct {
        int32_t opcode;
        float length;
        float colour[3];
        int32_t next;
    } steps[5] = {
        {2, 1300.0f, {0.5f, 0.3f, 0.0f}, 1}, {8, 0.0f, {0.0f, 0.3f, 0.0f}, 2}, {18, 0.0f, {0.0f, 0.3f, 0.0f}, 3},
        {19, 0.0f, {0.0f, 0.3f, 0.0f}, 4},   {5, 0.0f, {0.0f, 0.3f, 0.0f}, 0},
    };
    for (int s = 0; s < 5; ++s) {
        TurtleStep& step = lib->turtle_program[s];
        step.opcode = steps[s].opcode;
        step.length = steps[s].length;
        for (int c = 0; c < 3; ++c) step.colour[c] = steps[s].colour[c];
        step.next_step = steps[s].next;
    }
    // 0.006666667 is 1/150, so the turn goes once round over the group: index 75 gives 0.5 *
    // 6.283, about 3.14.
    lib->turtle_program[4].angle = float(index) * 0.006666667f * 6.283f;
}

void write_group_program(ModelLibrary* lib, ProgramWriter writer, int32_t index, int32_t attempt) {
    switch (writer) {
        case ProgramWriter::random_steps:
            for (int32_t s = 0; s < k_random_steps; ++s)
                randomise_program_step(&lib->turtle_program[s], k_random_steps, k_random_step_scale);
            break;
        case ProgramWriter::turtle:
            // Keyed by the attempt; attempt 12 passes 12 / 4 + 8 = 11.
            generate_turtle_program(lib, attempt, attempt / 4 + 8);
            break;
        case ProgramWriter::fixed:
            write_fixed_program(lib, index);
            break;
        case ProgramWriter::seeded:
            // Keyed by the attempt, so each retry writes another program.
            generate_seeded_program(lib, uint32_t(attempt));
            break;
        case ProgramWriter::random_program:
            // Keyed by the object index rather than the attempt; only the random run arguments
            // differ between retries of one index.
            generate_random_program(lib, uint32_t(index));
            break;
        case ProgramWriter::preset_a:
            load_program_preset_a(lib);
            break;
        case ProgramWriter::preset_b:
            load_program_preset_b(lib);
            break;
    }
}

// One run of the group's program from the origin, with the run arguments drawn after the
// program is written.
void run_group_program(ModelLibrary* lib, const ObjectGroupRecipe& recipe) {
    // Runs head along +x unless the recipe asks for a random direction.
    Vec2 direction{1.0f, 0.0f};
    if (recipe.random_direction) {
        const float t = take_random_signed(6.283f);
        direction = Vec2{std::cos(t), std::sin(t)};
    }
    float colour_scale = recipe.colour_scale, angle_scale = recipe.angle_scale, length_scale = recipe.length_scale;
    if (recipe.random_scales) {
        colour_scale = take_random_signed(1.0f);
        angle_scale = take_random_signed(1.0f);
        length_scale = take_random_signed(1.0f);
    }
    // A negative budget draws one from take_random_int() % 80 on each run.
    const int32_t budget = recipe.budget >= 0 ? recipe.budget : take_random_int() % 80;
    // trim_budget reads the call counter, so it is cleared before the run and cleared again
    // afterwards for whatever runs next.
    lib->turtle_call_counter = 0;
    run_turtle_program(lib, recipe.draw_nodes, Vec2{0.0f, 0.0f}, direction, 0.0f, 0, budget, length_scale,
                       angle_scale, colour_scale, recipe.budget_factor);
    lib->turtle_call_counter = 0;
}

void build_branching_and_lift_lists(ModelLibrary* lib) {
    build_branching_lists(lib);
    build_lift_display_lists(lib);
}

}  // namespace

// The steps run in this order, each preceded by its progress frame; 106 shows a frame and builds
// nothing.
const ModelBuilderStep model_builder_steps[model_builder_step_count] = {
    {101, "mirrored object lists", build_mirrored_object_lists},
    {102, "swarm lists", build_swarm_lists},
    {103, "textures", generate_textures},
    {104, "object trail lists", build_object_trail_lists},
    {105, "branching and lift lists", build_branching_and_lift_lists},
    {106, "(nothing)", nullptr},
    {107, "piece lists", build_piece_lists},
    {108, "ribbon chain lists", build_ribbon_chain_lists},
    {109, "spiral cluster lists", build_spiral_cluster_lists},
    {110, "ring lists", build_ring_lists},
    {111, "bumpy sphere lists", build_bumpy_sphere_lists},
    {112, "seeded shape lists", build_seeded_shape_lists_held},
    {113, "object stack lists", build_object_stack_lists},
    {114, "lattice walk lists", build_lattice_walk_lists},
    {115, "curve table", build_curve_table},
    {116, "curve chain lists a", build_curve_chain_lists_a},
    {1161, "curve chain lists b", build_curve_chain_lists_b},
};

int32_t build_object_group(ModelLibrary* lib, int32_t group, int32_t* segment_counts) {
    const ObjectGroupRecipe& recipe = k_group_recipes[group];
    crt_srand(recipe.seed);
    // Groups 3 and 6 are the ones whose recipe marks them uncoloured; before their lists are
    // compiled the current colour is set to black and to white.
    if (group == 3) set_gl_color(0.0f, 0.0f, 0.0f);
    if (group == 6) set_gl_color(1.0f, 1.0f, 1.0f);
    int32_t attempts = 0;
    for (int32_t i = 0; i < library_group_objects; ++i) {
        for (;;) {
            // One loading-screen frame for each attempt, accepted or not.
            show_model_progress(progress_splash);
            if (attempts > k_group_attempt_limit) plat::fatal_exit(k_group_attempt_exits[group]);
            ++attempts;
            write_group_program(lib, recipe.writer, i, attempts);
            run_group_program(lib, recipe);
            // Read before compile_turtle_shape, so the count recorded is the one the run produced.
            const int32_t segments = lib->turtle_segment_count;
            const int32_t id =
                compile_turtle_shape(lib, recipe.min_segments, group, i, recipe.uncoloured, recipe.snap_colours);
            // An id of 0 rejects the attempt; the loop writes and runs a new program for the same
            // index.
            if (id != 0) {
                lib->object_list_ids[group][i] = id;
                if (segment_counts) segment_counts[i] = segments;
                break;
            }
        }
    }
    // The total across all 150 objects, including rejected attempts.
    return attempts;
}

void build_object_groups(ModelLibrary* lib, ObjectGroupStats* stats) {
    // Clears the segment store and sets the 200-step length the random-step writer fills.
    lib->turtle_segment_count = 0;
    lib->turtle_program_length = k_random_steps;
    for (int32_t g = 0; g < library_groups; ++g) {
        const int32_t attempts =
            build_object_group(lib, g, stats ? stats->segment_counts + g * library_group_objects : nullptr);
        if (!stats) continue;
        stats->attempts[g] = attempts;
        // The random state after each group lets a run of the build be checked group by group.
        stats->end_rand_states[g] = crt_rand_state;
    }
}

void play_object_library_sound() {
    if (model_hooks.play_sound_effect) model_hooks.play_sound_effect(library_built_sound, full_volume_step);
}

void load_point_shapes_after_seed(ModelLibrary* lib) {
    crt_srand(909808);
    show_model_progress(progress_point_shapes);
    load_point_shape_store(lib);
}

void run_model_builder_step(ModelLibrary* lib, const ModelBuilderStep& step) {
    show_model_progress(step.progress_code);
    if (step.build) step.build(lib);
}

void build_model_library_into(ModelLibrary* lib, ObjectGroupStats* stats, bool timed_bake) {
    // Thousands of list compiles, each taking the driver's scratch block.
    const plat::HeapScratchBlocks list_scratch;
    build_object_groups(lib, stats);
    play_object_library_sound();
    // The bake mostly waits on the renderer: the texture pictures without draws start beside it.
    start_texture_prework();
    bake_point_impostors(lib, timed_bake);
    // The reseed makes the point shapes independent of how many draws the bake took.
    load_point_shapes_after_seed(lib);
    for (const ModelBuilderStep& step : model_builder_steps) run_model_builder_step(lib, step);
    show_model_progress(progress_model_build_end);
}

bool model_library_bake_timed = true;

// The program's entry point: builds into the one library without stats, timed unless
// model_library_bake_timed is cleared.
void build_model_library() { build_model_library_into(&model_library, nullptr, model_library_bake_timed); }
