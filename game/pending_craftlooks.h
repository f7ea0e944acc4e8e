// The reward the craft drawer asks for when a craft's death has played through, declared
// here until the craft hits are written.
#pragma once

struct Craft;

// Score, the craft's reward and its pickups.
void award_craft_destruction(Craft* craft);
