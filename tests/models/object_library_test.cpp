// The object library build: every group's runs, draws, segment counts and bounds pinned; the
// shape rules every accepted object keeps; the progress codes, the sound and the seed of the
// builders; the attempt limit.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "math/random_stream.h"
#include "models/object_library_support.h"
#include "models/stream_draws_support.h"
#include "models/turtle/turtle_program.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/fnv_digest.h"

namespace {

using objlibtest::BuiltLibrary;
using objlibtest::ObjectLibraryTest;
using objlibtest::fresh_library;

constexpr uint32_t group_seeds[7] = {4387162, 8763473, 1247634, 1322345, 2477882, 1111111, 9191919};
constexpr int32_t group_min_segments[7] = {40, 10, 1, 40, 1, 5, 20};

struct GroupPin {
    int32_t attempts;
    int64_t draws;          // from the group's seed to its end
    int64_t segments;       // of the 150 accepted objects
    uint64_t segment_digest;  // of the 150 counts in index order
    uint64_t bounds_digest;   // of the 150 bounds records
};
// Draws per run: group 0 writes 200 steps of 7 draws; groups 1 to 3 draw nothing; group 4's
// program takes 8 and its direction 2; group 5's preset 2, direction 2, scales 6, budget 1;
// group 6's preset 7, direction 2, scales 6.
constexpr GroupPin group_pins[7] = {
    {409, 409 * 1400, 29512, 12968346142477189035ull, 13503950660834076821ull},
    {218, 0, 3997, 11501083536107422978ull, 18444204407669790113ull},
    {150, 0, 22500, 13927655820935239941ull, 15794492536466458637ull},
    {679, 0, 8127, 10957408301170152268ull, 8930434764813941297ull},
    {150, 150 * 10, 14681, 16047160684642442350ull, 15228371252327391917ull},
    {157, 157 * 11, 106587, 2399416699544113267ull, 9164763115661210237ull},
    {327, 327 * 15, 375000, 3896065394066638045ull, 16987098186236368141ull},  // every object fills the store
};
constexpr int64_t group_phase_draws = 580732;

TEST_F(ObjectLibraryTest, GroupsTakeTheirPinnedRunsDrawsSegmentsAndBounds) {
    const ModelLibrary& lib = *built->lib;
    int64_t phase_draws = 0;
    for (int32_t g = 0; g < 7; ++g) {
        SCOPED_TRACE(g);
        const int32_t* counts = built->stats.segment_counts + g * 150;
        int64_t segments = 0;
        for (int32_t i = 0; i < 150; ++i) segments += counts[i];
        const int64_t draws = count_live_steps(group_seeds[g], built->stats.end_rand_states[g]);
        phase_draws += draws;
        const GroupPin actual{built->stats.attempts[g], draws, segments, fnv_digest(counts, 150 * sizeof(int32_t)),
                              fnv_digest(&lib.object_bounds[g * 150], 150 * sizeof(RectRecord))};
        EXPECT_EQ(actual.attempts, group_pins[g].attempts);
        EXPECT_EQ(actual.draws, group_pins[g].draws);
        EXPECT_EQ(actual.segments, group_pins[g].segments);
        EXPECT_EQ(actual.segment_digest, group_pins[g].segment_digest);
        EXPECT_EQ(actual.bounds_digest, group_pins[g].bounds_digest);
    }
    EXPECT_EQ(phase_draws, group_phase_draws);
}

TEST_F(ObjectLibraryTest, EveryAcceptedObjectKeepsTheShapeRules) {
    const ModelLibrary& lib = *built->lib;
    std::set<int32_t> ids;
    for (int32_t k = 0; k < 1050; ++k) {
        SCOPED_TRACE(k);
        const int32_t id = lib.object_list_ids[k / 150][k % 150];
        ASSERT_NE(id, 0);
        EXPECT_TRUE(glIsList(GLuint(id)));
        ids.insert(id);
        EXPECT_GE(built->stats.segment_counts[k], group_min_segments[k / 150]);
        const RectRecord& b = lib.object_bounds[k];
        // Centred on the origin (to rounding), at least 50 units each way.
        const float w = b.c2.x - b.c0.x, h = b.c0.y - b.c1.y;
        EXPECT_NEAR(b.c0.x, -b.c2.x, 1e-5f * w);
        EXPECT_NEAR(b.c1.y, -b.c0.y, 1e-5f * h);
        EXPECT_EQ(b.c1.x, b.c0.x);
        EXPECT_EQ(b.c3.y, b.c1.y);
        EXPECT_GE(w, 50.0f);
        EXPECT_GE(h, 50.0f);
    }
    EXPECT_EQ(ids.size(), 1050u);
    for (int32_t id : lib.object_list_ids[7]) EXPECT_EQ(id, 0);
}

TEST_F(ObjectLibraryTest, ProgressSoundAndTheBuildersSeed) {
    const std::vector<objlibtest::ProgressCall>& progress = built->progress;
    int32_t runs = 0;
    for (int32_t a : built->stats.attempts) runs += a;
    // A splash before every run, then the store and the builders, each after its code. Some
    // builders show codes of their own: of those, only the lattice walk's 116 is a stage code
    // (repeats collapsed).
    const int32_t stages[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                              111, 112, 113, 114, 116, 115, 116, 1161, 1162};
    const std::set<int32_t> stage_set(std::begin(stages), std::end(stages));
    ASSERT_GT(progress.size(), size_t(runs));
    for (int32_t n = 0; n < runs; ++n) ASSERT_EQ(progress[n].code, 1000) << n;
    std::vector<int32_t> stage_codes;
    for (size_t n = runs; n < progress.size(); ++n)
        if (stage_set.count(progress[n].code) && (stage_codes.empty() || stage_codes.back() != progress[n].code))
            stage_codes.push_back(progress[n].code);
    EXPECT_EQ(stage_codes, std::vector<int32_t>(std::begin(stages), std::end(stages)));
    EXPECT_EQ(progress.back().code, 1162);
    // The store's code comes first, right after the builders' seed.
    EXPECT_EQ(progress[runs].code, 100);
    EXPECT_EQ(progress[runs].rand_state, 909808u);
    // One sound, effect 15 at full volume, after the last run and before the bake.
    ASSERT_EQ(built->sounds.size(), 1u);
    EXPECT_EQ(built->sounds[0].id, 15);
    EXPECT_EQ(built->sounds[0].volume_step, 10);
    EXPECT_EQ(built->sounds[0].progress_before, size_t(runs));
    EXPECT_FALSE(built->sounds[0].impostors_made);
    EXPECT_EQ(built->lib->sample_count, 99);
}

// ---- Single groups on a record of their own ------------------------------------------------

TEST_F(ObjectLibraryTest, GroupZeroRewritesOnlyItsTwoHundredSteps) {
    ModelLibrary* lib = fresh_library();
    build_object_group(lib, 0, nullptr);
    for (int32_t s = 200; s < 500; ++s) {
        ASSERT_EQ(lib->turtle_program[s].opcode, -1) << s;
        ASSERT_EQ(lib->turtle_program[s].next_step, -1) << s;
    }
    int32_t written = 0;
    for (int32_t s = 0; s < 200; ++s) written += lib->turtle_program[s].opcode != -1;
    EXPECT_EQ(written, 200);
}

// A seed after which group 5's run draws a budget of 0 (the 11th draw: two for the preset,
// two for the direction, six for the scales).
uint32_t seed_of_empty_group5_run() {
    for (uint32_t seed = 1;; ++seed) {
        crt_srand(seed);
        for (int n = 0; n < 10; ++n) crt_rand();
        if (crt_rand() % 80 == 0) return seed;
    }
}

uint32_t empty_run_seed;
int32_t progress_calls;

// Every run of group 5 starts from the same seed, so every run is the same empty one.
void reseed_before_each_run(int32_t) {
    crt_srand(empty_run_seed);
    if (++progress_calls > 2000) std::fprintf(stderr, "run %d\n", progress_calls);
}

TEST(ObjectLibraryLimit, AGroupEndsTheProcessOnItsRunAfterTwoThousand) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    empty_run_seed = seed_of_empty_group5_run();
    // The budget-0 run records nothing and is rejected; 2001 runs are made, the 2002nd ends.
    EXPECT_EXIT(
        {
            progress_calls = 0;
            model_hooks.show_progress = reseed_before_each_run;
            build_object_group(fresh_library(), 5, nullptr);
        },
        ::testing::ExitedWithCode(plat::exit_status_for(774316)),
        "run 2001\nrun 2002\n" + fatal_exit_line(774316, "object group 5 took more than 2000 runs"));
}

}  // namespace
