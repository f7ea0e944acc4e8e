// Object library tests: the library built once per test program, as the first frame builds
// it, on a record of its own, with what its hooks saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shape_test_support.h"

namespace objlibtest {

struct ProgressCall {
    int32_t code;
    uint32_t rand_state;  // the generator's state when the code was shown
};

struct BuiltLibrary {
    ModelLibrary* lib = nullptr;
    ObjectGroupStats stats{};
    std::vector<ProgressCall> progress;  // every progress call in order
    // The sound effects played: (id, volume step), with the progress calls before each and
    // whether any impostor list existed yet.
    struct Sound {
        int32_t id, volume_step;
        size_t progress_before;
        bool impostors_made;
    };
    std::vector<Sound> sounds;
};

// The shape library (the nodes' lists), then build_model_library_into a record of its own;
// once per test program. Call inside a test with a GL context.
const BuiltLibrary& built_library();

// A library record of its own, constructed afresh on every call (the last call's buffers
// freed first).
ModelLibrary* fresh_library();

// The test fixture: GL context and programs, shape library, object library.
class ObjectLibraryTest : public shapetest::ShapeGlTest {
protected:
    void SetUp() override {
        ShapeGlTest::SetUp();
        if (HasFatalFailure()) return;
        built = &built_library();
    }
    const BuiltLibrary* built = nullptr;
};

}  // namespace objlibtest
