// Death-test matcher for plat::fatal_exit: the test pins the code and the text, so a changed
// number, a changed text or the wrong place of a shared code all fail.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

// The pattern of the whole line "quelb: exit <code>: <text>".
inline std::string fatal_exit_line(int code, const std::string& text) {
    std::string line = "quelb: exit " + std::to_string(code) + ": ";
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) line += '\\';
        line += c;
    }
    return line + "\n";
}

// Ends with the status plat::fatal_exit gives for `code` and writes that line.
#define EXPECT_FATAL_EXIT(statement, code, text) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(plat::exit_status_for(code)), fatal_exit_line(code, text))
