// The rules of play that object drawers call in the game above them, where a rule must keep its
// place among the drawing's random draws. The shell sets every member at start-up; while one is
// unset its call does nothing (no play record is touched).
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct Landscape;
struct Platform;
struct Zone;

struct ObjectHooks {
    // The next craft of the zone's pool placed at the point (selector 0: kind 7).
    void (*respawn_next_pool_craft)(Zone* zone, const float point[3], const float direction[2], float speed,
                                    const float heading[2], int32_t kind_selector) = nullptr;
    // A pulse's frame of an emitter pad (craft held) or a sphere pad (craft killed), on a
    // zone-local circle (game/platform_rules.h).
    void (*run_holding_pulse)(Zone* zone, Platform* platform, Vec2 centre, float radius) = nullptr;
    void (*run_killing_pulse)(Zone* zone, Platform* platform, Vec2 centre, float radius) = nullptr;
    // A craft's line action counted by its frames: whether the line and the craft were drawn
    // (game/craft_motion.h).
    void (*count_craft_action_frame)(Craft* craft, bool line_drawn, bool craft_drawn) = nullptr;
    // A craft's death played through, its reward and respawn frame (game/craft_death.h).
    void (*play_craft_death_through)(Craft* craft) = nullptr;
    // A drawn craft's frame: a dying craft sinks, a craft settles on its recent positions
    // (game/craft_death.h).
    void (*settle_drawn_craft)(Craft* craft) = nullptr;
    // The ship kept off a repelling pad or a code box (game/platform_rules.h).
    void (*push_ship_off_platform)(const Platform& platform) = nullptr;
    // The landscape cell under a point marked (game/platform_rules.h).
    void (*mark_ground_under)(Landscape* landscape, Vec2 point) = nullptr;
};

extern ObjectHooks object_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool object_hooks_complete(const ObjectHooks& h) {
    static_assert(sizeof(ObjectHooks) == 8 * sizeof(void (*)()), "a new member is checked here too");
    return h.respawn_next_pool_craft && h.run_holding_pulse && h.run_killing_pulse && h.count_craft_action_frame &&
           h.play_craft_death_through && h.settle_drawn_craft && h.push_ship_off_platform && h.mark_ground_under;
}
