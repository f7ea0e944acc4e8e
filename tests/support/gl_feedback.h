// GL test support: what a display list draws, read back through GL's feedback mode as
// primitives with their vertices in window coordinates and their colours.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace gltest {

struct FeedbackVertex {
    float x, y, z;     // window coordinates
    float rgba[4];
};

struct FeedbackPrimitive {
    GLenum kind;  // GL_POINTS, GL_LINES (a line or a reset line) or GL_POLYGON
    std::vector<FeedbackVertex> vertices;
};

// Projection glOrtho(-half_xy, half_xy, -half_xy, half_xy, -half_z, half_z); identity model-view.
inline void load_ortho_view(double half_xy, double half_z) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half_xy, half_xy, -half_xy, half_xy, -half_z, half_z);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs `draw` in feedback mode (GL_3D_COLOR, RGBA) and returns the primitives it produced,
// or an empty list when the buffer of `capacity` floats overflows.
inline std::vector<FeedbackPrimitive> capture_feedback(const std::function<void()>& draw, int capacity = 1 << 20) {
    std::vector<GLfloat> buffer(static_cast<size_t>(capacity));
    glFeedbackBuffer(capacity, GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> out;
    if (n < 0) return out;
    auto vertex = [&](GLint* i) {
        FeedbackVertex v;
        v.x = buffer[*i];
        v.y = buffer[*i + 1];
        v.z = buffer[*i + 2];
        for (int c = 0; c < 4; ++c) v.rgba[c] = buffer[*i + 3 + c];
        *i += 7;
        return v;
    };
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[i++]);
        FeedbackPrimitive p{};
        if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
            token == GL_COPY_PIXEL_TOKEN) {
            p.kind = GL_POINTS;
            p.vertices.push_back(vertex(&i));
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            p.kind = GL_LINES;
            p.vertices.push_back(vertex(&i));
            p.vertices.push_back(vertex(&i));
        } else if (token == GL_POLYGON_TOKEN) {
            p.kind = GL_POLYGON;
            const GLint count = GLint(buffer[i++]);
            for (GLint k = 0; k < count; ++k) p.vertices.push_back(vertex(&i));
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        } else {
            break;
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace gltest
