// LineBuffer effects the weapons work calls before the effects are written here.
#pragma once

struct Landscape;

// Two intertwined wavy dashed lines from `start` along `vector` at `base_height`, lying on the
// landscape with `follow_landscape`; appended to the caller's open render job.
void emit_wavy_line_strip(const float start[2], const float vector[2], const float colour[3], float base_height,
                          const Landscape* landscape, bool follow_landscape);
