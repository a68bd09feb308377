#pragma once

// What the end-to-end tests share: a scratch directory per test, whole-file reads and
// writes, the three programs with what distinguishes them, and the expected page text.

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RunProcess.hpp"

namespace spot::testing {

// A fresh directory under the system's temporary directory, removed with its content.
class ScratchDir {
public:
    ScratchDir();
    // A fresh directory inside the given one.
    explicit ScratchDir(const std::string& parent);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    // The names of the entries directly inside the directory.
    std::set<std::string> entries() const;

private:
    std::string path_;
};

void writeFile(const std::string& path, std::string_view content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);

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

// The 21 fixed lines that begin every page.
extern const std::string_view pagePrologue;

// A whole page: the prologue, the size line with the size as written, the body lines
// and the trailer for the given width and height.
std::string pageText(std::string_view size, std::int64_t width, std::int64_t height,
                     const std::vector<std::string>& body);

// The body lines of a page for rows of digit characters: "c<d> f" per cell, "down" after
// each row.
std::vector<std::string> pageBody(const std::vector<std::string>& rows);

}  // namespace spot::testing
