// How craft are killed and what a kill gives: weapon and wind hits, the bomb's blast, the
// circles of pulsing platforms, projectiles against craft and platforms, floor blobs, and the
// reward when the death effect ends.
#pragma once

#include <cstdint>

#include "math/vector_math.h"
#include "world/craft_records.h"

struct Craft;
struct Platform;
struct Zone;

// Marks a craft dead at once and asks the drawer for the death effect of `style`.
void kill_craft(Craft* craft, CraftDeathStyle style);
// Nothing for a dead craft. `kill` with a weapon hit kills whatever the kind.
void apply_hit_to_craft(Craft* craft, CraftHitType hit_type, int32_t damage, Vec2 push, bool kill);
// Craft within the radius (plus their own) die; with `hubs` the hubs in reach go down, with
// `bridges` the bridges and crossings in reach. Zone-local centre.
void apply_bomb_blast(Zone* zone, Vec2 centre, float radius, bool bridges, bool hubs);
// Craft wholly inside the circle die.
void kill_craft_inside_circle(Zone* zone, Vec2 centre, float radius);
// Craft touching the circle are held: their next move is cancelled.
void flag_craft_touching_circle(Zone* zone, Vec2 centre, float radius);
// Shots over marked ground die; fleers and shots kill craft of other
// kinds near them. The player's slot is never shot.
void resolve_projectile_craft(Zone* zone, bool with_player, int32_t player_slot);
// A shot touching an infected platform clears one of its parts and dies.
void craft_hits_platform(Craft* craft, Platform* platform, int32_t segment, Zone* zone);
// Goal mode: craft low over a blob cell of the maze grid lose their health.
void kill_craft_on_blob_cells(Zone* zone);
// The reward of a destroyed craft: its pickup for the player and the markers it drops.
void award_craft_destruction(Craft* craft);
