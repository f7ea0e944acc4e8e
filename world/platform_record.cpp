#include "world/platform_record.h"

#include <new>

#include "platform/platform.h"

Platform* init_platform(Platform* p) {
    init_outline(&p->outline);
    p->emitter = p->charge_platform = 0;
    p->effect_end_frame = 0;
    p->cleared = p->collision_off = 0;
    p->type = PlatformType::none;
    p->contact_kind = 0;
    p->triggered = 0;
    p->coded = p->random_reaction = 0;
    p->code[0] = p->code[1] = p->code[2] = 0;
    p->size = p->wall_height = 0.0f;
    for (int k = 0; k < 3; ++k) p->colour[k] = p->colour_b[k] = 0.0f;
    p->animating = 0;
    p->anim_step = 0;
    p->charge = p->charge_limit = 0;
    p->wave_from[0] = p->wave_from[1] = p->wave_to[0] = p->wave_to[1] = 0.0f;
    p->wave_progress = 0.0f;
    p->appendage = nullptr;
    p->attached = p->on_bridge = p->on_hub = p->beam_pair = 0;
    p->attach_index = -1;
    p->beam_a[0] = p->beam_a[1] = p->beam_b[0] = p->beam_b[1] = 0.0f;
    p->island_index = -1;
    p->zone_index = -1;
    p->seed = take_random_int();
    p->anim_length = 10;
    return p;
}

PlatformAppendage* init_platform_appendage(PlatformAppendage* a) {
    for (CurveChain& c : a->parts) c = CurveChain{};
    for (int k = 0; k < appendage_part_capacity; ++k)
        for (int c = 0; c < 3; ++c) a->part_anchor[k][c] = a->part_scale[k][c] = 0.0f;
    a->part_count = 0;
    a->hits_left = a->hits_max = 50;
    a->launch_period = (take_random_int() % 3) * 5 + 5;
    return a;
}

void attach_platform_appendage(Platform* p) {
    const Outline& o = p->outline;
    if (o.segment_count == 0) plat::fatal_exit(plat::ExitPlace::appendage_without_segments);
    if (p->appendage != nullptr) plat::fatal_exit(plat::ExitPlace::appendage_attached_twice);
    PlatformAppendage* a = new (std::nothrow) PlatformAppendage;
    if (a == nullptr) plat::fatal_exit(plat::ExitPlace::appendage_not_allocated);
    p->appendage = init_platform_appendage(a);
    const int32_t n = take_random_int() % 10 + 3;
    a->part_count = n;
    for (int32_t i = 0; i < n; ++i) {
        make_curve_pose48(&a->parts[i]);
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
