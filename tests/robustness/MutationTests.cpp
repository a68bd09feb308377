// Program-level property test: valid maps and bitmap files, damaged by random byte
// mutations (fixed seeds), are fed to the built programs, and every run must keep the
// contract of a run. Either status 0, silence, and an output file that is complete and
// right (checked against a plain second reading of the input), or status 1, exactly one
// record on standard error with the fault that reading predicts, nothing on standard
// output, and the output path left exactly as it was. Never a signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ExpectedPage.hpp"
#include "LiteralRaster.hpp"
#include "PrintableBytes.hpp"
#include "ProgramHarness.hpp"
#include "ReferenceReaders.hpp"

namespace spot::testing {
namespace {

namespace fs = std::filesystem;

// Runs whose output would be larger than this are not started: a mutation that adds
// digits to the width line can ask for billions of cells.
constexpr std::int64_t maxCells = 100000;
constexpr std::int64_t maxRows = 20000;
// Any runaway output ends at this size instead of filling the disk.
constexpr long fileSizeLimit = 64L << 20;

const std::string previousContent = "previous content of the output file\n";

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // A number from 0 to n - 1.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(below(static_cast<std::size_t>(high - low + 1)));
    }
    bool chance(std::size_t percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    std::mt19937_64 engine_;
};

// The lines of a text, each with its line feed (the last may have none).
std::vector<std::string> splitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

// One random damage: bit flips, stray bytes, lost or doubled lines, whitespace and bytes
// that only look like whitespace, tokens of the number forms, a cut-off end.
std::string mutateOnce(std::string text, Random& random) {
    static constexpr std::array<char, 7> whitespace = {'\t', '\n', '\v', '\f', '\r', ' ', '\xA0'};
    static constexpr std::array<char, 5> nearWhitespace = {'\x85', '\x1C', '\x1F', '\x00', '\x08'};
    static constexpr std::array<std::string_view, 16> tokens = {
        "-", ".", "0", "7", "8", "e", "0x", "(", ")", "\r\n", "\n", " ", "1e40", "99999999999", "+", "0o"};
    auto position = [&] { return random.below(text.size() + 1); };
    switch (random.below(12)) {
        case 0:
            if (!text.empty()) text[random.below(text.size())] ^= static_cast<char>(1 << random.below(8));
            break;
        case 1:
            if (!text.empty()) text[random.below(text.size())] = static_cast<char>(random.below(256));
            break;
        case 2: text.insert(position(), 1, static_cast<char>(random.below(256))); break;
        case 3:
            if (!text.empty()) text.erase(random.below(text.size()), 1 + random.below(4));
            break;
        case 4: {
            auto lines = splitKeepingEnds(text);
            if (lines.empty()) break;
            const std::size_t at = random.below(lines.size());
            std::string copy = lines[at];
            if (copy.empty() || copy.back() != '\n') copy += '\n';
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(random.below(lines.size() + 1)), copy);
            text = joined(lines);
            break;
        }
        case 5: {
            auto lines = splitKeepingEnds(text);
            if (lines.empty()) break;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(random.below(lines.size())));
            text = joined(lines);
            break;
        }
        case 6: text.insert(position(), 1, random.pick(whitespace)); break;
        case 7: text.insert(position(), 1, random.pick(nearWhitespace)); break;
        case 8: text.resize(random.below(text.size() + 1)); break;
        case 9: text.insert(position(), random.pick(tokens)); break;
        case 10: {
            auto lines = splitKeepingEnds(text);
            if (lines.size() < 2) break;
            std::swap(lines[random.below(lines.size())], lines[random.below(lines.size())]);
            text = joined(lines);
            break;
        }
        default: {
            // A digit for another keeps most of the structure, so many runs stay valid.
            std::vector<std::size_t> digits;
            for (std::size_t i = 0; i < text.size(); ++i)
                if (text[i] >= '0' && text[i] <= '9') digits.push_back(i);
            if (!digits.empty()) text[digits[random.below(digits.size())]] = static_cast<char>('0' + random.below(10));
            break;
        }
    }
    return text;
}

std::string mutated(const std::string& text, Random& random) {
    std::string result = text;
    const std::size_t count = random.below(4);  // sometimes none: the valid input itself
    for (std::size_t i = 0; i < count; ++i) result = mutateOnce(result, random);
    return result;
}

// A valid blobs map with its numbers in the various written forms the format allows.
std::string generatedMap(Random& random) {
    static constexpr std::array<std::string_view, 7> separators = {" ", "\t", "  ", "\xA0", "\v", "\f", " \t "};
    const std::int64_t width = random.between(1, 24);
    std::int64_t height = random.between(-3, 24);
    if (height == 0) height = 1;
    const std::string eol = random.chance(20) ? "\r\n" : "\n";

    std::string widthLine = std::to_string(width);
    if (random.chance(15)) widthLine = "00" + widthLine;
    if (random.chance(10)) widthLine = std::to_string(4294967296LL + width);   // wraps back to width
    if (random.chance(5)) widthLine = std::to_string(2147483648LL + width);    // wraps to a negative width
    const std::int64_t size = height < 0 ? -height : height;
    std::ostringstream hex;
    std::ostringstream oct;
    hex << std::hex << size;
    oct << std::oct << size;
    static constexpr std::array<std::string_view, 4> signs = {"-", "- ", "-\t", "-  "};
    const std::string sign = height < 0 ? std::string(random.pick(signs)) : "";
    std::string heightLine;
    switch (random.below(7)) {
        case 0: heightLine = sign + std::to_string(size); break;
        case 1: heightLine = "( " + sign + std::to_string(size) + " )"; break;
        case 2: heightLine = sign + "0x" + hex.str(); break;
        case 3: heightLine = sign + std::to_string(size) + "e0"; break;
        case 4: heightLine = "((" + sign + std::to_string(size) + "))"; break;
        case 5: heightLine = sign + "0O" + oct.str(); break;
        default: heightLine = sign + std::to_string(size) + "E-0"; break;
    }

    auto coordinate = [&](std::int64_t limit) {
        std::string text = std::to_string(random.between(-2, limit + 2));
        static constexpr std::array<std::string_view, 5> fractions = {"", ".5", ".25", ".0", ".75"};
        text += random.pick(fractions);
        if (text == "0" && random.chance(30)) text = "-0";
        return text;
    };
    std::string text = (random.chance(10) ? "\t" : "") + widthLine + eol + heightLine + (random.chance(10) ? " " : "") + eol;
    const std::size_t blobs = random.below(7);
    for (std::size_t i = 0; i < blobs; ++i) {
        static constexpr std::array<std::string_view, 6> radii = {"0", "1", "2.5", "007", "3.75", "6"};
        text += coordinate(width) + std::string(random.pick(separators)) + coordinate(height < 0 ? 4 : height) +
                std::string(random.pick(separators)) + std::string(random.pick(radii)) +
                std::string(random.pick(separators)) + std::to_string(random.below(8)) + eol;
    }
    if (random.chance(20)) text += " \t" + eol + eol;
    if (random.chance(15) && text.size() > eol.size()) text.resize(text.size() - eol.size());
    return text;
}

// Whether a raster of this size is small enough to be written in a test.
bool smallEnough(std::int32_t width, std::int32_t height) {
    const std::int64_t rows = std::max<std::int64_t>(height, 0);
    return rows <= maxRows && rows * std::max<std::int64_t>(width, 0) <= maxCells;
}

// One run of a program on an input, with or without an output file already there.
struct Outcome {
    ProcessResult result;
    std::optional<std::string> output;  // the output path's content afterwards, if it exists
};

Outcome runOn(const Program& program, const std::string& input, const std::string& output, bool outputExists) {
    fs::remove(output);
    if (outputExists) writeFile(output, previousContent);
    ProcessOptions options;
    options.fileSizeLimit = fileSizeLimit;
    Outcome run{runProcess(program.path, {input, output}, options), std::nullopt};
    if (fs::exists(output)) run.output = readFile(output);
    return run;
}

// A failed run: status 1, one record for the predicted fault, the output path untouched.
void expectFault(const Program& program, const Outcome& run, const ExpectedFault& fault, bool outputExists) {
    const ProcessResult& r = run.result;
    EXPECT_EQ(r.signal, 0);
    ASSERT_EQ(r.status, 1) << "expected the fault " << fault.message << fault.positionTail;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(program.name + ": ")) << r.err;
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    if (outputExists) {
        EXPECT_EQ(run.output, std::optional<std::string>(previousContent)) << "the output file was changed";
    } else {
        EXPECT_FALSE(run.output.has_value()) << "an output file was created";
    }
    if (fault.kind == ExpectedFault::undesigned) return;
    const std::string lead = program.name + ": user error (";
    ASSERT_TRUE(r.err.size() >= lead.size() + 2 && r.err.rfind(lead, 0) == 0 &&
                r.err.compare(r.err.size() - 2, 2, ")\n") == 0)
        << r.err;
    const std::string message = r.err.substr(lead.size(), r.err.size() - lead.size() - 2);
    EXPECT_TRUE(fault.matches(message)) << "got: " << message << "\nexpected: " << fault.message << fault.positionTail;
}

// A successful run: status 0, silence, and exactly the expected output.
void expectSuccess(const Outcome& run) {
    EXPECT_EQ(run.result.signal, 0);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out, "");
    ASSERT_TRUE(run.output.has_value());
}

// The counts of both kinds of run, so that a property test that never reaches one of
// them shows up as such.
struct Tally {
    int succeeded = 0;
    int failed = 0;
    void expectBoth() const {
        ::testing::Test::RecordProperty("succeeded", succeeded);
        ::testing::Test::RecordProperty("failed", failed);
        EXPECT_GE(succeeded, 10) << "too few mutated inputs were valid to test the success path";
        EXPECT_GE(failed, 10) << "too few mutated inputs were faulty to test the failure path";
    }
};

std::vector<std::string> mapSeeds(Random& random) {
    std::vector<std::string> seeds;
    for (const auto* example : {"/worked.blobs", "/rainbow.blobs"}) seeds.push_back(readFile(examplesDir() + example));
    for (int i = 0; i < 12; ++i) seeds.push_back(generatedMap(random));
    return seeds;
}

// Runs a blobs map program on mutated maps; check receives each successful run's
// output with the expected raster.
template <class Check>
void mapProgramKeepsTheContract(const Program& program, std::uint64_t seed, int runs, Check check) {
    Random random(seed);
    const ScratchDir scratch("spot-mutation-" + program.name);
    const auto seeds = mapSeeds(random);
    Tally tally;
    for (int i = 0; i < runs; ++i) {
        const std::string input = mutated(seeds[random.below(seeds.size())], random);
        const auto expected = referenceBlobs(input);
        if (const auto* map = std::get_if<Blobs>(&expected); map != nullptr && !smallEnough(map->width, map->height))
            continue;
        SCOPED_TRACE("run " + std::to_string(i) + ", input: " + visible(input, input.size()));
        const std::string inputFile = scratch.write("input.blobs", input);
        const bool outputExists = random.chance(70);
        const Outcome run = runOn(program, inputFile, scratch.file("output"), outputExists);
        if (const auto* fault = std::get_if<ExpectedFault>(&expected)) {
            expectFault(program, run, *fault, outputExists);
            ++tally.failed;
        } else {
            const Blobs& map = std::get<Blobs>(expected);
            expectSuccess(run);
            if (run.output) check(*run.output, map, digitRows(literalRaster(map)));
            ++tally.succeeded;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    tally.expectBoth();
}

TEST(MutatedInputs, SpotgridKeepsTheRunContract) {
    mapProgramKeepsTheContract(spotgrid(), 20240101, 160,
                               [](const std::string& output, const Blobs& map, const std::vector<std::string>& rows) {
                                   EXPECT_EQ(output, referenceBitmapText(map.width, map.height, rows));
                               });
}

TEST(MutatedInputs, SpotpageKeepsTheRunContract) {
    mapProgramKeepsTheContract(spotpage(), 20240202, 160,
                               [](const std::string& output, const Blobs& map, const std::vector<std::string>& rows) {
                                   EXPECT_EQ(pageTextProblem(output, map.width, map.height, rows), "");
                               });
}

// Bitmap files as spotgrid writes them, and a few written by hand with the liberties
// the reader allows (whitespace, carriage returns, trailing blank lines, other forms).
std::vector<std::string> bitmapSeeds(Random& random, const ScratchDir& scratch) {
    std::vector<std::string> seeds = {"3\n2\n012\n765\n", "\t3\r\n 0x2 \r\n012\r\n765\r\n \n\n", "007\n(1)\n0123456\n",
                                      "1\n1\n7"};
    int made = 0;
    for (int attempt = 0; attempt < 200 && made < 12; ++attempt) {
        const std::string map = attempt < 2 ? readFile(examplesDir() + (attempt == 0 ? "/worked.blobs" : "/rainbow.blobs"))
                                            : generatedMap(random);
        const auto read = referenceBlobs(map);
        const auto* blobs = std::get_if<Blobs>(&read);
        if (blobs == nullptr || blobs->width <= 0 || blobs->height <= 0) continue;
        const auto result = runProcess(spotgrid().path, {scratch.write("seed.blobs", map), scratch.file("seed.bitmap")});
        EXPECT_EQ(result.status, 0) << result.err;
        seeds.push_back(readFile(scratch.file("seed.bitmap")));
        ++made;
    }
    return seeds;
}

TEST(MutatedInputs, GridpageKeepsTheRunContract) {
    Random random(20240303);
    const ScratchDir scratch("spot-mutation-gridpage");
    const auto seeds = bitmapSeeds(random, scratch);
    Tally tally;
    for (int i = 0; i < 200; ++i) {
        const std::string input = mutated(seeds[random.below(seeds.size())], random);
        const auto expected = referenceBitmap(input);
        SCOPED_TRACE("run " + std::to_string(i) + ", input: " + visible(input, input.size()));
        const std::string inputFile = scratch.write("input.bitmap", input);
        const bool outputExists = random.chance(70);
        const Outcome run = runOn(gridpage(), inputFile, scratch.file("output.ps"), outputExists);
        if (const auto* fault = std::get_if<ExpectedFault>(&expected)) {
            expectFault(gridpage(), run, *fault, outputExists);
            ++tally.failed;
        } else {
            const auto& bitmap = std::get<ReferenceBitmap>(expected);
            expectSuccess(run);
            if (run.output) {
                EXPECT_EQ(pageTextProblem(*run.output, bitmap.width, bitmap.height, bitmap.rows), "");
            }
            ++tally.succeeded;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    tally.expectBoth();
}

}  // namespace
}  // namespace spot::testing
