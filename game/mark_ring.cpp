/*
 * Keeps a ring of mark slots for each zone, with a cursor, a count of keyed marks and a key index
 * from key to slot. add_mark_to_ring scans at most one turn from the cursor. release_ring_mark
 * frees a slot and keeps the count and the index in step with it.
 */
#include "game/mark_ring.h"

#include "world/world.h"
#include "world/zone.h"

namespace {

// Once a zone holds this many keyed marks, new keyed marks replace old keyed ones.
constexpr int32_t keyed_mark_limit = 200;

}  // namespace

bool add_mark_to_ring(MarkRing* ring, const MarkEntry& mark) {
    const int32_t z = mark.zone->header.zone_index;
    const int32_t keyed = ring->keyed_counts[z];
    for (int32_t tries = 0; tries < mark_ring_slots; ++tries) {
        const int32_t s = ring->next_slots[z];
        MarkEntry& e = ring->entries[z][s];
        bool take = false;
        // A free slot is always taken. An unkeyed occupant is overwritten unless a keyed mark
        // arrives at the limit. A keyed occupant gives way only to a keyed mark at the limit.
        if (!e.in_use) take = true;
        else if (!e.keyed) take = !mark.keyed || keyed < keyed_mark_limit;
        else if (mark.keyed && keyed >= keyed_mark_limit) {
            release_ring_mark(ring, s, z);
            take = true;
        }
        // The cursor moves past every slot looked at, taken or not.
        ring->next_slots[z] = (s + 1) % mark_ring_slots;
        if (!take) continue;
        e = mark;
        e.in_use = 1;
        if (mark.keyed) {
            // Several slots may share one key, and release removes only the entry for its own
            // slot.
            ring->key_indexes[z].emplace(mark.key, s);
            ring->keyed_counts[z] += 1;
        }
        return true;
    }
    return false;
}

void release_ring_mark(MarkRing* ring, int32_t slot, int32_t z) {
    MarkEntry& e = ring->entries[z][slot];
    e.in_use = 0;
    if (!e.keyed) return;
    auto range = ring->key_indexes[z].equal_range(e.key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != slot) continue;
        ring->key_indexes[z].erase(it);
        break;
    }
    e.keyed = 0;
    ring->keyed_counts[z] -= 1;
}
