// spotbench [--quick] [--runs N] [--only TEXT] [--keep] [scratch-directory]
//
// The benchmark of the three programs and of the core they share. It writes its maps
// (fixed seeds) into the scratch directory (default /tmp/spotbench), then measures, each
// figure side by side with its baseline in the same run and as the median of several runs:
//
//   - the fast rasteriser (spotRaster, whole raster, rows read through Rows::forEach)
//     against the plain per-cell search (literalRow), in process, on several maps;
//   - spotpage, spotgrid and gridpage started as a user would, against dd writing the
//     same number of MiB into the same directory;
//   - readBlobs on a map of many blob lines, in process, as map text per second;
//   - the peak resident memory of spotpage and spotgrid (ru_maxrss from wait4).
//
// It prints a Markdown table on standard output, progress on standard error, and exits
// with status 1 when any target is missed or any check fails. --quick takes smaller sizes
// for a smoke run; --only runs just the cases whose names contain the text.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bitmap.hpp"
#include "Blobs.hpp"
#include "Common.hpp"
#include "ReadBlobs.hpp"
#include "SpotRaster.hpp"
#include "literal.hpp"

#ifndef SPOTPAGE_PATH
#error "SPOTPAGE_PATH must name the built spotpage program"
#endif
#ifndef SPOTGRID_PATH
#error "SPOTGRID_PATH must name the built spotgrid program"
#endif
#ifndef GRIDPAGE_PATH
#error "GRIDPAGE_PATH must name the built gridpage program"
#endif
#ifndef SPOTLAUNCH_PATH
#error "SPOTLAUNCH_PATH must name the built spotlaunch program"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The median of a[i] / b[i] over the runs that measured both: each ratio is taken between
// two timings made one right after the other, so a slow drift of the machine cancels.
double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string timeText(double seconds) {
    if (std::isnan(seconds)) return "-";
    if (seconds >= 1) return format("%.3f s", seconds);
    if (seconds >= 1e-3) return format("%.2f ms", seconds * 1e3);
    return format("%.1f us", seconds * 1e6);
}

std::string megabytes(double bytes) { return format("%.1f MB", bytes / 1e6); }

void progress(const std::string& text) { std::cerr << "[spotbench] " << text << std::endl; }

// ---------------------------------------------------------------------------------------
// Options and scratch files

struct Options {
    bool quick = false;
    bool keep = false;
    int runs = 5;
    std::string only;
    std::string scratch = "/tmp/spotbench";

    bool wanted(const std::string& caseName) const { return caseName.find(only) != std::string::npos; }
};

Options parseOptions(int argc, char** argv) {
    Options options;
    bool runsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
            runsGiven = true;
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "usage: spotbench [--quick] [--runs N] [--only TEXT] [--keep] [scratch-directory]\n";
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::runtime_error("unknown option " + arg);
        } else {
            options.scratch = arg;
        }
    }
    if (options.quick && !runsGiven) options.runs = 3;
    return options;
}

class Scratch {
public:
    explicit Scratch(std::string dir, bool keep) : dir_(std::move(dir)), keep_(keep) {
        if (::mkdir(dir_.c_str(), 0777) == 0) {
            created_ = true;
        } else if (errno != EEXIST) {
            throw std::runtime_error("cannot create the scratch directory " + dir_ + ": " + std::strerror(errno));
        }
    }
    ~Scratch() {
        if (keep_) return;
        for (const auto& name : names_) ::unlink(path(name).c_str());
        if (created_) ::rmdir(dir_.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The path of a scratch file, removed at the end.
    std::string file(const std::string& name) {
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
        return path(name);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    bool keep_;
    bool created_ = false;
    std::vector<std::string> names_;
};

std::uintmax_t fileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return static_cast<std::uintmax_t>(status.st_size);
}

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second || fileSize(a) != fileSize(b)) return false;
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount()) return false;
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(first.gcount())) != 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Maps

struct MapFile {
    std::string name;
    std::string path;
    std::int32_t width;
    std::int32_t height;
    std::size_t discs;
    std::uintmax_t bytes;
};

class MapWriter {
public:
    explicit MapWriter(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) throw std::runtime_error("cannot write " + path);
        buffer_.reserve(chunk + 256);
    }
    ~MapWriter() {
        if (file_ != nullptr) std::fclose(file_);
    }
    MapWriter(const MapWriter&) = delete;
    MapWriter& operator=(const MapWriter&) = delete;

    void line(std::int64_t value) {
        buffer_ += std::to_string(value);
        buffer_ += '\n';
    }
    void blob(const spot::Blob& blob) {
        number(blob.x);
        buffer_ += ' ';
        number(blob.y);
        buffer_ += ' ';
        number(blob.radius);
        buffer_ += ' ';
        buffer_ += static_cast<char>('0' + blob.colour);
        buffer_ += '\n';
        if (buffer_.size() >= chunk) flush();
    }
    void close() {
        flush();
        const bool failed = std::fclose(file_) != 0;
        file_ = nullptr;
        if (failed) throw std::runtime_error("cannot write " + path_);
    }

private:
    static constexpr std::size_t chunk = std::size_t{1} << 20;

    // Plain decimal with six digits after the point: the grammar of the blob lines.
    void number(double value) {
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
        buffer_.append(text, result.ptr);
    }
    void flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            throw std::runtime_error("cannot write " + path_);
        buffer_.clear();
    }

    std::string path_;
    std::FILE* file_;
    std::string buffer_;
};

using BlobSource = std::function<spot::Blob(std::size_t index)>;

MapFile writeMap(Scratch& scratch, const std::string& name, std::int32_t width, std::int32_t height,
                 std::size_t discs, const BlobSource& source) {
    const std::string path = scratch.file(name + ".blobs");
    MapWriter writer(path);
    writer.line(width);
    writer.line(height);
    for (std::size_t i = 0; i < discs; ++i) writer.blob(source(i));
    writer.close();
    return {name, path, width, height, discs, fileSize(path)};
}

// Discs with centres uniform over the raster, radii uniform in [rmin, rmax], random colours.
BlobSource randomDiscs(std::uint64_t seed, std::int32_t width, std::int32_t height, double rmin, double rmax) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [=](std::size_t) {
        std::uniform_real_distribution<double> x(0, width);
        std::uniform_real_distribution<double> y(0, height);
        std::uniform_real_distribution<double> r(rmin, rmax);
        std::uniform_int_distribution<int> colour(0, 7);
        const double bx = x(*engine);
        const double by = y(*engine);
        const double br = r(*engine);
        return spot::Blob{bx, by, br, colour(*engine)};
    };
}

// ---------------------------------------------------------------------------------------
// Results

// One line of the table; a column the case does not measure reads "-".
struct Row {
    std::string name;
    std::string time = "-";
    std::string baseline = "-";
    std::string ratio = "-";
    std::string target;
    std::string peakRss = "-";
    bool passed = false;
    std::string notes;
};

// The rows in the order the cases ran, printed at the end as a Markdown table.
class Report {
public:
    void add(Row row) {
        progress(row.name + ": " + row.ratio + " (" + (row.passed ? "pass" : "FAIL") + ")");
        rows_.push_back(std::move(row));
    }

    bool allPassed() const { return passedCount() == rows_.size(); }

    void print(const Options& options, const std::string& preamble) const {
        std::cout << preamble << "\n";
        std::cout << "| case | time (median) | floor / baseline (median) | ratio (median of runs) | target | peak RSS | result | notes |\n";
        std::cout << "|---|---|---|---|---|---|---|---|\n";
        for (const Row& row : rows_) printRow(row);
        std::cout << "\n" << passedCount() << " of " << rows_.size() << " rows pass; medians of " << options.runs
                  << " runs" << (options.quick ? " (quick sizes)" : "") << ".\n";
    }

private:
    static const char* resultText(const Row& row) { return row.passed ? "pass" : "**FAIL**"; }

    static void printRow(const Row& row) {
        std::cout << "| " << row.name << " | " << row.time << " | " << row.baseline << " | " << row.ratio << " | "
                  << row.target << " | " << row.peakRss << " | " << resultText(row) << " | " << row.notes << " |\n";
    }

    std::size_t passedCount() const {
        const auto passed = std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.passed; });
        return static_cast<std::size_t>(passed);
    }

    std::vector<Row> rows_;
};

// ---------------------------------------------------------------------------------------
// The rasteriser against the plain search

// The sum of the cells of a piece: it reads every cell, as a writer does, in a loop the
// compiler vectorises, so that the consumer costs next to nothing beside the rasteriser.
std::uint64_t cellSum(std::span<const spot::Cell> piece) {
    std::uint64_t total = 0;
    while (!piece.empty()) {
        const std::size_t count = std::min<std::size_t>(piece.size(), std::size_t{1} << 16);
        std::uint32_t part = 0;
        for (std::size_t i = 0; i < count; ++i) part += static_cast<std::uint32_t>(piece[i]);
        total += part;
        piece = piece.subspan(count);
    }
    return total;
}

// Reads every row of the raster, as the writers do, and returns the sum of its cells.
std::uint64_t readAllRows(const spot::Bitmap& raster) {
    std::uint64_t sum = 0;
    raster.bitmap.forEach([&](std::span<const spot::Cell> piece) { sum += cellSum(piece); }, [] {});
    return sum;
}

// The rows of the raster whose indices (0 = top) are listed, in increasing order.
std::vector<std::vector<spot::Cell>> rowsAt(const spot::Bitmap& raster, const std::vector<std::int64_t>& indices) {
    std::vector<std::vector<spot::Cell>> rows(indices.size());
    std::size_t next = 0;
    std::int64_t row = 0;
    raster.bitmap.forEach(
        [&](std::span<const spot::Cell> piece) {
            if (next < indices.size() && indices[next] == row) rows[next].insert(rows[next].end(), piece.begin(), piece.end());
        },
        [&] {
            if (next < indices.size() && indices[next] == row) ++next;
            ++row;
        });
    return rows;
}

std::vector<std::int64_t> spreadRows(std::int64_t height, std::int64_t count) {
    std::vector<std::int64_t> rows;
    for (std::int64_t i = 0; i < count; ++i) rows.push_back((2 * i + 1) * height / (2 * count));
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

enum class RasterTarget { speedUp, notSlower };

void benchRaster(Report& report, const MapFile& map, RasterTarget target, const Options& options) {
    const std::string name = "rasteriser: " + map.name;
    if (!options.wanted(name)) return;
    progress(name);
    const spot::Blobs blobs = spot::readBlobs(map.path);
    const std::int64_t height = blobs.height;

    // One probe row sets how many rows the plain search can afford: the whole raster when
    // that takes about a second, otherwise up to 20 rows spread over it.
    const auto probeStart = Clock::now();
    volatile std::uint64_t sink = cellSum(spot::bench::literalRow(blobs, height / 2));
    const double perRow = secondsSince(probeStart);
    const bool whole = perRow * static_cast<double>(height) <= 1.0;
    const std::int64_t sampleCount =
        whole ? height : std::clamp<std::int64_t>(static_cast<std::int64_t>(3.0 / std::max(perRow, 1e-9)), 3, 20);
    const std::vector<std::int64_t> sample = spreadRows(height, sampleCount);
    const int literalRuns = perRow * static_cast<double>(sample.size()) > 1.0 ? std::min(options.runs, 3) : options.runs;
    // The rows compared cell for cell with the plain search: the sampled ones, or at most
    // 64 of the whole raster.
    const std::vector<std::int64_t> checked = sample.size() <= 64 ? sample : spreadRows(height, 64);

    const auto timeFast = [&] {
        spot::Blobs copy = blobs;  // spotRaster takes its map by value; the copy is not timed
        const auto start = Clock::now();
        const spot::Bitmap raster = spot::spotRaster(std::move(copy));
        sink = sink + readAllRows(raster);
        return secondsSince(start);
    };
    // The machine's speed drifts over the seconds that the plain search takes, so within
    // a run the fast rasteriser is timed about 20 times between the plain search's rows,
    // and the run's figure is the median of those.
    const std::size_t fastEvery = std::max<std::size_t>(1, sample.size() / 20);
    std::vector<double> fast;
    std::vector<double> literal;
    std::vector<std::vector<spot::Cell>> literalRows;
    for (int run = 0; run < options.runs; ++run) {
        std::vector<double> fastHere{timeFast()};
        if (run < literalRuns) {
            double literalSeconds = 0;
            std::size_t nextChecked = 0;
            for (std::size_t i = 0; i < sample.size(); ++i) {
                const auto literalStart = Clock::now();
                auto row = spot::bench::literalRow(blobs, sample[i]);
                sink = sink + cellSum(row);
                literalSeconds += secondsSince(literalStart);
                if (run == 0 && nextChecked < checked.size() && checked[nextChecked] == sample[i]) {
                    literalRows.push_back(std::move(row));
                    ++nextChecked;
                }
                if ((i + 1) % fastEvery == 0) fastHere.push_back(timeFast());
            }
            // Scaled to the whole raster from the mean time per sampled row.
            literal.push_back(literalSeconds / static_cast<double>(sample.size()) * static_cast<double>(height));
        }
        fast.push_back(median(fastHere));
    }
    const bool same = rowsAt(spot::spotRaster(blobs), checked) == literalRows;

    const double fastTime = median(fast);
    const double literalTime = median(literal);
    const std::string how = whole ? "plain search over the whole raster"
                                  : format("plain search on %zu rows spread over the raster, scaled per row", sample.size());
    const std::string notes = format("%d x %d, %zu discs; %s; %s", map.width, map.height, map.discs, how.c_str(),
                                     same ? format("%zu rows agree with the plain search", checked.size()).c_str()
                                          : "ROWS DIFFER from the plain search");
    // Every map must be no more than twice as slow as the plain search; the main map must
    // also be at least 500 times faster.
    const double slowdown = medianRatio(fast, literal);
    const double speedUp = medianRatio(literal, fast);
    const bool wantSpeedUp = target == RasterTarget::speedUp;
    report.add({.name = name,
                .time = timeText(fastTime),
                .baseline = timeText(literalTime),
                .ratio = format("%.3gx of plain (speed-up %.4gx)", slowdown, speedUp),
                .target = wantSpeedUp ? "speed-up >= 500x" : "<= 2x of plain",
                .passed = same && slowdown <= 2 && (!wantSpeedUp || speedUp >= 500),
                .notes = notes});
}

// ---------------------------------------------------------------------------------------
// Reading

void benchRead(Report& report, const MapFile& map, const Options& options) {
    const std::string name = "readBlobs: " + map.name;
    if (!options.wanted(name)) return;
    progress(name);
    std::vector<double> times;
    std::size_t count = 0;
    for (int run = 0; run < options.runs; ++run) {
        const auto start = Clock::now();
        const spot::Blobs blobs = spot::readBlobs(map.path);
        times.push_back(secondsSince(start));
        count = blobs.blobs.size();
    }
    const double time = median(times);
    const double rate = static_cast<double>(map.bytes) / 1e6 / time;
    report.add({.name = name,
                .time = timeText(time),
                .ratio = format("%.0f MB/s", rate),
                .target = ">= 100 MB/s",
                .passed = rate >= 100 && count == map.discs,
                .notes = format("%s of map text, %zu blob lines read and checked in process",
                                megabytes(static_cast<double>(map.bytes)).c_str(), count)});
}

// ---------------------------------------------------------------------------------------
// Programs started as a user would

struct Launch {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
    std::string standardError;
    std::string standardOutput;
};

Launch launch(Scratch& scratch, const std::vector<std::string>& command) {
    const std::string outPath = scratch.file("launch.stdout");
    const std::string errPath = scratch.file("launch.stderr");
    std::vector<std::string> full = {SPOTLAUNCH_PATH, outPath, errPath};
    full.insert(full.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& arg : full) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) report.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Launch result;
    long long nanoseconds = 0;
    if (std::sscanf(report.c_str(), "%d %lld %ld", &result.status, &nanoseconds, &result.peakKiB) != 3)
        throw std::runtime_error("the launcher did not report on " + command.front());
    result.seconds = static_cast<double>(nanoseconds) / 1e9;
    result.standardError = readSmallFile(errPath);
    result.standardOutput = readSmallFile(outPath);
    return result;
}

// A run as a user would see it: status 0 and nothing on either stream.
bool clean(const Launch& run) { return run.status == 0 && run.standardError.empty() && run.standardOutput.empty(); }

std::string failure(const Launch& run) {
    if (clean(run)) return "";
    std::string err = run.standardError.substr(0, 120);
    std::replace(err.begin(), err.end(), '\n', ' ');
    std::replace(err.begin(), err.end(), '|', '/');
    return format("; status %d, stderr \"%s\"", run.status, err.c_str());
}

// The floor of writing that many bytes: dd from /dev/zero, in MiB blocks, same directory.
std::uintmax_t floorMiB(std::uintmax_t bytes) { return std::max<std::uintmax_t>(1, (bytes + (1 << 19)) >> 20); }

Launch ddFloor(Scratch& scratch, std::uintmax_t bytes) {
    const std::string path = scratch.file("floor.bin");
    ::unlink(path.c_str());
    Launch run = launch(scratch, {"dd", "if=/dev/zero", "of=" + path, "bs=1M",
                                  "count=" + std::to_string(floorMiB(bytes))});
    run.standardError.clear();  // dd reports its statistics there
    ::unlink(path.c_str());
    return run;
}

struct Timed {
    double time;
    double floor;
    double ratio;
    long peakKiB;
    bool clean;
    std::string failure;
    std::uintmax_t outputBytes;
};

// Runs the program on input into output, and dd for the floor of the bytes it wrote,
// alternately, in alternating order, and takes the medians.
Timed timeAgainstFloor(Scratch& scratch, const std::string& program, const std::string& input,
                       const std::string& output, std::uintmax_t floorBytes, const Options& options) {
    std::vector<double> times;
    std::vector<double> floors;
    Timed timed{0, 0, 0, 0, true, "", 0};
    const auto runProgram = [&] {
        ::unlink(output.c_str());
        const Launch run = launch(scratch, {program, input, output});
        times.push_back(run.seconds);
        timed.peakKiB = std::max(timed.peakKiB, run.peakKiB);
        if (!clean(run) && timed.clean) {
            timed.clean = false;
            timed.failure = failure(run);
        }
        timed.outputBytes = fileSize(output);
    };
    const auto runFloor = [&] {
        // Before the first run the size is not known yet; it is always known after it.
        const Launch run = ddFloor(scratch, floorBytes != 0 ? floorBytes : timed.outputBytes);
        floors.push_back(run.seconds);
        if (run.status != 0) throw std::runtime_error("dd failed");
    };
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) {
            runProgram();
            runFloor();
        } else {
            runFloor();
            runProgram();
        }
    }
    timed.time = median(times);
    timed.floor = median(floors);
    timed.ratio = medianRatio(times, floors);
    return timed;
}

std::string programName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string peakText(long kib) { return megabytes(static_cast<double>(kib) * 1024); }

void benchThroughput(Report& report, Scratch& scratch, const std::string& program, const std::string& input,
                     const std::string& output, std::uintmax_t floorBytes, double limit, const std::string& label,
                     const Options& options) {
    const std::string name = programName(program) + ": " + label;
    if (!options.wanted(name)) return;
    progress(name);
    const Timed timed = timeAgainstFloor(scratch, program, input, output, floorBytes, options);
    const double ratio = timed.ratio;
    const std::uintmax_t floorSize = floorBytes != 0 ? floorBytes : timed.outputBytes;
    report.add({.name = name,
                .time = timeText(timed.time),
                .baseline = timeText(timed.floor),
                .ratio = format("%.2fx", ratio),
                .target = format("<= %.1fx of dd", limit),
                .peakRss = peakText(timed.peakKiB),
                .passed = timed.clean && ratio <= limit,
                .notes = format("wrote %s; floor: dd of %ju MiB to the same directory%s",
                                megabytes(static_cast<double>(timed.outputBytes)).c_str(), floorMiB(floorSize),
                                timed.failure.c_str())});
}

void benchMemory(Report& report, Scratch& scratch, const std::string& program, const MapFile& map,
                 const std::string& output, double limitBytes, const std::string& limitText, const Options& options) {
    const std::string name = programName(program) + " memory: " + map.name;
    if (!options.wanted(name)) return;
    progress(name);
    const Launch run = launch(scratch, {program, map.path, output});
    const double peak = static_cast<double>(run.peakKiB) * 1024;
    const bool discarded = output == "/dev/null";
    const std::string outputText =
        discarded ? "to /dev/null" : "of " + megabytes(static_cast<double>(fileSize(output)));
    report.add({.name = name,
                .time = timeText(run.seconds),
                .ratio = format("%.2f of limit", peak / limitBytes),
                .target = limitText,
                .peakRss = peakText(run.peakKiB),
                .passed = clean(run) && peak < limitBytes,
                .notes = format("%d x %d, %zu discs, map %s; output %s%s", map.width, map.height, map.discs,
                                megabytes(static_cast<double>(map.bytes)).c_str(), outputText.c_str(),
                                failure(run).c_str())});
    if (!discarded) ::unlink(output.c_str());
}

// ---------------------------------------------------------------------------------------

std::string machineText(const std::string& dir) {
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    struct statvfs fs {};
    std::string space = "?";
    if (::statvfs(dir.c_str(), &fs) == 0)
        space = megabytes(static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize));
    return format("Machine: %s, %ld CPUs online; scratch %s (%s free).", cpu.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN),
                  dir.c_str(), space.c_str());
}

struct Sizes {
    std::int32_t raster;      // side of the rasteriser maps
    std::size_t manyDiscs;    // discs of the random maps
    std::size_t tinyDiscs;    // discs of the map of tiny discs, which is also the reading map
    std::int32_t page;        // side of the page map
    std::int32_t memory;      // side of the memory map
};

int run(const Options& options) {
    const Sizes sizes = options.quick ? Sizes{400, 10000, 100000, 2000, 4000}
                                      : Sizes{2000, 100000, 1000000, 10000, 20000};
    Scratch scratch(options.scratch, options.keep);
    const std::string preamble = machineText(scratch.dir());
    progress(preamble);
    Report report;

    const std::int32_t side = sizes.raster;
    const double middle = side / 2.0;
    progress("writing the maps into " + scratch.dir());
    const MapFile random = writeMap(scratch, "random", side, side, sizes.manyDiscs, randomDiscs(1, side, side, 0.5, 30));
    const MapFile lastCovers = [&] {
        const auto discs = randomDiscs(2, side, side, 0.5, 30);
        const std::size_t last = sizes.manyDiscs - 1;
        return writeMap(scratch, "last-covers-all", side, side, sizes.manyDiscs, [=](std::size_t i) {
            return i == last ? spot::Blob{middle, middle, 1e6, 3} : discs(i);
        });
    }();
    const MapFile identical = writeMap(scratch, "identical-cover-all", side, side, sizes.manyDiscs,
                                       [=](std::size_t) { return spot::Blob{middle, middle, 1.5 * side, 4}; });
    const MapFile few = writeMap(scratch, "few", side, side, 5, randomDiscs(3, side, side, side / 10.0, side / 2.5));
    const MapFile tiny = writeMap(scratch, "tiny", side, side, sizes.tinyDiscs, randomDiscs(4, side, side, 0.05, 0.6));
    const std::int32_t page = sizes.page;
    const MapFile pageMap = writeMap(scratch, "page", page, page, 5, randomDiscs(5, page, page, page / 5.0, page / 2.5));
    const std::int32_t memory = sizes.memory;
    const MapFile memoryMap =
        writeMap(scratch, "memory", memory, memory, 10, randomDiscs(6, memory, memory, memory / 10.0, memory / 2.5));

    // In process: the rasteriser against the plain search, then the reader.
    benchRaster(report, random, RasterTarget::speedUp, options);
    for (const MapFile* map : {&lastCovers, &identical, &few, &tiny, &pageMap, &memoryMap})
        benchRaster(report, *map, RasterTarget::notSlower, options);
    benchRead(report, tiny, options);

    // The programs against dd. gridpage reads the bitmap spotgrid wrote and must write the
    // very page spotpage wrote.
    const std::string pagePs = scratch.file("page.ps");
    const std::string pageBitmap = scratch.file("page.bitmap");
    const std::string gridPs = scratch.file("page-gridpage.ps");
    const std::string label = format("%s (%d x %d, 5 discs)", pageMap.name.c_str(), page, page);
    benchThroughput(report, scratch, SPOTPAGE_PATH, pageMap.path, pagePs, 0, 1.6, label, options);
    benchThroughput(report, scratch, SPOTGRID_PATH, pageMap.path, pageBitmap, 0, 1.2, label, options);
    if (options.wanted("gridpage") && fileSize(pageBitmap) == 0) launch(scratch, {SPOTGRID_PATH, pageMap.path, pageBitmap});
    // The floor is the page spotpage wrote, or (when it did not run) the one gridpage writes.
    benchThroughput(report, scratch, GRIDPAGE_PATH, pageBitmap, gridPs, fileSize(pagePs), 2.0,
                    format("bitmap of %s", label.c_str()), options);
    // Only when both programs ran (an --only filter may have left one out).
    if (fileSize(pagePs) > 0 && fileSize(gridPs) > 0) {
        progress("comparing the pages of spotpage and gridpage");
        const bool samePage = sameContent(pagePs, gridPs);
        report.add({.name = "check: gridpage page == spotpage page",
                    .target = "byte-equal",
                    .passed = samePage,
                    .notes = megabytes(static_cast<double>(fileSize(pagePs))) +
                             (samePage ? " each, equal" : ", DIFFERENT")});
    }
    ::unlink(pagePs.c_str());
    ::unlink(gridPs.c_str());
    ::unlink(pageBitmap.c_str());

    // Memory: a huge raster of few discs (its multi-GB page goes to /dev/null: the sink of
    // the bytes does not change the program's own memory), and the map of many lines.
    benchMemory(report, scratch, SPOTPAGE_PATH, memoryMap, "/dev/null", 16e6, "< 16 MB", options);
    benchMemory(report, scratch, SPOTGRID_PATH, memoryMap, "/dev/null", 16e6, "< 16 MB", options);
    const double linesLimit = 16e6 + 4.0 * static_cast<double>(tiny.bytes);
    const std::string linesLimitText = format("< 16 MB + 4 x map = %s", megabytes(linesLimit).c_str());
    benchMemory(report, scratch, SPOTPAGE_PATH, tiny, scratch.file("tiny.ps"), linesLimit, linesLimitText, options);
    benchMemory(report, scratch, SPOTGRID_PATH, tiny, scratch.file("tiny.bitmap"), linesLimit, linesLimitText, options);

    report.print(options, preamble);
    return report.allPassed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "spotbench: " << error.what() << "\n";
        return 2;
    }
}
