// What the shell hands the model library: its sound effect goes to deck A.
#include <gtest/gtest.h>

#include "app/app_window.h"
#include "audio/deck.h"
#include "models/object_library.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "scene/lighting.h"
#include "world/world.h"

namespace {

TEST(ModelHooks, ObjectLibrarySoundPlaysEffect15OnDeckA) {
    set_subsystem_hooks();
    clear_sfx_frame(&deck_a);
    clear_sfx_frame(&deck_b);
    play_object_library_sound();
    for (int32_t id = 0; id < SFX_IDS; ++id) {
        EXPECT_EQ(deck_a.sfx_played_this_frame[id], id == 15 ? 1 : 0) << id;
        EXPECT_EQ(deck_b.sfx_played_this_frame[id], 0) << id;
    }
    clear_sfx_frame(&deck_a);
}

TEST(ModelHooks, ObjectDrawersGetTheFrustumTestTheRewardAndTheLighting) {
    object_hooks = ObjectHooks{};
    set_subsystem_hooks();
    ASSERT_NE(object_hooks.test_sphere_in_frustum, nullptr);
    EXPECT_NE(object_hooks.award_craft_destruction, nullptr);
    EXPECT_EQ(object_hooks.apply_lighting_preset, &apply_lighting_preset);
    const uint8_t saved = world.culling_off;
    world.culling_off = 1;
    float point[3] = {1.0e7f, 0.0f, 0.0f};
    EXPECT_TRUE(object_hooks.test_sphere_in_frustum(&world, point, 1.0f)) << "everything passes while culling is off";
    world.culling_off = saved;
}

}  // namespace
