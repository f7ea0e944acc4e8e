// The frame step: one call per main-loop turn.
#include "app/frame_state.h"

#include <GL/gl.h>

#include "app/app_window.h"
#include "app/controls.h"
#include "math/random_stream.h"
#include "app/screen_texts.h"
#include "app/title_screen.h"
#include "audio/deck.h"
#include "audio/sequencer.h"
#include "audio/wavetable_bank.h"
#include "game/game_frame.h"
#include "game/level_flow.h"
#include "game/ship_actions.h"
#include "gl/view_state.h"
#include "hud/camera.h"
#include "hud/loading_screen.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "objects/mark_blobs.h"
#include "platform/platform.h"
#include "world/world.h"
#include "world/zones.h"

uint8_t gamepad_mode;
int32_t scroll_frame_count;

namespace {
// Reads keys through plat::input_readers, so a replaced reader also serves this default.
int16_t read_key_through_seam(int vk) { return plat::input_readers.key_state(vk); }
}  // namespace
KeyReader frame_key_reader = read_key_through_seam;

namespace {

// The phase starts as not_ready and only mark_startup_done moves it to first_frame.
FramePhase phase = FramePhase::not_ready;

bool key_down(int vk) { return frame_key_reader(vk) != 0; }

[[noreturn]] void quit_from_game() {
    // Deck mixing is paused before the process quits.
    pause_deck_mixing(&deck_a);
    plat::quit_process();
}

void run_first_frame(AppWindow* window) {
    // The first frame counts as the title: the builders below draw no level code.
    generate_wavetables();
    build_model_library();
    show_loading_screen(progress_first_frame_objects);
    build_blob_display_lists(&world);
    show_loading_screen(progress_first_frame_marks);
    restart_game(&world);
    if (title_mode()) run_title_screen(window);
    // A game started on that title frame keeps its phase.
    if (phase == FramePhase::first_frame) set_frame_phase(FramePhase::title);
}

void run_game_frame_step() {
    // The swap comes first, so each step shows the frame drawn on the previous step and then
    // clears for the new one.
    swap_app_buffers();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const bool front = app_has_focus();
    // Inputs are read even without focus, because the gamepad is polled in gamepad mode either
    // way.
    FrameInputs inputs = read_frame_inputs(front);
    keep_view_state();
    // Counts game frames only; add_due_scroll_line uses this count to pick the scroll line.
    scroll_frame_count += 1;
    advance_animation_phases();
    // F10 ends the process straight away and does not return here.
    if (front && key_down(plat::vk::fkey(10))) quit_from_game();
    handle_game_keys(&inputs);
    set_camera_view(&world, view_zoom);
    run_game_frame(&world);
    // Button 3 is stored after the game frame, so the next frame's fire handling sees its previous
    // state.
    remember_pad_buttons(&inputs);
    glColor3f(1, 1, 0);
    keep_view_state();
    viewport_width = view_viewport[2];
    viewport_height = view_viewport[3];
    add_due_scroll_line(scroll_frame_count);
    if (front) {
        handle_jukebox_keys(&inputs);
        if (key_down(plat::vk::fkey(8))) draw_help_overlay();
    }
    // Either F7 with focus or a pending restart_request goes back to the title.
    if (front && (key_down(plat::vk::fkey(7)) || restart_request)) restart_to_title();
    draw_fps_line();
    // Waits until GL has finished all the frame's drawing.
    glFinish();
}

}  // namespace

FramePhase frame_phase() { return phase; }

void set_frame_phase(FramePhase next) {
    phase = next;
    // The sequencer is in title mode in every phase except game.
    sequencer_title_mode = next != FramePhase::game;
}

void mark_startup_done() {
    // Acts only from not_ready, so calling it again changes nothing.
    if (phase == FramePhase::not_ready) set_frame_phase(FramePhase::first_frame);
}

void advance_animation_phases() {
    static const double steps[4] = {0.1, 0.01, 0.001, 0.0001};
    for (int k = 0; k < 4; ++k) {
        // Each clock wraps to 0 once it passes 1; clock 0 (step 0.1) wraps after about ten frames.
        // The branch for values below 0 applies only to a clock that was already negative.
        float v = float(double(animation_phase[k]) + steps[k]);
        if (v > 1.0f) v = 0.0f;
        else if (v < 0.0f) v = 1.0f;
        animation_phase[k] = v;
    }
}

void handle_pause_key() {
    // One read a frame: a tap is latched for a single read.
    if (!key_down('P')) return;
    // Pausing sets a hold-off 15 frames ahead. Unpausing waits until frame_counter has passed it,
    // so a held P does not flip the pause straight back. Each change sleeps 200 ms.
    if (game_paused == 0) {
        game_paused = 1;
        pause_holdoff_frame = frame_counter + 15;
        plat::sleep_ms(200);
    } else if (pause_holdoff_frame < frame_counter) {
        game_paused = 0;
        pause_holdoff_frame = 0;
        plat::sleep_ms(200);
    }
}

void restart_to_title() {
    leave_play(&world);
    // The pause and the taps the old game left unread go: the title would start a game on its F1
    // (the zoom key in play).
    begin_play();
    set_frame_phase(FramePhase::title);
    restart_game(&world);
    frame_counter = 0;
    free_zones(&world);
}

void AppWindow::run_frame(plat::WindowHandle) {
    // The fps window opens on the first call, even if start-up has not finished yet.
    static bool first_call = true;
    if (first_call) {
        first_call = false;
        start_fps_window();
    }
    // Nothing runs before start-up has finished or while there is no GL context.
    if (phase == FramePhase::not_ready || !plat::has_gl_context()) return;
    if (phase == FramePhase::first_frame) {
        run_first_frame(this);
        return;
    }
    if (phase == FramePhase::title) {
        run_title_screen(this);
        return;
    }
    run_game_frame_step();
}
