#include <gtest/gtest.h>

#include <vector>

#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audio/audio_hooks.h"
#include "audio/wavetable_bank.h"
#include "support/fatal_exit_line.h"

namespace {

// The bank's formula written out on its own, entry by entry.
float literal_entry(int i, int k, int j) {
    const int c = i % 5, d = i % 7, g = c + d, m = d * (g % 8) + 1;
    const float f = static_cast<float>(j) / 1024.0f * static_cast<float>(c + 1);
    const float t = 6.283f * f;
    const float u = static_cast<float>(k) / 128.0f;
    float sum = 0.0f;
    for (int l = 0; l < m; ++l) {
        const int q = ((((3 * g + l * g) % 64 + (l * l) % 7 + l % 3) % 64) * i) % 64;
        const float v = (static_cast<float>(q) / 8.0f + 1.0f) * u;
        sum += std::sin(6.283f * v + t) - f * std::cos(t - 12.566f * v);
    }
    const float value = sum / static_cast<float>(3 * m);
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

struct BankBlock {
    float* data = static_cast<float*>(std::calloc(WAVETABLE_BANK_FLOATS, sizeof(float)));
    ~BankBlock() { std::free(data); }
};

float at(const float* bank, int t, int r, int c) { return bank[wavetable_index(t, r, c)]; }

}  // namespace

TEST(WavetableBank, TablesMatchTheFormulaOnSampledEntries) {
    BankBlock bank;
    ASSERT_NE(bank.data, nullptr);
    // 0: one partial, q = 0; 6: 43 partials; 7: a multiple of 7; others spread over the indices.
    const int tables[] = {0, 1, 6, 7, 13, 41, 60, 99, 127};
    for (int t : tables) {
        fill_wavetable(bank.data, t);
        for (int r = 0; r < WAVETABLE_ROWS; r += 9)
            for (int c = 0; c < WAVETABLE_COLUMNS; c += 97) {
                EXPECT_NEAR(at(bank.data, t, r, c), literal_entry(t, r, c), 1e-6) << t << " " << r << " " << c;
                EXPECT_EQ(compute_wavetable_value(t, r, c), at(bank.data, t, r, c));
            }
        EXPECT_NEAR(at(bank.data, t, 127, 1023), literal_entry(t, 127, 1023), 1e-6);
        for (size_t n = 0; n < WAVETABLE_TABLE_FLOATS; ++n) {
            const float v = bank.data[size_t(t) * WAVETABLE_TABLE_FLOATS + n];
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << t << " " << n;
        }
    }
    // Neighbouring tables are untouched.
    EXPECT_EQ(at(bank.data, 2, 5, 5), 0.0f);
}

// The whole bank, on a grid through every table, stays within 1e-6 of the formula taken
// with single-precision sines of whole arguments.
TEST(WavetableBank, EveryTableWithinAMillionthOfTheFormula) {
    BankBlock bank;
    ASSERT_NE(bank.data, nullptr);
    fill_wavetables(bank.data, 0, WAVETABLE_COUNT);
    for (int t = 0; t < WAVETABLE_COUNT; ++t) {
        double worst = 0.0;
        for (int r = t % 3; r < WAVETABLE_ROWS; r += 3)
            for (int c = t % 5; c < WAVETABLE_COLUMNS; c += 5)
                worst = std::max(worst, std::fabs(double(at(bank.data, t, r, c)) - literal_entry(t, r, c)));
        EXPECT_LT(worst, 1e-6) << t;
    }
}

TEST(WavetableBank, ClosedFormsOfTableZeroAndColumnZero) {
    for (int k : {0, 17, 64, 127})
        for (int j : {0, 1, 512, 1023}) {
            const float f = static_cast<float>(j) / 1024.0f;
            const float t = 6.283f * f;
            const float u = static_cast<float>(k) / 128.0f;
            EXPECT_NEAR(compute_wavetable_value(0, k, j),
                        (std::sin(6.283f * u + t) - f * std::cos(t - 12.566f * u)) / 3.0f, 1e-6);
        }
    // Column 0 (f = 0, t = 0) of table 14 (d = 0, one partial, q = (12 x 14) rem 64 = 40): one sine.
    for (int k : {3, 50, 100}) {
        const float v = (40.0f / 8.0f + 1.0f) * (static_cast<float>(k) / 128.0f);
        EXPECT_NEAR(compute_wavetable_value(14, k, 0), std::sin(6.283f * v) / 3.0f, 1e-6);
    }
}

TEST(WavetableBank, ParallelFillEqualsOneThread) {
    BankBlock one, many;
    const int saved = omp_get_max_threads();
    for (int t : {6, 55}) {
        omp_set_num_threads(1);
        fill_wavetable(one.data, t);
        omp_set_num_threads(4);
        fill_wavetable(many.data, t);
        EXPECT_EQ(std::memcmp(one.data + size_t(t) * WAVETABLE_TABLE_FLOATS,
                              many.data + size_t(t) * WAVETABLE_TABLE_FLOATS,
                              WAVETABLE_TABLE_FLOATS * sizeof(float)),
                  0);
    }
    // A group filled in one loop gives the tables filled one by one, on any thread count.
    BankBlock group;
    omp_set_num_threads(3);
    fill_wavetables(group.data, 48, WAVETABLE_FILL_GROUP);
    omp_set_num_threads(saved);
    for (int t = 48; t < 48 + WAVETABLE_FILL_GROUP; ++t) fill_wavetable(one.data, t);
    EXPECT_EQ(std::memcmp(one.data + size_t(48) * WAVETABLE_TABLE_FLOATS,
                          group.data + size_t(48) * WAVETABLE_TABLE_FLOATS,
                          size_t(WAVETABLE_FILL_GROUP) * WAVETABLE_TABLE_FLOATS * sizeof(float)),
              0);
    EXPECT_EQ(at(group.data, 47, 5, 5), 0.0f);  // only the group's tables
    EXPECT_EQ(at(group.data, 48 + WAVETABLE_FILL_GROUP, 5, 5), 0.0f);
}

// Without the memory for the bank the program ends with its own code, before any splash.
TEST(WavetableBankDeathTest, AllocationFailureExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto starve_and_generate = [] {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * 4096 + (rlim_t(16) << 20);
        const rlimit r = {limit, limit};
        setrlimit(RLIMIT_AS, &r);
        generate_wavetables();
    };
    // Under a sanitizer its allocator must return null rather than report: the child process
    // starts afresh and reads this from its environment.
    std::string saved[2];
    const char* const option_names[2] = {"ASAN_OPTIONS", "TSAN_OPTIONS"};
    for (int i = 0; i < 2; ++i) {
        const char* old = std::getenv(option_names[i]);
        saved[i] = old ? old : "";
        setenv(option_names[i], (saved[i] + " allocator_may_return_null=1").c_str(), 1);
    }
    EXPECT_FATAL_EXIT(starve_and_generate(), 87345, "wavetable bank not allocated");
    for (int i = 0; i < 2; ++i) setenv(option_names[i], saved[i].c_str(), 1);
}


// The progress hook runs for every table in order, before that table is filled (tables fill
// in groups after their splash frames), so the shell's splash can end the program first.
TEST(WavetableBankDeathTest, ProgressHookRunsBeforeEachTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static int next_table = 0;
    auto generate_until_table_40 = [] {
        audio_hooks.wavetable_progress = [](int table) {
            bool ok = table == next_table++ && wavetable_bank != nullptr &&
                      wavetable_bank[wavetable_index(table, 5, 5)] == 0.0f;
            // Every table of the groups before this one is filled.
            const int group_start = table - table % WAVETABLE_FILL_GROUP;
            if (group_start > 0) {
                const float filled = compute_wavetable_value(group_start - 1, 5, 5);
                ok = ok && filled != 0.0f && wavetable_bank[wavetable_index(group_start - 1, 5, 5)] == filled;
            }
            if (!ok) std::_Exit(1);
            if (table == 40) std::_Exit(42);
        };
        generate_wavetables();
    };
    EXPECT_EXIT(generate_until_table_40(), ::testing::ExitedWithCode(42), "");
}
