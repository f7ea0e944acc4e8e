/*
 * Resolves a request for a library object (style, group, index) to one display list plus the x and
 * y scale that stretch that object's stored bounds to a requested width and height, then calls the
 * list. The two public drawers share that lookup and differ only in whether the scale is left on
 * the current matrix or undone by a push and pop around the call.
 */
#include "models/library_objects.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"

namespace {

// The list to call and the scale that fits its bounds to the requested size.
struct ObjectCall {
    float sx, sy;
    int32_t list_id;
};

ObjectCall resolve_object(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index, float w, float h) {
    // impostor_list_ids has seven rows, so any style outside 0..6 is pulled to the nearest end: 7
    // draws as 6.
    style = std::clamp(style, 0, 6);
    // Group wraps mod 7 and index mod 150 into one flat slot: group 8, index 151 gives 1 * 150 + 1
    // = 151.
    const int32_t k = (group % library_groups) * library_group_objects + index % library_group_objects;
    const RectRecord& r = lib->object_bounds[k];
    const float width = rect_width(r);
    const float height = rect_height(r);
    // Style 0 reads the full list back out of the two-level table at the same group and index;
    // styles 1..6 read the flat impostor row.
    const int32_t id = style == 0 ? lib->object_list_ids[k / library_group_objects][k % library_group_objects]
                                  : lib->impostor_list_ids[style][k];
    // Requested size over stored size: a 2-wide bound drawn at w 0.15 gives sx 0.075. The z scale
    // is left at 1 by both drawers.
    return ObjectCall{w / width, h / height, id};
}

}  // namespace

void draw_library_object(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index, float w, float h) {
    const ObjectCall c = resolve_object(lib, style, group, index, w, h);
    scale_matrix(c.sx, c.sy, 1.0f);
    call_display_list(c.list_id);
}

void draw_library_object_pop(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index, float w,
                             float h) {
    const ObjectCall c = resolve_object(lib, style, group, index, w, h);
    push_matrix();
    scale_matrix(c.sx, c.sy, 1.0f);
    call_display_list(c.list_id);
    pop_matrix();
}
