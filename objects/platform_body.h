// The body of a platform or hub outline. Build mode (list_mode clear) emits the body into the
// display list being compiled (main thread, deferred drawing off, GL calls go straight into
// the list) and appends the outline's Items to its zone; list mode calls one compiled body
// list.
#pragma once

struct Outline;

void draw_platform_body(Outline* outline, bool list_mode, bool plain_floor, const float colour[3], bool tall_bands,
                        bool top_object, bool far, bool corner_lines);

// Blended lookup into a 100 x 100 grid spread over x_a..x_b, y_a..y_b with cell (0, 0) at
// (x_b, y_b): the cell under the point mixed with its right, upper and diagonal neighbours.
void sample_zone_colour_grid(const float (*grid)[3], float x, float y, float out[3], float x_a, float x_b, float y_a,
                             float y_b);
