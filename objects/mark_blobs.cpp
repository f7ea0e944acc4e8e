#include "objects/mark_blobs.h"

void build_blob_display_lists(World*) {}
