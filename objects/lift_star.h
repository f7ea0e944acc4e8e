// Lift bodies and the lift's drawing: a body is a star of two to five arms, each a spiral cluster of library objects and a
// banded post, with a broken ring and two flat spirals, spanning the unit disc and unit height.
#pragma once

#include <cstdint>

#include "math/vector_math.h"
#include "models/model_library.h"

// Draws one body into the list being compiled (main thread, recording off): level 0..7
// coarsens it, seed 0..32767 picks the arms, the object group and the doodles. Takes one draw
// per floor-spiral step.
void draw_lift_star_shape(const ModelLibrary* lib, Vec3 position, Vec3 scale, int32_t level, int32_t seed);

struct Lift;

// Scene worker, pass 1, right after step_lift (game/lifts.h): the lift at its stop, or at its
// path's point while it rides (sized between its two stops' radii), in its current stop's
// zone's frame, recorded; culled by its sphere, its level by the eye distance. Changes nothing.
void draw_lift(const Lift& lift);

// 20 shapes x 8 levels into lift_list_ids[shape][level]: shape s keyed by the seeded value of
// s. Exit 9499 when a list is already open. The shell hands it to the model library's build.
void compile_lift_display_lists(ModelLibrary* lib);
