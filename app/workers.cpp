#include "app/workers.h"

#include <GL/gl.h>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"

plat::Event* sim_go_event;
plat::Event* sim_done_event;
plat::Event* half_go_event;
plat::Event* half_done_event;
plat::Event* sim_half_event;
plat::Event* scene_go_event;
plat::Event* scene_done_event;
plat::Event* scene_ready_event;

plat::Thread* scene_worker;
plat::Thread* simulation_worker;
plat::Thread* half_worker;

int32_t render_phase;
WorkerHooks worker_hooks;

namespace {

void wait_forever(plat::Event* e) { plat::wait_event(e, plat::WAIT_FOREVER); }

unsigned run_simulation_worker(void*) {
    for (;;) {
        wait_forever(sim_go_event);
        plat::reset_event(sim_done_event);
        plat::reset_event(sim_go_event);
        plat::reset_event(sim_half_event);
        if (worker_hooks.simulation_creatures) worker_hooks.simulation_creatures();
        plat::set_event(sim_half_event);
        if (worker_hooks.simulation_particles) worker_hooks.simulation_particles();
        if (worker_hooks.level_texture_half) worker_hooks.level_texture_half(0);
        plat::set_event(sim_done_event);
    }
}

unsigned run_half_worker(void*) {
    for (;;) {
        wait_forever(half_go_event);
        plat::reset_event(half_done_event);
        plat::reset_event(half_go_event);
        if (worker_hooks.level_texture_half) worker_hooks.level_texture_half(1);
        plat::set_event(half_done_event);
    }
}

// A pass 2 step under a base shader state of its own.
void with_base_shader(void (*step)()) {
    push_shader_state(0, 0, 0.0f, 0.0f);
    if (step) step();
    pop_shader_state();
}

void run_scene_pass_2() {
    wait_forever(sim_half_event);
    with_base_shader(worker_hooks.scene_pass_2_particles);
    if (worker_hooks.scene_pass_2_craft) worker_hooks.scene_pass_2_craft();
    with_base_shader(worker_hooks.scene_pass_2_mark_blobs);
    wait_forever(sim_done_event);
    with_base_shader(worker_hooks.scene_pass_2_ambient);
    wait_forever(half_done_event);
    int32_t v = current_shader_state.effects_prog_value;
    push_shader_state(v, v != 0 ? 1 : 0, 0.0f, 0.0f);
    if (worker_hooks.scene_pass_2_blended) worker_hooks.scene_pass_2_blended();
    pop_shader_state();
}

unsigned run_scene_worker(void*) {
    for (;;) {
        plat::set_event(scene_ready_event);
        wait_forever(scene_go_event);
        plat::reset_event(scene_ready_event);
        plat::reset_event(scene_go_event);
        if (worker_hooks.ship_to_zone_local) worker_hooks.ship_to_zone_local();
        if (render_phase == 1) {
            if (worker_hooks.scene_pass_1) worker_hooks.scene_pass_1();
        } else if (render_phase == 2) {
            run_scene_pass_2();
        }
        if (worker_hooks.ship_to_world) worker_hooks.ship_to_world();
        plat::set_event(scene_done_event);
    }
}

}  // namespace

void start_worker_threads() {
    plat::Event** events[8] = {&sim_go_event,  &sim_done_event, &half_go_event,  &half_done_event,
                               &sim_half_event, &scene_go_event, &scene_done_event, &scene_ready_event};
    for (plat::Event** e : events) *e = plat::create_event(true, false);
    set_scene_done_event(scene_done_event);
    scene_worker = plat::create_thread(run_scene_worker, nullptr, false);
    simulation_worker = plat::create_thread(run_simulation_worker, nullptr, false);
    half_worker = plat::create_thread(run_half_worker, nullptr, false);
    if (!scene_worker) plat::fatal_exit(plat::ExitPlace::scene_worker_not_started);
    if (!simulation_worker) plat::fatal_exit(plat::ExitPlace::simulation_worker_not_started);
    if (!half_worker) plat::fatal_exit(plat::ExitPlace::half_worker_not_started);
    // Each starts free of this thread's placement. A preferred processor is a preference:
    // one that does not exist, or the main thread's own, leaves its worker unplaced.
    const struct { plat::Thread* thread; int processor; const char* name; } placement[3] = {
        {scene_worker, 2, "scene worker"}, {simulation_worker, 3, "sim worker"}, {half_worker, 1, "half worker"}};
    for (const auto& p : placement) {
        plat::set_thread_name(p.thread, p.name);
        plat::set_thread_priority(p.thread, 0);
        if (p.processor != main_thread_processor) plat::set_thread_processor(p.thread, p.processor);
    }
}

void start_worker_frame() {
    plat::reset_event(sim_done_event);
    plat::reset_event(sim_half_event);
    plat::reset_event(half_done_event);
    plat::set_event(sim_go_event);
    plat::set_event(half_go_event);
}

void run_recorded_scene_pass(int32_t pass) {
    float saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    for (int i = 0; i < 16; ++i) current_matrix[i] = saved[i];
    wait_forever(scene_ready_event);
    deferred_draw_mode = 1;
    reset_render_pass();
    render_phase = pass;
    plat::set_event(scene_go_event);
    replay_render_queue();
    plat::reset_event(scene_done_event);
    deferred_draw_mode = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);
}
