// Bitmap files read from disk: header, row count, row lengths and pixels, in that order.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.hpp"
#include "ByteSink.hpp"
#include "ReadBitmap.hpp"
#include "ReaderCases.hpp"

namespace spot::testing {
namespace {

using namespace std::string_literals;
using Grid = std::vector<std::vector<Cell>>;

// Writes small bitmap files to a scratch directory, reads them with readBitmap and compares either
// the size and rows that come back or the message of the RunError raised. The tables hold cases
// built by accepted and refused, and check runs one case from file to verdict. Together they also
// fix which fault is reported when a file has several: the width, then the height, then the row
// count, then row lengths, then pixels. The later tests cover very long rows, repeated walks over
// the rows, and a round trip through show.
constexpr std::string_view widthLine = "ERROR: Error in the width line of the bitmap (line 1)";
// The check is made on the 32-bit value, so 4294967296, which is 2^32, wraps to 0 and gives this
// message too. It comes before the height line is judged: "0" followed by "two" reports the width.
constexpr std::string_view widthZero = "ERROR: The width of a bitmap cannot be zero (line 1)";
// A height of "-0" counts as zero, and the fault is raised whatever rows follow.
constexpr std::string_view heightZero = "ERROR: The height of a bitmap cannot be zero (line 2)";
// A negative height ends here even with no rows at all, because a count of 0 is already more than
// -1.
constexpr std::string_view tooMany = "ERROR: Too many lines in file (more than the specified height)";
// Blank lines at the end of a file are not rows, so a height of 1 followed by one blank line gives
// this message and not a row of length 0.
constexpr std::string_view notEnough = "ERROR: Not enough lines in file (less than the specified height)";

std::string rowMessage(int row, std::int64_t length, std::int64_t width) {
    return "ERROR: Row " + std::to_string(row) + " has " + std::to_string(length) + " pixels, not the expected width " +
           std::to_string(width) + " (line " + std::to_string(row + 2) + ")";
}
std::string pixelMessage(std::int64_t column, int row) {
    return "ERROR: Pixel at position (" + std::to_string(column) + ", " + std::to_string(row) +
           ") does not lie within the range 0..7 (line " + std::to_string(row + 2) + ")";
}

// The message decides which half of a case counts: when it is set, check never looks at width,
// height and rows, so they may keep their defaults.
struct BitmapCase {
    std::string text;
    std::string message;  // empty: the file is read as the bitmap below
    std::int32_t width = 0;
    std::int32_t height = 0;
    Grid rows = {};
};

BitmapCase accepted(std::string text, std::int32_t width, std::int32_t height, Grid rows) {
    return {std::move(text), "", width, height, std::move(rows)};
}
// The message must not be empty, or check would take the case for an accepted bitmap of size 0 by
// 0. The undesigned marker is not empty, so it can be passed here.
BitmapCase refused(std::string text, std::string_view message) { return {std::move(text), std::string(message)}; }

void check(const ScratchDir& dir, const BitmapCase& c) {
    SCOPED_TRACE(visible(c.text));
    const std::string name = dir.write("bitmap.txt", c.text);
    // Stays empty when readBitmap throws, so it may be dereferenced only once the fault has been
    // ruled out.
    std::optional<Bitmap> bitmap;
    const auto fault = runErrorOf([&] { bitmap.emplace(readBitmap(name)); });
    if (!c.message.empty()) {
        // The list matters only for cases marked undesigned, where the actual message must differ
        // from all five. For a fixed message expectMessage compares the text and ignores the list.
        expectMessage(fault, c.message, {widthLine, widthZero, heightZero, tooMany, notEnough});
        return;
    }
    // A fatal failure returns from check at once, which keeps the lines below from dereferencing
    // an empty optional.
    ASSERT_FALSE(fault.has_value()) << *fault;
    EXPECT_EQ(bitmap->width, c.width);
    EXPECT_EQ(bitmap->height, c.height);
    // Compared apart from the rows so that count is also held to the number of rows that collect
    // delivers.
    EXPECT_EQ(bitmap->bitmap.count(), c.rows.size());
    EXPECT_EQ(bitmap->bitmap.collect(), c.rows);
}

// The cells of the file rows "012" and "765" in reading order: width 3, height 2.
const Grid sample = {{0, 1, 2}, {7, 6, 5}};

// The two header lines follow different rules. The height may be written as 0x2 or (0o2), while
// the width takes plain digits only, so "+3" and "3.0" are refused. Both wrap to 32 bits:
// 4294967299 is 2^32 + 3 and reads as 3.
TEST(ReadBitmap, HeaderAndRowCount) {
    const ScratchDir dir;
    // Literals such as "\xA0" "765" are split because a hex escape takes in all hex digits that
    // follow it. Blank lines count as rows unless they end the file: height 2 with "012", a blank
    // line and "345" makes three rows, which is too many.
    const BitmapCase cases[] = {
        accepted("3\n2\n012\n765\n", 3, 2, sample),
        accepted("3\n0x2\n012\n765\n", 3, 2, sample),
        accepted("3\n(0o2)\n012\n765\n", 3, 2, sample),
        accepted("3\n2\n012\n765", 3, 2, sample),
        accepted("3\r\n2\r\n012\r\n765\r\n", 3, 2, sample),
        accepted(" 3\t\n\t2 \n 012\t\n\xA0" "765\v\r\n\n\f\n", 3, 2, sample),
        accepted("007\n1\n0123456\n", 7, 1, {{0, 1, 2, 3, 4, 5, 6}}),
        accepted("2\n1\n01\n\n \t\n\r\n\xA0\n\n", 2, 1, {{0, 1}}),
        accepted("1\n1\n7", 1, 1, {{7}}),
        accepted("4294967299\n4294967298\n012\n765\n", 3, 2, sample),
        refused("3\n2\n012\n", notEnough),
        refused("3\n1\n012\n765\n", tooMany),
        refused("3\n2\n", notEnough),
        refused("3\n2147483647\n012\n", notEnough),
        refused("3\n-1\n", tooMany),
        refused("3\n-1", tooMany),
        refused("3\n-1\n012\n", tooMany),
        refused("3\n-2147483648\n", tooMany),
        refused("3\n4294967295\n012\n", tooMany),
        refused("3\n2\n012\n\n345\n", tooMany),
        refused("3\n2\n\n012\n345\n", tooMany),
        refused("3\n2\n012\n765\n\x85\n"s, tooMany),
        refused("3x\n2\n012\n765\n", widthLine),
        refused("+3\n2\n012\n765\n", widthLine),
        refused("-3\n2\n012\n765\n", widthLine),
        refused("3.0\n2\n012\n765\n", widthLine),
        refused("3 0\n2\n012\n765\n", widthLine),
        refused("\n2\n012\n765\n", widthLine),
        refused("0\n2\n012\n765\n", widthZero),
        refused("4294967296\n2\n012\n765\n", widthZero),
        refused("0\ntwo\n", widthZero),
        refused("3\n0\n012\n765\n", heightZero),
        refused("3\n0\n", heightZero),
        refused("3\n-0\nabc\n", heightZero),
        refused("3\ntwo\n012\n", undesigned),
        refused("3\n2.0\n012\n765\n", undesigned),
        refused("3\n\n012\n765\n", undesigned),
        refused("", undesigned),
        refused("\n \t\n\r\n", undesigned),
        refused("3\n", undesigned),
        refused("012\n\n\n", undesigned),
    };
    // A fatal failure inside check ends only that call, so the remaining cases still run.
    for (const auto& c : cases) check(dir, c);
}

TEST(ReadBitmap, RowLengthsThenPixels) {
    const ScratchDir dir;
    // The case with \x00 needs the s suffix, since a string built from a plain literal would end
    // at the null byte. A space inside a row counts towards its length, so "0 12" has 4 pixels and
    // fails on length before the space is judged as a pixel.
    const BitmapCase cases[] = {
        refused("3\n2\n012\n34\n", rowMessage(2, 2, 3)),
        refused("3\n2\n0x2\n34\n", rowMessage(2, 2, 3)),
        refused("3\n2\n0123\n45\n", rowMessage(1, 4, 3)),
        refused("3\n2\n012\n3 9\n", pixelMessage(2, 2)),
        refused("2\n2\n18\n90\n", pixelMessage(2, 1)),
        accepted("3\n2\n012\n765\n", 3, 2, sample),
        refused("3\n2\n012\n7a5\n", pixelMessage(2, 2)),
        // Blank and whitespace-only lines among the rows are rows of no pixels.
        refused("3\n3\n012\n\n345\n", rowMessage(2, 0, 3)),
        refused("3\n3\n012\n \t \r\n345\n", rowMessage(2, 0, 3)),
        // Whitespace at the ends is trimmed; inside a row it is a bad pixel.
        accepted("3\n1\n\t 012 \t\n", 3, 1, {{0, 1, 2}}),
        refused("3\n1\n0\t1\n", pixelMessage(2, 1)),
        refused("4\n1\n0\xA0" "12\n", pixelMessage(2, 1)),
        refused("3\n1\n0 12\n", rowMessage(1, 4, 3)),
        // The edges of the pixel range, and bytes that look like digits.
        accepted("8\n1\n01234567\n", 8, 1, {{0, 1, 2, 3, 4, 5, 6, 7}}),
        refused("3\n1\n0/7\n", pixelMessage(2, 1)),
        refused("3\n1\n078\n", pixelMessage(3, 1)),
        refused("3\n1\n79:\n", pixelMessage(2, 1)),
        refused("3\n1\n0\xB2" "1\n", pixelMessage(2, 1)),
        refused("3\n1\n0\x00" "1\n"s, pixelMessage(2, 1)),
        refused("3\n1\n00\xFF\n", pixelMessage(3, 1)),
        // The lowest row of the wrong length wins, and it wins over any bad pixel.
        refused("3\n3\n012\n01\n0123\n", rowMessage(2, 2, 3)),
        refused("3\n3\n01a\n012\n01\n", rowMessage(3, 2, 3)),
        refused("3\n3\n999\n012\n0\n", rowMessage(3, 1, 3)),
        // The first bad pixel in reading order wins.
        refused("3\n3\n012\n019\n9x0\n", pixelMessage(3, 2)),
        refused("3\n2\n01-\n-12\n", pixelMessage(3, 1)),
        // The row count wins over row lengths and pixels.
        refused("3\n3\n0123\n0\n", notEnough),
        refused("3\n1\n9\n01\n", tooMany),
        refused("3\n-1\n012\n", tooMany),
        // A width that wrapped to a negative value fails row 1, the width with its sign.
        refused("4294967295\n1\n012\n", rowMessage(1, 3, -1)),
        refused("2147483648\n2\n0\n1\n", rowMessage(1, 1, INT32_MIN)),
        refused("4294967295\n1\n\n", notEnough),
    };
    for (const auto& c : cases) check(dir, c);
}

// Rows longer than one conversion piece come back whole, and a bad pixel far along a
// long row is reported at its own column.
TEST(ReadBitmap, LongRows) {
    const ScratchDir dir;
    // One below, at and one above 65536, then a width more than three times as large.
    for (const std::size_t width : {65535u, 65536u, 65537u, 200003u}) {
        SCOPED_TRACE(width);
        Grid rows(3, std::vector<Cell>(width));
        std::string text = std::to_string(width) + "\n3\n";
        for (std::size_t y = 0; y < rows.size(); ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // Without x / 1000 the pattern would repeat every 8 columns, and a piece put in
                // the wrong place could go unnoticed. For x = 1000 and y = 1 the sum is 7000 + 3 +
                // 1 = 7004, which gives 4.
                rows[y][x] = static_cast<Cell>((x * 7 + y * 3 + x / 1000) % 8);
                text += digitChar(rows[y][x]);
            }
            text += "\r\n";
        }
        check(dir, accepted(text, static_cast<std::int32_t>(width), 3, rows));
        // The text ends in "\r\n", so the last pixel is at size - 3 and size - 7 is four columns
        // before it. With width 65535 the bad pixel is therefore at column 65531 of row 3.
        text[text.size() - 7] = '8';
        check(dir, refused(text, pixelMessage(static_cast<std::int64_t>(width) - 4, 3)));
    }
}

// The rows stay readable after the reader has returned, as often as they are walked.
TEST(ReadBitmap, RowsCanBeWalkedAgain) {
    const ScratchDir dir;
    const Bitmap bitmap = readBitmap(dir.write("bitmap.txt", "3\n2\n012\n765\n"));
    EXPECT_EQ(bitmap.bitmap.collect(), sample);
    // The second walk must give the same rows, so collecting may not use them up.
    EXPECT_EQ(bitmap.bitmap.collect(), sample);
    const Bitmap copy = bitmap;
    EXPECT_EQ(copy.bitmap.collect(), sample);
}

// The file that the text form writes reads back as the same bitmap.
TEST(ReadBitmap, ReadsBackTheTextForm) {
    const ScratchDir dir;
    std::vector<Grid> grids = {{{3}}, sample, Grid(5, std::vector<Cell>(1, 7))};
    Grid mixed(23, std::vector<Cell>(37));
    for (std::size_t y = 0; y < mixed.size(); ++y)
        for (std::size_t x = 0; x < mixed[y].size(); ++x) mixed[y][x] = static_cast<Cell>((x * x + 3 * y) % 8);
    grids.push_back(mixed);
    // A single row longer than 65536 pixels, to take the written form past that length as well.
    grids.push_back(Grid(1, std::vector<Cell>(70000, 4)));
    for (const auto& grid : grids) {
        // Taking front needs at least one row, which all the grids above have.
        const auto width = static_cast<std::int32_t>(grid.front().size());
        const auto height = static_cast<std::int32_t>(grid.size());
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        StringSink text;
        show(Bitmap{width, height, Rows::of(grid)}, text.sink());
        check(dir, accepted(text.finishedText(), width, height, grid));
    }
}

}  // namespace
}  // namespace spot::testing
