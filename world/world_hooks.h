// What world/ calls in the program above it: the object renderers' platform body and the
// shell's frame between freed zones. The shell sets the whole table at start-up; a call
// through an unset member does nothing.
#pragma once

struct Outline;

// Draws a platform's body into the list being compiled (objects/platform_body.h).
using PlatformBodyDrawer = void (*)(Outline* outline, bool call_list, bool tint, const float colour[3],
                                    bool tall_sides, bool centre_object, bool second_list, bool edge_lines);

struct WorldHooks {
    // Outline body lists; unset, they stay empty.
    PlatformBodyDrawer draw_platform_body = nullptr;
    // Run before each zone slot is freed: one window message taken off the queue, a black frame.
    void (*release_frame)() = nullptr;
};

extern WorldHooks world_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool world_hooks_complete(const WorldHooks& h) {
    static_assert(sizeof(WorldHooks) == 2 * sizeof(void (*)()), "a new member is checked here too");
    return h.draw_platform_body && h.release_frame;
}
