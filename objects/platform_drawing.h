// Platform drawing: one Platform of a zone per call, by its type, on the scene worker inside
// a recorded pass. Besides drawing it carries out the platform's side of play: it pushes the
// ship off repelling platforms, expires their cleared state, runs the pulses that flag or kill
// craft and request dome sprites, respawns pool craft and marks landscape cells.
// Play state it changes: the ship's position (pushed to a repelling or guarded pad's rim), the
// platform's cleared, triggered and pulse fields; craft only through the game's operations of
// object_hooks, each at its place among the drawer's random draws: flag_craft_touching_circle
// (an emitter pad's pulse), kill_craft_inside_circle (a sphere pad's pulse) and
// respawn_next_pool_craft (an infected island's tentacles, towards the ship).
#pragma once

#include <cstdint>

struct ModelLibrary;
struct Platform;

void draw_platform(Platform* platform);

// branching_list_ids bank 1 when bank_selector is 1, else bank 2: [kind][variant mod 30];
// kind 0..4.
void call_branching_list(const ModelLibrary* library, int32_t kind, int32_t variant, int32_t bank_selector);
// Sets the colour, then calls ribbon_chain_list_ids[level clamped 0..7][chain mod 8][variant mod 20].
void call_ribbon_chain_list(const ModelLibrary* library, int32_t level, int32_t chain, int32_t variant,
                            const float colour[3]);
// A texture_ids slot of the six interference pairs: 11 + 2 (k mod 6), + 1 with `second`; k is
// `value` with use_given, else the next random value.
int32_t pick_paired_texture_slot(bool second, bool use_given, int32_t value);

