// What the shell hands the model library: its sound effect goes to deck A.
#include <gtest/gtest.h>

#include "app/app_window.h"
#include "audio/deck.h"
#include "models/object_library.h"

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

}  // namespace
