// The play operations that object drawers call in the game above them. The shell sets every
// member at start-up; while one is unset its call does nothing (no craft is touched).
#pragma once

#include <cstdint>

struct Craft;
struct Zone;

struct ObjectHooks {
    // The next craft of the zone's pool placed at the point (selector 0: kind 7).
    void (*respawn_next_pool_craft)(Zone* zone, const float point[3], const float direction[2], float speed,
                                    const float heading[2], int32_t kind_selector) = nullptr;
    void (*kill_craft_inside_circle)(Zone* zone, const float centre[2], float radius) = nullptr;
    void (*flag_craft_touching_circle)(Zone* zone, const float centre[2], float radius) = nullptr;
    // A craft's death played through, its reward and respawn frame (game/craft_death.h).
    void (*play_craft_death_through)(Craft* craft) = nullptr;
};

extern ObjectHooks object_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool object_hooks_complete(const ObjectHooks& h) {
    static_assert(sizeof(ObjectHooks) == 4 * sizeof(void (*)()), "a new member is checked here too");
    return h.respawn_next_pool_craft && h.kill_craft_inside_circle && h.flag_craft_touching_circle &&
           h.play_craft_death_through;
}
