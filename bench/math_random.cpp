// Prints the cost of random draws (table and live) and of a few vector helpers.
#include <chrono>
#include <cstdio>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/vector_math.h"

namespace {

// Runs f(i) for i from 0 to calls - 1 and returns the mean time per call in nanoseconds, loop and
// lambda call overhead included.
template <typename F>
double ns_per_call(long calls, F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) f(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(calls);
}

// Each timed loop's sum is stored here, and a volatile store cannot be dropped, so the work
// feeding it stays.
volatile int64_t sink_int;
volatile float sink_float;

}  // namespace

int main() {
    const long n = 50000000;
    crt_srand(1);
    fill_random_table();

    // Live draws off: the "table draw" line measures take_random_int on the table path.
    set_live_rand(false);
    int64_t sum = 0;
    double table = ns_per_call(n, [&](long) { sum += take_random_int(); });
    sink_int = sum;

    set_live_rand(true);
    sum = 0;
    double live = ns_per_call(n, [&](long) { sum += take_random_int(); });
    sink_int = sum;

    float acc = 0.0f;
    // Still in live mode, set above.
    double unit = ns_per_call(n, [&](long) { acc += take_random_unit(); });
    sink_float = acc;

    // The vector helpers cost more per call, so they get a tenth as many calls.
    const long m = 5000000;
    Vec3 v{0.3f, 0.4f, 0.5f};
    double norm = ns_per_call(m, [&](long i) {
        // i & 7 shifts x over eight values, so the input changes from call to call.
        Vec3 w{v.x + float(i & 7), v.y, v.z};
        acc += normalize_vec3(&w).x;
    });
    double warp = ns_per_call(m, [&](long i) {
        Vec3 d{0.3f, float(i & 15) * 0.1f, 0.5f}, out;
        acc += warp_direction(&out, 1, &d, 0.37f).x;
    });
    double tri = ns_per_call(m, [&](long i) {
        // The point's x runs through 0 to 31, near and past the triangle's corner at (4, 0, 0).
        acc += measure_point_triangle_distance(Vec3{float(i & 31), 1.0f, 2.0f}, Vec3{0, 0, 0},
                                               Vec3{4, 0, 0}, Vec3{0, 4, 0});
    });
    sink_float = acc;

    std::printf("table draw:              %6.2f ns\n", table);
    std::printf("live draw:               %6.2f ns\n", live);
    std::printf("live unit value:         %6.2f ns\n", unit);
    std::printf("normalize_vec3:          %6.2f ns\n", norm);
    std::printf("warp_direction mode 1:   %6.2f ns\n", warp);
    std::printf("point-triangle distance: %6.2f ns\n", tri);
    return 0;
}
