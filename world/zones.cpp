#include "world/zones.h"

#include <new>
#include <thread>

#include "models/model_library.h"
#include "platform/platform.h"
#include "world/world.h"
#include "world/zone.h"

void (*zone_release_frame_hook)() = nullptr;

namespace {

struct RecordReserve {
    std::thread maker;
    Zone* zones[zone_count] = {};
    int32_t zones_taken = zone_count;
};
// Never destroyed: a process that ends mid-build leaves no joinable thread to a destructor.
RecordReserve& reserve = *new RecordReserve;

void finish_reserve() {
    if (reserve.maker.joinable()) reserve.maker.join();
}

}  // namespace

void start_record_reserve() {
    release_record_reserve();
    reserve.zones_taken = 0;
    reserve.maker = std::thread([] {
        for (Zone*& z : reserve.zones) z = new (std::nothrow) Zone;
    });
}

void release_record_reserve() {
    finish_reserve();
    for (; reserve.zones_taken < zone_count; ++reserve.zones_taken) {
        delete reserve.zones[reserve.zones_taken];
        reserve.zones[reserve.zones_taken] = nullptr;
    }
}

void allocate_zones(World* w) {
    for (int32_t i = 0; i < zone_count; ++i) {
        show_model_progress(21);
        Zone* z = nullptr;
        if (reserve.zones_taken < zone_count) {
            finish_reserve();
            z = reserve.zones[reserve.zones_taken];
            reserve.zones[reserve.zones_taken++] = nullptr;
        }
        if (z == nullptr) z = new (std::nothrow) Zone;
        if (z != nullptr) construct_zone(z);
        w->zone_slots[i] = z;
        reset_zone_state(&w->zone_states[i]);
        if (z == nullptr) plat::fatal_exit(exit_zone_allocation);
    }
}

void free_zones(World* w) {
    for (Zone*& slot : w->zone_slots) {
        if (zone_release_frame_hook) zone_release_frame_hook();
        if (slot == nullptr) continue;
        destroy_zone(slot);
        delete slot;
        slot = nullptr;
    }
}

void release_world_at_exit(World* w) {
    // No frames at exit: the window may be gone before the exit handlers run.
    zone_release_frame_hook = nullptr;
    free_zones(w);
    destroy_mark_rings(&w->mark_ring);
    w->picked_keys.clear();
}

void destroy_world_at_exit() { release_world_at_exit(&world); }
