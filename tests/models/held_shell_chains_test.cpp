// Held shell chains: the game's library build takes every draw of the shell chains but leaves
// their lists empty; shell_chain_list compiles one on first use into the same list, with the
// draw stream as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "models/composite_test_support.h"
#include "models/progress_codes.h"
#include "platform/platform.h"

namespace {

using glcap::Op;
using glcap::same_ops;

struct Chain {
    int32_t level, shape;
};
constexpr Chain chains[] = {{0, 0}, {3, 7}, {7, 19}};

ModelLibrary* chain_lib = nullptr;

bool chosen_chain(GLuint list) {
    for (const Chain& c : chains)
        if (GLuint(chain_lib->shell_chain_list_ids[c.level][c.shape]) == list) return true;
    return false;
}

class HeldShellChains : public shapetest::ShapeGlTest {};

TEST_F(HeldShellChains, CompileOnFirstUseToTheSameListsWithTheSameDraws) {
    const plat::HeapScratchBlocks list_scratch;  // the driver's scratch blocks from the heap
    chain_lib = new ModelLibrary();
    construct_model_library(chain_lib, k_turtle_program_capacity);
    comptest::fill_stand_in_objects(chain_lib);
    glcap::start_capture();
    glcap::set_list_filter(chosen_chain);
    set_live_rand(true);

    crt_srand(comptest::composite_seed);
    build_seeded_shape_lists(chain_lib);
    const uint32_t after_build = crt_rand_state;
    std::vector<std::vector<Op>> compiled;
    std::vector<int32_t> ids;
    for (const Chain& c : chains) {
        const int32_t id = chain_lib->shell_chain_list_ids[c.level][c.shape];
        ASSERT_NE(glcap::captured_ops(id), nullptr);
        ASSERT_GT(glcap::captured_ops(id)->size(), 1000u);
        compiled.push_back(*glcap::captured_ops(id));
    }

    crt_srand(comptest::composite_seed);
    build_seeded_shape_lists_held(chain_lib);
    EXPECT_EQ(crt_rand_state, after_build);
    for (const Chain& c : chains) {
        ASSERT_NE(glcap::captured_ops(chain_lib->shell_chain_list_ids[c.level][c.shape]), nullptr);
        EXPECT_TRUE(glcap::captured_ops(chain_lib->shell_chain_list_ids[c.level][c.shape])->empty());
    }

    crt_srand(4242);
    for (size_t k = 0; k < std::size(chains); ++k) {
        const Chain& c = chains[k];
        const int32_t id = shell_chain_list(chain_lib, c.level, c.shape);
        EXPECT_EQ(id, chain_lib->shell_chain_list_ids[c.level][c.shape]);
        ASSERT_NE(glcap::captured_ops(id), nullptr);
        EXPECT_TRUE(same_ops(*glcap::captured_ops(id), compiled[k])) << c.level << " " << c.shape;
    }
    EXPECT_EQ(crt_rand_state, 4242u);
    glcap::set_list_filter(nullptr);
    glcap::stop_capture();
}

// The 160 progress reports of the held build come one before each column's list is opened:
// at report k, columns 0 .. k - 1 have their lists and column k has none yet.
ModelLibrary* progress_lib = nullptr;
std::vector<int32_t> columns_listed_at_report;

void count_listed_columns(int32_t code) {
    if (code != progress_seeded_shapes) return;
    int32_t listed = 0;
    for (const auto& level : progress_lib->tile_column_list_ids)
        for (int32_t id : level) listed += id != 0;
    columns_listed_at_report.push_back(listed);
}

TEST_F(HeldShellChains, ReportsProgressBeforeEachColumnIsOpened) {
    const plat::HeapScratchBlocks list_scratch;
    progress_lib = new ModelLibrary();
    construct_model_library(progress_lib, k_turtle_program_capacity);
    for (const auto& level : progress_lib->tile_column_list_ids)
        for (int32_t id : level) ASSERT_EQ(id, 0);
    void (*saved_progress)(int32_t) = model_hooks.show_progress;
    model_hooks.show_progress = count_listed_columns;
    columns_listed_at_report.clear();
    set_live_rand(true);
    crt_srand(comptest::composite_seed);
    build_seeded_shape_lists_held(progress_lib);
    model_hooks.show_progress = saved_progress;
    std::vector<int32_t> expected(160);
    for (int32_t k = 0; k < 160; ++k) expected[size_t(k)] = k;
    EXPECT_EQ(columns_listed_at_report, expected);
}

}  // namespace
