#pragma once

// Runs a built program as a user would: real arguments, real files, its exit status and
// what it wrote to standard output and standard error.

#include <string>
#include <vector>

namespace spot::testing {

struct ProcessResult {
    int status = -1;     // exit status, or -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if any
    std::string out;     // standard output
    std::string err;     // standard error
};

struct ProcessOptions {
    std::string argv0;             // the started name; empty: the program path
    long fileSizeLimit = -1;       // RLIMIT_FSIZE in bytes, -1: unchanged
    bool ignoreFileSizeSignal = false;  // start with SIGXFSZ ignored
    long memoryLimit = -1;         // RLIMIT_AS in bytes, -1: unchanged
    unsigned alarmSeconds = 0;     // ended by SIGALRM after this long, 0: never
    std::string workingDirectory;  // empty: unchanged
    // Variables set for the program on top of the environment, as "NAME=value".
    std::vector<std::string> environment;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

}  // namespace spot::testing
