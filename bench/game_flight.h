// The scripted flight of the game-frame benchmarks and the pipeline-statistics queries they
// count with.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

// The frame of the flight that scripted_keys answers for.
inline uint32_t script_frame = 0;

// The flight: Up all the way; Left for 40 frames, then Right for 40; space every 10th frame;
// weapon 0 (right shift) from frame 0, weapon 1 (left shift) from frame 60, in turns of 120.
inline int16_t scripted_keys(int vk) {
    const uint32_t f = script_frame;
    if (vk == plat::vk::UP) return int16_t(0x8000);
    if (vk == plat::vk::LEFT) return (f / 40) % 2 == 0 ? int16_t(0x8000) : 0;
    if (vk == plat::vk::RIGHT) return (f / 40) % 2 == 1 ? int16_t(0x8000) : 0;
    if (vk == plat::vk::SPACE) return f % 10 == 0 ? int16_t(0x8001) : 0;
    if (vk == plat::vk::RSHIFT) return f % 120 == 0 ? int16_t(0x8001) : 0;
    if (vk == plat::vk::LSHIFT) return f % 120 == 60 ? int16_t(0x8001) : 0;
    return 0;
}

// The query entry points, loaded once; false when the renderer lacks pipeline statistics.
struct QueryCalls {
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC result = nullptr;

    bool load() {
        const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!names || !std::strstr(names, "GL_ARB_pipeline_statistics_query")) return false;
        gen = reinterpret_cast<PFNGLGENQUERIESPROC>(plat::gl_proc_address("glGenQueries"));
        begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(plat::gl_proc_address("glBeginQuery"));
        end = reinterpret_cast<PFNGLENDQUERYPROC>(plat::gl_proc_address("glEndQuery"));
        result = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(plat::gl_proc_address("glGetQueryObjectui64v"));
        return gen && begin && end && result;
    }
};
