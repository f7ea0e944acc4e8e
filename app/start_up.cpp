#include "app/start_up.h"

#include <GL/gl.h>

#include <ctime>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "gl/gl_setup.h"
#include "math/random_stream.h"
#include "app/workers.h"
#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/sequencer.h"
#include "audio/wavetable_bank.h"
#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/level_codes.h"
#include "world/zones.h"

void init_gl_and_workers() {
    init_gl_setup();
    start_worker_threads();
}

void build_startup_data() {
    set_live_rand(true);
    crt_srand(123456);
    build_font_lists();
    build_shape_lists();
    init_level_code_table();
}

void bind_program_resources() {
    bind_audio_resources();
    plat::ResourceBytes bturtles;
    plat::find_resource("BTURTLES", "TBIN", &bturtles);
    model_library.bturtles_data = bturtles.data;
    model_library.bturtles_size = bturtles.size;
}

void seed_random_tables(uint32_t clock_seed) {
    crt_srand(clock_seed);
    for (int32_t& v : deck_a.deck_random_table) v = crt_rand();
    fill_random_table();
    set_random_cursor(0);
}

void init_program_resources() {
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

bool gamepad_game() { return gamepad_mode != 0; }

}  // namespace

void set_subsystem_hooks() {
    fade_frame_hook = draw_fade_frame;
    zone_release_frame_hook = draw_fade_frame;
    wavetable_progress_hook = draw_wave_splash;
    loading_screen_hook = show_loading_screen;
    set_loading_screen_hooks(LoadingScreenHooks{swap_app_buffers, title_mode, gamepad_game});
}

void init_audio_decks() { init_audio_decks_and_thread(); }
