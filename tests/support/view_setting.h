// What the view tests of view/culling.h answer in a drawer test: the frustum planes and the eye
// are set to let spheres through or not, and put back with culling_off and draw_origin when the
// setting goes out of scope.
#pragma once

#include <algorithm>
#include <cstring>

#include "view/culling.h"
#include "world/world.h"

namespace viewtest {

class ViewSetting {
public:
    ViewSetting() {
        std::memcpy(planes_, frustum_planes, sizeof planes_);
        std::copy(world.draw_origin, world.draw_origin + 3, origin_);
        eye_ = eye_position;
        culling_off_ = world.culling_off;
        std::fill(world.draw_origin, world.draw_origin + 3, 0.0f);
        world.culling_off = 0;
        show_all();
    }
    ~ViewSetting() {
        std::memcpy(frustum_planes, planes_, sizeof planes_);
        std::copy(origin_, origin_ + 3, world.draw_origin);
        eye_position = eye_;
        world.culling_off = culling_off_;
    }
    ViewSetting(const ViewSetting&) = delete;
    ViewSetting& operator=(const ViewSetting&) = delete;

    // Every sphere is in view.
    void show_all() { set_all(0.0f, 0.0f, 0.0f, 1.0f); }
    // Only spheres wider than `radius` reach the view.
    void show_wider_than(float radius) { set_all(0.0f, 0.0f, 0.0f, -radius); }
    void hide_all() { show_wider_than(1e30f); }
    // One plane across `axis` at `at`: with sign +1 a sphere is seen while centre + radius
    // passes `at`, with sign -1 while centre - radius stays below it.
    void cut_at(int axis, float sign, float at) {
        show_all();
        float* p = frustum_planes[0];
        p[0] = p[1] = p[2] = 0.0f;
        p[axis] = sign;
        p[3] = -sign * at;
    }
    // The eye straight above a zone-local point (draw_origin 0), `distance` from it.
    void put_eye_above(float x, float y, float z, float distance) { eye_position = Vec3{x, y, z + distance}; }

private:
    void set_all(float a, float b, float c, float d) {
        for (float* p : frustum_planes) p[0] = a, p[1] = b, p[2] = c, p[3] = d;
    }
    float planes_[6][4];
    float origin_[3];
    Vec3 eye_;
    uint8_t culling_off_;
};

}  // namespace viewtest
