#include "app/start_up.h"

#include <GL/gl.h>

#include <ctime>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "gl/gl_setup.h"
#include "gl/stencil_pass.h"
#include "math/random_stream.h"
#include "app/workers.h"
#include "audio/audio_thread.h"
#include "audio/deck.h"
#include "audio/resource_cells.h"
#include "audio/sequencer.h"
#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/level_codes.h"

void init_gl_and_workers() {
    init_gl_setup();
    // The backdrop keeps its view in the window's cells.
    set_kept_view_state(KeptViewState{view_modelview_matrix, view_projection_matrix, view_viewport,
                                      &viewport_width, &viewport_height});
    start_worker_threads();
}

void build_startup_data() {
    loading_screen_hook = show_loading_screen;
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
    startup_done = 1;
    bind_program_resources();
}

namespace {

// A black frame between the steps of a deck fade-out.
void draw_fade_frame() {
    swap_app_buffers();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void init_audio_decks() {
    fade_frame_hook = draw_fade_frame;
    init_audio_decks_and_thread();
}
