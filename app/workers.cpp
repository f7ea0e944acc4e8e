/*
 * Runs three worker threads (scene, simulation and half), each looping forever between events,
 * plus the main-thread calls that start a frame's work and replay what the scene worker records.
 * start_worker_frame releases the simulation and half workers. run_recorded_scene_pass hands the
 * scene worker a pass number and replays the render queue while that pass is recorded. Pass 2
 * waits on the other workers' events at set points, so each of its steps sees the results it
 * draws. All work goes through worker_hooks, and a null entry is skipped. The pass and simulation
 * entries come from set_worker_pass_hooks, and every timing goes to worker_frame_times.
 */
#include "app/workers.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "gl/line_buffer.h"
#include "game/zone_craft_step.h"
#include "game/platform_rules.h"
#include "game/player_step.h"
#include "game/target_markers.h"
#include "hud/particle_passes.h"
#include "hud/particle_pools.h"
#include "models/model_library.h"
#include "models/textures/snapshot_grid.h"
#include "objects/mark_blobs.h"
#include "objects/part_clock.h"
#include "view/lighting.h"
#include "game/platform_drain.h"
#include "scene/zone_pass.h"
#include "world/world.h"
#include "world/zone.h"

// The go events start the simulation and half workers for a frame. sim_half is set once creatures
// are animated, and the done events are set when each worker ends. The scene events pair the scene
// worker with the main thread: ready, go, done.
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

// The pass the scene worker records, written by the main thread before scene_go. Only 1 and 2
// record anything; any other value still converts the ship and signals done.
int32_t render_phase;
WorkerHooks worker_hooks;
WorkerFrameTimes worker_frame_times;

namespace {

void wait_forever(plat::Event* e) { plat::wait_event(e, plat::WAIT_FOREVER); }

unsigned run_simulation_worker(void*) {
    for (;;) {
        wait_forever(sim_go_event);
        // The done and half events are cleared before any work, so a pass 2 waiting on them blocks
        // until this frame's results exist.
        plat::reset_event(sim_done_event);
        plat::reset_event(sim_go_event);
        plat::reset_event(sim_half_event);
        const int64_t start = plat::perf_counter();
        if (worker_hooks.simulation_creatures) worker_hooks.simulation_creatures();
        // Released after creature animation, so pass 2 can draw particles and craft while ambient
        // particles and texture half 0 are still running.
        plat::set_event(sim_half_event);
        if (worker_hooks.simulation_particles) worker_hooks.simulation_particles();
        if (worker_hooks.level_texture_half) worker_hooks.level_texture_half(0);
        worker_frame_times.simulation = plat::perf_counter() - start;
        plat::set_event(sim_done_event);
    }
}

unsigned run_half_worker(void*) {
    for (;;) {
        wait_forever(half_go_event);
        plat::reset_event(half_done_event);
        plat::reset_event(half_go_event);
        const int64_t start = plat::perf_counter();
        // Half 1 of the level texture is made here, alongside the simulation worker's half 0.
        if (worker_hooks.level_texture_half) worker_hooks.level_texture_half(1);
        worker_frame_times.half = plat::perf_counter() - start;
        plat::set_event(half_done_event);
    }
}

// A pass 2 step under a base shader state of its own.
void with_base_shader(void (*step)()) {
    // The base state is pushed and popped even when the step is null.
    push_shader_state(0, 0, 0.0f, 0.0f);
    if (step) step();
    pop_shader_state();
}

void run_scene_pass_2() {
    // sim_half is awaited because the effect particles and craft are drawn from this frame's
    // animated creatures.
    wait_forever(sim_half_event);
    with_base_shader(worker_hooks.scene_pass_2_particles);
    if (worker_hooks.scene_pass_2_craft) worker_hooks.scene_pass_2_craft();
    with_base_shader(worker_hooks.scene_pass_2_mark_blobs);
    // The ambient particles wait for the whole simulation frame, which includes the ambient batch
    // pass.
    wait_forever(sim_done_event);
    with_base_shader(worker_hooks.scene_pass_2_ambient);
    // The blended effects draw the level texture. sim_done has already covered half 0, and this
    // wait covers half 1.
    wait_forever(half_done_event);
    int32_t v = current_shader_state.effects_prog_value;
    // The blended step runs under the current effects program value, flagged on only when that
    // value is nonzero.
    push_shader_state(v, v != 0 ? 1 : 0, 0.0f, 0.0f);
    if (worker_hooks.scene_pass_2_blended) worker_hooks.scene_pass_2_blended();
    pop_shader_state();
}

unsigned run_scene_worker(void*) {
    for (;;) {
        // Ready is set before waiting, so the main thread's wait for it passes once the previous
        // pass has ended.
        plat::set_event(scene_ready_event);
        wait_forever(scene_go_event);
        plat::reset_event(scene_ready_event);
        plat::reset_event(scene_go_event);
        // The ship is moved into its zone's frame around either pass and moved back before done is
        // signalled.
        if (worker_hooks.ship_to_zone_local) worker_hooks.ship_to_zone_local();
        const int64_t start = plat::perf_counter();
        if (render_phase == 1) {
            worker_frame_times.scene_stepping = 0;
            reset_scene_part_times();
            if (worker_hooks.scene_pass_1) worker_hooks.scene_pass_1();
            // The player stepping inside pass 1 is taken out of the recording time. For example, a
            // 5 ms pass with 2 ms of stepping records 3 ms.
            worker_frame_times.scene_recording = plat::perf_counter() - start - worker_frame_times.scene_stepping;
            worker_frame_times.pass_recording[1] = worker_frame_times.scene_recording;
        } else if (render_phase == 2) {
            run_scene_pass_2();
            worker_frame_times.pass_recording[2] = plat::perf_counter() - start;
            // Pass 2's time is added to pass 1's, so scene_recording holds the frame's total.
            worker_frame_times.scene_recording += worker_frame_times.pass_recording[2];
        }
        if (render_phase == 1 || render_phase == 2) worker_frame_times.pass_ops[render_phase] = queue_length.load();
        if (worker_hooks.ship_to_world) worker_hooks.ship_to_world();
        plat::set_event(scene_done_event);
    }
}

}  // namespace

void start_worker_threads() {
    // All eight events exist before any thread starts, so no worker waits on a missing event.
    plat::Event** events[8] = {&sim_go_event,  &sim_done_event, &half_go_event,  &half_done_event,
                               &sim_half_event, &scene_go_event, &scene_done_event, &scene_ready_event};
    for (plat::Event** e : events) *e = plat::create_event(true, false);
    set_scene_done_event(scene_done_event);
    scene_worker = plat::create_thread(run_scene_worker, nullptr, false);
    simulation_worker = plat::create_thread(run_simulation_worker, nullptr, false);
    half_worker = plat::create_thread(run_half_worker, nullptr, false);
    // All three creations are tried first, and any failure then ends the process with its own exit
    // place.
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
        // Processors 2, 3 and 1 are skipped when one of them is the main thread's.
        if (p.processor != main_thread_processor) plat::set_thread_processor(p.thread, p.processor);
    }
}

void start_worker_frame() {
    // The done events are cleared before the go events, so pass 2 never sees the previous frame's
    // signals.
    plat::reset_event(sim_done_event);
    plat::reset_event(sim_half_event);
    plat::reset_event(half_done_event);
    plat::set_event(sim_go_event);
    plat::set_event(half_go_event);
}

void run_recorded_scene_pass(int32_t pass) {
    load_software_state_from_gl();
    float saved[16];
    for (int i = 0; i < 16; ++i) saved[i] = current_matrix[i];
    // The matrix is saved first, because the replay changes GL state and the modelview matrix is
    // reloaded from the copy afterwards.
    wait_forever(scene_ready_event);
    deferred_draw_mode = 1;
    reset_render_pass();
    // render_phase must be written before scene_go, since the scene worker reads it as soon as it
    // wakes.
    render_phase = pass;
    plat::set_event(scene_go_event);
    const int64_t start = plat::perf_counter();
    replay_render_queue();
    if (pass == 1 || pass == 2) worker_frame_times.pass_replay[pass] = plat::perf_counter() - start;
    // Cleared after the replay returns, so the next pass starts with done unset.
    plat::reset_event(scene_done_event);
    deferred_draw_mode = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);
}

namespace {

// The origin subtracted by move_ship_to_zone_frame, kept so that move_ship_to_world_frame adds
// back the same amounts.
float ship_zone_origin[2];

bool zone_drawn(const World& w, int32_t k) {
    // A zone is drawn only when it is active, shown and present in its slot.
    return w.zone_states[k].active && w.zone_states[k].shown && w.zone_slots[k] != nullptr;
}

void draw_zone_passes(World* w) {
    // Every drawn zone first gets a pre-pass, then a main pass with its ship flag, and the two
    // loops are timed separately.
    const int64_t start = plat::perf_counter();
    for (int32_t k = 0; k < zone_count; ++k)
        if (zone_drawn(*w, k)) draw_zone_pass(w->zone_slots[k], 1, 0, 1);
    const int64_t mains = plat::perf_counter();
    worker_frame_times.zone_pre_passes = mains - start;
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_drawn(*w, k)) continue;
        const uint8_t ship_zone = w->zone_states[k].holds_player;
        end_expired_platform_clears(w->zone_slots[k]);
        draw_zone_pass(w->zone_slots[k], 1, ship_zone, 0);
        if (!ship_zone) continue;
        open_render_job();  // with the frame's jobs used up the beams are dropped; they fire all the same
        // Target markers are drawn and fired only in the zone that holds the player.
        fire_target_markers(w, draw_target_markers(*w));
        close_render_job(job_lines, 1, 0);
    }
    worker_frame_times.zone_main_passes = plat::perf_counter() - mains;
}

void record_snapshot_points(const World& w) {
    const Zone* z = find_zone(w.ship.pose.ship_zone);
    // Seed 0 is used when the ship's zone is not found.
    record_snapshot_grid_job(&model_library, frame_counter, z ? z->header.seed : 0);
}

// The craft pass of every drawn zone; the ship's zone then drains the platforms near the ship,
// in the zone's frame.
void run_craft_pass() {
    World* w = world_ref;
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_drawn(*w, k)) continue;
        Zone* z = w->zone_slots[k];
        // The zone frame wraps both the craft pass and the platform drain.
        begin_zone_frame(z);
        draw_zone_craft_pass(z);
        if (w->zone_states[k].holds_player) update_platforms_near_player(z);
        end_zone_frame();
    }
}

void draw_free_marks() {
    World* w = world_ref;
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_drawn(*w, k)) continue;
        for (const MarkEntry& e : w->mark_ring.entries[k])
            if (e.in_use && !e.keyed) draw_mark_blob(&e, true);
    }
}

void run_effect_particles() { run_particle_pass(&effect_particles, 0, 0, 1); }
void run_ambient_particles() { run_particle_pass(&ambient_particles, 1, 0, 1); }
void run_blended_effects() { draw_blended_effects(&model_library.level_texture); }
// Every 50th frame the creature set is animated with its flag set.
void animate_creatures() { animate_creature_set(&world_ref->creature_set, frame_counter % 50u == 0); }

}  // namespace

void read_eye_position(float out[3]) {
    out[0] = eye_position.x;
    out[1] = eye_position.y;
    out[2] = eye_position.z;
}

void move_ship_to_zone_frame() {
    World* w = world_ref;
    PlayerShip& s = w->ship;
    // The flag is cleared first, so with the ship outside the zones the return path leaves it
    // unset. For example, origin (100, 40) moves the ship at (130, 50) to (30, 10).
    s.pose.in_zone_frame = 0;
    if (w->ship_outside_zones) return;
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = w->zone_slots[k];
        if (!w->zone_states[k].active || !w->zone_states[k].holds_player || !z) continue;
        ship_zone_origin[0] = z->header.origin[0];
        ship_zone_origin[1] = z->header.origin[1];
        s.pose.ship_position.x -= ship_zone_origin[0];
        s.pose.ship_position.y -= ship_zone_origin[1];
        s.pose.in_zone_frame = 1;
    }
}

void move_ship_to_world_frame() {
    World* w = world_ref;
    PlayerShip& s = w->ship;
    // Nothing changes unless move_ship_to_zone_frame actually moved the ship.
    if (w->ship_outside_zones || !s.pose.in_zone_frame) return;
    s.pose.ship_position.x += ship_zone_origin[0];
    s.pose.ship_position.y += ship_zone_origin[1];
    s.pose.in_zone_frame = 0;
}

void run_scene_pass_1_body() {
    World* w = world_ref;
    // In infection mode the craft are handed over before any zone is drawn.
    if (game_mode == GameMode::infection) hand_over_craft(w);
    draw_zone_passes(w);
    record_snapshot_points(*w);
    const int64_t start = plat::perf_counter();
    step_player_on_scene_worker(w);
    worker_frame_times.scene_stepping = plat::perf_counter() - start;
}

// Fills every worker hook except level_texture_half, which set_subsystem_hooks sets itself.
void set_worker_pass_hooks() {
    worker_hooks.ship_to_zone_local = move_ship_to_zone_frame;
    worker_hooks.ship_to_world = move_ship_to_world_frame;
    worker_hooks.scene_pass_1 = run_scene_pass_1_body;
    worker_hooks.scene_pass_2_particles = run_effect_particles;
    worker_hooks.scene_pass_2_craft = run_craft_pass;
    worker_hooks.scene_pass_2_mark_blobs = draw_free_marks;
    worker_hooks.scene_pass_2_ambient = run_ambient_particles;
    worker_hooks.scene_pass_2_blended = run_blended_effects;
    worker_hooks.simulation_creatures = animate_creatures;
    worker_hooks.simulation_particles = run_ambient_batch_pass;
}
