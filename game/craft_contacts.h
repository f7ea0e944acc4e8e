// Craft against craft: the bounce of approaching pairs on their planned moves, the swept pass
// that stops each move at its first contact, and the separation of craft that still overlap.
// The player's slot is moved only by its own move.
#pragma once

#include <cstdint>

struct Craft;
struct Zone;

// Separates every overlapping pair; a craft that took part in a contact stays put for the
// rest of the pass.
void contact_craft_pairs(Zone* zone, Craft* craft, int32_t count, int32_t player_slot, bool with_player);
// Pushes a and b apart by their overlap (a fixed craft is not moved, its partner takes the
// whole overlap); whether they overlapped.
bool collide_craft_pair(Craft* a, Craft* b, bool a_fixed, bool b_fixed);
void bounce_craft_pairs(Zone* zone, bool with_player, int32_t player_slot);
void collide_craft_swept(Zone* zone, bool with_player, int32_t player_slot);
