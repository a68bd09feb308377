// The reading steps that both readers share: trim, blank lines, line preparation and
// reading the whole input file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ReadBitmap.hpp"
#include "ReadBlobs.hpp"
#include "ReadText.hpp"
#include "ReaderCases.hpp"

namespace spot::testing {
namespace {

using namespace std::string_literals;

// The seven whitespace bytes, and bytes next to them or often taken for whitespace.
const std::string whitespace = "\t\n\v\f\r \xA0"s;
// The s suffix keeps the bytes after \x00, which a string built from a plain literal would lose.
const std::string notWhitespace = "\x85\x1C\x1D\x1E\x1F\x08\x0E\x00\xA1\x9F\xFF"s;

// Copies the lines into strings of their own, so the result can be compared without relying on the
// views passed to the callback.
std::vector<std::string> linesOf(const PreparedLines& lines) {
    std::vector<std::string> result;
    lines.forEach([&](std::string_view line) { result.emplace_back(line); });
    return result;
}

TEST(Trim, RemovesExactlyTheSevenWhitespaceBytesAtBothEnds) {
    for (const char c : whitespace) {
        SCOPED_TRACE(visible(std::string(1, c)));
        // Three bytes in front, one in the middle and two behind: only the middle one may survive
        // the trim.
        const std::string padded = std::string(3, c) + "a" + std::string(1, c) + "b" + std::string(2, c);
        EXPECT_EQ(trim(padded), "a"s + c + "b");
        EXPECT_TRUE(isBlankLine(std::string(1, c)));
        EXPECT_TRUE(isBlankLine(std::string(4, c) + whitespace));
        EXPECT_EQ(trim(std::string(5, c)), "");
    }
    for (const char c : notWhitespace) {
        SCOPED_TRACE(visible(std::string(1, c)));
        // Trimming must stop at the first byte that is not whitespace, so the space and the tab go
        // while c stays at both ends.
        const std::string padded = " "s + c + "a" + c + "\t";
        EXPECT_EQ(trim(padded), std::string(1, c) + "a" + c);
        // One such byte between two runs of whitespace is enough to make the line non-blank.
        EXPECT_FALSE(isBlankLine(whitespace + c + whitespace));
    }
    EXPECT_TRUE(isBlankLine(""));
    EXPECT_EQ(trim(whitespace + "x y" + whitespace), "x y");
}

// Lines come back trimmed, so an interior line of " \t\r" is kept as an empty one. Text after the
// last line feed is a line too, unless it is blank.
TEST(PrepareLines, SplitsAtLineFeedsAndDropsOnlyTrailingBlankLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {}},
        {"\n\n\n", {}},
        {whitespace + "\n" + whitespace, {}},
        {"2\n1\n", {"2", "1"}},
        {"2\n1", {"2", "1"}},
        {"2\r\n1\r\n", {"2", "1"}},
        {"2\r\n1\r\n\r\n\r\n", {"2", "1"}},
        {"2\n1\n\n\n\n\n", {"2", "1"}},
        {"2\n1\n\t\n \n\v\n\f\n\r\n\xA0\n   \t\xA0\r\n"s, {"2", "1"}},
        {"2\n1\n" + whitespace, {"2", "1"}},
        // Interior and leading blank lines stay and count.
        {"\n2\n1\n", {"", "2", "1"}},
        {"2\n\n1\n\n", {"2", "", "1"}},
        {"2\n \t\r\n1\n", {"2", "", "1"}},
        // Only a line feed ends a line; the other bytes stay inside it.
        {"2\r1\n", {"2\r1"}},
        {"2\v1\f3\n", {"2\v1\f3"}},
        // Bytes that are not whitespace make a line non-blank, wherever they stand.
        {"2\n1\n\x85\n\n"s, {"2", "1", "\x85"}},
        {"2\n1\n \x1C \n"s, {"2", "1", "\x1C"}},
        {"2\n1\n\x00\n"s, {"2", "1", "\x00"s}},
        {"\t2 \n 1\t\n", {"2", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.text));
        const PreparedLines lines = prepareLines(c.text);
        EXPECT_EQ(linesOf(lines), c.lines);
        EXPECT_EQ(lines.count(), c.lines.size());
        EXPECT_EQ(lines.empty(), c.lines.empty());
        // The number and text of the first line are asked for only when there is one.
        if (!c.lines.empty()) {
            // Leading blank lines are kept, so the first line is number 1 even when it is empty.
            EXPECT_EQ(lines.firstNumber(), 1u);
            EXPECT_EQ(lines.front(), c.lines.front());
        }
    }
}

TEST(PrepareLines, RestKeepsTheLineNumbersOfTheFile) {
    const std::string text = "a\n\nc\r\nd\n\n";
    PreparedLines lines = prepareLines(text);
    const std::vector<std::string> expected = {"a", "", "c", "d"};
    for (std::uint64_t number = 1; number <= 4; ++number) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.firstNumber(), number);
        // The current line is included: at number 2 the lines "", "c" and "d" remain, which is 5 -
        // 2 = 3.
        EXPECT_EQ(lines.count(), 5 - number);
        EXPECT_EQ(lines.front(), expected[number - 1]);
        lines = lines.rest();
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.count(), 0u);
}

// No time is measured. The input is so large that work growing with the square of its length would
// make the test drag on noticeably.
TEST(PrepareLines, ManyLinesAndLongRunsOfTrailingWhitespaceAreFast) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "1 2 3 4\r\n";
    // All of this is trailing and blank: a million empty lines, then a last line of a million
    // spaces with no line feed.
    text += std::string(1000000, '\n') + std::string(1000000, ' ');
    const PreparedLines lines = prepareLines(text);
    EXPECT_EQ(lines.count(), 200000u);
    std::uint64_t seen = 0;
    // Adds 1 for each line that matches exactly, so the total also shows that the carriage returns
    // were trimmed.
    lines.forEach([&](std::string_view line) { seen += line == "1 2 3 4"; });
    EXPECT_EQ(seen, 200000u);
}

TEST(ReadInputText, ReadsEveryByteUnchanged) {
    const ScratchDir dir;
    // Holds the bytes a text-mode or string-based read could change or stop at, such as "\r\n",
    // \x00 and \x1A.
    std::string bytes = "3\r\n2\r\n\x00\x01\x1A\x7F\x80\xA0\xFF\r\r\n"s;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += std::string(300000, '7');  // longer than one read
    const std::string name = dir.write("bytes.txt", bytes);
    // The second argument is the start of the open message and must leave no trace in a successful
    // read.
    EXPECT_EQ(readInputText(name, "lead \""), bytes);
    EXPECT_EQ(readInputText(dir.write("empty.txt", ""), "lead \""), "");
}

TEST(ReadInputText, AnInputThatCannotBeOpenedNamesItExactlyAsPassed) {
    const ScratchDir dir;
    // Must exist so that "present.txt/inside" fails because it leads through a regular file, not
    // because a name is missing.
    dir.write("present.txt", "2\n1\n");
    // The directory itself must be refused as well, although POSIX open accepts a directory for
    // reading. Names with "/./" or "/../" show that the path is reported without being normalised.
    const std::string names[] = {
        dir.path() + "/missing.txt",
        dir.path() + "/no/such/directory/map.txt",
        dir.path() + "/./present.txt/inside",
        dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "/missing.txt",
        dir.path(),
        dir.path() + "/",
        dir.path() + "/.",
        "relative/missing \"quoted\" name.txt",
        "",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(visible(name));
        // The lead brings the opening quote; the name and the closing quote are added to it.
        // Quotes inside the name stay unescaped.
        expectMessage(runErrorOf([&] { readInputText(name, "LEAD \""); }), "LEAD \"" + name + "\"", {});
        expectMessage(runErrorOf([&] { readBlobs(name); }), "ERROR: Cannot open blobs file \"" + name + "\"", {});
        expectMessage(runErrorOf([&] { readBitmap(name); }), "ERROR: Cannot open bitmap file \"" + name + "\"", {});
    }
}

TEST(ReadInputText, AFileThatMayNotBeReadGivesTheOpenMessage) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may read every file";
    const ScratchDir dir;
    const std::string name = dir.write("locked.txt", "2\n1\n");
    // Fatal on failure, because a file that kept its permissions would be read normally and the
    // checks below would fail for the wrong reason.
    ASSERT_EQ(::chmod(name.c_str(), 0), 0);
    expectMessage(runErrorOf([&] { readBlobs(name); }), "ERROR: Cannot open blobs file \"" + name + "\"", {});
    expectMessage(runErrorOf([&] { readBitmap(name); }), "ERROR: Cannot open bitmap file \"" + name + "\"", {});
}

}  // namespace
}  // namespace spot::testing
