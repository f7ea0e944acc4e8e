// Services of the folders above that the object drawers call: the view tests and lighting
// presets of the zone scene and the craft operations of play. The shell sets them at start-up;
// while one is unset its call does nothing (a sphere counts as seen, distances as 0, no preset
// is applied, no craft is touched).
#pragma once

#include <cstdint>

struct Craft;
struct World;
struct Zone;

struct ObjectHooks {
    // Each adds the World's draw_origin to the point in place.
    bool (*test_sphere_in_frustum)(World* w, float point[3], float radius) = nullptr;
    bool (*test_beyond_eye_distance)(World* w, float point[3], float limit) = nullptr;
    float (*get_eye_distance)(World* w, float point[3]) = nullptr;
    // 0 .. count - 1 by (eye distance - start) / step; the point is not changed.
    int32_t (*compute_distance_lod)(World* w, int32_t count, float start, float step, const float point[3]) = nullptr;
    // Play: the next craft of the zone's pool placed at the point (selector 0: kind 7).
    void (*respawn_next_pool_craft)(Zone* zone, const float point[3], const float direction[2], float speed,
                                    const float heading[2], int32_t kind_selector) = nullptr;
    void (*kill_craft_inside_circle)(Zone* zone, const float centre[2], float radius) = nullptr;
    void (*flag_craft_touching_circle)(Zone* zone, const float centre[2], float radius) = nullptr;
    // Score, reward and pickups of a craft whose death has played through.
    void (*award_craft_destruction)(Craft* craft) = nullptr;
    // The zone scene's apply_lighting_preset (a lit gate applies its preset).
    void (*apply_lighting_preset)(World* w, int32_t type, float centre[3], const float second_point[3], float radius,
                                  int32_t seed, const float colour[3], uint8_t execute) = nullptr;
};

extern ObjectHooks object_hooks;

inline bool view_sphere_in_frustum(World* w, float point[3], float radius) {
    return object_hooks.test_sphere_in_frustum ? object_hooks.test_sphere_in_frustum(w, point, radius) : true;
}
inline bool view_beyond_eye_distance(World* w, float point[3], float limit) {
    return object_hooks.test_beyond_eye_distance ? object_hooks.test_beyond_eye_distance(w, point, limit) : false;
}
inline float view_eye_distance(World* w, float point[3]) {
    return object_hooks.get_eye_distance ? object_hooks.get_eye_distance(w, point) : 0.0f;
}
inline int32_t view_distance_lod(World* w, int32_t count, float start, float step, const float point[3]) {
    return object_hooks.compute_distance_lod ? object_hooks.compute_distance_lod(w, count, start, step, point) : 0;
}
