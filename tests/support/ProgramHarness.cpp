#include "ProgramHarness.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ExpectedPage.hpp"

namespace spot::testing {

std::string userError(std::string_view name, std::string_view message) {
    return std::string(name) + ": user error (" + std::string(message) + ")\n";
}

bool isOneLine(std::string_view record) {
    return !record.empty() && record.find('\n') == record.size() - 1;
}

bool isOutputFailure(std::string_view record, std::string_view name, std::string_view path) {
    const std::string lead = std::string(name) + ": " + std::string(path) + ": ";
    if (!isOneLine(record) || !record.starts_with(lead) || !record.ends_with(")\n")) return false;
    // After the path: the step, ": ", the kind of failure, " (", the system's words, ")".
    std::string_view rest = record.substr(lead.size());
    rest.remove_suffix(2);
    const std::size_t stepEnd = rest.find(": ");
    if (stepEnd == std::string_view::npos || stepEnd == 0 || rest.substr(0, stepEnd).find(':') != std::string_view::npos)
        return false;
    rest.remove_prefix(stepEnd + 2);
    const std::size_t open = rest.rfind(" (");
    return open != std::string_view::npos && open > 0 && open + 2 < rest.size();
}

namespace {

// The map of three overlapping discs on a 3 x 3 canvas; its raster is 224 / 244 / 117.
const char* const workedMap = "3\n3\n1 1 1 1\n2 2 1 4\n0.5 2.5 1 2\n";
const char* const workedBitmap = "3\n3\n224\n244\n117\n";

// spotpage, spotgrid and gridpage, in that order.
const std::vector<Program>& programs() {
    // The page of the worked raster: the prologue, the size line, nine cells in three
    // rows and the frame of 3 x 3 cells.
    static const std::string page = expectedPage("133.33333333333334", 3, 3, expectedBody({"224", "244", "117"}));
    static const std::vector<Program> all = {
        {"spotpage", SPOTPAGE_PATH, Input::BlobsMap, "Usage spotpage <blobs-file> <ps-file>", workedMap, page},
        {"spotgrid", SPOTGRID_PATH, Input::BlobsMap, "Usage spotgrid <blobs-file> <bitmap-file>", workedMap, workedBitmap},
        {"gridpage", GRIDPAGE_PATH, Input::Bitmap, "Usage gridpage <bitmap-file> <ps-file>", workedBitmap, page},
    };
    return all;
}

}  // namespace

const Program& spotpage() { return programs()[0]; }
const Program& spotgrid() { return programs()[1]; }
const Program& gridpage() { return programs()[2]; }
std::vector<Program> allPrograms() { return programs(); }

ProcessResult runIn(const ScratchDir& dir, const Program& program, const std::vector<std::string>& arguments,
                    ProcessOptions options) {
    options.workingDirectory = dir.path();
    return runProcess(program.path, arguments, options);
}

ProcessOptions withFaults(std::vector<std::string> settings) {
    ProcessOptions options;
    options.environment = std::move(settings);
    options.environment.push_back("LD_PRELOAD=" FAULTY_IO_PATH);
    // The sanitizers' runtime insists on coming first; it is told that the library
    // ahead of it is wanted.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                  ":verify_asan_link_order=0");
    options.alarmSeconds = 20;
    return options;
}

const std::string& examplesDir() {
    static const std::string dir = EXAMPLES_DIR;
    return dir;
}

std::vector<std::string> exampleMaps() {
    std::vector<std::string> maps;
    for (const auto& entry : std::filesystem::directory_iterator(examplesDir()))
        if (entry.path().extension() == ".blobs") maps.push_back(entry.path().string());
    std::sort(maps.begin(), maps.end());
    return maps;
}

}  // namespace spot::testing
