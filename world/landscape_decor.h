// What the landscape's decoration lists share: the list compile, the seeded-table look-ups
// and the drawing calls of the model library's composite tables. Used by the island and tile
// list builders only.
#pragma once

#include <cstdint>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/landscape.h"

namespace landscape_decor {

// Takes a new list into `slot` and compiles emit() into it (exit 9499 inside another list).
template <class Emit>
void compile_list(uint32_t* slot, Emit&& emit) {
    int32_t id = 0;
    open_shape_list(&id);
    *slot = static_cast<uint32_t>(id);
    emit();
    close_shape_list();
}

inline const SeededTable& table() { return model_library.seeded_table; }
// ST(a) and U(a) = ST(a) / 32767 for an unsigned key.
inline int32_t st(int64_t a) { return seeded_entry(table(), static_cast<uint32_t>(a)); }
inline float unit(int64_t a) { return unit_from_draw(st(a)); }
// The table read by position: (i mod 10) x 1000 + (j mod 1000).
inline int32_t table_at(int32_t i, int32_t j) { return table().values[(i % 10) * 1000 + j % 1000]; }
// A float product or sum formed in double and rounded back.
inline float in_double(double v) { return static_cast<float>(v); }

inline void object(int32_t style, int32_t group, int64_t index, float w, float h) {
    draw_library_object(&model_library, style, group, static_cast<int32_t>(index % library_group_objects), w, h);
}
inline void object_pop(int32_t style, int32_t group, int64_t index, float w, float h) {
    draw_library_object_pop(&model_library, style, group, static_cast<int32_t>(index % library_group_objects), w, h);
}
inline void call(int32_t list) { call_display_list(list); }
// A quarter turn about x after an eighth about z: the upright pieces.
inline void stand_up() {
    rotate_matrix(45.0f, 0.0f, 0.0f, 1.0f);
    rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
}

}  // namespace landscape_decor
