// What each craft kind does to and for the ship and under fire, beside its motion
// (game/craft_motion.cpp): one row per kind.
#pragma once

#include <cstdint>

#include "world/craft_records.h"

struct CraftKindRules {
    CraftKind kind;
    bool vulnerable;         // hits wear its health (a forced weapon hit kills any kind)
    bool beams;              // a beam event starts its beam action, and the beam hurts the ship
    bool marks_bridges;      // its impacts leave marks and sounds on bridges
    int32_t contact_damage;  // the ship's health lost on touching it (with the hurt sound)
};

constexpr CraftKindRules craft_kind_rows[] = {
    {CraftKind::wanderer, true, false, true, 0},
    {CraftKind::beamer, false, true, true, 0},
    {CraftKind::absorbable, true, true, false, 0},
    {CraftKind::chaser, true, true, false, 15},
    {CraftKind::fleer, true, false, false, 500},  // only the strong fleer's look hurts
    {CraftKind::attractor, true, false, false, 0},  // its touch takes wind and a bomb instead
    {CraftKind::platform_ring, false, false, false, 150},
    {CraftKind::shot, false, false, false, 0},
};

// The row of a kind; null for an empty slot and the player's (they flash on no hit either).
constexpr const CraftKindRules* find_craft_kind_rules(CraftKind kind) {
    for (const CraftKindRules& r : craft_kind_rows)
        if (r.kind == kind) return &r;
    return nullptr;
}
