// The shader programs' cost at start-up: the compile and link of the three programs and the
// family programs, one fragment-only program compiled and linked alone for scale, and the
// first draw with each fragment-only program, where the driver translates it to machine code
// (a cost the game pays the first time it draws with that program). RUNS (3) runs, each in a
// fresh window and context; the driver's shader cache may serve the later ones.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_shader_programs [RUNS]
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/app_bench.h"
#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/shader_programs.h"
#include "platform/platform.h"

namespace {

double ms_since(int64_t start) { return 1e3 * seconds_since(start); }

// A quad over the viewport, drawn and finished.
double first_draw_ms(GLhandleARB program) {
    const int64_t t = plat::perf_counter();
    ext::glUseProgramObjectARB(program);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glFinish();
    ext::glUseProgramObjectARB(0);
    return ms_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    for (int run = 0; run < runs; ++run) {
        plat::WindowHandle window = plat::create_window("quelb shader bench", false);
        if (!window || !plat::create_gl_context(window)) {
            std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
            return 1;
        }
        if (load_gl_entry_points(nullptr) != 0) return 1;
        glViewport(0, 0, 256, 256);
        ShaderSources sources;
        load_shader_sources(&sources);

        int64_t t = plat::perf_counter();
        build_shader_programs(sources);
        glFinish();
        const double build = ms_since(t);

        t = plat::perf_counter();
        const GLhandleARB shader = ext::glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
        ext::glShaderSourceARB(shader, 1, &sources.fragment, &sources.fragment_length);
        ext::glCompileShaderARB(shader);
        const GLhandleARB alone = ext::glCreateProgramObjectARB();
        ext::glAttachObjectARB(alone, shader);
        ext::glLinkProgramARB(alone);
        glFinish();
        const double one = ms_since(t);

        const double generic_draw = first_draw_ms(program_table[1]);
        double family_draws = 0.0;
        for (GLhandleARB p : family_programs) family_draws += first_draw_ms(p);
        if (run == 0) std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        std::printf("run %d: three programs and %d family programs built %7.1f ms; one fragment-only program alone "
                    "%6.1f ms\n       first draw: generic program %6.1f ms, all family programs %6.1f ms\n",
                    run + 1, family_program_count, build, one, generic_draw, family_draws);
        plat::destroy_window(window);
    }
    return 0;
}
