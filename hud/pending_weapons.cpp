/*
 * The wavy line strip emitter's body is empty; calls append nothing.
 */
#include "hud/pending_weapons.h"

void emit_wavy_line_strip(const float*, const float*, const float*, float, const Landscape*, bool) {}
