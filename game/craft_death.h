// A destroyed craft's death as its drawer plays it through: the death a destroyer left pending
// starts (a burst death sends a particle ring), counts its frames, and when it has run out the
// craft is rewarded and its respawn frame set.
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
