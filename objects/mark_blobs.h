// Mark blobs: the lists drawn for the mark ring.
#pragma once

struct World;

// Compiles the mark blob display lists.
void build_blob_display_lists(World* w);
