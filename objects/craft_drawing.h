// Craft drawing: one craft by its look, with the timers that belong to its picture (the appear
// animation after a respawn, the hit ring, the line effect). The craft pass of a drawn zone
// calls draw_craft on the scene worker for each craft in index order, recording, with the
// zone's frame on the matrix stack and the World's draw_origin at the zone's origin.
#pragma once

#include <cstdint>

struct Craft;
struct World;

// Farther than this from the eye a craft is culled.
constexpr float craft_eye_limit = 8000.0f;

// 0 up to 500 from the eye, then one class per 500 units, 5 beyond 2500.
int32_t craft_distance_class(float distance);

// Set by an audit: the object columns that lie outside the view are recorded all the same,
// their queue entries [first, end) logged here (at most hidden_column_capacity a frame).
constexpr int32_t hidden_column_capacity = 1024;
struct HiddenColumnLog {
    bool record_hidden = false;
    int32_t count = 0;
    uint32_t spans[hidden_column_capacity][2];
};
extern HiddenColumnLog hidden_column_log;

// Draws one craft and runs its picture's timers: writes its scale, appear-animation and
// hit-ring fields; the craft is drawn lowered by its sink_offset (its view test takes its own
// height). Play state changes only in the game's rules that it calls through object_hooks:
// when the craft is in view, before anything is drawn, settle_drawn_craft (game/craft_death.h:
// a dying craft's sinking and its end, the position settled on the recent ones); for every
// craft it does not hide, culled or not: after the look, count_craft_action_frame
// (game/craft_motion.h: the line action's timer and its end, told whether the line and the
// craft were drawn); after the hit ring, play_craft_death_through (game/craft_death.h: the death
// fields, the reward and the respawn frame), before the object column.
void draw_craft(Craft& craft);

// The look selected by craft_appearance at the current matrix (the zone frame raised by the
// bob), for distance class L and the seed of the craft's zone. Look 4 ends the process.
void draw_craft_look(Craft& craft, int32_t distance_class, int32_t zone_seed);
