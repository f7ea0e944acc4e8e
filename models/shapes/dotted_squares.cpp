// Dotted squares: outlines of the unit square made of random points, in eight densities.
#include <GL/gl.h>

#include "math/random_stream.h"
#include "models/shapes/shape_library.h"

void build_dotted_square_lists() {
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t j = 0; j < 20; ++j) {
            open_shape_list(&dotted_square_lists[k * 20 + j]);
            glBegin(GL_POINTS);
            // One point on each side per step: bottom, top, left, right.
            for (int32_t s = 0; s < 500; s += k + 1) {
                glVertex3f(take_random_signed(0.5f), -0.5f, 0.0f);
                glVertex3f(take_random_signed(0.5f), 0.5f, 0.0f);
                glVertex3f(-0.5f, take_random_signed(0.5f), 0.0f);
                glVertex3f(0.5f, take_random_signed(0.5f), 0.0f);
            }
            glEnd();
            close_shape_list();
        }
    }
}
