// The title screen: its animated picture, texts and keys.
#include "app/title_screen.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "game/level_build.h"
#include "game/level_flow.h"
#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/readback_target.h"
#include "gl/render_queue.h"
#include "hud/text_items.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "models/textures/texture_upload.h"
#include "platform/platform.h"
#include "platform/std_thread.h"
#include "world/world.h"
#include "world/zones.h"

uint8_t title_fresh_pixels[512 * 512 * 4];
uint8_t title_feedback_pixels[512 * 512 * 4];
uint32_t title_texture_a, title_texture_b;
uint8_t title_first_frame = 1;

namespace {

const char title_name[] = "quelb";
const char title_notice[] = "quelb - a maze of formulas and music";
const char title_keys[] = "press f1 to start keyboard or f2 for gamepad - f10 to exit";
const char title_long_notice[] =
    "quelb - 2026 - by the quelb developers - during the game press f8 for quick help";

void add_title_item(const char* text, int32_t kind, float r, float g, float b, float x, float y,
                    float decay, float vx) {
    add_text_item(make_screen_text_item(text, kind, r, g, b, x, y, decay, vx));
}

// The low byte of trunc(t x 254.9), in double.
uint8_t title_byte(float t) { return uint8_t(truncate_to_int32(double(t) * 254.9)); }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// One row of both images; each pixel reads only its own previous feedback value.
void shade_title_row(int32_t i, float s) {
    const float y = float(i) / 512.0f;
    const float s3 = 3.0f * s, s7 = 7.0f * s;
    for (int32_t j = 0; j < 512; ++j) {
        const float x = float(j) / 512.0f;
        const float u = 7.0f * std::sin((x + s / 512.0f) * 6.283f);
        const float v = 5.0f * std::sin((u / 512.0f + y) * 6.283f);
        const float w = std::cos(std::sin(u) + v) + std::sin(s7 + u);
        const float p = std::sin(std::cos(v + s3) + v) + std::cos(u + s);
        const float q = std::cos(p + s7) + std::sin(w);
        const float k1 = std::sqrt(std::fabs(p) * std::fabs(w));
        const float k2 = std::sqrt(std::fabs(q) + k1);
        const float k3 = std::sqrt(k2 * k1);
        const float c1 = clamp01(k1), c2 = clamp01(k2), c3 = clamp01(k3);
        const int32_t e1 = title_byte(c2);
        const int32_t f1 = title_byte(std::pow((c1 + c2 + c3) / 3.0f, 10.0f));
        uint8_t* fresh = title_fresh_pixels + (i * 512 + j) * 4;
        uint8_t* back = title_feedback_pixels + (i * 512 + j) * 4;
        fresh[0] = fresh[1] = fresh[2] = uint8_t(255 - e1);
        fresh[3] = uint8_t(fade_border_alpha(i, j, 255 - f1));
        back[0] = uint8_t(255 - (title_byte(c1) + back[0]) / 2);
        back[1] = uint8_t(255 - (back[1] + e1) / 2);
        back[2] = uint8_t(255 - (title_byte(c3) + back[2]) / 2);
        back[3] = uint8_t(fade_border_alpha(i, j, 255 - (back[3] + f1) / 2));
    }
}

// The rows of one frame's images on helper threads that sleep between frames: the parallel
// loops' pool would spin for milliseconds after each frame's loop, taking processors from the
// renderer's threads. Rows are independent, so any split gives the same pixels. The helpers
// are never joined (they wait for the next frame when the process ends).
struct TitleRowCrew {
    std::mutex lock;
    std::condition_variable start, done;
    uint32_t round = 0;       // bumped for each frame's rows
    int32_t helpers = 0;      // threads made so far
    int32_t taking_part = 0;  // helpers that join the current round
    int32_t busy = 0;         // of them, still working
    float s = 0.0f;
    std::atomic<int32_t> next_row{0};
};
TitleRowCrew* row_crew = nullptr;

constexpr int32_t title_rows = 512;
constexpr int32_t rows_per_take = 8;

void shade_title_rows(TitleRowCrew* crew, float s) {
    for (;;) {
        const int32_t first = crew->next_row.fetch_add(rows_per_take, std::memory_order_relaxed);
        if (first >= title_rows) return;
        for (int32_t i = first; i < first + rows_per_take; ++i) shade_title_row(i, s);
    }
}

void title_row_helper(TitleRowCrew* crew, int32_t index) {
    plat::release_thread_processor();  // not confined with the main thread it came from
    uint32_t seen = 0;
    for (;;) {
        float s;
        {
            std::unique_lock<std::mutex> hold(crew->lock);
            crew->start.wait(hold, [&] { return crew->round != seen && index < crew->taking_part; });
            seen = crew->round;
            s = crew->s;
        }
        shade_title_rows(crew, s);
        std::lock_guard<std::mutex> hold(crew->lock);
        if (--crew->busy == 0) crew->done.notify_one();
    }
}

// Every row of both images for phase value s, on as many threads as the parallel loops use.
void shade_title_images(float s) {
    if (!row_crew) row_crew = new TitleRowCrew;
    TitleRowCrew* crew = row_crew;
    const int32_t wanted = std::max(0, omp_get_max_threads() - 1);
    while (crew->helpers < wanted) {
        plat::start_std_thread(plat::ExitPlace::title_row_helper_not_created, title_row_helper, crew, crew->helpers).detach();
        crew->helpers += 1;
    }
    {
        std::lock_guard<std::mutex> hold(crew->lock);
        crew->s = s;
        crew->next_row.store(0, std::memory_order_relaxed);
        crew->taking_part = wanted;
        crew->busy = wanted;
        crew->round += 1;
    }
    crew->start.notify_all();
    shade_title_rows(crew, s);
    std::unique_lock<std::mutex> hold(crew->lock);
    crew->done.wait(hold, [&] { return crew->busy == 0; });
}

void remake_texture_name(uint32_t* name, bool first) {
    if (!first) glDeleteTextures(1, name);
    glGenTextures(1, name);
}

// Step 5 of a title frame: ten scatters of library objects, seeds changing every 50 frames.
constexpr int32_t title_scatters = 10;

uint32_t scatter_seed(uint32_t j) { return ((frame_counter + 20u * j) / 50u + 33u * j) % 50u + 808u; }
uint32_t extra_scatter_seed() { return (frame_counter / 50u) % 50u + 808u; }

void draw_title_scatters() {
    const ModelLibrary* lib = &model_library;
    for (uint32_t j = 0; j < title_scatters; ++j) {
        push_matrix();
        translate_matrix(0.0f, 0.0f, 300.0f);
        scale_matrix(300.0f, 300.0f, 1.0f);
        const float g = float(seeded_entry(lib->seeded_table, j)) / 32767.0f * 0.25f + 0.15f;
        glColor3f(g, g, g);
        draw_object_scatter(lib, 170, 0, 3, 0.03f, int32_t(scatter_seed(j)));
        if (j == 0) draw_object_scatter(lib, 170, 0, 5, 0.03f, int32_t(extra_scatter_seed()));
        pop_matrix();
    }
}

// The scatters are the frame's costliest drawing and change only when a seed does. A frame
// that draws them keeps a copy of its colour, depth and stencil in an offscreen target (drawing
// there would round some edges otherwise than the window does); the frames that follow copy it
// back until a seed changes. The copy needs the GL state of a title frame's start, so a title
// entered anew draws them straight once.
struct ScatterCache {
    ReadbackTarget target;
    uint32_t seeds[title_scatters + 1] = {};
    int32_t viewport[4] = {};
    bool filled = false;
    bool following_title_frame = false;  // the last frame drawn was a title frame
};
ScatterCache scatter_cache;

// The frame's buffers copy to and from the target only when their formats match it: depth 24
// with stencil 8, one sample.
bool frame_takes_scatter_copy() {
    GLint depth_bits = 0, stencil_bits = 0, sample_buffers = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
    return depth_bits == 24 && stencil_bits == 8 && sample_buffers == 0;
}

// Copies every buffer between the frame and the target, whole (the frame's bindings kept).
void copy_scatter_buffers(bool into_target) {
    const ReadbackTarget& t = scatter_cache.target;
    GLint draw_binding = 0, read_binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, into_target ? GLuint(draw_binding) : t.framebuffer);
    ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into_target ? t.framebuffer : GLuint(draw_binding));
    ext::glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height,
                           GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_binding));
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_binding));
}

// Step 5 through the cache where it can serve.
void draw_title_scatters_cached() {
    ScatterCache& c = scatter_cache;
    uint32_t seeds[title_scatters + 1];
    for (uint32_t j = 0; j < title_scatters; ++j) seeds[j] = scatter_seed(j);
    seeds[title_scatters] = extra_scatter_seed();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool same = c.filled && std::memcmp(c.seeds, seeds, sizeof seeds) == 0 &&
                      std::memcmp(c.viewport, viewport, sizeof viewport) == 0;
    if (c.following_title_frame && same) {
        copy_scatter_buffers(false);
        return;
    }
    draw_title_scatters();
    c.filled = false;
    if (!c.following_title_frame || !gl_has_framebuffer_objects() || !frame_takes_scatter_copy()) return;
    const int32_t width = viewport[0] + viewport[2], height = viewport[1] + viewport[3];
    if (c.target.width != width || c.target.height != height) {
        GLint draw_binding = 0, read_binding = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
        destroy_readback_target(&c.target);
        const bool made = create_readback_target(&c.target, width, height);
        ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_binding));
        ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_binding));
        if (!made) return;
    }
    copy_scatter_buffers(true);
    std::memcpy(c.seeds, seeds, sizeof seeds);
    std::memcpy(c.viewport, viewport, sizeof viewport);
    c.filled = true;
}

// Step 9: four layers of display lists swinging about the x axis.
void draw_title_emblem() {
    glEnable(GL_ALPHA_TEST);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LINE_SMOOTH);
    glClear(GL_DEPTH_BUFFER_BIT);
    const float swing = std::sin(animation_phase[2] * 6.283f) * 45.0f + 180.0f;
    auto layer = [&](float line_width, auto place, auto colour, int32_t list) {
        push_matrix();
        rotate_matrix(swing, 1.0f, 0.0f, 0.0f);
        glLineWidth(line_width);
        place();
        colour();
        call_display_list(list);
        pop_matrix();
    };
    layer(11.0f, [] { glDisable(GL_BLEND); translate_matrix(0.0f, 0.0f, -230.0f); scale_matrix(0.3f, 0.3f, 0.3f); },
          [] { glColor4f(1, 1, 1, 1); }, radial_ring_list[0]);
    layer(6.0f, [] { translate_matrix(0.0f, 0.0f, -227.5f); scale_matrix(0.3f, 0.3f, 0.3f); },
          [] { glColor4f(0, 0, 0, 1); }, radial_ring_list[0]);
    layer(1.0f, [] { translate_matrix(0.0f, 0.0f, -225.0f); scale_matrix(0.3f, 0.3f, 0.3f); },
          [] { glColor3f(0, 0, 0); }, disc_list_large[0]);
    layer(2.0f,
          [] {
              translate_matrix(0.0f, 2.0f, -221.5f);
              rotate_matrix(-90.0f, 1.0f, 0.0f, 0.0f);
              scale_matrix(6.0f, 6.0f, -5.0f);
          },
          [] { glColor3f(1, 1, 1); }, ripple_arc_lists[frame_counter % 20u]);
    glLineWidth(1.0f);
    glPopAttrib();
    glClear(GL_DEPTH_BUFFER_BIT);
    glFlush();
}

// Steps 11 to 13: the animated textures over a pulsing ring of 25 interference quads.
void draw_title_rings() {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    push_matrix();
    translate_matrix(0.0f, 90.0f, 250.0f);
    rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
    scale_matrix(110.0f, 110.0f, 1.0f);
    glColor4f(0, 0, 0, 0.5f);
    draw_textured_unit_quad(0.7f, 0.0f, 0.0f, title_texture_a);
    scale_matrix(1.1f, 1.1f, 1.0f);
    glColor4f(0, 0, 0, 0.5f);
    draw_textured_unit_quad(0.7f, 0.0f, 0.0f, title_texture_b);
    pop_matrix();

    const float b = std::sin((animation_phase[1] + 0.5f) * 6.283f);
    for (int32_t j = 0; j < 25; ++j) {
        const float d = std::cos(std::sin(float(j % 5) * b + std::fabs(b) + b) + b) * (float(j) * 0.04f);
        const float size = d * 50.0f + 100.0f;
        const float ad = std::fabs(d);
        push_matrix();
        translate_matrix(0.0f, 90.0f, 250.0f);
        scale_matrix(size, size, 1.0f);
        glColor4f(0, 0, 0, 0.5f);
        draw_textured_unit_quad(j % 2 == 0 ? ad : 0.0f, ad, j % 2 == 0 ? ad : 0.0f,
                                uint32_t(model_library.texture_ids[interference_slot + 2 * (j % interference_pairs)]));
        pop_matrix();
    }

    push_matrix();
    translate_matrix(0.0f, 90.0f, 250.0f);
    rotate_matrix(-90.0f, 0.0f, 0.0f, 1.0f);
    scale_matrix(100.0f, 100.0f, 1.0f);
    glColor4f(0, 0, 0, 1);
    draw_textured_unit_quad(0.0f, 0.5f, 0.0f, title_texture_b);
    scale_matrix(0.9f, 0.9f, 0.9f);
    rotate_matrix(-90.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(0, 0, 0, 1);
    draw_textured_unit_quad(0.0f, 0.5f, 0.0f, title_texture_a);
    pop_matrix();
}

void draw_title_picture() {
    draw_title_scatters_cached();
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (float sign : {1.0f, -1.0f}) {
        push_matrix();
        translate_matrix(0.0f, 0.0f, 350.0f);
        rotate_matrix(sign * float(frame_counter % 360u), 0.0f, 0.0f, 1.0f);
        scale_matrix(500.0f, 500.0f, 1.0f);
        glColor3f(0, 0, 0);
        draw_textured_unit_quad(0.05f, 0.05f, 0.05f, uint32_t(model_library.detail_texture_4096));
        pop_matrix();
    }
    glDepthMask(GL_TRUE);
    push_matrix();
    translate_matrix(0.0f, 0.0f, 250.0f);
    scale_matrix(265.0f, 265.0f, 1.0f);
    glColor3f(0, 0, 0);
    draw_textured_unit_quad(1.0f, 0.5f, 0.0f, title_texture_b);
    pop_matrix();
    draw_title_emblem();
    draw_title_rings();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void draw_textured_unit_quad(float r, float g, float b, uint32_t texture) {
    QuadCommand& q = quad_list[quad_record_index];
    q.alpha_test = 1;
    q.use_corner_colors = 0;
    q.color[0] = r;
    q.color[1] = g;
    q.color[2] = b;
    q.alpha = 1.0f;
    q.texture = texture;
    record_render_op(draw_textured_list, &q, 0, unit_quad_list[0], 0, nullptr, 0);
}

void generate_title_textures() {
    static bool buffers_zeroed = false;
    if (!buffers_zeroed) {
        std::memset(title_fresh_pixels, 0, sizeof title_fresh_pixels);
        std::memset(title_feedback_pixels, 0, sizeof title_feedback_pixels);
        buffers_zeroed = true;
    }
    const bool first = title_first_frame != 0;
    title_first_frame = 0;
    remake_texture_name(&title_texture_a, first);
    remake_texture_name(&title_texture_b, first);
    const float s = std::sin((animation_phase[2] + 0.5f) * 6.283f);
    shade_title_images(s);
    upload_texture_repeat(&model_library, int32_t(title_texture_a), title_feedback_pixels, 512, 512);
    upload_texture_repeat(&model_library, int32_t(title_texture_b), title_fresh_pixels, 512, 512);
}

void forget_title_scatters() { scatter_cache.following_title_frame = false; }

void start_game(bool gamepad) {
    forget_title_scatters();
    gamepad_mode = gamepad ? 1 : 0;
    set_frame_phase(FramePhase::game);
    level = 0;
    free_zones(&world);
    build_level(&world);
    // Keys tapped on the title or during the build were not meant for the game.
    begin_play();
    frame_counter -= 1;
}

void add_title_text_items() {
    const float e = std::fabs(std::sin(animation_phase[1] * 6.283f + 0.000191748f));
    add_title_item(title_name, text_kind_large_halo, e, e, e, 0.373f, 0.1f, 1.1f, 0.0f);
    const float g = float(take_random_int()) / 32767.0f;
    add_title_item(title_notice, text_kind_halo, g, g, 0.0f, 0.01f, 0.92f, 1.1f, 0.0f);
    const float h = float(take_random_int()) / 32767.0f;
    add_title_item(title_keys, text_kind_halo, h, h, h, 0.08f, 0.85f, 1.1f, 0.0f);
    if (frame_counter % 1000 == 0)
        add_title_item(title_long_notice, text_kind_flicker, 0.0f, 0.0f, 1.0f, 0.95f, 0.95f, 0.001f, -0.01f);
}

void run_title_screen(AppWindow*) {
    swap_app_buffers();
    advance_animation_phases();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0, 0, 0, 0, 0, 100, 0, 1, 0);
    glDisable(GL_LIGHTING);
    generate_title_textures();
    draw_title_picture();
    add_title_text_items();
    draw_text_items();
    glFinish();
    if (app_has_focus()) {
        if (frame_key_reader(plat::vk::fkey(10)) != 0) plat::quit_process();
        if (frame_key_reader(plat::vk::fkey(1)) != 0) start_game(false);
        if (frame_key_reader(plat::vk::fkey(2)) != 0) start_game(true);
    }
    frame_counter += 1;
    if (frame_phase() == FramePhase::title) scatter_cache.following_title_frame = true;
}
