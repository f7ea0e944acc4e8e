// Craft from their templates: filling a slot, the patrol paths, a single respawn, the copy
// used when a craft changes hands, and the event queue.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/craft_records.h"

// Clears the play state, draws the seed (clamped 1..32767), copies the template and gives the
// craft the patrol path of its shape (the path's draws).
void init_craft_from_template(Craft* craft, const ZoneActor& actor);
// Shapes 1..5 follow a looping path; any other shape leaves the path empty.
void assign_craft_path(Craft* craft, int32_t shape);
// Nothing while the death effect runs or for a pooled craft.
void respawn_craft(Craft* craft, bool random_spot, const RectRecord& rect, Vec2 point, float height);
// Everything but the path's loop flag, current key, finished flag and current event.
void copy_craft(Craft* destination, const Craft& source);
// Into the first slot that is not pending; dropped when all seven are.
void queue_craft_event(Craft* craft, const CraftEvent& event);
