// The three worker threads and the per-frame hand-offs between them and the game frame.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The processor the main thread keeps to; a worker preferring it runs anywhere instead.
constexpr int main_thread_processor = 1;

// Manual-reset events, created once at start-up in this order.
extern plat::Event* sim_go_event;
extern plat::Event* sim_done_event;
extern plat::Event* half_go_event;
extern plat::Event* half_done_event;
extern plat::Event* sim_half_event;
extern plat::Event* scene_go_event;
extern plat::Event* scene_done_event;
extern plat::Event* scene_ready_event;

// The three workers, named "scene worker", "sim worker" and "half worker"; never ended.
extern plat::Thread* scene_worker;
extern plat::Thread* simulation_worker;
extern plat::Thread* half_worker;

extern int32_t render_phase;  // 1 or 2 while the scene worker records a pass

// Creates the eight events, starts the three workers (exits 1909, 2909, 3909 when a thread
// cannot be made). The particle pool lock (hud/particle_pools.h) needs no set-up.
void start_worker_threads();

// Game frame: wakes the simulation and half workers for this frame. Their done events of
// the previous frame are reset first, so pass 2 never sees them.
void start_worker_frame();
// Game frame: one recorded scene pass (p = 1 or 2), replayed on the main thread while the
// scene worker records it.
void run_recorded_scene_pass(int32_t pass);

// What each worker does in a frame. The scene passes and the simulation steps call their
// subsystems through these hooks; an unset hook does nothing.
struct WorkerHooks {
    void (*scene_pass_1)() = nullptr;         // pass 1 body (zones, markers, craft, lifts)
    void (*scene_pass_2_particles)() = nullptr;   // effect particles, under a base shader state
    void (*scene_pass_2_craft)() = nullptr;       // craft pass, with no state of its own
    void (*scene_pass_2_mark_blobs)() = nullptr;  // under a base shader state
    void (*scene_pass_2_ambient)() = nullptr;    // after the simulation worker is done
    void (*scene_pass_2_blended)() = nullptr;    // after the half worker is done
    void (*ship_to_zone_local)() = nullptr;   // before a pass
    void (*ship_to_world)() = nullptr;        // after a pass
    void (*simulation_creatures)() = nullptr;
    void (*simulation_particles)() = nullptr;
    void (*level_texture_half)(int half) = nullptr;
};
extern WorkerHooks worker_hooks;

// What the workers spent on the last frame, in performance-counter ticks: the scene worker
// recording (the zone passes of pass 1 and all of pass 2, its waits included) and stepping
// (the ship, craft and lifts of pass 1), and the simulation worker's whole frame. Each is
// written by its worker before the event that ends its part of the frame.
struct WorkerFrameTimes {
    int64_t scene_recording;
    int64_t scene_stepping;
    int64_t simulation;
    int64_t half;  // the half worker's share of the level textures
    // Per scene pass (index 1 and 2): the worker's recording (pass 1 without the stepping), the
    // main thread's replay (until the worker is done and every op is drawn) and the ops recorded.
    int64_t pass_recording[3];
    int64_t pass_replay[3];
    uint32_t pass_ops[3];
    // Pass 1's recording by kind of zone pass: pre-passes, main passes (with the target markers).
    int64_t zone_pre_passes;
    int64_t zone_main_passes;
};
extern WorkerFrameTimes worker_frame_times;

// The game's pass bodies and simulation steps into worker_hooks (start-up).
void set_worker_pass_hooks();
// The camera eye for the replay's eye uniforms.
void read_eye_position(float out[3]);

// The pass bodies, reached by tests on their own.
void move_ship_to_zone_frame();
void move_ship_to_world_frame();
void run_scene_pass_1_body();
