// The pictures of the texture set that take no random draws, made ahead on a thread of their
// own while the first frame's other steps run, and handed to generate_textures when it
// reaches them. The codes their making shows are kept and shown when they are taken.
#include <omp.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "models/textures/texture_set.h"
#include "models/textures/texture_work.h"
#include "platform/platform.h"

namespace {

struct Prepared {
    std::vector<uint8_t> pixels;
    std::mutex codes_lock;
    std::vector<int32_t> codes;  // appended by the making thread, shown by the GL thread
    size_t codes_shown = 0;
    plat::Event* ready = nullptr;
};

thread_local Prepared* making = nullptr;

constexpr int32_t picture_count = 4;
// Made in the order generate_textures takes them.
Prepared* prepared[picture_count] = {};
plat::Thread* prework_thread = nullptr;
int64_t prework_start = 0;
TexturePreworkTimes prework_times;

double seconds_since_start() {
    return double(plat::perf_counter() - prework_start) / double(plat::perf_frequency());
}

// The picture's pixel block; the process ends at the prework's own place without it.
uint8_t* picture_pixels(Prepared* p, int32_t side) {
    try {
        p->pixels.resize(size_t(side) * size_t(side) * 4);
    } catch (const std::bad_alloc&) {
        plat::fatal_exit(plat::ExitPlace::texture_prework_picture_not_allocated);
    }
    return p->pixels.data();
}

void make_picture(PreparedPicture which, Prepared* p) {
    making = p;
    switch (which) {
    case PreparedPicture::field_1024:
        fill_interference_field(picture_pixels(p, texture_work_size), texture_work_size, 0, 0);
        break;
    case PreparedPicture::wave:
        generate_wave_texture(nullptr, picture_pixels(p, texture_work_size), texture_work_size);
        break;
    case PreparedPicture::field_4096:
        fill_interference_field(picture_pixels(p, large_texture_size), large_texture_size, 0, 0);
        break;
    case PreparedPicture::detail:
        fill_detail_texture(picture_pixels(p, large_texture_size));
        break;
    }
    making = nullptr;
}

unsigned run_prework(void*) {
    plat::set_thread_name(nullptr, "texture prework");
    // Below the GL thread, which the first frame waits on, and one processor short of all so
    // that the GL thread keeps one (never more threads than the loops are allowed): the
    // parallel loops below reuse the team started here.
    omp_set_num_threads(std::max(1, std::min(omp_get_max_threads(), plat::processor_count() - 1)));
    plat::set_thread_priority(nullptr, -1);
#pragma omp parallel
    plat::set_thread_priority(nullptr, -1);
    for (int32_t i = 0; i < picture_count; ++i) {
        make_picture(PreparedPicture(i), prepared[i]);
        if (i == picture_count - 1) prework_times.made_seconds = seconds_since_start();
        plat::set_event(prepared[i]->ready);
    }
    return 0;
}

// Shows the codes kept since the last call.
void show_kept_codes(Prepared* p) {
    std::vector<int32_t> codes;
    {
        std::lock_guard<std::mutex> hold(p->codes_lock);
        codes.assign(p->codes.begin() + std::ptrdiff_t(p->codes_shown), p->codes.end());
        p->codes_shown = p->codes.size();
    }
    for (int32_t code : codes) show_model_progress(code);
}

}  // namespace

void show_texture_progress(int32_t code) {
    if (making) {
        std::lock_guard<std::mutex> hold(making->codes_lock);
        making->codes.push_back(code);
    } else {
        show_model_progress(code);
    }
}

void start_texture_prework() {
    for (Prepared* p : prepared)
        if (p) return;
    for (Prepared*& p : prepared) {
        p = new Prepared;
        p->ready = plat::create_event(true, false);
    }
    prework_times = TexturePreworkTimes{};
    prework_start = plat::perf_counter();
    prework_thread = plat::create_thread(run_prework, nullptr, false);
    // Without it the pictures would be waited for with no frame drawn.
    if (!prework_thread) plat::fatal_exit(plat::ExitPlace::texture_prework_thread_not_created);
}

const uint8_t* take_prepared_picture(PreparedPicture which) {
    Prepared* p = prepared[int32_t(which)];
    if (!p) return nullptr;
    // The codes follow the making as it goes, so the loading screen keeps moving.
    const int64_t waiting = plat::perf_counter();
    bool ready = false;
    while (!ready) {
        ready = plat::wait_event(p->ready, 20);
        show_kept_codes(p);
    }
    prework_times.waited_seconds += double(plat::perf_counter() - waiting) / double(plat::perf_frequency());
    return p->pixels.data();
}

TexturePreworkTimes texture_prework_times() { return prework_times; }

void release_prepared_pictures() {
    if (!prepared[0]) return;
    for (Prepared*& p : prepared) {
        plat::wait_event(p->ready, plat::WAIT_FOREVER);
        plat::destroy_event(p->ready);
        delete p;
        p = nullptr;
    }
    plat::destroy_thread(prework_thread);
    prework_thread = nullptr;
}
