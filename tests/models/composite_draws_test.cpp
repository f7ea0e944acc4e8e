// Random draws of the composite builders and their drawers: the draws are part of what they
// make, since every builder after them reads the same sequence.
#include "models/composite_test_support.h"

#include <string>

namespace {

using namespace comptest;

// Draws of each builder from crt_srand(909808), in the builders' order.
constexpr int64_t pinned_draws[builder_count] = {
    0,        // mirrored object lists: seeded table only
    0,        // swarm lists: seeded table only
    187288,   // trails: per walk 1 count draw, then per step 5 (7 or so with sparse flips) + 1 object
    511007,   // branching: 13 a branch, + 2 object draws (+1 repick) a ribbon branch, 6 / 1 a list
    0,        // piece lists
    74080,    // ribbons: per ring of N points 6 N, then 8 levels x (N sides + 2 (N + 1) strip greys)
    64,       // spiral clusters: one seed a list
    1480,     // rings: 26 + 13 + 9 + 7 + 6 + 5 + 4 + 4 fins a ring, 20 rings
    5787,     // bumpy spheres: one a drawn quad
    1593096,  // seeded shapes: 2 a shell (10,500 shells) + 6 an object on the decorated shells
    0,        // object stacks
    0,        // lattice walks
};

TEST_F(CompositeTest, EveryBuilderTakesItsPinnedDraws) {
    for (int32_t k = 0; k < builder_count; ++k)
        EXPECT_EQ(composites().draws[k], pinned_draws[k]) << builders[k].name;
}

TEST_F(CompositeTest, TheBuildersShowTheirProgressCodes) {
    struct Expected {
        const char* name;
        int32_t code, count;
    };
    const Expected expected[] = {
        {"bumpy_sphere_lists", 111, 8}, {"seeded_shape_lists", 119, 160},
        {"object_stack_lists", 117, 8}, {"lattice_walk_lists", 116, 8}};
    for (int32_t k = 0; k < builder_count; ++k) {
        const std::vector<int32_t>& codes = composites().progress[k];
        const Expected* e = nullptr;
        for (const Expected& x : expected)
            if (std::string(x.name) == builders[k].name) e = &x;
        if (!e) {
            EXPECT_TRUE(codes.empty()) << builders[k].name;
            continue;
        }
        EXPECT_EQ(int32_t(codes.size()), e->count) << builders[k].name;
        for (int32_t c : codes) EXPECT_EQ(c, e->code) << builders[k].name;
    }
}

// Draws of one call, live from the composite seed.
template <class Op>
int64_t draws_of(Op op) {
    set_live_rand(true);
    crt_srand(composite_seed);
    op();
    return count_live_steps(composite_seed, crt_rand_state);
}

TrailWalk plain_walk(int32_t count) {
    TrailWalk w{};
    w.count = count;
    w.group = 3;
    w.size = 0.03f;
    w.use_random = true;
    return w;
}

TEST_F(CompositeTest, TrailWalksTakeTheirDrawsPerStep) {
    ModelLibrary* l = composites().lib;
    RectRecord bounds;
    struct Case {
        const char* what;
        TrailWalk walk;
        int64_t draws;
    };
    TrailWalk seeded = plain_walk(40);
    seeded.use_random = false;
    seeded.seed = 77;
    TrailWalk seeded_sparse = seeded;
    seeded_sparse.sparse_flips = true;
    seeded_sparse.flip_divisor = 8;
    TrailWalk after = plain_walk(40);
    after.objects_after = true;
    const Case cases[] = {
        {"five a random step", plain_walk(40), 200},
        {"and one an object placed after the walk", after, 240},
        {"none a seeded step", seeded, 0},
        {"one a seeded step with sparse flips", seeded_sparse, 40},
        {"none without steps", plain_walk(0), 0},
        {"a walk longer than the scratch path stops at 10,000 steps", plain_walk(25000), 50000},
    };
    for (const Case& c : cases) EXPECT_EQ(draws_of([&] { draw_object_trail_path(l, c.walk, &bounds); }), c.draws) << c.what;

    // With sparse flips a step takes its sign draw only when its flip draw is a multiple of 8:
    // seven or fewer, never under five.
    TrailWalk sparse = plain_walk(1000);
    sparse.sparse_flips = true;
    sparse.flip_divisor = 8;
    const int64_t d = draws_of([&] { draw_object_trail_path(l, sparse, &bounds); });
    EXPECT_GT(d, 5000);
    EXPECT_LT(d, 5500);  // about 5,250 (a quarter sign draw a step)
}

TEST_F(CompositeTest, SeededDrawersTakeNoDraws) {
    const ModelLibrary* l = lib;
    EXPECT_EQ(draws_of([&] { record_ops([&] { draw_object_scatter(l, 40, 1, 2, 0.05f, 1234); }); }), 0);
    EXPECT_EQ(draws_of([&] { record_ops([&] { draw_object_swarm(l, 7, 1, 2); }); }), 0);
    EXPECT_EQ(draws_of([&] { record_ops([&] { draw_spiral_cluster(l, 1, 1, 99, 0.15f, 0.07f); }); }), 0);
}

TEST_F(CompositeTest, BranchesTakeThirteenDrawsAndTheirObjectsMore) {
    const ModelLibrary* l = lib;
    struct Case {
        const char* what;
        bool ribbons, decorations, repick;
        int32_t count, max_depth;
        int64_t draws;
    };
    const Case cases[] = {
        {"lines: 3 + 9 + 27 branches", false, true, false, 3, 3, 39 * 13},
        {"ribbons place two objects a branch", true, true, false, 3, 3, 39 * 15},
        {"and pick a group at every branch end", true, true, true, 3, 3, 39 * 16},
        {"without decorations no object is placed", true, false, true, 3, 3, 39 * 13},
        {"a depth limit of 1 draws one level", false, true, false, 4, 1, 4 * 13},
        {"no siblings, no draws", true, true, true, 0, 3, 0},
    };
    for (const Case& c : cases) {
        BranchStyle style{};
        style.no_decorations = !c.decorations;
        style.max_depth = c.max_depth;
        style.count = c.count;
        style.turn_angle = 1.0f;
        style.turn_axis = Vec3{1, 0, 0};
        style.ribbons = c.ribbons;
        style.repick_group = c.repick;
        const int64_t draws = draws_of([&] {
            record_ops([&] {
                Vec3 position{}, branch{1, 1, 1}, disc{1, 1, 1};
                draw_branching_structure(l, &position, 1.2f, Vec3{0.1f, 0.1f, 0.1f}, 0, style, &branch, &disc, 0);
            });
        });
        EXPECT_EQ(draws, c.draws) << c.what;
    }
}

}  // namespace
