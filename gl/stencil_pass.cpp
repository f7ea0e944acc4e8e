// Stencil pass and backdrop.
#include "gl/stencil_pass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "gl/view_state.h"

namespace {

void mask_prologue() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
}

void mask_writing() {
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilMask(1);
}

void mask_epilogue() {
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_STENCIL_TEST);
}

void stippled_mask() {
    mask_prologue();
    GLubyte pattern[32 * 4];
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b) pattern[row * 4 + b] = (row & 1) ? 0xAA : 0x00;
    mask_writing();
    glPolygonStipple(pattern);
    glEnable(GL_POLYGON_STIPPLE);
    const Vec3 white{1.0f, 1.0f, 1.0f};
    draw_backdrop_gradient(white, white, white, white);
    glDisable(GL_POLYGON_STIPPLE);
    mask_epilogue();
    glPopAttrib();
}

void textured_mask(int32_t code, uint32_t texture, const Vec3 p[4]) {
    static const float coords[4][4][2] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
        {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
    };
    mask_prologue();
    glEnable(GL_ALPHA_TEST);
    gl_texture_on();
    glBindTexture(GL_TEXTURE_2D, texture);
    mask_writing();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(coords[code - 1][i][0], coords[code - 1][i][1]);
        glVertex3f(p[i].x, p[i].y, p[i].z);
    }
    glEnd();
    mask_epilogue();
    gl_texture_off();
    glDisable(GL_ALPHA_TEST);
    glPopAttrib();
}

// Window point (x, y) at the depth of the eye-space point (0, 0, -5), back to eye space.
void unproject_at_eye_depth(double x, double y, double out[3]) {
    GLint vp[4] = {view_viewport[0], view_viewport[1], view_viewport[2], view_viewport[3]};
    // GLU leaves its outputs unwritten when the matrices are singular: start them at 0.
    double wx = 0.0, wy = 0.0, depth = 0.0;
    out[0] = out[1] = out[2] = 0.0;
    gluProject(0.0, 0.0, -5.0, view_modelview_matrix, view_projection_matrix, vp, &wx, &wy, &depth);
    gluUnProject(x, y, depth, view_modelview_matrix, view_projection_matrix, vp, &out[0], &out[1],
                 &out[2]);
}

// A quad at a's depth from corner a to corner b: colour `from` along a's row, `to` along b's.
void draw_gradient_band(const double a[3], const double b[3], Vec3 from, Vec3 to) {
    glBegin(GL_QUADS);
    glColor3f(from.x, from.y, from.z);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], a[1], a[2]);
    glColor3f(to.x, to.y, to.z);
    glVertex3d(b[0], b[1], a[2]);
    glVertex3d(a[0], b[1], a[2]);
    glEnd();
}

}  // namespace

void run_stencil_pass(int32_t code, uint32_t texture, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    if (!gl_calls_allowed()) return;
    const Vec3 p[4] = {p0, p1, p2, p3};
    if (code >= 1 && code <= 4) {
        textured_mask(code, texture, p);
    } else if (code == 0 || (code >= 5 && code <= 99)) {
        stippled_mask();
    } else if (code == 100) {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(0, 0, 0, 0);
        glClear(GL_STENCIL_BUFFER_BIT);
        mask_writing();
    } else if (code == 101) {
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glPopAttrib();
    } else if (code == 102) {
        glDisable(GL_STENCIL_TEST);
        stippled_mask();
    }
}

void draw_backdrop_gradient(Vec3 top, Vec3 ignored, Vec3 bottom, Vec3 edge) {
    if (!gl_calls_allowed()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    keep_view_state();

    const double w = viewport_width;
    const double h = viewport_height;
    double P[3], Q[3], R[3], S[3];
    // The top edge on the window's top border (not one row lower), so the top row is covered.
    unproject_at_eye_depth(0.0, h, P);
    unproject_at_eye_depth(w, h - 1.0 - 0.5 * h, Q);
    unproject_at_eye_depth(0.0, 0.5 * h, R);
    unproject_at_eye_depth(w, -2.0, S);

    draw_gradient_band(P, Q, top, edge);
    draw_gradient_band(R, S, bottom, edge);

    glPopMatrix();
}
