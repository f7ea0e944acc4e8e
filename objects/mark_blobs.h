// Mark blobs: the display lists a mark of the mark ring is made of, and the drawing of marks
// (free marks by the scene worker, keyed marks inside the drawing of their bridge, hub or
// platform).
#pragma once

#include <cstdint>

struct World;
struct MarkEntry;
struct MarkRing;

constexpr int32_t blob_classes = 8;
constexpr int32_t blobs_per_class = 32;

// First frame, main thread, recording off: compiles the ring's mark blob lists (class c holds
// 3 (c + 1) turned swarm pieces) and curve blob lists (5 (c + 1) bent-curve pieces), 8 x 32
// each. Takes no random draw. Exit 9499 when a display list is already open.
void build_blob_display_lists(World* w);

// Draws one mark of kind 1 or 2 (other kinds draw nothing) at its position, plus its zone's
// origin when asked, sized by its size class, unless its sphere is out of view: a depth-only
// or grey blob, a black curve blob and a coloured curve blob under the stencil test. Takes
// one draw for its colour once in view.
void draw_mark_blob(const MarkEntry* entry, bool with_origin);

// Draws every mark of the zone listed under the key, in the key index's order, without the
// zone's origin (the caller draws in the zone's frame). True when the zone has such a mark.
bool draw_marks_with_key(MarkRing* ring, int32_t key, int32_t zone_index);
