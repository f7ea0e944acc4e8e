// The start-up steps that build the program's records before its window, run once before the
// first test as main runs them, so a folder's tests see the records as the program does. A
// folder whose library links them registers its step in a *_support.cpp file.
#pragma once

#include <gtest/gtest.h>

#include "math/random_stream.h"

class ProgramRecordsEnvironment : public ::testing::Environment {
public:
    explicit ProgramRecordsEnvironment(void (*construct)()) : construct_(construct) {}
    void SetUp() override {
        if (done_) return;  // once, however often the tests repeat
        // No static constructor may draw: the generator is as the thread started it.
        EXPECT_EQ(crt_rand_state, 1u) << "a random value was drawn before the start-up steps";
        construct_();
        done_ = true;
    }

private:
    void (*construct_)();
    bool done_ = false;
};

inline bool register_program_records(void (*construct)()) {
    ::testing::AddGlobalTestEnvironment(new ProgramRecordsEnvironment(construct));
    return true;
}
