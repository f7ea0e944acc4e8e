// What the shell hands the layers below it: the model library's sound effect goes to deck A,
// the object drawers get every play operation they call.
#include <gtest/gtest.h>

#include "app/app_window.h"
#include "audio/deck.h"
#include "game/craft_death.h"
#include "models/object_library.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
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

TEST(ModelHooks, StartUpSetsEveryHookOfTheObjectDrawers) {
    object_hooks = ObjectHooks{};
    set_subsystem_hooks();
    EXPECT_TRUE(object_hooks_complete(object_hooks));
    EXPECT_EQ(object_hooks.play_craft_death_through, &play_craft_death_through);
}

}  // namespace
