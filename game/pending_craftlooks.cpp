/*
 * Defines the craft-destruction reward call with a body that does nothing.
 */
#include "game/pending_craftlooks.h"

void award_craft_destruction(Craft*) {}
