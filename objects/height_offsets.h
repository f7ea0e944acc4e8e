// The z levels at which bodies, walls, craft parts, markers and scene layers stand relative to
// the ground plane z = 0. Set before main runs and never written afterwards.
#pragma once

extern float height_offset_base;      // 0
extern float height_offset_plus_5;    // base + 5
extern float height_offset_plus_10;   // base + 10
extern float height_offset_minus_5;   // base - 5
extern float height_offset_minus_20;  // base - 20
