// What the shell hands the layers below it: every table of upward calls is set whole by the
// program's start-up wiring, and the model library's sound effect goes to deck A.
#include <gtest/gtest.h>

#include "app/app_window.h"
#include "audio/audio_hooks.h"
#include "audio/deck.h"
#include "game/craft_death.h"
#include "game/game_frame.h"
#include "gl/render_replay.h"
#include "hud/loading_screen.h"
#include "models/model_hooks.h"
#include "models/object_library.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "objects/platform_body.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

TEST(ModelHooks, ObjectLibrarySoundPlaysTheLaunchEffectOnDeckA) {
    set_subsystem_hooks();
    clear_sfx_frame(&deck_a);
    clear_sfx_frame(&deck_b);
    play_object_library_sound();
    for (int32_t id = 0; id < SFX_IDS; ++id) {
        EXPECT_EQ(deck_a.sfx_played_this_frame[id], id == int32_t(SoundEffectId::launch) ? 1 : 0) << id;
        EXPECT_EQ(deck_b.sfx_played_this_frame[id], 0) << id;
    }
    clear_sfx_frame(&deck_a);
}

// One row per table a lower folder calls upward through: how to clear it and its own check.
struct HookTableRow {
    const char* table;
    void (*clear)();
    bool (*complete)();
};

const HookTableRow hook_table_rows[] = {
    {"ReplayHooks", [] { replay_hooks = ReplayHooks{}; }, [] { return replay_hooks_complete(replay_hooks); }},
    {"ModelHooks", [] { model_hooks = ModelHooks{}; }, [] { return model_hooks_complete(model_hooks); }},
    {"WorldHooks", [] { world_hooks = WorldHooks{}; }, [] { return world_hooks_complete(world_hooks); }},
    {"AudioHooks", [] { audio_hooks = AudioHooks{}; }, [] { return audio_hooks_complete(audio_hooks); }},
    {"LoadingScreenHooks", [] { loading_screen_hooks = LoadingScreenHooks{}; },
     [] { return loading_screen_hooks_complete(loading_screen_hooks); }},
    {"ObjectHooks", [] { object_hooks = ObjectHooks{}; }, [] { return object_hooks_complete(object_hooks); }},
    {"GameFrameHooks", [] { game_frame_hooks = GameFrameHooks{}; },
     [] { return game_frame_hooks_complete(game_frame_hooks); }},
};

TEST(ModelHooks, StartUpSetsEveryMemberOfEveryTableBelowTheShell) {
    for (const HookTableRow& row : hook_table_rows) {
        row.clear();
        EXPECT_FALSE(row.complete()) << row.table << " reads as set when cleared";
    }
    set_subsystem_hooks();
    for (const HookTableRow& row : hook_table_rows) EXPECT_TRUE(row.complete()) << row.table;
    EXPECT_EQ(object_hooks.play_craft_death_through, &play_craft_death_through);
    EXPECT_EQ(object_hooks.settle_drawn_craft, &settle_drawn_craft);
    EXPECT_EQ(world_hooks.draw_platform_body, &draw_platform_body);
}

}  // namespace
