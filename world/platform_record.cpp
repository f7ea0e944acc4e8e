/*
 * Resets platform and appendage records, giving each its random draws, and builds or frees the
 * heap appendage a platform owns. attach_platform_appendage must run after the outline is built,
 * since its parts stand on the outline's segments.
 */
#include "world/platform_record.h"

#include <new>

#include "platform/platform.h"

Platform* init_platform(Platform* p) {
    *p = Platform{};
    init_outline(&p->outline);
    p->seed = take_random_int();
    return p;
}

PlatformAppendage* init_platform_appendage(PlatformAppendage* a) {
    *a = PlatformAppendage{};
    // A draw of 7 gives 7 % 3 = 1, so a period of 1 * 5 + 5 = 10.
    a->launch_period = (take_random_int() % 3) * 5 + 5;
    return a;
}

void attach_platform_appendage(Platform* p) {
    const Outline& o = p->outline;
    if (o.segment_count == 0) plat::fatal_exit(plat::ExitPlace::appendage_without_segments);
    if (p->appendage != nullptr) plat::fatal_exit(plat::ExitPlace::appendage_attached_twice);
    PlatformAppendage* a = new (std::nothrow) PlatformAppendage;
    if (a == nullptr) plat::fatal_exit(plat::ExitPlace::appendage_not_allocated);
    // The appendage is stored on the platform before its parts are filled; the platform owns it
    // until free_platform_appendage.
    p->appendage = init_platform_appendage(a);
    const int32_t n = take_random_int() % 10 + 3;
    a->part_count = n;
    for (int32_t i = 0; i < n; ++i) {
        make_curve_pose48(&a->parts[i]);
        // Each part starts at a random segment's start point, raised to 20, and takes the outline
        // radius as its scale.
        const int32_t s = take_random_int() % o.segment_count;
        a->part_anchor[i][0] = o.segments[s].start.x;
        a->part_anchor[i][1] = o.segments[s].start.y;
        a->part_anchor[i][2] = 20.0f;
        a->part_scale[i][0] = a->part_scale[i][1] = o.radius;
        a->part_scale[i][2] = 0.0f;
    }
}

void free_platform_appendage(Platform* p) {
    delete p->appendage;
    p->appendage = nullptr;
}

int32_t shell_pad_chain_shape(const Platform& p) {
    constexpr int32_t shapes = 20;
    if (static_cast<float>(p.seed) / 32767.0f >= 0.25f) return -1;
    // Keeps a negative seed in range: seed -7 gives (-7 % 20 + 20) % 20 = 13.
    return ((p.seed % shapes) + shapes) % shapes;
}
