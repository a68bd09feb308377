/*
 * Gives tests their scratch directories, whole-file access, checks on error records and expected
 * page text, and describes the three programs under test. The page pieces build on each other:
 * pageBody turns rows of digits into drawing lines, pageText puts the prologue and trailer around
 * them, and workedPage uses both for the output expected of two programs. runIn starts a program
 * inside a ScratchDir, so plain names of files written there can serve as its arguments.
 */
#include "Harness.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace spot::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path().string()) {}

ScratchDir::ScratchDir(const std::string& parent) {
    // mkdtemp needs the six X characters at the end and overwrites them in place, hence a mutable
    // string.
    std::string pattern = (fs::path(parent) / "spot-programs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports a file system failure without throwing, since an exception
    // leaving a destructor would end the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchDir::entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
    return names;
}

void writeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open or write leaves the stream in a failed state, so one check after the flush
    // covers all three steps.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::string userError(std::string_view name, std::string_view message) {
    return std::string(name) + ": user error (" + std::string(message) + ")\n";
}

bool isOneLine(std::string_view record) {
    // The empty check is needed: for an empty record size() - 1 wraps round to npos, which is also
    // what find returns.
    return !record.empty() && record.find('\n') == record.size() - 1;
}

bool isOutputFailure(std::string_view record, std::string_view name, std::string_view path) {
    const std::string lead = std::string(name) + ": " + std::string(path) + ": ";
    if (!isOneLine(record) || !record.starts_with(lead) || !record.ends_with(")\n")) return false;
    // After the path: the step, ": ", the kind of failure, " (", the system's words, ")".
    std::string_view rest = record.substr(lead.size());
    // At least two characters are left here: lead ends in a space, so the ")\n" found above cannot
    // overlap it.
    rest.remove_suffix(2);
    const std::size_t stepEnd = rest.find(": ");
    // The step must be non-empty and free of colons. For "open: denied (No access" stepEnd is 4
    // and "denied (No access" remains.
    if (stepEnd == std::string_view::npos || stepEnd == 0 || rest.substr(0, stepEnd).find(':') != std::string_view::npos)
        return false;
    rest.remove_prefix(stepEnd + 2);
    // Searching from the back lets the kind contain parentheses itself. Both the kind and the
    // description must be non-empty.
    const std::size_t open = rest.rfind(" (");
    return open != std::string_view::npos && open > 0 && open + 2 < rest.size();
}

const std::string_view pagePrologue =
    "%!PS-Adobe-2.0\n"
    "%%BoundingBox: 0 0 596 842\n"
    "%%EndComments\n"
    "/c0 { 0 0 0 } def\n"
    "/c1 { 0 0 1 } def\n"
    "/c2 { 1 0 0 } def\n"
    "/c3 { 1 0 1 } def\n"
    "/c4 { 0 1 0 } def\n"
    "/c5 { 0 1 1 } def\n"
    "/c6 { 1 1 0 } def\n"
    "/c7 { 1 1 1 } def\n"
    "/xc 0 def /yc 0 def\n"
    "/f { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto\n"
    "      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath\n"
    "      setrgbcolor fill /xc xc 1 add def\n"
    "} def\n"
    "/sf { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto\n"
    "      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath\n"
    "      gsave setrgbcolor fill grestore c0 setrgbcolor stroke /xc xc 1 add def\n"
    "} def\n"
    "/down { /xc 0 def /yc yc 1 add def } def\n";

// The size is taken as text and copied unchanged, so a test states the exact digits it expects.
// Around the body stand 26 fixed lines: 21 of prologue, the size line and 4 of trailer.
std::string pageText(std::string_view size, std::int64_t width, std::int64_t height,
                     const std::vector<std::string>& body) {
    std::ostringstream page;
    page << pagePrologue << "/sze " << size << " def\n";
    for (const auto& line : body) page << line << '\n';
    page << "c0 setrgbcolor newpath 100 742 moveto\n"
         << "sze " << width << " mul 0 rlineto 0 sze " << height << " mul neg rlineto sze " << width
         << " mul neg 0 rlineto closepath\n"
         << "stroke\n"
         << "showpage\n";
    return page.str();
}

// Rows "01" and "73" give "c0 f", "c1 f", "down", "c7 f", "c3 f", "down"; an empty row gives just
// "down".
std::vector<std::string> pageBody(const std::vector<std::string>& rows) {
    std::vector<std::string> body;
    for (const auto& row : rows) {
        for (const char cell : row) body.push_back(std::string("c") + cell + " f");
        body.push_back("down");
    }
    return body;
}

namespace {

// The map of three overlapping discs on a 3 x 3 canvas; its raster is 224 / 244 / 117.
constexpr std::string_view workedMap = "3\n3\n1 1 1 1\n2 2 1 4\n0.5 2.5 1 2\n";
constexpr std::string_view workedBitmap = "3\n3\n224\n244\n117\n";

// The page of that raster: the prologue, the size line, nine cells in three rows and
// the frame of 3 x 3 cells.
const std::string& workedPage() {
    static const std::string page = pageText("133.33333333333334", 3, 3, pageBody({"224", "244", "117"}));
    return page;
}

}  // namespace

const Program& spotpage() {
    static const Program program{"spotpage",
                                 SPOTPAGE_PATH,
                                 Input::BlobsMap,
                                 "Usage spotpage <blobs-file> <ps-file>",
                                 std::string(workedMap),
                                 workedPage()};
    return program;
}

const Program& spotgrid() {
    static const Program program{"spotgrid",
                                 SPOTGRID_PATH,
                                 Input::BlobsMap,
                                 "Usage spotgrid <blobs-file> <bitmap-file>",
                                 std::string(workedMap),
                                 std::string(workedBitmap)};
    return program;
}

// Takes the bitmap expected of spotgrid as input and must produce the same page as spotpage.
const Program& gridpage() {
    static const Program program{"gridpage",
                                 GRIDPAGE_PATH,
                                 Input::Bitmap,
                                 "Usage gridpage <bitmap-file> <ps-file>",
                                 std::string(workedBitmap),
                                 workedPage()};
    return program;
}

std::vector<Program> allPrograms() { return {spotpage(), spotgrid(), gridpage()}; }

ProcessResult runIn(const ScratchDir& dir, const Program& program, const std::vector<std::string>& arguments,
                    ProcessOptions options) {
    // Replaces whatever working directory the caller put in options.
    options.workingDirectory = dir.path();
    return runProcess(program.path, arguments, options);
}

}  // namespace spot::testing
