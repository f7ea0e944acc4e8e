/*
 * The wave line effect's body is empty; calls append nothing.
 */
#include "hud/pending_platforms.h"

void emit_wave_line_effect(const float*, const float*, int32_t) {}
