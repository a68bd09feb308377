#pragma once

// The end-to-end harness: the three built programs with what distinguishes them, runs of
// them in a scratch directory, the checks of the records they write, and the shipped
// examples.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "RunProcess.hpp"
#include "ScratchDir.hpp"

namespace spot::testing {

// The exact record of a fault that a check reports.
std::string userError(std::string_view name, std::string_view message);

// Whether a record is a single line: one line feed, at its very end.
bool isOneLine(std::string_view record);

// Whether a record is the output-failure record of program name for path:
// "<name>: <path>: <step>: <kind> (<description>)" and a line feed, all on one line.
bool isOutputFailure(std::string_view record, std::string_view name, std::string_view path);

enum class Input { BlobsMap, Bitmap };

struct Program {
    std::string name;   // "spotpage", "spotgrid" or "gridpage"
    std::string path;   // the built program
    Input input;
    std::string usage;  // the second line of the usage message
    // A valid input and exactly what the program writes for it.
    std::string validInput;
    std::string validOutput;
};

const Program& spotpage();
const Program& spotgrid();
const Program& gridpage();
std::vector<Program> allPrograms();

inline std::ostream& operator<<(std::ostream& out, const Program& program) { return out << program.name; }

// Runs a program in dir, so that relative names in its arguments are taken from there.
ProcessResult runIn(const ScratchDir& dir, const Program& program, const std::vector<std::string>& arguments,
                    ProcessOptions options = {});

// Options that preload the fault library (FaultyIo.cpp) with the given settings, each
// "NAME=value", and end a run that hangs after 20 seconds.
ProcessOptions withFaults(std::vector<std::string> settings);

// The directory of the shipped examples, and the paths of its blobs maps in name order.
const std::string& examplesDir();
std::vector<std::string> exampleMaps();

}  // namespace spot::testing
