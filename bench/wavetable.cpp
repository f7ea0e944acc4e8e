// Prints the time to generate the whole wavetable bank, on all threads and on one. The block
// is touched first, as the game's memory lock does before the tables are filled.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "audio/wavetable_bank.h"
#include "platform/platform.h"

namespace {

// The whole bank as the game fills it: in groups of tables, one parallel loop a group.
double fill_groups_seconds(float* bank) {
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < WAVETABLE_COUNT; t += WAVETABLE_FILL_GROUP) fill_wavetables(bank, t, WAVETABLE_FILL_GROUP);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Table by table, one parallel loop each.
double fill_tables_one_by_one_seconds(float* bank) {
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < WAVETABLE_COUNT; ++t) fill_wavetable(bank, t);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    float* bank = static_cast<float*>(std::calloc(WAVETABLE_BANK_FLOATS, sizeof(float)));
    if (bank == nullptr) return 1;
    const auto touch_start = std::chrono::steady_clock::now();
    plat::lock_memory(bank, WAVETABLE_BANK_BYTES);
    for (size_t n = 0; n < WAVETABLE_BANK_FLOATS; n += 1024) bank[n] = 0.0f;
    const double touch = std::chrono::duration<double>(std::chrono::steady_clock::now() - touch_start).count();
    const int threads = omp_get_max_threads();
    const double parallel = fill_groups_seconds(bank);
    double checksum = 0.0;
    for (size_t n = 0; n < WAVETABLE_BANK_FLOATS; n += 4099) checksum += bank[n];
    std::printf("wavetable bank: %zu MB, %d tables\n", WAVETABLE_BANK_BYTES >> 20, WAVETABLE_COUNT);
    std::printf("  memory lock and first touch: %.3f s\n", touch);
    std::printf("  %2d threads: %.3f s (groups of %d tables, as the game fills it)\n", threads, parallel,
                WAVETABLE_FILL_GROUP);
    std::printf("  %2d threads: %.3f s (table by table)\n", threads, fill_tables_one_by_one_seconds(bank));
    if (!(argc > 1 && argv[1][0] == 'q')) {
        omp_set_num_threads(1);
        const double single = fill_groups_seconds(bank);
        std::printf("   1 thread : %.3f s (speed-up %.2f)\n", single, single / parallel);
    }
    std::printf("  sampled checksum %.6f\n", checksum);
    std::free(bank);
    return 0;
}
