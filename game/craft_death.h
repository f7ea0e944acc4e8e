// A destroyed craft's death as its drawer plays it through: the death a destroyer left pending
// starts (a burst death sends a particle ring where the craft is drawn, lowered by what it has
// sunk), counts its frames, and when it has run out the craft is rewarded and its respawn frame
// set.
#pragma once

#include <cstdint>

struct Craft;

// Frames a burst death runs before its reward (a quiet death runs none).
constexpr int32_t burst_death_length = 10;

// Scene worker, second pass. draw_craft calls it (through ObjectHooks) for every craft it does
// not hide, culled or not, after the hit ring and before the object column, so the reward comes
// in the draw that ends the death and its random draws keep their place. Writes death_pending,
// death_animating, death_frame, death_length and respawn_frame; the reward is
// award_craft_destruction's.
void play_craft_death_through(Craft* craft);

// Drawn frames a craft that lost its support sinks before it dies.
constexpr int32_t craft_sink_frames = 60;

// A dying craft's drawn frame: it sinks by its counter (1, 2, ... 60, faster each frame); the
// frame after the sixtieth sets its health to 0, so the next step takes it out of play and the
// respawn brings it back. The player's slot never sinks.
void sink_dying_craft(Craft* craft);

// The craft's position replaced by the mean of its recent positions (the whole ring once it is
// full, else the entries filled so far, none before the first), kept within one radius of where
// it was. The player's slot keeps its position.
void average_recent_positions(Craft* craft);

// Both, in that order: draw_craft calls it (through ObjectHooks) on every frame it draws the
// craft, not when the craft is culled or hidden. Writes dying_counter, sink_offset, health and
// position; takes no random draw.
void settle_drawn_craft(Craft* craft);
