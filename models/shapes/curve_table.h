// The bent-curve table: 3,072 cubic Hermite pieces from the origin (8 start directions x 8
// end directions x 48 pieces), each with four line-strip lists and two arc-length parameter
// tables; chains of four pieces joined end to start; and the two chain list families.
#pragma once

#include <cstdint>

#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/model_library.h"

// Radians per direction step (not pi / 4).
constexpr float curve_direction_step = 0.785375f;
constexpr int32_t k_curve_measure_steps = 2000;
constexpr float k_curve_measure_step = 0.0005f;

// (cos(d x step), sin(d x step), 0).
Vec3 curve_direction(int32_t d);
// (start direction x 8 + end direction) x 48 + piece.
inline int32_t curve_slot_index(int32_t start_direction, int32_t end_direction, int32_t piece) {
    return (start_direction * 8 + end_direction) * 48 + piece;
}

Vec3 eval_hermite_point(const CurveSlot& slot, float t);

// The data steps of one slot, without GL: stores the four vectors, the two lengths and the
// arc-length tables. Returns the number of 3D table entries written (1..250); list 0 draws
// P0, the points at entries 1.. that number - 1, and P1.
int32_t measure_curve_slot(CurveSlot* slot, Vec3 p0, Vec3 p1, Vec3 t0, Vec3 t1);
// Compiles the four lists of a measured slot.
void compile_curve_slot_lists(CurveSlot* slot, int32_t entries_3d);
// One slot: store, progress 6060, measure, compile.
void build_curve_lists(CurveSlot* slot, Vec3 p0, Vec3 p1, Vec3 t0, Vec3 t1);

// Every slot's end points (7 draws for each of pieces 14..47, in slot order), then every
// slot measured in parallel. entries_3d receives measure_curve_slot's result per slot.
void prepare_curve_table(ModelLibrary* library, int32_t* entries_3d);
// prepare_curve_table, then each slot's lists in slot order after progress 6060.
void build_curve_table(ModelLibrary* library);

// The four pieces of a pose from `start`, each scaled by `scale`, with their lists of the
// level; through the GL command layer, so it also records.
void draw_curve_chain(const ModelLibrary* library, const CurveChainPose& pose, Vec3 start, Vec3 scale,
                      int32_t level);
// For level 0..3 and variant 0..19 (a, pose of pieces 0..13) or 0..47 (b, pieces 0..47):
// one list of a fresh pose each (8 draws).
void build_curve_chain_lists_a(ModelLibrary* library);
void build_curve_chain_lists_b(ModelLibrary* library);

// The point at chain parameter t (0..4): start, the scaled end points of the whole pieces
// before it, and the scaled point of the piece it lies in. A fraction after the fourth piece
// names no piece and adds nothing. Pure.
Vec3 eval_curve_chain_point(const ModelLibrary* library, Vec3* out, const CurveChainPose& pose, float t,
                            Vec3 scale, Vec3 start);
