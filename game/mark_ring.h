// Placing and releasing the marks of a zone's ring.
#pragma once

#include <cstdint>

struct MarkEntry;
struct MarkRing;

// Copies `mark` into a slot of its zone's ring from the cursor on: free marks overwrite the
// oldest free ones, keyed marks replace keyed ones only once the zone holds 200. A mark that
// finds no slot in one turn of the ring is dropped (false).
bool add_mark_to_ring(MarkRing* ring, const MarkEntry& mark);
// Frees slot `slot` of zone `zone`, taking it out of the key index when keyed.
void release_ring_mark(MarkRing* ring, int32_t slot, int32_t zone);
