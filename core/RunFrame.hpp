#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ByteSink.hpp"

// The frame of a run, the same for all three programs: exactly two arguments, the
// input read and checked in full before the output is created, one record on standard
// error and status 1 for the first fault, silence and status 0 on success.

namespace spot {

// The started name less everything up to its last slash or backslash.
std::string programName(const char* startedAs);

// Creates or truncates the file and hands write a sink into it; every write and the
// close are checked. A failure raises OutputError; the file keeps what was written.
void writeOutputFile(const std::string& path, const std::function<void(ByteSink&)>& write);

// A failure of the platform to create, write or close the output file.
class OutputError {
public:
    OutputError(std::string path, std::string_view step, int error) : path(std::move(path)), step(step), error(error) {}
    std::string record() const;  // "<path>: <step>: <kind> (<system's description>)"

    std::string path;
    std::string_view step;
    int error;
};

// Runs one program: input and output are its two arguments. Returns the exit status.
// ownName leads the records when the started name is missing or ends in a separator.
int runProgram(int argc, char** argv, std::string_view ownName, std::string_view usageLine,
               const std::function<void(const std::string& input, const std::string& output)>& run);

}  // namespace spot
