// The bent-curve table: measuring its 3,072 pieces on all threads and on one, then (with a
// display) compiling its 12,288 lists and the two chain families.
//
//   bench_curve_table          (the list part needs a display: xvfb-run -a -s -noreset build/bench/bench_curve_table)
#include <omp.h>

#include <cstdio>
#include <vector>

#include "gl/gl_ext.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/curve_table.h"
#include "platform/platform.h"

namespace {

double seconds_since(int64_t start) {
    return double(plat::perf_counter() - start) / double(plat::perf_frequency());
}

double prepare_seconds(std::vector<int32_t>* entries) {
    set_live_rand(true);
    crt_srand(909808);
    const int64_t start = plat::perf_counter();
    prepare_curve_table(&model_library, entries->data());
    return seconds_since(start);
}

}  // namespace

int main() {
    construct_program_model_library();  // as main does first
    std::vector<int32_t> entries(k_curve_slot_count);
    const int threads = omp_get_max_threads();
    const double parallel = prepare_seconds(&entries);
    omp_set_num_threads(1);
    const double single = prepare_seconds(&entries);
    omp_set_num_threads(threads);
    std::printf("curve table: %d pieces\n", k_curve_slot_count);
    std::printf("  measure, %2d threads: %.3f s\n", threads, parallel);
    std::printf("  measure,  1 thread : %.3f s (speed-up %.2f)\n", single, single / parallel);

    plat::WindowHandle window = plat::create_window("quelb curve bench", false);
    if (!window || !plat::create_gl_context(window)) {
        std::printf("  no GL context: lists not compiled\n");
        return 0;
    }
    load_gl_entry_points(plat::gl_proc_address);
    set_live_rand(true);
    crt_srand(909808);
    int64_t start = plat::perf_counter();
    build_curve_table(&model_library);
    std::printf("  build_curve_table (measure and 12,288 lists): %.3f s\n", seconds_since(start));
    start = plat::perf_counter();
    build_curve_chain_lists_a(&model_library);
    build_curve_chain_lists_b(&model_library);
    std::printf("  chain lists a and b (272 lists): %.3f s\n", seconds_since(start));
    return 0;
}
