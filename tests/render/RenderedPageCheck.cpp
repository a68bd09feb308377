/*
 * Turns a page into pixels and the pixels into lists of readable complaints. checkPage runs the
 * interpreter, loads its PPM through readPpm and hands the image to checkImage only if it has the
 * size of the whole page, because Image::at tests no bounds. checkImage derives the picture's
 * right and bottom edges once for the three checks, each of which fills its own list of the shared
 * PageReport through a Findings. Page positions are in points with y growing upwards; columnOf and
 * rowOf convert them, and everything compared with an image is in pixels.
 */
#include "RenderedPageCheck.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "ExpectedPage.hpp"
#include "RunProcess.hpp"
#include "ScratchDir.hpp"

namespace spot::testing {

namespace {

// The page in points, and the picture's top-left corner.
constexpr double pageWidth = 596;
constexpr double pageHeight = 842;
// Both corner coordinates lie 100 points from the page's edges, so at 2 pixels per point the
// picture starts at pixel column 200 and pixel row 200.
constexpr double left = 100;
constexpr double top = 742;

// Pixels per point.
constexpr double scale = renderResolution / 72.0;

// A 1-point frame line reaches half a point to either side of its edge, and the
// interpreter may widen any painted area by up to a pixel. The checks keep clear of that
// band: cell interiors are taken this far inside each cell, the white page this far
// outside the picture, and the frame is looked for within this distance outside it.
constexpr double cellInset = 1.5 * scale;
// Has to stay above half the frame line plus the widening, 1 + 1 = 2 pixels, or the frame itself
// would be reported as stray paint; here it is 4 pixels.
constexpr double whiteMargin = 2.0 * scale;
constexpr double frameReach = 1.5 * scale;

// The reports keep this many entries per check, then count the rest.
constexpr std::size_t reportLimit = 8;

// The index works as a set of bits: 1 adds blue, 2 adds red and 4 adds green, so digit 6 is 2 + 4,
// red with green, {255, 255, 0}.
const Image::Pixel colours[8] = {
    {0, 0, 0},     {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
    {0, 255, 0},   {0, 255, 255}, {255, 255, 0}, {255, 255, 255},
};
const Image::Pixel black = colours[0];
const Image::Pixel white = colours[7];

std::string text(const Image::Pixel& p) {
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

// Adds an entry to a report list, counting the ones beyond the limit in a last entry.
class Findings {
public:
    // Only a reference is kept, so the list must outlive this object.
    explicit Findings(std::vector<std::string>& list) : list_(list) {}
    // The count is written here and nowhere else, so a list is complete only once its Findings has
    // gone out of scope: 11 faults give 8 entries and then "... and 3 more".
    ~Findings() {
        if (dropped_ > 0) list_.push_back("... and " + std::to_string(dropped_) + " more");
    }
    // A copy would add the count line a second time when it is destroyed.
    Findings(const Findings&) = delete;
    Findings& operator=(const Findings&) = delete;

    // The entry is only written out while the list has room.
    template <class Entry>
    void add(Entry&& entry) {
        // The size of the list itself is compared, so entries already in the report before this
        // check use up the limit too.
        if (list_.size() < reportLimit)
            list_.push_back(entry());
        else
            ++dropped_;
    }

private:
    std::vector<std::string>& list_;
    std::size_t dropped_ = 0;
};

// The whole pixels inside the span [from, to) of pixel coordinates.
struct Span {
    int first;
    int last;  // inclusive; below first when the span holds no whole pixel
};
// Pixel p covers p to p + 1 and is taken only if both ends lie in the span. From 2.5 to 6.5 that
// gives pixels 3 to 5; from 2.5 to 3.5 it gives first 3 and last 2, an empty span that loops
// simply pass over.
Span wholePixels(double from, double to) {
    return {static_cast<int>(std::ceil(from)), static_cast<int>(std::floor(to)) - 1};
}
int pixelAt(double coordinate) { return static_cast<int>(std::floor(coordinate)); }

// Pixel coordinates of a point: columns grow to the right, rows downwards from the top.
double columnOf(double x) { return x * scale; }
// PostScript measures y from the bottom edge, hence the subtraction: y = 742 gives (842 - 742) * 2
// = 200.
double rowOf(double y) { return (pageHeight - y) * scale; }

void checkCells(const Image& image, const Picture& picture, double size, PageReport& report) {
    Findings findings(report.cells);
    for (std::size_t yc = 0; yc < picture.rows.size(); ++yc) {
        const std::string& row = picture.rows[yc];
        for (std::size_t xc = 0; xc < row.size(); ++xc) {
            // This test also guards the index into colours below, since a Picture need not come
            // from pictureOfBitmapText, which rejects such characters.
            if (row[xc] < '0' || row[xc] > '7') {
                findings.add([&] { return "the expected picture has no colour " + std::string(1, row[xc]); });
                continue;
            }
            const Image::Pixel want = colours[row[xc] - '0'];
            // Edges are multiplied out from the index rather than summed up, so rounding does not
            // build up along a row.
            const double x0 = columnOf(left + static_cast<double>(xc) * size);
            const double x1 = columnOf(left + static_cast<double>(xc + 1) * size);
            const double y0 = rowOf(top - static_cast<double>(yc) * size);
            const double y1 = rowOf(top - static_cast<double>(yc + 1) * size);
            // The centre pixel, then every pixel of the inset interior.
            std::vector<std::pair<int, int>> samples{{pixelAt((x0 + x1) / 2), pixelAt((y0 + y1) / 2)}};
            // A 10-point cell at the left edge spans columns 200 to 220, and the inset leaves 203
            // to 217, that is pixels 203 to 216. Cells of 3 points or less are at most 6 pixels
            // wide, the inset takes all of that, and the centre pixel is the only sample.
            const Span columns = wholePixels(x0 + cellInset, x1 - cellInset);
            const Span rows = wholePixels(y0 + cellInset, y1 - cellInset);
            for (int r = rows.first; r <= rows.last; ++r)
                for (int c = columns.first; c <= columns.last; ++c) samples.emplace_back(c, r);
            for (const auto& sample : samples) {
                const int c = sample.first;
                const int r = sample.second;
                const Image::Pixel got = image.at(c, r);
                if (got != want) {
                    findings.add([&] {
                        return "cell (" + std::to_string(xc) + ", " + std::to_string(yc) + ") of colour " + row[xc] +
                               " shows " + text(got) + " at pixel (" + std::to_string(c) + ", " + std::to_string(r) +
                               "), expected " + text(want);
                    });
                    // One finding per cell is enough; otherwise a single wrong cell could use up
                    // the whole list.
                    break;
                }
            }
        }
    }
}

// Here right and bottom are already pixels, whereas left and top are points and still need
// converting.
void checkOutside(const Image& image, double right, double bottom, PageReport& report) {
    Findings findings(report.outside);
    const double boxLeft = columnOf(left) - whiteMargin;
    const double boxRight = right + whiteMargin;
    const double boxTop = rowOf(top) - whiteMargin;
    const double boxBottom = bottom + whiteMargin;
    for (int r = 0; r < image.height; ++r) {
        // A row is outside only if it lies wholly beyond the box. With boxTop at 200 - 4 = 196,
        // row 195 is outside and row 196 is not; the columns below follow the same rule.
        const bool rowOutside = r + 1 <= boxTop || r >= boxBottom;
        for (int c = 0; c < image.width; ++c) {
            if (!rowOutside && c + 1 > boxLeft && c < boxRight) continue;
            const Image::Pixel got = image.at(c, r);
            if (got != white)
                findings.add([&] {
                    return "pixel (" + std::to_string(c) + ", " + std::to_string(r) + ") outside the frame is " +
                           text(got);
                });
        }
    }
}

// Whether some pixel of the window is black.
bool anyBlack(const Image& image, Span columns, Span rows) {
    // The window is clipped to the image, so no pixel beyond it is read, and an empty window
    // counts as not black.
    for (int r = std::max(rows.first, 0); r <= std::min(rows.last, image.height - 1); ++r)
        for (int c = std::max(columns.first, 0); c <= std::min(columns.last, image.width - 1); ++c)
            if (image.at(c, r) == black) return true;
    return false;
}

// The frame line is looked for just outside each edge of the picture, where no cell
// paints, beside the middle of every cell along that edge.
void checkFrame(const Image& image, const Picture& picture, double size, double right, double bottom,
                PageReport& report) {
    Findings findings(report.frame);
    const double pictureLeft = columnOf(left);
    const double pictureTop = rowOf(top);
    // With the edge at 200 the frame line covers 199 to 201, and this window, 197 to 200, holds
    // rows 197 to 199, so the outer half of the line shows in row 199.
    const Span above = wholePixels(pictureTop - frameReach, pictureTop);
    const Span below = wholePixels(bottom, bottom + frameReach);
    const Span before = wholePixels(pictureLeft - frameReach, pictureLeft);
    const Span after = wholePixels(right, right + frameReach);
    // The frame follows width and height, as the cell size does, while checkCells follows the
    // stored rows.
    for (std::int32_t xc = 0; xc < picture.width; ++xc) {
        const int c = pixelAt(columnOf(left + (xc + 0.5) * size));
        if (!anyBlack(image, {c, c}, above))
            findings.add([&] { return "no frame above column " + std::to_string(xc); });
        if (!anyBlack(image, {c, c}, below))
            findings.add([&] { return "no frame below column " + std::to_string(xc); });
    }
    for (std::int32_t yc = 0; yc < picture.height; ++yc) {
        const int r = pixelAt(rowOf(top - (yc + 0.5) * size));
        if (!anyBlack(image, before, {r, r}))
            findings.add([&] { return "no frame left of row " + std::to_string(yc); });
        if (!anyBlack(image, after, {r, r}))
            findings.add([&] { return "no frame right of row " + std::to_string(yc); });
    }
}

// Each entry brings its own line break first, so the result can directly follow a heading such as
// "cells:".
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += "\n    " + line;
    return out;
}

}  // namespace

Picture pictureOfBitmapText(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() < 2) throw std::runtime_error("bitmap text without its two header lines");
    Picture picture;
    // A line that does not start with a number makes stol throw its own exception, not the
    // runtime_error used for the other faults.
    picture.width = static_cast<std::int32_t>(std::stol(lines[0]));
    picture.height = static_cast<std::int32_t>(std::stol(lines[1]));
    picture.rows.assign(lines.begin() + 2, lines.end());
    // Blank lines were dropped at the end only; one between rows still counts as a row and fails
    // here or in the width test below.
    if (picture.width < 1 || picture.height < 1 || picture.rows.size() != static_cast<std::size_t>(picture.height))
        throw std::runtime_error("bitmap text whose size does not match its rows");
    for (const auto& row : picture.rows)
        if (row.size() != static_cast<std::size_t>(picture.width) ||
            !std::all_of(row.begin(), row.end(), [](char c) { return c >= '0' && c <= '7'; }))
            throw std::runtime_error("bitmap row \"" + row + "\" is not " + lines[0] + " digits 0 to 7");
    return picture;
}

// When samples are missing, image already has its new width and height but not the pixels, so it
// is usable only after an empty result.
std::string readPpm(const std::string& path, Image& image) {
    if (!exists(path)) return "cannot open " + path;
    const std::string data = readFile(path);
    // The header: magic, width, height and maximum value, separated by whitespace and
    // comments, then one whitespace character before the samples.
    std::size_t at = 0;
    std::vector<std::string> fields;
    while (fields.size() < 4) {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        // The comment's line feed is left in place for the whitespace loop of the next pass.
        if (at < data.size() && data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        // Whitespace was skipped just before, so an empty field can only mean that the data has
        // ended.
        if (start == at) return "truncated PPM header in " + path;
        fields.push_back(data.substr(start, at - start));
    }
    // Exactly one byte is skipped, because a sample may itself have the value of a space or line
    // feed.
    ++at;
    if (fields[0] != "P6") return "not a binary PPM: " + path;
    if (fields[3] != "255") return "PPM maximum value " + fields[3] + ", expected 255";
    image.width = std::stoi(fields[1]);
    image.height = std::stoi(fields[2]);
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    // The signs are tested before size is used, since a negative dimension makes the unsigned
    // product meaningless. Bytes after the last sample are ignored.
    if (image.width <= 0 || image.height <= 0 || data.size() < at + size) return "truncated PPM samples in " + path;
    image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + size));
    return "";
}

std::string PageReport::summary() const {
    std::string out;
    if (!ghostscript.empty()) out += "Ghostscript:" + joined(ghostscript) + "\n";
    if (!cells.empty()) out += "cells:" + joined(cells) + "\n";
    if (!outside.empty()) out += "outside the picture:" + joined(outside) + "\n";
    if (!frame.empty()) out += "frame:" + joined(frame) + "\n";
    return out.empty() ? "the page is as expected" : out;
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry stands for the current directory, by POSIX convention.
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        std::error_code error;
        // Directories usually carry execute permission as well, so access alone would accept them.
        // The error argument turns a failed lookup into a no instead of an exception.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// Findings are added to whatever report already holds. The cell size is in points: 24 cells of 10
// points end at (100 + 240) * 2 = 680 pixels.
void checkImage(const Image& image, const Picture& picture, PageReport& report) {
    const double size = expectedCellSize(picture.width, picture.height);
    const double right = columnOf(left + picture.width * size);
    const double bottom = rowOf(top - picture.height * size);
    checkCells(image, picture, size, report);
    checkOutside(image, right, bottom, report);
    checkFrame(image, picture, size, right, bottom, report);
}

PageReport checkPage(const std::string& gsPath, const std::string& psFile, const Picture& picture,
                     const std::string& workDir, Image* rendered) {
    // Gives each rendering in this process its own file name, even when several threads share a
    // work directory.
    static std::atomic<int> renderings{0};
    const std::string ppm = workDir + "/rendering-" + std::to_string(++renderings) + ".ppm";
    PageReport report;
    // No anti-aliasing, so that every pixel takes exactly one of the page's colours.
    const ProcessResult gs =
        runProcess(gsPath, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                            "-r" + std::to_string(renderResolution), "-dGraphicsAlphaBits=1", "-dDEVICEWIDTHPOINTS=596",
                            "-dDEVICEHEIGHTPOINTS=842", "-dFIXEDMEDIA", "-sOutputFile=" + ppm, psFile});
    // A failure is noted but does not end the check, so the report can also say what was wrong
    // with the image.
    if (gs.status != 0)
        report.ghostscript.push_back("exit status " + std::to_string(gs.status) + ", signal " +
                                     std::to_string(gs.signal));
    // Ghostscript reports PostScript errors on standard output, other trouble on standard error.
    if (!gs.out.empty()) report.ghostscript.push_back("standard output: " + gs.out);
    if (!gs.err.empty()) report.ghostscript.push_back("standard error: " + gs.err);
    Image image;
    const std::string unreadable = readPpm(ppm, image);
    std::error_code ignored;
    // Removed before any of the returns below; a file that was never written is no error here.
    std::filesystem::remove(ppm, ignored);
    if (!unreadable.empty()) {
        report.ghostscript.push_back(unreadable);
        return report;
    }
    // 596 x 842 points at 2 pixels per point make 1192 x 1684 pixels.
    const int wantWidth = static_cast<int>(std::lround(pageWidth * scale));
    const int wantHeight = static_cast<int>(std::lround(pageHeight * scale));
    if (image.width != wantWidth || image.height != wantHeight) {
        report.ghostscript.push_back("rendered " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                     " pixels, expected " + std::to_string(wantWidth) + " x " +
                                     std::to_string(wantHeight));
        return report;
    }
    checkImage(image, picture, report);
    // Moved only after the checks have read it. The caller gets the image even if they found
    // faults, but the early returns above leave *rendered untouched.
    if (rendered != nullptr) *rendered = std::move(image);
    return report;
}

}  // namespace spot::testing
