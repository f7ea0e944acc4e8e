// The body of a platform or hub outline. Build mode (list_mode clear) emits the body into the
// display list being compiled (main thread, deferred drawing off, GL calls go straight into
// the list) and appends the outline's Items to its zone; list mode calls one compiled body
// list.
#pragma once

struct Outline;

// The outline's drawing options under the body's names: height = top_height, circular =
// round, has_top = top_rim, has_base = ray_top, ground_spiral = helix_line, has_ramp =
// helix_band, ramp_height = helix_top, ramp_steps = helix_pitch, quad_stack = charge_style,
// pad = blocked, pad_kind = block_kind, crown = hub_marker, rim_items = bent, fence_ring =
// lift_ring, floor_disc = show_top; near and far body lists are list_ids[0] and [1], the top
// and base lists [2] and [3].
void draw_platform_body(Outline* outline, bool list_mode, bool plain_floor, const float colour[3], bool tall_bands,
                        bool top_object, bool far, bool corner_lines);

// Blended lookup into a 100 x 100 grid spread over x_a..x_b, y_a..y_b with cell (0, 0) at
// (x_b, y_b): the cell under the point mixed with its right, upper and diagonal neighbours.
void sample_zone_colour_grid(const float (*grid)[3], float x, float y, float out[3], float x_a, float x_b, float y_a,
                             float y_b);
