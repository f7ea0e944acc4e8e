// What the shell hands the layers below it: every table of upward calls is set whole by the
// program's start-up wiring, the model library's sound effect goes to deck A, and every list the
// folders below draw through holds a list once the start-up has built them.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "app/app_window.h"
#include "app/start_up.h"
#include "audio/audio_hooks.h"
#include "audio/deck.h"
#include "game/craft_death.h"
#include "game/game_frame.h"
#include "game/zone_build.h"
#include "gl/render_replay.h"
#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "models/model_hooks.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "objects/platform_body.h"
#include "scene/zone_maze_build.h"
#include "support/gl_fixture.h"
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

class ShellListWiring : public gltest::GlProgramTest {};

// The lists and list builders the folders below the shell draw through and cannot make
// themselves, cleared and then set again by the program's own start-up steps: every table the
// shape library's build fills (the discs the island tips, the HUD and the craft stamp, the logo
// among them), the vector font's two sets of glyph lists, the loading screen's disc (the shape
// library's once built), and the maze list builders the level build compiles through.
TEST_F(ShellListWiring, StartUpSetsEveryListTheFoldersBelowDrawThrough) {
    for (const ShapeBuildStep& step : shape_build_steps)
        for (int32_t i = 0; step.ids && i < step.id_count; ++i) step.ids[i] = 0;
    font_list_bases[0] = font_list_bases[1] = 0;
    zone_list_builders = ZoneListBuilders{};

    build_startup_data();
    set_subsystem_hooks();

    int32_t tables = 0;
    for (const ShapeBuildStep& step : shape_build_steps) {
        if (!step.ids) continue;
        ++tables;
        for (int32_t i = 0; i < step.id_count; ++i) {
            EXPECT_NE(step.ids[i], 0) << step.table << "[" << i << "]";
            EXPECT_TRUE(glIsList(GLuint(step.ids[i]))) << step.table << "[" << i << "]";
        }
    }
    EXPECT_EQ(tables, shape_build_step_count - 1) << "every step but the random offsets fills lists";
    for (int32_t set = 0; set < 2; ++set) {
        EXPECT_NE(font_list_bases[set], 0) << "font set " << set;
        for (int32_t g : {0, font_glyph_count - 1})
            EXPECT_TRUE(glIsList(GLuint(font_list_bases[set] + g))) << "font set " << set << " glyph " << g;
    }
    EXPECT_EQ(loading_disc_list(), disc_list[0]);
    EXPECT_EQ(zone_list_builders.begin_zone_maze_build, &begin_zone_maze_build);
    EXPECT_EQ(zone_list_builders.draw_or_build_zone_maze, &draw_or_build_zone_maze);
}

}  // namespace
