#pragma once

#include <string>
#include <vector>

// How a program the helper started ended.
struct ProgramResult {
    bool ran = false;      // started and ended by itself within the limit
    int exitCode = -1;
    std::string output;    // stdout and stderr together

    bool succeeded() const { return ran && exitCode == 0; }
};

// Runs a program by absolute path with an argument list and the helper's own
// fixed environment, never through a shell; input goes to its standard input.
// A program that outlives the limit is killed.
ProgramResult runProgram(const std::vector<std::string> &argv, const std::string &input = {},
                         int limitSeconds = 30);

// The absolute path of a program in the system's own folders, or "".
std::string systemProgram(const std::string &name);
