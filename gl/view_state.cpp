/*
 * Holds the viewport size and the last modelview, projection and viewport that keep_view_state
 * reads from GL.
 */
#include "gl/view_state.h"

#include <GL/gl.h>

int32_t viewport_width = 0, viewport_height = 0;
double view_modelview_matrix[16], view_projection_matrix[16];
int32_t view_viewport[4];

void keep_view_state() {
    glGetDoublev(GL_MODELVIEW_MATRIX, view_modelview_matrix);
    glGetDoublev(GL_PROJECTION_MATRIX, view_projection_matrix);
    glGetIntegerv(GL_VIEWPORT, view_viewport);
}
