// Object renderers that the zone passes call; until they land here they are declared, and
// defined empty in pending_zonepass.cpp.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct LevelTexture;
struct Platform;

void draw_platform(Platform* platform);
// Appends one blended-effect slot; the GL name is own_name when use_own_name is set, else the
// level texture's name A or B by the parity of texture_select. Returns the slot's index.
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed);
