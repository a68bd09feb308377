#pragma once

// Files for the tests: a scratch directory per test, and whole-file reads and writes.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace spot::testing {

// A fresh directory under the system's temporary directory, named after the label and
// removed with its content.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view label = "spot-tests");
    // The same inside the given directory.
    ScratchDir(std::string_view label, const std::filesystem::path& parent);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes the bytes exactly as given into the named file and returns its path.
    std::string write(std::string_view name, std::string_view content) const;
    // The names of the entries directly inside the directory.
    std::set<std::string> entries() const;

private:
    std::string path_;
};

void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);
// Whether anything is at the path, a dangling link included.
bool exists(const std::filesystem::path& path);

}  // namespace spot::testing
