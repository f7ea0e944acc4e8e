// Whether the game played a sound effect on deck A this frame, by its name.
#pragma once

#include <cstdint>

#include "audio/deck.h"

inline int sfx_played(SoundEffectId id) { return deck_a.sfx_played_this_frame[static_cast<int32_t>(id)]; }
