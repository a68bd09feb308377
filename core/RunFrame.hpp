#pragma once

#include <cstdint>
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

// Creates or truncates the file and writes the text into it; every write and the close
// are checked. The sink's buffer is allocated before the file is touched, so running out
// of memory leaves the path as it was. A failure raises FileFailure; the file keeps what
// was written.
void writeOutputFile(const std::string& path, const PreparedText& text);

// How far ahead of a file that will hold end bytes room is set aside: as much again, at
// most 64 MiB more, and never past the file-size limit, since on some file systems a
// request past it raises SIGXFSZ even though no byte would be written there.
std::uintmax_t roomToSetAside(std::uintmax_t end, std::uintmax_t sizeLimit);

// Runs one program: input and output are its two arguments. Returns the exit status.
// ownName leads the records when the started name is missing or ends in a separator.
int runProgram(int argc, char** argv, std::string_view ownName, std::string_view usageLine,
               const std::function<void(const std::string& input, const std::string& output)>& run);

}  // namespace spot
