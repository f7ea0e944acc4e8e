// The turtle interpreter: walking, budgets, nesting, the segment store and its draws.
#include <gtest/gtest.h>

#include <cstring>

#include "math/draw_counting_support.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "models/turtle/turtle_compiler.h"
#include "models/turtle/turtle_interpreter.h"

namespace {

// Alias for the shared global library; the fixture resets its program, store and call counter
// around each test.
ModelLibrary& interpreter_lib = model_library;

// Every test starts from a program whose steps are all unknown opcodes that end the walk, an empty
// store and a zero counter.
struct TurtleRunTest : MathDrawsFixture {
    void SetUp() override {
        MathDrawsFixture::SetUp();
        reset_program();
        clear_turtle_segments(&interpreter_lib);
        interpreter_lib.turtle_call_counter = 0;
    }
    void TearDown() override {
        reset_program();
        clear_turtle_segments(&interpreter_lib);
        interpreter_lib.turtle_call_counter = 0;
        MathDrawsFixture::TearDown();
    }
    // Opcode -1 matches no command and next_step -1 ends a walk, so only the steps a test sets are
    // ever run.
    static void reset_program() {
        for (TurtleStep& s : interpreter_lib.turtle_program) {
            std::memset(&s, 0, sizeof s);
            s.opcode = -1;
            s.next_step = -1;
        }
    }
    // Steps are white by default, so the colour scale argument alone decides a segment's colour.
    static void set_step(int k, int opcode, int next, float length = 0.0f, float angle = 0.0f) {
        TurtleStep& s = interpreter_lib.turtle_program[k];
        s.opcode = opcode;
        s.next_step = next;
        s.length = length;
        s.angle = angle;
        s.colour[0] = s.colour[1] = s.colour[2] = 1.0f;
    }
    // A top-level run from step 0 at the origin heading +x, all scales 1.
    static void run(int budget, float factor = 0.5f, uint8_t nodes = 1, Vec2 direction = Vec2{1, 0}) {
        // The counter is zeroed on both sides because a value above 500 makes a run skip itself,
        // and nested runs change it.
        interpreter_lib.turtle_call_counter = 0;
        run_turtle_program(&interpreter_lib, nodes, Vec2{0, 0}, direction, 3.0f, 0, budget, 1.0f, 1.0f, 1.0f, factor);
        interpreter_lib.turtle_call_counter = 0;
    }
    // Index into the segment store in the order records were added.
    static const TurtleSegment& seg(int i) { return interpreter_lib.turtle_segments[i]; }
};

TEST_F(TurtleRunTest, NextStepMinusOneEndsAfterOneStep) {
    // Opcode 2 draws a line of the step's length along the heading; the run's z of 3 goes on both
    // ends.
    set_step(0, 2, -1, 10.0f);
    run(100);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 1);
    EXPECT_EQ(seg(0).line_flag, 1);
    EXPECT_EQ(seg(0).end[0], 10.0f);
    EXPECT_EQ(seg(0).start[2], 3.0f);
    EXPECT_EQ(seg(0).end[2], 3.0f);
}

TEST_F(TurtleRunTest, SelfLoopsRunUntilTheBudgetIsSpent) {
    // Each step spends one unit of budget, so seven steps draw seven lines of 4, the last from 24
    // to 28.
    set_step(0, 2, 0, 4.0f);
    run(7);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 7);
    EXPECT_EQ(seg(6).start[0], 24.0f);
    EXPECT_EQ(seg(6).end[0], 28.0f);

    // Opcode 16 does nothing and loops the program back to step 0.
    clear_turtle_segments(&interpreter_lib);
    set_step(0, 2, 1, 1.0f);
    set_step(1, 16, 0);
    // Nine steps alternate line and loop, starting with the line, so lines come at steps 1, 3, 5,
    // 7 and 9: five of them.
    run(9);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 5);
}

TEST_F(TurtleRunTest, StopAndBudgetOpcodes) {
    set_step(0, 2, 1, 1.0f);
    // Opcode 0 ends the walk even though budget is left.
    set_step(1, 0, 2);
    set_step(2, 2, 2, 1.0f);
    run(50);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 1);  // opcode 0 ends the walk with budget left

    // Opcode 23 first: the counter is 1 before any nested call, so the budget drops by 1.
    clear_turtle_segments(&interpreter_lib);
    set_step(0, 23, 1);
    set_step(1, 2, 1, 1.0f);
    // Budget 5 loses one to the opcode 23 step and one to its drop, leaving three lines.
    run(5);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 3);

    // Unknown opcodes (-1, 24) still take a step each.
    clear_turtle_segments(&interpreter_lib);
    set_step(0, -1, 1);
    set_step(1, 24, 2);
    set_step(2, 2, -1, 1.0f);
    // Two steps are spent on the unknown opcodes before the line is reached; a budget of three
    // reaches it.
    run(2);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 0);
    run(3);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 1);
}

TEST_F(TurtleRunTest, MovesTurnsAndKinds) {
    set_step(0, 1, 1, 10.0f);       // move to (10, 0)
    set_step(1, 6, 2);              // face +y
    set_step(2, 20, 3, 5.0f);       // stippled (10, 0) -> (10, 5)
    set_step(3, 7, 4);              // face +x
    set_step(4, 3, 5, 2.0f);        // reverse, line (10, 5) -> (8, 5)
    set_step(5, 17, 6);             // point at (8, 5)
    set_step(6, 4, 7, 3.0f);        // reverse and move to (11, 5)
    set_step(7, 5, 8, 0.0f, 1.57075f);  // turn a quarter: face +y (a hair off)
    set_step(8, 2, -1, 1.0f);
    run(20);
    // Only the stippled line, the reversed line, the point and the final line make records; moves
    // and turns add none.
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 4);
    EXPECT_EQ(seg(0).stipple_flag, 1);
    EXPECT_EQ(seg(0).end[1], 5.0f);
    EXPECT_EQ(seg(1).line_flag, 1);
    EXPECT_EQ(seg(1).start[0], 10.0f);
    EXPECT_EQ(seg(1).end[0], 8.0f);
    EXPECT_EQ(seg(2).point_flag, 1);
    EXPECT_EQ(seg(2).start[0], 8.0f);
    EXPECT_EQ(seg(2).start[1], 5.0f);
    EXPECT_EQ(seg(2).start[2], 0.0f);  // points keep z = 0
    // The last line starts at (11, 5); the turn of 1.57075 is just short of a quarter, so its end
    // x is only near 11.
    EXPECT_FLOAT_EQ(seg(3).start[0], 11.0f);
    EXPECT_NEAR(seg(3).end[0], 11.0f, 1e-4f);
    EXPECT_FLOAT_EQ(seg(3).end[1], 6.0f);
}

TEST_F(TurtleRunTest, NodesOnlyWhereAsked) {
    set_step(0, 8, 1);
    set_step(1, 9, 2);
    set_step(2, 15, -1);
    // With a nodes argument of 0 only one node is stored: the radius-5 circle at the origin with
    // corners at ±5.
    run(10, 0.5f, 0);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 1);
    const TurtleSegment& n = seg(0);
    EXPECT_EQ(n.node_flag, 1);
    EXPECT_EQ(n.list_id, circle_list_r5[0]);
    const float corners[8] = {-5, 5, -5, -5, 5, 5, 5, -5};
    EXPECT_EQ(std::memcmp(n.corners, corners, sizeof corners), 0);

    clear_turtle_segments(&interpreter_lib);
    run(10, 0.5f, 1);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 3);
    // With nodes on, all three steps store nodes; the third uses the large disc with corners at
    // ±20.
    EXPECT_EQ(seg(1).list_id, circle_list[0]);
    EXPECT_EQ(seg(2).list_id, disc_list_large[0]);
    EXPECT_EQ(seg(2).corners[0], -20.0f);
    EXPECT_EQ(seg(2).corners[1], 20.0f);
}

TEST_F(TurtleRunTest, ColoursAreScaledAndClamped) {
    set_step(0, 17, -1);
    TurtleStep& s = interpreter_lib.turtle_program[0];
    s.colour[0] = 0.25f;
    s.colour[1] = 0.8f;
    s.colour[2] = -1.0f;
    interpreter_lib.turtle_call_counter = 0;
    // The colour scale of 2 gives 0.5 from 0.25, 1.6 clamped to 1 from 0.8, and -2 clamped to 0
    // from -1.
    run_turtle_program(&interpreter_lib, 1, Vec2{0, 0}, Vec2{1, 0}, 0.0f, 0, 1, 1.0f, 1.0f, 2.0f, 0.5f);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 1);
    EXPECT_EQ(seg(0).colour[0], 0.5f);
    EXPECT_EQ(seg(0).colour[1], 1.0f);
    EXPECT_EQ(seg(0).colour[2], 0.0f);
}

TEST_F(TurtleRunTest, DirectionIsNormalisedOrDrawnWhenZero) {
    set_step(0, 2, -1, 10.0f);
    queue_draws({});
    // The heading (3, 4) is normalised to (0.6, 0.8), so a length of 10 ends at (6, 8) with no
    // random draws.
    run(1, 0.5f, 1, Vec2{3, 4});
    EXPECT_EQ(draws_taken(), 0u);
    EXPECT_FLOAT_EQ(seg(0).end[0], 6.0f);
    EXPECT_FLOAT_EQ(seg(0).end[1], 8.0f);

    clear_turtle_segments(&interpreter_lib);
    queue_draws({32767, 20000, 0, 0});  // x 1 negated, y 0
    // A zero heading is replaced from four random draws instead.
    run(1, 0.5f, 1, Vec2{0, 0});
    EXPECT_EQ(draws_taken(), 4u);
    EXPECT_FLOAT_EQ(seg(0).end[0], -10.0f);
    EXPECT_EQ(seg(0).end[1], 0.0f);
}

TEST_F(TurtleRunTest, NestedRunsSquareTheirScalesAndShrinkTheirBudgets) {
    // Step 0 nests at itself turned left; step 1 draws. Budgets 8, 4, 1, 0.
    set_step(0, 11, 1);
    set_step(1, 2, -1, 10.0f);
    interpreter_lib.turtle_call_counter = 0;
    // Length and colour scales of 0.5; each nested level squares them, giving 0.25 for the first
    // nested run.
    run_turtle_program(&interpreter_lib, 1, Vec2{0, 0}, Vec2{1, 0}, 0.0f, 0, 8, 0.5f, 1.0f, 0.5f, 0.5f);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 2);
    // The budget-4 run draws first, heading +y with scales squared...
    EXPECT_FLOAT_EQ(seg(0).end[0], 0.0f);
    EXPECT_FLOAT_EQ(seg(0).end[1], 2.5f);
    EXPECT_EQ(seg(0).colour[0], 0.25f);
    // ...then the top run goes on from the same position in its own direction. The budget-1
    // run took its one step at the nesting opcode and drew nothing.
    EXPECT_EQ(seg(1).start[0], 0.0f);
    EXPECT_EQ(seg(1).end[0], 5.0f);
    EXPECT_EQ(seg(1).colour[0], 0.5f);
    // The counter is back to zero once every nested run has returned.
    EXPECT_EQ(interpreter_lib.turtle_call_counter, 0);

    // Opcodes 18 and 19 nest from the run's first step.
    clear_turtle_segments(&interpreter_lib);
    reset_program();
    set_step(0, 2, 1, 10.0f);
    // Opcode 18 runs step 0 again from where the turtle stands, (10, 0), turned so its line ends
    // at y 10.
    set_step(1, 18, -1);
    run(4);
    ASSERT_EQ(interpreter_lib.turtle_segment_count, 2);
    EXPECT_EQ(seg(1).start[0], 10.0f);
    EXPECT_FLOAT_EQ(seg(1).end[1], 10.0f);
}

TEST_F(TurtleRunTest, CounterAboveFiveHundredSkipsTheRun) {
    set_step(0, 2, -1, 1.0f);
    // Above 500 the run returns at once, adds no record and leaves the counter as it was.
    interpreter_lib.turtle_call_counter = 501;
    run_turtle_program(&interpreter_lib, 1, Vec2{0, 0}, Vec2{0, 0}, 0.0f, 0, 10, 1.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 0);
    EXPECT_EQ(interpreter_lib.turtle_call_counter, 501);
}

TEST_F(TurtleRunTest, BudgetOfZeroOrLessEndsAtEntry) {
    set_step(0, 2, -1, 1.0f);
    // Neither a zero nor a negative budget takes any step.
    run(0);
    run(-3);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 0);
}

TEST_F(TurtleRunTest, StoreDropsTheRecordsAfterItsLast) {
    // One free slot: the first line fills it, and the point and second line after it are dropped
    // while the count stays at capacity.
    interpreter_lib.turtle_segment_count = k_turtle_segment_capacity - 1;
    set_step(0, 2, 1, 1.0f);
    set_step(1, 17, 2);
    set_step(2, 2, -1, 1.0f);
    run(10);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, k_turtle_segment_capacity);
    const TurtleSegment& last = seg(k_turtle_segment_capacity - 1);
    EXPECT_EQ(last.line_flag, 1);
    EXPECT_EQ(last.end[0], 1.0f);
}

TEST_F(TurtleRunTest, AFactorOfOneStopsAtTheNestingLimit) {
    set_step(0, 10, 1);
    set_step(1, 2, -1, 1.0f);
    // With a factor of 1 nesting does not shrink away, so it goes on until the nesting limit stops
    // it.
    run(2, 1.0f);
    // Every level but the one at the limit draws its line.
    EXPECT_EQ(interpreter_lib.turtle_segment_count, k_turtle_nesting_limit);
}

TEST_F(TurtleRunTest, StepsOutsideTheBufferEndTheWalk) {
    // Index 500 is past the program buffer, so the walk ends after one line with budget left.
    set_step(0, 2, 500, 1.0f);
    run(10);
    EXPECT_EQ(interpreter_lib.turtle_segment_count, 1);
}

}  // namespace
