// Services of the zone scene that the object renderers use. The scene lies above this folder:
// the shell sets the hooks at start-up; tests set their own.
#pragma once

#include <cstdint>

struct World;

struct ObjectSceneHooks {
    // The frustum test: adds the World's draw_origin to the point in place; true when the
    // sphere is in view (always while culling is off). Unset: everything is in view.
    bool (*sphere_in_frustum)(World* w, float point[3], float radius) = nullptr;
    // A lighting preset, recorded (execute clear, while recording) or applied at once, with the
    // arguments of the scene's apply_lighting_preset. Unset: no preset is applied.
    void (*lighting_preset)(World* w, int32_t type, float centre[3], const float second_point[3], float radius,
                            int32_t seed, const float colour[3], uint8_t execute) = nullptr;
};

extern ObjectSceneHooks object_scene_hooks;

inline bool test_object_sphere_in_view(World* w, float point[3], float radius) {
    return object_scene_hooks.sphere_in_frustum ? object_scene_hooks.sphere_in_frustum(w, point, radius) : true;
}
