// The turtle program writers: fields written and left alone, arithmetic and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/draw_counting_support.h"
#include "models/model_library.h"
#include "models/turtle/turtle_program.h"

namespace {

// Alias for the shared global library; the fixture refills its program buffer before each test.
ModelLibrary& program_lib = model_library;

// Every step of the buffer set to a recognisable leftover.
void fill_leftovers() {
    // Values no writer produces, so any field a writer touches shows up as changed.
    for (int k = 0; k < k_turtle_program_capacity; ++k) {
        TurtleStep& s = program_lib.turtle_program[k];
        s.opcode = 99;
        s.argument = 77;
        s.next_step = 444;
        s.length = -5.0f;
        s.angle = -6.0f;
        s.colour[0] = s.colour[1] = s.colour[2] = 0.25f;
    }
}

// Only the first colour channel is compared; the others are filled the same way.
bool is_leftover(const TurtleStep& s) {
    return s.opcode == 99 && s.argument == 77 && s.next_step == 444 && s.length == -5.0f && s.angle == -6.0f &&
           s.colour[0] == 0.25f;
}

void expect_colour(const TurtleStep& s, float r, float g, float b) {
    EXPECT_FLOAT_EQ(s.colour[0], r);
    EXPECT_FLOAT_EQ(s.colour[1], g);
    EXPECT_FLOAT_EQ(s.colour[2], b);
}

// The teardown puts back unknown opcodes with next -1 and a program length of 500, so later suites
// start from an inert program.
struct TurtleWriters : MathDrawsFixture {
    void SetUp() override {
        MathDrawsFixture::SetUp();
        fill_leftovers();
    }
    void TearDown() override {
        for (TurtleStep& s : program_lib.turtle_program) {
            std::memset(&s, 0, sizeof s);
            s.opcode = -1;
            s.next_step = -1;
        }
        program_lib.turtle_program_length = 500;
        MathDrawsFixture::TearDown();
    }
};

TEST_F(TurtleWriters, RandomisedStepTakesSevenDrawsOrThree) {
    TurtleStep& s = program_lib.turtle_program[0];
    queue_draws({7, 25, 13, 100, 32767, 16384, 20000});
    // The opcode comes from the second draw modulo 23 (25 gives 2) and the argument from the third
    // modulo 8 (13 gives 5); the length is taken as given.
    randomise_program_step(&s, 200, 2500.0f);
    EXPECT_EQ(draws_taken(), 7u);
    expect_colour(s, 1, 1, 1);  // 7 % 6 = 1: white
    EXPECT_EQ(s.opcode, 2);
    EXPECT_EQ(s.argument, 5);
    EXPECT_EQ(s.next_step, 100);
    EXPECT_EQ(s.length, 2500.0f);
    EXPECT_FLOAT_EQ(s.angle, -3.1415959f);

    // n = 1: colour, opcode and argument only.
    TurtleStep& t = program_lib.turtle_program[1];
    queue_draws({5, 22, 9});
    // With n = 1 only three draws are taken, and next_step, length and angle keep their leftovers;
    // 22 % 23 gives opcode 22 and 9 % 8 gives argument 1.
    randomise_program_step(&t, 1, 2500.0f);
    EXPECT_EQ(draws_taken(), 3u);
    expect_colour(t, 1, 1, 0);  // yellow
    EXPECT_EQ(t.opcode, 22);
    EXPECT_EQ(t.argument, 1);
    EXPECT_EQ(t.next_step, 444);
    EXPECT_EQ(t.length, -5.0f);
    EXPECT_EQ(t.angle, -6.0f);

    // n = 2: the next step is always 0.
    set_live_rand(true);
    // Live random values from a fixed seed: fifty calls must all give next 0 and an opcode in
    // 0..22.
    crt_srand(31337);
    for (int k = 0; k < 50; ++k) {
        randomise_program_step(&t, 2, 1.0f);
        ASSERT_EQ(t.next_step, 0);
        ASSERT_GE(t.opcode, 0);
        ASSERT_LE(t.opcode, 22);
    }
}

TEST_F(TurtleWriters, PresetAWritesSixStepsAndOneTurn) {
    queue_draws({32767, 0});
    // Two draws are taken; six steps are written but none of their arguments, and step 6 keeps its
    // leftovers.
    load_program_preset_a(&program_lib);
    EXPECT_EQ(draws_taken(), 2u);
    EXPECT_EQ(program_lib.turtle_program_length, 6);
    const int opcodes[6] = {2, 11, 5, 2, 12, 19};
    const int nexts[6] = {1, 2, 3, 4, 5, 0};
    const float lengths[6] = {1500, 0, 0, 1500, 0, 0};
    const float whites[6] = {0, 1, 1, 1, 0, 0};
    for (int k = 0; k < 6; ++k) {
        const TurtleStep& s = program_lib.turtle_program[k];
        EXPECT_EQ(s.opcode, opcodes[k]);
        EXPECT_EQ(s.next_step, nexts[k]);
        EXPECT_EQ(s.length, lengths[k]);
        expect_colour(s, whites[k], whites[k], whites[k]);
        EXPECT_EQ(s.argument, 77);
        if (k != 2) {
            EXPECT_EQ(s.angle, -6.0f);
        }
    }
    // Only step 2 gets an angle; every other step keeps its leftover one.
    EXPECT_EQ(program_lib.turtle_program[2].angle, 3.14f);
    EXPECT_TRUE(is_leftover(program_lib.turtle_program[6]));
}

TEST_F(TurtleWriters, PresetBLogLengthsTwoTurnsAndARandomLastStep) {
    queue_draws({2, 17, 3, 100, 32767, 0, 0});
    // Seven draws: the first two go to the shared length and the rest to the randomised last step,
    // which is then partly overwritten.
    load_program_preset_b(&program_lib);
    EXPECT_EQ(draws_taken(), 7u);
    EXPECT_EQ(program_lib.turtle_program_length, 9);
    const TurtleStep* p = program_lib.turtle_program;
    EXPECT_FLOAT_EQ(p[0].length, 7.3132205f);
    // Steps 0, 3, 7 and 8 share one length.
    EXPECT_EQ(p[0].length, p[3].length);
    EXPECT_EQ(p[0].length, p[7].length);
    EXPECT_EQ(p[2].angle, 0.05f);
    EXPECT_EQ(p[6].angle, -0.07f);
    // Step 5 is not a turn, so its angle stays the leftover.
    EXPECT_EQ(p[5].angle, -6.0f);
    expect_colour(p[0], 1, 0, 0);
    expect_colour(p[1], 0, 1, 0);
    expect_colour(p[5], 1, 0, 0);
    EXPECT_EQ(p[5].next_step, 6);
    // Step 8: red, opcode 17, argument 3, next 0 after the randomised 100 % 8, length L.
    expect_colour(p[8], 1, 0, 0);
    EXPECT_EQ(p[8].opcode, 17);
    EXPECT_EQ(p[8].argument, 3);
    EXPECT_EQ(p[8].next_step, 0);
    EXPECT_EQ(p[8].length, p[0].length);
    EXPECT_EQ(p[8].angle, 0.0f);
    EXPECT_TRUE(is_leftover(p[9]));
}

TEST_F(TurtleWriters, SeededProgramFollowsItsModularRule) {
    queue_draws({});
    // A seed of 3 takes no random draws and writes n + 1 = 4 steps.
    generate_seeded_program(&program_lib, 3);
    EXPECT_EQ(draws_taken(), 0u);
    ASSERT_EQ(program_lib.turtle_program_length, 4);
    const TurtleStep* p = program_lib.turtle_program;
    struct Want {
        int opcode, next;
        float length, angle, r, g, b;
    };
    const Want want[4] = {
        {11, 1, 0, 0, 0, 0, 0},           // every channel 0/0: black
        {11, 2, 1, 1.57075f, 1, 1, 1},    // b = 1/0: 1
        {12, 3, 12, 3.1415f, 1, 0.5f, 1},
        {15, 3, 12, 4.71225f, 1, 0.5f, 1},  // the last step points to itself
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p[k].opcode, want[k].opcode);
        EXPECT_EQ(p[k].next_step, want[k].next);
        EXPECT_EQ(p[k].length, want[k].length);
        EXPECT_FLOAT_EQ(p[k].angle, want[k].angle);
        expect_colour(p[k], want[k].r, want[k].g, want[k].b);
        // The argument is never written by the seeded writer.
        EXPECT_EQ(p[k].argument, 77);
    }
    EXPECT_TRUE(is_leftover(p[4]));
}

TEST_F(TurtleWriters, SeededProgramSizes) {
    // The smallest seed still writes two steps.
    generate_seeded_program(&program_lib, 0);
    EXPECT_EQ(program_lib.turtle_program_length, 2);
    TurtleStep zero[2];
    std::memcpy(zero, program_lib.turtle_program, sizeof zero);
    fill_leftovers();
    generate_seeded_program(&program_lib, 1);
    // A seed of 1 writes its first two steps byte for byte as seed 0 did, and its step 1 loops to
    // itself.
    EXPECT_EQ(std::memcmp(zero, program_lib.turtle_program, sizeof zero), 0);
    EXPECT_EQ(program_lib.turtle_program[1].next_step, 1);

    // At 498 the program is 499 steps, the last pointing to itself, and step 499 is left alone.
    generate_seeded_program(&program_lib, 498);
    ASSERT_EQ(program_lib.turtle_program_length, 499);
    EXPECT_EQ(program_lib.turtle_program[498].next_step, 498);
    EXPECT_TRUE(is_leftover(program_lib.turtle_program[499]));
    // Every seeded opcode falls in 0..21 and every angle is at most 6.283.
    for (int k = 0; k < 499; ++k) {
        ASSERT_GE(program_lib.turtle_program[k].opcode, 0);
        ASSERT_LE(program_lib.turtle_program[k].opcode, 21);
        ASSERT_LE(program_lib.turtle_program[k].angle, 6.283f);
    }
}

TEST_F(TurtleWriters, RandomProgramHeadAndSeededBody) {
    queue_draws({100, 200, 300, 400, 500, 600, 32767, 20000});
    // Eight draws: the first six set two colours in units of 1/32767, and the last two are used
    // for the rest of the head.
    generate_random_program(&program_lib, 0);
    EXPECT_EQ(draws_taken(), 8u);
    ASSERT_EQ(program_lib.turtle_program_length, 6);
    const TurtleStep* p = program_lib.turtle_program;
    const float u = 1.0f / 32767.0f;
    // Step 0's colour uses the fifth, fourth and sixth draws; steps 1 to 4 use the second, first
    // and third.
    expect_colour(p[0], 500 * u, 400 * u, 600 * u);
    for (int k = 1; k <= 4; ++k) expect_colour(p[k], 200 * u, 100 * u, 300 * u);
    const int opcodes[5] = {2, 8, 18, 19, 5};
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(p[k].opcode, opcodes[k]);
        EXPECT_EQ(p[k].next_step, k + 1);
    }
    EXPECT_EQ(p[0].length, 1500.0f);
    EXPECT_EQ(p[1].angle, -6.0f);
    // Step 1 keeps its leftover angle; step 4 turns by -1.5.
    EXPECT_EQ(p[4].angle, -1.5f);
    // Step 5 from K = 31, 51, 74: opcode 31 % 22, length 74 % 51, colour (3/1, 1/3, 1/2).
    EXPECT_EQ(p[5].opcode, 9);
    EXPECT_EQ(p[5].length, 23.0f);
    expect_colour(p[5], 1, 0.33333334f, 0.5f);
    EXPECT_EQ(p[5].next_step, 5);
    EXPECT_FLOAT_EQ(p[5].angle, 5.2358334f);
    EXPECT_TRUE(is_leftover(p[6]));

    // n = 9: step 8 loops back to 0 as a multiple of 8.
    generate_random_program(&program_lib, 4);
    ASSERT_EQ(program_lib.turtle_program_length, 9);
    EXPECT_EQ(p[7].next_step, 8);
    EXPECT_EQ(p[8].next_step, 0);
}

TEST_F(TurtleWriters, TurtleProgramWritesOnlySelectedSteps) {
    queue_draws({});
    // No random draws are taken, and the length equals b.
    generate_turtle_program(&program_lib, 2, 8);
    EXPECT_EQ(draws_taken(), 0u);
    ASSERT_EQ(program_lib.turtle_program_length, 8);
    const TurtleStep* p = program_lib.turtle_program;
    // Selectors of a = 2, b = 8: steps 0, 1, 2 and 6 fall outside 0..7.
    for (int k : {0, 1, 2, 6}) EXPECT_TRUE(is_leftover(p[k])) << k;
    // Step 3: selector 2, a quarter turn; its length stays.
    EXPECT_EQ(p[3].opcode, 5);
    // A turn keeps its leftover length and links on to the next step.
    EXPECT_EQ(p[3].angle, 1.57075f);
    EXPECT_EQ(p[3].length, -5.0f);
    EXPECT_EQ(p[3].next_step, 4);
    expect_colour(p[3], 0.14285715f, 0.2f, 0.33333334f);
    // Step 4: selector 1, a large disc.
    EXPECT_EQ(p[4].opcode, 15);
    // The disc step sets its length but keeps its leftover angle.
    EXPECT_EQ(p[4].length, 1000.0f);
    EXPECT_EQ(p[4].angle, -6.0f);
    expect_colour(p[4], 0.4f, 0.0f, 0.33333334f);
    // Step 5: selector 4, a nested run.
    EXPECT_EQ(p[5].opcode, 18);
    EXPECT_EQ(p[5].length, 2000.0f);
    expect_colour(p[5], 0.0f, 0.71428573f, 0.6666667f);
    // The closing step loops; its other fields stay.
    EXPECT_EQ(p[7].opcode, 16);
    EXPECT_EQ(p[7].next_step, 0);
    EXPECT_EQ(p[7].length, -5.0f);
    EXPECT_TRUE(is_leftover(p[8]));

    // Fewer than two steps: only step 0 is written, as the closing step.
    fill_leftovers();
    // Only step 0 is written, as the closing step, and the length is 1.
    generate_turtle_program(&program_lib, 5, 501);
    EXPECT_EQ(program_lib.turtle_program_length, 1);
    EXPECT_EQ(p[0].opcode, 16);
    EXPECT_EQ(p[0].next_step, 0);
    EXPECT_TRUE(is_leftover(p[1]));
}

}  // namespace
