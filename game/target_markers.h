// The goal mode's target markers and their beams: a drawer that aims and draws, and the step
// that carries out what the beams reached.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct World;

// What the firing marker's beams reached in a frame, as the drawer aimed them.
struct TargetFiring {
    int32_t marker = -1;  // the firing marker's index in World::target_markers; -1: none fires
    int32_t bridge = -1;  // the live bridge the beams reach in the marker's zone; -1: open space
    Vec2 end{};           // where beams into open space end (zone-local)
};

// Scene worker, pass 1, after the main pass of the ship's zone, inside an open render job:
// every active marker as a disc; the marker of the ship's zone that the ship is within 20 of
// fires sixteen beams along the ship's heading, to the first bridge they cross or into open
// space (a spinning object and converging particles at the end). Changes no play record;
// returns what the beams reached.
TargetFiring draw_target_markers(const World& w);
// Right after draw_target_markers, so its random draws follow the drawer's: the point force
// is cleared, then set at the beams' end when they reach open space; a bridge they reach is
// worn (5 per level + 20, within 33..100) and at zero destroyed with a sound, a music jump
// (unless an action is pending) and a retrigger on deck A.
void fire_target_markers(World* w, const TargetFiring& firing);
