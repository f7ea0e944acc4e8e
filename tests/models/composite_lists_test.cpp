// What the composite lists hold, family by family, read from the recorded compile.
#include "models/composite_test_support.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace comptest;
using glcap::Op;
using glcap::same_ops;

// Collects, in order, the ids of the lists a recorded list calls.
std::vector<int32_t> calls_in(int32_t list) {
    std::vector<int32_t> out;
    for (const Op& op : ops_of(list))
        if (op.kind == Op::call_list) out.push_back(int32_t(op.u));
    return out;
}

// Looks up a key in the library's seeded table.
int32_t table(const ModelLibrary* lib, uint32_t key) { return seeded_entry(lib->seeded_table, key); }

// ---- Mirrored objects ---------------------------------------------------------------------

TEST_F(CompositeTest, PlainTilesMirrorOneObjectOfGroupsZeroToFourIntoTheFourQuadrants) {
    // Uses of each group are tallied over all 8 levels and 150 variants of bank 0.
    int32_t group_uses[7] = {};
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t j = 0; j < 150; ++j) {
            const int32_t list = lib->mirrored_object_lists[0][k][j];
            const std::vector<Op>& ops = ops_of(list);
            ASSERT_FALSE(ops.empty());
            // The first op is a colour with a red of 0.5.
            EXPECT_EQ(ops[0].kind, Op::color);
            EXPECT_FLOAT_EQ(ops[0].f[0], 0.5f);
            const std::vector<int32_t> calls = calls_in(list);
            // Four calls, all to the same object, one for each mirrored quadrant.
            ASSERT_EQ(calls.size(), 4u);
            const ObjectRef o = object_of(lib, calls[0]);
            for (int32_t c : calls) EXPECT_EQ(c, calls[0]) << "one object in every quadrant";
            // Level 0 maps to object level -1, and higher levels map to min(k, 6), so level 7
            // reuses 6.
            EXPECT_EQ(o.level, k == 0 ? -1 : std::min(k, 6)) << "level " << k;
            // The object index comes through the seeded table, not from j itself.
            EXPECT_EQ(o.index, table(lib, uint32_t(j)) % 150);
            ASSERT_GE(o.group, 0);
            ++group_uses[o.group];
        }
    }
    EXPECT_EQ(group_uses[5] + group_uses[6], 0);
    for (int32_t g = 1; g < 5; ++g) EXPECT_GT(group_uses[0], group_uses[g]) << "group 0 takes the other two";
}

TEST_F(CompositeTest, TilesAreMirrorSymmetricWithinTheUnitSquare) {
    // One tile is taken from each bank.
    for (const int32_t list : {lib->mirrored_object_lists[0][0][3], lib->mirrored_object_lists[1][0][17]}) {
        std::vector<glcap::Vertex> vs;
        for (const glcap::Block& b : shapetest::blocks_of(list)) vs.insert(vs.end(), b.v.begin(), b.v.end());
        ASSERT_FALSE(vs.empty());
        auto present = [&](float x, float y) {
            return std::any_of(vs.begin(), vs.end(),
                               [&](const glcap::Vertex& v) { return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f; });
        };
        for (const glcap::Vertex& v : vs) {
            EXPECT_LE(std::fabs(v.x), 0.5f + 1e-6f);
            EXPECT_LE(std::fabs(v.y), 0.5f + 1e-6f);
            // Every vertex must have its mirror images across both axes, within 1e-5.
            EXPECT_TRUE(present(-v.x, v.y) && present(v.x, -v.y)) << v.x << ", " << v.y;
        }
    }
}

TEST_F(CompositeTest, ColouredTilesHoldGroupThreeAndNoColour) {
    for (int32_t j : {0, 77, 149}) {
        // In bank 1 at level 2, no colour is set and the object index is j itself, not a table
        // entry.
        const int32_t list = lib->mirrored_object_lists[1][2][j];
        EXPECT_EQ(count_ops(list, Op::color), 0);
        for (int32_t id : calls_in(list)) {
            const ObjectRef o = object_of(lib, id);
            EXPECT_EQ(o.group, 3);
            EXPECT_EQ(o.index, j);
        }
    }
}

// ---- Trails -------------------------------------------------------------------------------

TEST_F(CompositeTest, TrailsAreCentredWalksOfOneHundredToTwoHundredSteps) {
    // There are 5 sets of 40 trails.
    for (int32_t s = 0; s < 5; ++s) {
        for (int32_t i = 0; i < 40; ++i) {
            const int32_t list = lib->object_trail_lists[s][i];
            const RectRecord& b = lib->object_trail_bounds[s * 40 + i];
            // Bounds are centred on the origin, with xmin = -xmax and ymin = -ymax.
            EXPECT_NEAR(b.c0.x, -b.c2.x, 1e-6f);
            EXPECT_NEAR(b.c1.y, -b.c0.y, 1e-6f);
            EXPECT_GT(b.c2.x - b.c0.x, 0.0f);
            const std::vector<glcap::Block> blocks = shapetest::blocks_of(list);
            ASSERT_FALSE(blocks.empty());
            // The first block is the line strip of the walk, one vertex per step.
            ASSERT_EQ(blocks[0].mode, GLenum(GL_LINE_STRIP));
            const size_t n = blocks[0].v.size();
            EXPECT_GE(n, 100u);
            EXPECT_LE(n, 199u);
            for (const glcap::Vertex& v : blocks[0].v) {
                EXPECT_GE(v.x, b.c0.x - 1e-6f);
                EXPECT_LE(v.x, b.c2.x + 1e-6f);
            }
            const std::vector<int32_t> calls = calls_in(list);
            // Each step places one object, always at level 1, from group 0 in set 2 and group 3 in
            // the other sets.
            EXPECT_EQ(calls.size(), n) << "one object a step";
            for (int32_t id : calls) {
                EXPECT_EQ(object_of(lib, id).level, 1);
                EXPECT_EQ(object_of(lib, id).group, s == 2 ? 0 : 3);
            }
        }
    }
}

TEST_F(CompositeTest, TrailLinesTakeTheirSetsColour) {
    struct Case {
        int32_t set;
        int32_t colours;
        float grey;
    };
    // Set 0 sets no colour: line and group-3 objects take the caller's.
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{3, 1, 0}, Case{4, 1, 0}}) {
        const int32_t list = lib->object_trail_lists[c.set][5];
        EXPECT_EQ(count_ops(list, Op::color), c.colours) << "set " << c.set;
        for (const Op& op : ops_of(list))
            if (op.kind == Op::color) {
                EXPECT_EQ(op.f[0], c.grey);
            }
    }
}

// ---- Stacks and lattice walks -------------------------------------------------------------

TEST_F(CompositeTest, StackCopiesMatchAndCoarseStylesUseFewerWiderLayers) {
    struct Case {
        int32_t style, layers;
        float top;
    };
    // Each case gives a style, the number of layers it stacks, and the highest z the stack
    // reaches.
    for (const Case c : {Case{0, 100, 0.99f}, Case{4, 100, 0.99f}, Case{5, 50, 0.98f}, Case{7, 34, 0.99f}}) {
        for (int32_t g = 0; g < 7; ++g) {
            const int32_t first = lib->object_stack_lists[c.style][g][0];
            // All eight copies of a style and group record the same ops.
            for (int32_t k = 1; k < 8; ++k)
                EXPECT_TRUE(same_ops(ops_of(first), ops_of(lib->object_stack_lists[c.style][g][k])));
            const std::vector<int32_t> calls = calls_in(first);
            ASSERT_EQ(int32_t(calls.size()), c.layers);
            EXPECT_EQ(object_of(lib, calls[0]).level, c.style == 0 ? -1 : std::min(c.style, 6));
            float top = -1.0f;
            for (const glcap::Block& b : shapetest::blocks_of(first))
                for (const glcap::Vertex& v : b.v) top = std::max(top, v.z);
            EXPECT_NEAR(top, c.top, 1e-4f) << "style " << c.style;
        }
    }
}

TEST_F(CompositeTest, GroupOneStacksSwitchGreyOnAndOff) {
    for (int32_t g = 0; g < 7; ++g) {
        std::vector<float> values;
        // Integer uniform values are read from f[0]. Only group 1 sets the grey uniform on and
        // then off, and the others set none.
        for (const Op& op : ops_of(lib->object_stack_lists[3][g][2]))
            if (op.kind == Op::uniform1i) values.push_back(op.f[0]);
        const std::vector<float> expected = g == 1 ? std::vector<float>{1.0f, 0.0f} : std::vector<float>{};
        EXPECT_EQ(values, expected) << "group " << g;
    }
}

// Lattice walks of rows whose keys are all 3 mod 4 (group 0) or all 0 mod 4 (group 1).
TEST_F(CompositeTest, LatticeWalksRestOrStepAsTheirKeysSay) {
    ModelLibrary* l = composites().lib;
    // The first 1000 table values are set to 3 mod 4 and the next 1000 to 0 mod 4. The table is
    // restored once the lists are compiled, since the checks only read the recorded ops.
    const SeededTable saved = l->seeded_table;
    for (int32_t c = 0; c < 1000; ++c) {
        l->seeded_table.values[c] = 4 * c + 3;
        l->seeded_table.values[1000 + c] = 4 * c;
    }
    // Capture is resumed so that the rebuild is recorded.
    glcap::resume_capture();
    build_lattice_walk_lists(l);
    l->seeded_table = saved;

    // Level 2, group 0, variant 5 is a resting walk: an empty GL_LINES block and 20 objects with
    // no movement.
    const int32_t resting = l->lattice_walk_lists[2][0][5];
    std::vector<glcap::Block> blocks = shapetest::blocks_of(resting);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].mode, GLenum(GL_LINES));
    EXPECT_TRUE(blocks[0].v.empty());
    std::vector<Op> turns;
    for (const Op& op : ops_of(resting))
        if (op.kind == Op::rotate || op.kind == Op::call_list) turns.push_back(op);
    ASSERT_EQ(turns.size(), 20u + 15u);  // 20 objects, 15 of them turned
    const float axes[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    size_t t = 0;
    for (int32_t k = 0; k < 20; ++k) {
        // Objects with k % 4 of 1, 2 or 3 are first turned 90 degrees about x, y or z, and every
        // fourth one is not turned.
        if (k % 4 != 0) {
            EXPECT_EQ(turns[t].kind, Op::rotate);
            EXPECT_EQ(turns[t].f[0], 90.0f);
            for (int a = 0; a < 3; ++a) EXPECT_EQ(turns[t].f[1 + a], axes[k % 4][a]);
            ++t;
        }
        EXPECT_EQ(turns[t].kind, Op::call_list);
        const ObjectRef o = object_of(l, int32_t(turns[t].u));
        EXPECT_EQ(o.group, 0);
        EXPECT_EQ(o.index, 3);
        EXPECT_EQ(o.level, 2);
        ++t;
    }
    for (const Op& op : ops_of(resting))
        if (op.kind == Op::translate) {
            EXPECT_TRUE(op.f[0] == 0 && op.f[1] == 0 && op.f[2] == 0) << "at the origin";
        }

    // Level 0, group 1, variant 0 steps instead: one block of 20 segments along x, alternating 0
    // to 1 and 1 to 0, with no objects.
    const int32_t stepping = l->lattice_walk_lists[0][1][0];
    blocks = shapetest::blocks_of(stepping);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].v.size(), 40u);
    for (size_t s = 0; s < 20; ++s) {
        const float from = s % 2 == 0 ? 0.0f : 1.0f;
        EXPECT_EQ(blocks[0].v[2 * s].x, from);
        EXPECT_EQ(blocks[0].v[2 * s + 1].x, 1.0f - from);
        EXPECT_EQ(blocks[0].v[2 * s + 1].y, 0.0f);
        EXPECT_EQ(blocks[0].v[2 * s + 1].z, 0.0f);
    }
    EXPECT_TRUE(calls_in(stepping).empty());

    // The lists are rebuilt from the real table before capture stops, so later tests see the
    // normal lists.
    build_lattice_walk_lists(l);
    glcap::stop_capture();
}

// ---- Pieces, ribbons and swarms -----------------------------------------------------------

TEST_F(CompositeTest, PiecesSqueezeTheirObjectsIntoTheUnitInterval) {
    // Piece lists are indexed by level i, group m and variant j, and each object is at level i -
    // 1.
    for (int32_t i = 0; i < 7; ++i) {
        for (int32_t m = 0; m < 7; ++m) {
            for (int32_t j = 0; j < 8; ++j) {
                const int32_t list = lib->piece_list_ids[i][m][j];
                const std::vector<int32_t> calls = calls_in(list);
                const size_t n = calls.size();
                // Groups 0, 2 and 3 hold 6 to 9 objects, and all other groups hold exactly 8.
                if (m == 0 || m == 2 || m == 3) {
                    EXPECT_GE(n, 6u);
                    EXPECT_LE(n, 9u);
                } else {
                    EXPECT_EQ(n, 8u);
                }
                for (int32_t id : calls) {
                    EXPECT_EQ(object_of(lib, id).group, m);
                    EXPECT_EQ(object_of(lib, id).level, i - 1);
                }
            }
        }
    }
    // Groups 5 and 6: eighths of the interval at full height, no z shift.
    for (int32_t m : {5, 6}) {
        const int32_t list = lib->piece_list_ids[3][m][4];
        std::vector<Op> steps;
        for (const Op& op : ops_of(list))
            if (op.kind == Op::translate || op.kind == Op::scale || op.kind == Op::call_list) steps.push_back(op);
        // Each object is a translate, scale and call triple.
        ASSERT_EQ(steps.size(), 24u);
        for (size_t k = 0; k < 8; ++k) {
            const ObjectRef o = object_of(lib, int32_t(steps[3 * k + 2].u));
            // Object k starts at x = k / 8.
            EXPECT_EQ(steps[3 * k].f[0], float(k) / 8.0f);
            EXPECT_EQ(steps[3 * k].f[2], 0.0f);
            // The scale fits each object to one eighth of the width and the full height.
            EXPECT_FLOAT_EQ(steps[3 * k + 1].f[0], 1.0f / (8.0f * stand_in_width(o.index)));
            EXPECT_FLOAT_EQ(steps[3 * k + 1].f[1], 1.0f / stand_in_height(o.index));
        }
    }
}

TEST_F(CompositeTest, RibbonsAreClosedRingsOfTwelveToFifteenSides) {
    // For levels 0 and 7, every group and all 20 variants are checked.
    for (int32_t k : {0, 7}) {
        for (int32_t g = 0; g < 8; ++g) {
            for (int32_t v = 0; v < 20; ++v) {
                const int32_t list = lib->ribbon_chain_list_ids[k][g][v];
                std::vector<glcap::Block> strips;
                for (const glcap::Block& b : shapetest::blocks_of(list))
                    if (b.mode == GL_QUAD_STRIP) strips.push_back(b);
                ASSERT_EQ(strips.size(), 1u);
                const std::vector<glcap::Vertex>& s = strips[0].v;
                // A closed strip has 2 (n + 1) vertices, so 28 vertices mean 13 sides.
                const int32_t n = int32_t(s.size()) / 2 - 1;
                EXPECT_GE(n, 12);
                EXPECT_LE(n, 15);
                EXPECT_EQ(s[0].x, s[s.size() - 2].x);
                EXPECT_EQ(s[1].y, s[s.size() - 1].y);
                // Eight rungs a side, the closing side's the same pieces as the side before it.
                std::vector<int32_t> rungs;
                for (int32_t id : calls_in(list))
                    if (id >= lib->piece_list_ids[0][0][0] && id <= lib->piece_list_ids[6][6][7]) rungs.push_back(id);
                ASSERT_EQ(int32_t(rungs.size()), 8 * n);
                // The last side repeats the eight pieces of the side before it.
                EXPECT_TRUE(std::equal(rungs.end() - 8, rungs.end(), rungs.end() - 16));
                // Level 7 reuses level 6, and group 7 reuses group 6.
                const int32_t level = std::min(k, 6), group = std::min(g, 6);
                for (int32_t id : rungs)
                    EXPECT_TRUE(id >= lib->piece_list_ids[level][group][0] && id <= lib->piece_list_ids[level][group][7]);
            }
        }
    }
}

TEST_F(CompositeTest, SwarmListsTakeTheSameCountsInEveryStyle) {
    int32_t empty = 0;
    for (int32_t g = 0; g < 7; ++g) {
        for (int32_t k = 0; k < 50; ++k) {
            // Style 0 lists hold at most 7 objects.
            const size_t n = calls_in(lib->swarm_list_ids[0][g][k]).size();
            EXPECT_LE(n, 7u);
            if (n == 0) {
                ++empty;
                EXPECT_TRUE(ops_of(lib->swarm_list_ids[0][g][k]).empty());
                // An empty swarm still has a nonzero list id, only with no ops in it.
                EXPECT_NE(lib->swarm_list_ids[0][g][k], 0) << "an empty list is still a list";
            }
            for (int32_t s = 1; s < 8; ++s) {
                const std::vector<int32_t> calls = calls_in(lib->swarm_list_ids[s][g][k]);
                // Every other style calls the same number of objects, at level min(s, 6).
                EXPECT_EQ(calls.size(), n);
                for (int32_t id : calls) EXPECT_EQ(object_of(lib, id).level, std::min(s, 6));
            }
        }
    }
    EXPECT_GT(empty, 0);
}

// ---- Spiral clusters, bumpy spheres, rings ------------------------------------------------

TEST_F(CompositeTest, SpiralClustersWrapStyleAndGroupSeven) {
    for (int32_t s = 0; s < 8; ++s) {
        for (int32_t g = 0; g < 8; ++g) {
            const std::vector<int32_t> calls = calls_in(lib->spiral_cluster_list_ids[s][g]);
            ASSERT_EQ(calls.size(), 76u);
            for (int32_t id : calls) {
                // Group 7 wraps to group 0.
                EXPECT_EQ(object_of(lib, id).group, g % 7);
                EXPECT_EQ(object_of(lib, id).level, s == 0 ? -1 : std::min(s, 6));
            }
        }
    }
}

TEST_F(CompositeTest, BumpySpheresLeaveGapsInTheirEvenBands) {
    // Bands and quads a band of the single-precision walks, finest first.
    const int32_t bands[8] = {51, 49, 46, 44, 42, 41, 38, 37};
    const int32_t quads[8] = {26, 24, 24, 22, 21, 21, 19, 18};
    for (int32_t n = 0; n < 8; ++n) {
        const int32_t list = lib->bumpy_sphere_list_ids[n];
        const std::vector<Op>& ops = ops_of(list);
        ASSERT_FALSE(ops.empty());
        // Each sphere is bracketed by pushing and popping attributes.
        EXPECT_EQ(ops.front().kind, Op::push_attrib);
        EXPECT_EQ(ops.back().kind, Op::pop_attrib);
        // Drawn: every quad of an odd band, the even quads of an even band, in walk order.
        std::vector<int32_t> expected;
        for (int32_t b = 0; b < bands[n]; ++b)
            for (int32_t a = 0; a < quads[n]; ++a)
                if (a % 2 == 0 || b % 2 == 1) expected.push_back(b * 100 + a);
        const std::vector<glcap::Block> blocks = shapetest::blocks_of(list);
        ASSERT_EQ(blocks.size(), expected.size()) << "level " << n;
        // Level n divides latitude into 50 - 2n steps over 3.1415 and longitude into the same
        // number over 6.283.
        const float dt = (1.0f / float(50 - 2 * n)) * 3.1415f, dp = (1.0f / float(50 - 2 * n)) * 6.283f;
        for (size_t q = 0; q < blocks.size(); ++q) {
            const glcap::Vertex& top = blocks[q].v[0];  // the previous edge's corners
            const glcap::Vertex& bottom = blocks[q].v[3];
            // The band is read back from the latitude of the top corner, and the clamp keeps acos
            // inside its domain when y rounds past ±1.
            const int32_t b = int32_t(std::lround(std::acos(std::clamp(top.y, -1.0f, 1.0f)) / dt));
            // Longitude from the corner off the axis.
            const glcap::Vertex& side = top.x * top.x + top.z * top.z > bottom.x * bottom.x + bottom.z * bottom.z ? top : bottom;
            float lon = std::atan2(side.z, side.x);
            // Negative angles are wrapped into [0, 2π), with a small tolerance so a quad at
            // longitude 0 stays at 0.
            if (lon < -1e-3f) lon += 6.283185f;
            const int32_t a = int32_t(std::lround(lon / dp));
            ASSERT_EQ(b * 100 + a, expected[q]) << "level " << n << " quad " << q;
        }
        for (const Op& op : ops)
            if (op.kind == Op::bind_texture) {
                // Bound textures are odd slots from 111 to 121.
                EXPECT_TRUE(op.u >= 111 && op.u <= 121 && op.u % 2 == 1) << op.u;
            }
    }
}

TEST_F(CompositeTest, RingFinsKeepTheirTextureSlotInEveryVariant) {
    // Variant v keeps every (v + 1)th fin of variant 0, rounded up: 26 / 3 gives 9 and 26 / 8
    // gives 4.
    const int32_t fins[8] = {26, 13, 9, 7, 6, 5, 4, 4};
    for (int32_t r = 0; r < 20; ++r) {
        std::vector<uint32_t> slots[8];
        for (int32_t v = 0; v < 8; ++v) {
            for (const Op& op : ops_of(lib->ring_list_ids[r][v]))
                if (op.kind == Op::bind_texture) slots[v].push_back(op.u);
            ASSERT_EQ(int32_t(slots[v].size()), fins[v]) << "ring " << r << " variant " << v;
            for (size_t f = 0; f < slots[v].size(); ++f) {
                const uint32_t base = v < 4 ? 100 : 300;
                // Variants 0 to 3 count slots from 100 and variants 4 to 7 from 300. Relative to
                // its base, fin f uses the slot of variant 0's fin f * (v + 1).
                EXPECT_EQ(slots[v][f] - base, slots[0][f * size_t(v + 1)] - 100) << "fin " << f;
            }
        }
    }
}

// ---- Seeded shapes ------------------------------------------------------------------------

TEST_F(CompositeTest, TileColumnsKeepEachTilesValuesAtEveryLevel) {
    const int32_t tiles[8] = {501, 441, 380, 320, 260, 201, 141, 81};
    for (int32_t j : {0, 13}) {
        std::vector<glcap::Block> finest = shapetest::blocks_of(lib->tile_column_list_ids[0][j]);
        for (int32_t i = 0; i < 8; ++i) {
            const std::vector<glcap::Block> blocks = shapetest::blocks_of(lib->tile_column_list_ids[i][j]);
            ASSERT_EQ(int32_t(blocks.size()), tiles[i]) << "level " << i;
            // Tiles at level i step h = 1 / (500 - 60 i) in z, and each tile's corners stay within
            // 15 h of q h.
            const float h = 1.0f / float(500 - 60 * i);
            for (size_t q = 0; q < blocks.size(); ++q) {
                ASSERT_EQ(blocks[q].v.size(), 4u);
                for (const glcap::Vertex& v : blocks[q].v) EXPECT_NEAR(v.z, float(q) * h, 15.0f * h + 1e-5f);
                // The same turn and grey as the finest level's tile of the same index.
                EXPECT_EQ(blocks[q].v[0].x, finest[q].v[0].x);
                EXPECT_EQ(blocks[q].v[2].y, finest[q].v[2].y);
                EXPECT_EQ(blocks[q].v[0].color[0], finest[q].v[0].color[0]);
            }
        }
    }
}

TEST_F(CompositeTest, ShellChainsGrowInTurnsAndDecorateTheLastShellOfEachQuarter) {
    const int32_t shells[8] = {101, 90, 81, 70, 61, 51, 41, 30};
    for (int32_t i = 0; i < 8; ++i) {
        const std::vector<Op>& ops = ops_of(lib->shell_chain_list_ids[i][0]);
        ASSERT_FALSE(ops.empty());
        // Ops are walked with an attribute depth: a push to depth 2 opens a shell, and a call at
        // depth 2 marks it as decorated.
        int32_t depth = 0, count = 0, decorated = 0;
        bool decorating = false, first_turn_seen = false;
        for (const Op& op : ops) {
            // The comma expression counts the shell and clears its decorated flag.
            if (op.kind == Op::push_attrib && ++depth == 2) ++count, decorating = false;
            // The post-decrement compares the depth before the pop, so only pops that close a
            // depth-2 shell count.
            if (op.kind == Op::pop_attrib && depth-- == 2 && decorating) ++decorated;
            if (op.kind == Op::call_list && depth == 2 && !decorating) {
                decorating = true;
                EXPECT_EQ(object_of(lib, int32_t(op.u)).level, i - 1);
                EXPECT_EQ(object_of(lib, int32_t(op.u)).group, 0);
            }
            // Only the first turn at depth 1 is checked.
            if (op.kind == Op::rotate && depth == 1 && !first_turn_seen) {
                first_turn_seen = true;
                EXPECT_EQ(op.f[0], 0.0f) << "the first shell is not turned";
            }
        }
        EXPECT_EQ(count, shells[i]);
        EXPECT_EQ(decorated, 4) << "level " << i;
        // Pushes and pops must balance.
        EXPECT_EQ(depth, 0);
    }
}

// Every op of shape 0's shell chains at all levels, pinned: the sphere quads with their
// colours, normals and texture coordinates, the turns, and the objects on the windows.
TEST_F(CompositeTest, ShellChainsOfShapeZeroArePinned) {
    // A 64-bit FNV-1a hash over each op's kind, argument and floats.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    size_t count = 0;
    for (int32_t i = 0; i < 8; ++i) {
        for (const Op& op : ops_of(lib->shell_chain_list_ids[i][0])) {
            const int32_t kind = op.kind;
            mix(&kind, sizeof kind);
            if (op.kind == Op::call_list) {
                // Calls are hashed as (level, group, index), so the pin does not depend on how
                // list ids are numbered.
                const ObjectRef o = object_of(lib, int32_t(op.u));
                const int32_t ref[3] = {o.level, o.group, o.index};
                mix(ref, sizeof ref);
            } else {
                mix(&op.u, sizeof op.u);
            }
            mix(op.f, sizeof op.f);
            ++count;
        }
    }
    // The op count is pinned as well as the hash.
    EXPECT_EQ(count, 2764585u);
    EXPECT_EQ(h, 0xfd74cf59b06361b7ull);
}

// ---- Branching ----------------------------------------------------------------------------

bool is_branch_count(size_t n, std::initializer_list<int32_t> counts) {
    // A three-level tree with c children per node has c + c² + c³ branches, for example 39 for 3
    // and 84 for 4.
    for (int32_t c : counts)
        if (n == size_t(c + c * c + c * c * c)) return true;
    return false;
}

TEST_F(CompositeTest, BranchingBanksHoldRibbonsWithObjectsOrLines) {
    for (int32_t kind = 0; kind < 5; ++kind) {
        // Variants 0, 7, 14, 21 and 28 are sampled.
        for (int32_t v = 0; v < 30; v += 7) {
            const std::vector<glcap::Block> ribbons = shapetest::blocks_of(lib->branching_list_ids[0][kind][v]);
            std::vector<glcap::Block> quads;
            for (const glcap::Block& b : ribbons)
                if (b.mode == GL_QUADS) quads.push_back(b);
            // Bank 0 draws one GL_QUADS ribbon per branch.
            EXPECT_TRUE(is_branch_count(quads.size(), {3, 4, 5, 6})) << quads.size();
            int32_t objects = 0;
            // Disc calls are skipped. Every other call is an object at level 2, two per branch.
            for (int32_t id : calls_in(lib->branching_list_ids[0][kind][v]))
                if (id != disc_list[0]) {
                    ++objects;
                    EXPECT_EQ(object_of(lib, id).level, 2);
                }
            EXPECT_EQ(size_t(objects), 2 * quads.size());

            size_t lines = 0;
            // Bank 1 calls only the disc list and draws one line per branch.
            for (int32_t id : calls_in(lib->branching_list_ids[1][kind][v])) EXPECT_EQ(id, disc_list[0]);
            for (const glcap::Block& b : shapetest::blocks_of(lib->branching_list_ids[1][kind][v]))
                if (b.mode == GL_LINES) {
                    ++lines;
                    EXPECT_LE(std::fabs(b.v[1].z), 1.0f);
                }
            EXPECT_TRUE(is_branch_count(lines, {3, 4, 5})) << lines;
        }
    }
}

// One structure compiled: siblings darken by 0.8, children start at their parent's end.
TEST_F(CompositeTest, BranchesDarkenBySiblingAndGrowFromTheirParentsEnd) {
    // One structure is compiled under capture: 3 siblings, each with 3 children, each with 3 more,
    // give 39 blocks.
    int32_t list = 0;
    glcap::resume_capture();
    BranchStyle style{};
    style.no_decorations = true;
    style.max_depth = 3;
    style.count = 3;
    style.turn_angle = 1.0f;
    style.turn_axis = Vec3{1, 0, 0};
    compile_shape_list(&list, [&] {
        Vec3 position{}, branch{1, 0.5f, 0.25f}, disc{1, 1, 1};
        draw_branching_structure(lib, &position, 1.2f, Vec3{0.1f, 0.1f, 0.1f}, 0, style, &branch, &disc, 0);
    });
    glcap::stop_capture();
    const std::vector<glcap::Block> blocks = shapetest::blocks_of(list);
    ASSERT_EQ(blocks.size(), 39u);
    // Depth-first: sibling, its three children (each with three of its own), next sibling.
    const size_t top[3] = {0, 13, 26};
    // Red darkens by 0.8 per sibling: 1, 0.8, then 0.8 squared computed in double from the float
    // 0.8.
    const float expected_red[3] = {1.0f, 0.8f, float(0.8 * double(0.8f))};
    for (int s = 0; s < 3; ++s) {
        const glcap::Block& parent = blocks[top[s]];
        EXPECT_FLOAT_EQ(parent.v[0].color[0], expected_red[s]);
        // The length check applies only to ends with z inside (-1, 1). Top branches are 1.2 long.
        if (std::fabs(parent.v[1].z) < 1.0f) {
            EXPECT_NEAR(std::sqrt(parent.v[1].x * parent.v[1].x + parent.v[1].y * parent.v[1].y +
                                  parent.v[1].z * parent.v[1].z),
                        1.2f, 1e-5f);
        }
        for (int c = 0; c < 3; ++c) {
            // Child c sits at 1 + 4c within the subtree, since each child is followed by its own
            // three.
            const glcap::Block& child = blocks[top[s] + 1 + 4 * size_t(c)];
            EXPECT_EQ(child.v[0].x, parent.v[1].x);
            EXPECT_EQ(child.v[0].y, parent.v[1].y);
            EXPECT_EQ(child.v[0].z, parent.v[1].z);
            const float dx = child.v[1].x - child.v[0].x, dy = child.v[1].y - child.v[0].y,
                        dz = child.v[1].z - child.v[0].z;
            if (std::fabs(child.v[1].z) < 1.0f) {
                // Children are 0.8 of their parent's length: 1.2 × 0.8 = 0.96.
                EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.96f, 1e-5f);
            }
        }
    }
    // The third sibling's first child starts from the colour after three darkenings.
    EXPECT_NEAR(blocks[27].v[0].color[0], 0.512f, 1e-6f);
    // The test compiled this list itself, so it deletes it.
    glDeleteLists(GLuint(list), 1);
}

}  // namespace
