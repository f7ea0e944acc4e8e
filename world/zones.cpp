#include "world/zones.h"

#include <new>

#include "models/model_library.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/zone.h"

void allocate_zones(World* w) {
    for (int32_t i = 0; i < zone_count; ++i) {
        show_model_progress(progress_zone_allocation);
        Zone* z = new (std::nothrow) Zone;
        if (z != nullptr) construct_zone(z);
        w->zone_slots[i] = z;
        reset_zone_state(&w->zone_states[i]);
        if (z == nullptr) plat::fatal_exit(plat::ExitPlace::zone_not_allocated);
    }
}

namespace {

bool delete_zones(World* w, bool frames) {
    bool freed = false;
    for (Zone*& slot : w->zone_slots) {
        if (frames && world_hooks.release_frame) world_hooks.release_frame();
        if (slot == nullptr) continue;
        destroy_zone(slot);
        delete slot;
        slot = nullptr;
        freed = true;
    }
    return freed;
}

}  // namespace

void free_zones(World* w) {
    // The driver's display lists leave the heap full of small free blocks: hand their pages
    // back, or each level built after this one keeps the last one's memory resident.
    if (delete_zones(w, true)) plat::release_free_memory();
}

void release_world_at_exit(World* w) {
    // No frames at exit: the window may be gone before the exit handlers run.
    delete_zones(w, false);
    destroy_mark_rings(&w->mark_ring);
    w->picked_keys.clear();
}

void destroy_world_at_exit() { release_world_at_exit(&world); }
