#include "objects/mark_blobs.h"

void build_blob_display_lists(World*) {}

void draw_mark_blob(const MarkEntry*, bool) {}
