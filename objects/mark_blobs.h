// Mark blobs: the lists drawn for the mark ring.
#pragma once

struct World;
struct MarkEntry;

// Compiles the mark blob display lists.
void build_blob_display_lists(World* w);
// Draws one ring entry as a blob of its kind and size class, at its zone's origin when asked.
void draw_mark_blob(const MarkEntry* entry, bool with_origin);
