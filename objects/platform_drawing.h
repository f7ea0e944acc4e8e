// Platform drawing: one Platform of a zone per call, by its type, on the scene worker inside
// a recorded pass. The play that must keep its place among the drawing's random draws runs as
// the game's rules, called through object_hooks:
// - push_ship_off_platform (first, for every platform that is not empty): the ship's position;
// - run_holding_pulse (an emitter pad's running pulse, drawn frames only): craft held, the
//   platform's animating and anim_step;
// - run_killing_pulse (a sphere pad's running pulse, drawn frames only): craft killed, the
//   platform's animating and anim_step;
// - respawn_next_pool_craft (an infected island's tentacles, towards the ship): a pool craft;
// - mark_ground_under (an island's beam pair and tentacle parts): a landscape cell marked.
// What the drawers change besides is drawing's own: particles, dome sprite requests, a cleared
// island's growth counter, the beam pair's wave.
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

