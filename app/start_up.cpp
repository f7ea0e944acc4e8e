/*
 * Sets the program up at window creation and wires the lower folders' upward calls to this
 * folder's functions. init_program_resources runs the start-up in a fixed order: random tables
 * seeded from the clock, then GL and the worker threads, then the fixed-seed data, the start-up
 * mark and the embedded resources. Because build_startup_data reseeds with 123456, the clock seed
 * reaches only the tables filled before it. The hook tables are built as constants, most checked
 * whole when the program compiles. set_subsystem_hooks copies them into the global hook cells,
 * together with the worker hooks and the zone list builders.
 */
#include "app/start_up.h"

#include <GL/gl.h>

#include <ctime>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "gl/gl_setup.h"
#include "gl/render_replay.h"
#include "math/random_stream.h"
#include "app/workers.h"
#include "audio/audio_hooks.h"
#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/sequencer.h"
#include "audio/wavetable_bank.h"
#include "game/craft_respawn.h"
#include "game/craft_death.h"
#include "game/craft_hits.h"
#include "game/craft_motion.h"
#include "game/game_frame.h"
#include "game/platform_rules.h"
#include "game/zone_build.h"
#include "hud/loading_screen.h"
#include "hud/particle_drawing.h"
#include "hud/particle_passes.h"
#include "hud/vector_font.h"
#include "hud/screen_lists.h"
#include "models/model_hooks.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shapes/logo_picture.h"
#include "models/turtle/point_impostors.h"
#include "models/shapes/shape_library.h"
#include "models/textures/level_texture.h"
#include "objects/craft_drawing.h"
#include "objects/lift_star.h"
#include "objects/object_hooks.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "objects/platform_body.h"
#include "scene/zone_maze_build.h"
#include "view/lighting.h"
#include "world/level_codes.h"
#include "world/outline_lists.h"
#include "world/zones.h"

void init_gl_and_workers() {
    init_gl_setup();
    start_worker_threads();
}

void build_startup_data() {
    // The live generator with a fixed seed makes the font, shape and level-code data the same on
    // every run, whatever clock seed came before.
    set_live_rand(true);
    crt_srand(123456);
    build_font_lists();
    build_shape_lists();
    init_level_code_table();
}

void bind_program_resources() {
    bind_audio_resources();
    plat::ResourceBytes bturtles;
    // The resource is looked up by name and type, and only its pointer and size are kept in the
    // model library.
    plat::find_resource("BTURTLES", "TBIN", &bturtles);
    model_library.bturtles_data = bturtles.data;
    model_library.bturtles_size = bturtles.size;
}

void seed_random_tables(uint32_t clock_seed) {
    crt_srand(clock_seed);
    // All three tables draw successive values from the one clock-seeded stream. Any change in
    // their order changes every table for a given seed.
    for (int32_t& v : deck_a.deck_random_table) v = crt_rand();
    fill_random_table();
    // Deck B's live steps draw their pattern-loop locks from a table of its own (an empty one
    // would lock every pattern). Filled last, so that deck A's table and the program's are the
    // same for a clock seed as before.
    for (int32_t& v : deck_b.deck_random_table) v = crt_rand();
    // The program's stream then reads its table from the start.
    set_random_cursor(0);
}

void init_program_resources() {
    // The clock is truncated to 32 bits. This runs first so that build_startup_data's fixed reseed
    // comes after every clock-seeded table.
    seed_random_tables(uint32_t(std::time(nullptr)));
    init_gl_and_workers();
    build_startup_data();
    mark_startup_done();
    bind_program_resources();
}

namespace {

// Between the steps of a deck fade-out: one window message taken off the queue (not
// dispatched), then a black frame.
void draw_fade_frame() {
    plat::WindowMessage message;
    plat::peek_message(&message, true);
    swap_app_buffers();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The loading screen takes this as a function: any nonzero gamepad_mode counts as a gamepad game.
bool gamepad_game() { return gamepad_mode != 0; }

void play_deck_a_sound_effect(int32_t id, int32_t volume_step) {
    // Converts the model library's plain number to the deck's sound id and always plays it with
    // the plain effect setting.
    play_game_sound(static_cast<SoundEffectId>(id), volume_step, sfx_plain);
}
// Ties the library's number for a finished build to the launch effect, so the program no longer
// compiles if the two come apart.
static_assert(library_built_sound == int32_t(SoundEffectId::launch));

// The impostor bake's wait screen, in the current colour.
void draw_impostor_wait_text() {
    // 11 is the length of "please wait"; the logo list goes below the text at the same left edge.
    draw_screen_text("please wait", 11, 0.1f, 0.1f, 0);
    draw_list_at_screen_point(logo_list, 0.1f, 0.8f);
}

// The tables the lower folders call upward through, each whole: checked when the program
// compiles, except under UndefinedBehaviorSanitizer, where a function's address is no constant
// (the tests check the tables after the start-up wiring in every build).
#if QUELB_UBSAN
#define SHELL_TABLE_COMPLETE(check) static_assert(true)
#else
// Expands to a compile-time check of whether every entry of the table is set.
#define SHELL_TABLE_COMPLETE(check) static_assert(check)
#endif
constexpr ModelHooks shell_model_hooks{
    .show_progress = show_loading_screen,
    .compile_lift_lists = compile_lift_display_lists,
    .play_sound_effect = play_deck_a_sound_effect,
    .draw_wait_text = draw_impostor_wait_text,
    .present_frame = swap_app_buffers,
};
SHELL_TABLE_COMPLETE(model_hooks_complete(shell_model_hooks));

constexpr WorldHooks shell_world_hooks{
    .draw_platform_body = draw_platform_body,
    .release_frame = draw_fade_frame,
};
SHELL_TABLE_COMPLETE(world_hooks_complete(shell_world_hooks));

constexpr AudioHooks shell_audio_hooks{
    .fade_frame = draw_fade_frame,
    .wavetable_progress = draw_wave_splash,
};
SHELL_TABLE_COMPLETE(audio_hooks_complete(shell_audio_hooks));

constexpr ReplayHooks shell_replay_hooks{
    .execute_lighting_preset = execute_recorded_light,
    .draw_ambient_batches = draw_particle_batches,
    .read_eye_position = read_eye_position,
};
SHELL_TABLE_COMPLETE(replay_hooks_complete(shell_replay_hooks));

constexpr LoadingScreenHooks shell_loading_screen_hooks{
    .present_frame = swap_app_buffers,
    .title_mode = title_mode,
    .gamepad_mode = gamepad_game,
};
SHELL_TABLE_COMPLETE(loading_screen_hooks_complete(shell_loading_screen_hooks));

constexpr ObjectHooks shell_object_hooks{
    .respawn_next_pool_craft = respawn_next_pool_craft,
    .run_holding_pulse = run_holding_pulse,
    .run_killing_pulse = run_killing_pulse,
    .count_craft_action_frame = count_craft_action_frame,
    .play_craft_death_through = play_craft_death_through,
    .settle_drawn_craft = settle_drawn_craft,
    .push_ship_off_platform = [](const Platform& p) { push_ship_off_platform(&world.ship, p); },
    .mark_ground_under = mark_ground_under,
};
SHELL_TABLE_COMPLETE(object_hooks_complete(shell_object_hooks));

constexpr GameFrameHooks shell_game_frame_hooks{
    .start_workers = start_worker_frame,
    .run_scene_pass = run_recorded_scene_pass,
};
SHELL_TABLE_COMPLETE(game_frame_hooks_complete(shell_game_frame_hooks));

}  // namespace

void generate_level_texture_of_frame(int half) {
    // Writes one half of the model library's level texture for the current level at the third
    // animation phase.
    generate_level_texture_half(&model_library.level_texture, half, level, animation_phase[2]);
}

void set_subsystem_hooks() {
    model_hooks = shell_model_hooks;
    world_hooks = shell_world_hooks;
    audio_hooks = shell_audio_hooks;
    // Set here rather than in set_worker_pass_hooks, which leaves this entry untouched.
    worker_hooks.level_texture_half = generate_level_texture_of_frame;
    set_worker_pass_hooks();
    loading_screen_hooks = shell_loading_screen_hooks;
    replay_hooks = shell_replay_hooks;
    zone_list_builders = ZoneListBuilders{begin_zone_maze_build, draw_or_build_zone_maze};
    object_hooks = shell_object_hooks;
    game_frame_hooks = shell_game_frame_hooks;
}

void init_audio_decks() { init_audio_decks_and_thread(); }
