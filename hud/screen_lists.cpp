// Screen-anchored list drawing.
#include "hud/screen_lists.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/view_state.h"
#include "models/shapes/shape_library.h"

namespace {

// Keeps the view: from GL when drawing at once; while recording the modelview is the
// identity just loaded and the projection and viewport stay as the camera kept them.
void keep_view() {
    // Drawing at once reads the view from GL; while recording, only the modelview is written and
    // the kept projection and viewport are used.
    if (drawing_at_once()) {
        keep_view_state();
        return;
    }
    // i % 5 == 0 hits indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so this is the
    // identity just loaded.
    for (int i = 0; i < 16; ++i) view_modelview_matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

}  // namespace

void begin_window_anchor(float fx, float fy, double eye_depth, float out[3]) {
    select_modelview_matrix();
    push_matrix();
    load_identity_matrix();
    keep_view();
    double wx = 0.0, wy = 0.0, wz = 0.0;
    // Projecting the eye-space point (0, 0, -eye_depth) gives only its window depth wz; the window
    // x and y are not used.
    gluProject(0.0, 0.0, -eye_depth, view_modelview_matrix, view_projection_matrix, view_viewport,
               &wx, &wy, &wz);
    const double px = double(float(viewport_width) * fx);
    // Window y counts from the bottom, so fy from the top is flipped: a height of 600 with fy 0.25
    // gives 599 - 150 = 449.
    const double py = double(float(viewport_height - 1) - float(viewport_height) * fy);
    double ox = 0.0, oy = 0.0, oz = 0.0;
    // Unprojecting at wz puts the anchor at the same depth as (0, 0, -eye_depth) for any window
    // point.
    gluUnProject(px, py, wz, view_modelview_matrix, view_projection_matrix, view_viewport, &ox, &oy,
                 &oz);
    out[0] = float(ox);
    out[1] = float(oy);
    out[2] = float(oz);
}

void draw_list_at_screen_point(int32_t list_id, float fx, float fy) {
    float a[3];
    begin_window_anchor(fx, fy, screen_list_eye_depth, a);
    translate_matrix(a[0], a[1], a[2]);
    call_display_list(list_id);
    // Pops the matrix that begin_window_anchor pushed.
    pop_matrix();
}

void draw_list_on_screen(float sx, float sy, float sz, int32_t list_id, float fx, float fy,
                         float r, float g, float b) {
    float a[3];
    begin_window_anchor(fx, fy, screen_list_eye_depth, a);
    translate_matrix(a[0], a[1], a[2]);
    set_gl_color(r, g, b);
    // Scaling after the translation scales the list about its own origin at the anchor, not the
    // anchor offset.
    scale_matrix(sx, sy, sz);
    call_display_list(list_id);
    pop_matrix();
}

void draw_rotated_list_on_screen(float angle_degrees, float sx, float sy, float sz, float fx,
                                 float fy, float r, float g, float b) {
    float a[3];
    begin_window_anchor(fx, fy, screen_list_eye_depth, a);
    translate_matrix(a[0], a[1], a[2]);
    set_gl_color(r, g, b);
    // Rotating before scaling turns the arrow about the view axis through the anchor.
    rotate_matrix(angle_degrees, 0.0f, 0.0f, 1.0f);
    scale_matrix(sx, sy, sz);
    call_display_list(triangle_list[0]);
    pop_matrix();
}
