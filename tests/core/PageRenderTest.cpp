// The PostScript page: its fixed prologue, the size line, one line per cell, a "down" per
// row and the frame, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "Bitmap.hpp"
#include "ByteSink.hpp"
#include "ExpectedPage.hpp"
#include "PageRender.hpp"

namespace spot::testing {
namespace {

// The rows go through Rows::of and a StringSink, so this helper hands every row over whole. The
// width and height are passed on unchecked against the rows, which lets tests make the two
// disagree.
std::string page(bool outline, std::int32_t width, std::int32_t height, std::vector<std::vector<Cell>> rows) {
    StringSink out;
    pageRender(outline, Bitmap{width, height, Rows::of(std::move(rows))}, out.sink());
    return out.finishedText();
}

// Splits on line feeds and drops them, so "a\n\n" gives "a" and an empty line. Positions in the
// result count from 0: the prologue takes 0 to 20, the size line is 21 and the body starts at 22.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // After the loop, start is just past the last line feed, so it equals the size only if nothing
    // follows. A trailing piece without a line feed is left out of the result and reported here.
    // The check is an EXPECT because ASSERT macros need a function returning void.
    EXPECT_EQ(start, text.size()) << "the text does not end with a line feed";
    return lines;
}

// The table of expected lines is checked against its own stated lengths first, so a slip there
// shows up before the page is blamed. The last comparison changes outline, both fields and the
// rows at once, and the first 655 bytes must stay the same.
TEST(PageRender, PrologueIsTheFixedTwentyOneLines) {
    for (const auto& line : prologueLines) EXPECT_EQ(line.text.size(), line.length) << line.text;
    const std::string expected = expectedPrologue();
    ASSERT_EQ(expected.size(), 655u);
    const std::string text = page(false, 1, 1, {{0}});
    EXPECT_EQ(text.substr(0, 655), expected);
    EXPECT_EQ(text.substr(0, 655), page(true, 7, -3, {}).substr(0, 655));
}

// The 32 lines are 21 of prologue, the size line, 6 of body and 4 after the body. The size is the
// smaller of 400 / 2 and 650 / 2, hence 200.0.
TEST(PageRender, WorkedExampleIsExactlyAsShown) {
    const std::string expected = expectedPage("200.0", 2, 2, {"c0 f", "c1 f", "down", "c7 f", "c3 f", "down"});
    const std::string text = page(false, 2, 2, {{0, 1}, {7, 3}});
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.size(), 832u);
    EXPECT_EQ(linesOf(text).size(), 32u);
}

TEST(PageRender, OutlineChangesOnlyTheCellLines) {
    const std::string plain = page(false, 2, 2, {{0, 1}, {7, 3}});
    const std::string outlined = page(true, 2, 2, {{0, 1}, {7, 3}});
    const auto plainLines = linesOf(plain);
    const auto outlinedLines = linesOf(outlined);
    ASSERT_EQ(outlinedLines.size(), plainLines.size());
    // With two cells per row the body runs from 22 to 27, and 24 and 27 are the "down" lines,
    // which outline must leave alone.
    const std::vector<std::size_t> cellLines = {22, 23, 25, 26};  // from 0
    for (std::size_t i = 0; i < plainLines.size(); ++i) {
        const bool isCell = std::find(cellLines.begin(), cellLines.end(), i) != cellLines.end();
        if (isCell)
            EXPECT_EQ(outlinedLines[i], plainLines[i].substr(0, plainLines[i].size() - 1) + "sf");
        else
            EXPECT_EQ(outlinedLines[i], plainLines[i]) << "line " << i + 1;
    }
    EXPECT_EQ(outlinedLines[22], "c0 sf");
    EXPECT_EQ(outlinedLines[26], "c3 sf");
}

// An empty row still moves down, so the body has two "down" lines in succession, and the short
// last row is not padded to the width of 3.
TEST(PageRender, BodyFollowsTheRowsAsTheyAreEmptyOnesIncluded) {
    const std::string text = page(false, 3, 3, {{1, 2, 3}, {}, {4}});
    const std::string expected =
        expectedPage("133.33333333333334", 3, 3, {"c1 f", "c2 f", "c3 f", "down", "down", "c4 f", "down"});
    EXPECT_EQ(text, expected);
}

TEST(PageRender, WithoutRowsThereIsNoBody) {
    const std::string text = page(false, 3, 3, {});
    EXPECT_EQ(linesOf(text).size(), 26u);
    EXPECT_EQ(text, expectedPage("133.33333333333334", 3, 3, {}));
}

// 650 / -5 = -130 is smaller than 400 / 2 = 200, so the negative quotient becomes the size. The
// fields also appear with their signs in the frame, here on the second of the four closing lines.
TEST(PageRender, NegativeHeightGivesNegativeSizeAndFrame) {
    const std::string text = page(false, 2, -5, {});
    EXPECT_EQ(text, expectedPage("-130.0", 2, -5, {}));
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[23], "sze 2 mul 0 rlineto 0 sze -5 mul neg rlineto sze 2 mul neg 0 rlineto closepath");
}

TEST(PageRender, SizeLineAndFrameUseTheFieldsNotTheCounts) {
    // Five by nine in the fields, one row of two cells in the rows.
    const std::string text = page(false, 5, 9, {{6, 5}});
    // 400 / 5 = 80 and 650 / 9 = 72.2..., so the height field decides. Taken from the rows, one
    // row of two cells would give 200.0 instead.
    EXPECT_EQ(text, expectedPage("72.22222222222223", 5, 9, {"c6 f", "c5 f", "down"}));
    const std::string extremes = page(false, -2147483647 - 1, 2147483647, {});
    EXPECT_EQ(extremes, expectedPage("-1.862645149230957e-7", -2147483648LL, 2147483647, {}));
}

// The values a cell can hold beyond the colour indices, both ends of its type included.
std::vector<Cell> unusualValues() {
    std::vector<Cell> values = {12, 8, std::numeric_limits<Cell>::max(), std::numeric_limits<Cell>::min()};
    // For an unsigned Cell the cast would only yield the maximum again, so -1 is added for signed
    // types alone.
    if constexpr (std::is_signed_v<Cell>) values.push_back(static_cast<Cell>(-1));
    return values;
}

std::string decimalOf(Cell v) { return std::to_string(static_cast<long long>(v)); }

TEST(PageRender, AnyCellValueIsWrittenInDecimal) {
    EXPECT_EQ(linesOf(page(false, 1, 1, {{12}}))[22], "c12 f");
    EXPECT_EQ(linesOf(page(true, 1, 1, {{12}}))[22], "c12 sf");
    std::vector<Cell> row = unusualValues();
    row.push_back(7);
    row.push_back(0);
    for (const bool outline : {false, true}) {
        const auto lines = linesOf(page(outline, 1, 1, {row}));
        // 26 lines surround any body; this one adds a line per cell and a single "down".
        ASSERT_EQ(lines.size(), 26u + row.size() + 1);
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(lines[22 + i], expectedCellLine(decimalOf(row[i]), outline));
        EXPECT_EQ(lines[22 + row.size()], "down");
    }
}

// The body lines of rows of any cell values, to compare the page writer with.
std::vector<std::string> bodyOfValues(bool outline, const std::vector<std::vector<Cell>>& rows) {
    std::vector<std::string> body;
    for (const auto& row : rows) {
        for (const Cell v : row) body.push_back(expectedCellLine(decimalOf(v), outline));
        body.push_back("down");
    }
    return body;
}

// Rows whose cells arrive in pieces of the given sizes, used in turn.
class PieceCursor final : public RowCursor {
public:
    PieceCursor(std::shared_ptr<const std::vector<std::vector<Cell>>> rows, std::vector<std::size_t> sizes)
        : rows_(std::move(rows)), sizes_(std::move(sizes)) {}

    // Must not be called after the last row has ended, since row_ is used as an index unchecked.
    // An empty row gives one empty piece that ends it. The piece that reaches the end of a row
    // says so itself, with no empty piece after it.
    RowPiece nextPiece() override {
        const auto& row = (*rows_)[row_];
        // The turn runs on across rows, and an empty row uses one up too. With sizes 65536 and 7,
        // a row of 70001 cells comes as 65536, 7 and 4458. The sizes must be non-empty for the
        // remainder to be defined.
        const std::size_t size = std::min(sizes_[turn_++ % sizes_.size()], row.size() - at_);
        const std::span<const Cell> piece(row.data() + at_, size);
        at_ += size;
        const bool ends = at_ == row.size();
        if (ends) {
            ++row_;
            at_ = 0;
        }
        return {piece, ends};
    }

private:
    // Shared ownership keeps the cells alive for the spans handed out, which point straight into
    // these vectors.
    std::shared_ptr<const std::vector<std::vector<Cell>>> rows_;
    std::vector<std::size_t> sizes_;
    std::size_t row_ = 0;
    std::size_t at_ = 0;
    std::size_t turn_ = 0;
};

// Each opening makes a new cursor that starts at the first row, and adds one to the counter if
// there is one. The counter is held by pointer, so it must outlive the Rows.
Rows inPieces(std::vector<std::vector<Cell>> rows, std::vector<std::size_t> sizes, int* opened = nullptr) {
    auto held = std::make_shared<const std::vector<std::vector<Cell>>>(std::move(rows));
    const auto count = static_cast<std::int64_t>(held->size());
    return Rows(count, [held, sizes, opened] {
        if (opened != nullptr) ++*opened;
        return std::make_unique<PieceCursor>(held, sizes);
    });
}

// Mostly colour indices, with a value beyond them now and then.
std::vector<Cell> mixedRow(std::size_t length, std::uint32_t seed) {
    const std::vector<Cell> unusual = unusualValues();
    std::vector<Cell> row(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same row on every run. The low bits of
        // such a generator repeat quickly, which is why the next line drops eight of them.
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = seed >> 8;
        row[i] = r % 97 == 0 ? unusual[r % unusual.size()] : static_cast<Cell>(r % 8);
    }
    return row;
}

// Runs of one value of every length up to 40, and a few long ones, starting at every
// offset: runs of a colour index and of other values alike.
std::vector<Cell> runsRow() {
    std::vector<Cell> row;
    Cell value = 0;
    auto run = [&](std::size_t length) {
        value = static_cast<Cell>((value + 3) % 9);  // 8 is not a colour index
        row.insert(row.end(), length, value);
    };
    for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t offset = 0; offset < 8; ++offset) {
            // These filler cells shift where the following run begins, by 0 to 7 cells for each
            // length.
            row.insert(row.end(), offset, static_cast<Cell>(offset % 8));
            run(length);
        }
    for (const std::size_t length : {255, 256, 1023, 1024, 1025, 4096, 4097, 70000}) run(length);
    return row;
}

TEST(PageRender, WideRowsInPiecesAreWrittenWhole) {
    // Rows wider than the sink's buffer and than 65536 cells, handed over whole and in
    // pieces of awkward sizes, into sinks of several capacities.
    std::vector<std::vector<Cell>> rows = {mixedRow(70001, 1), {}, mixedRow(3, 2), mixedRow(5000, 3), runsRow()};
    // The longest line, for every cell.
    const Cell longest = std::is_signed_v<Cell> ? std::numeric_limits<Cell>::min() : std::numeric_limits<Cell>::max();
    // The sixth row, matching the height field of 6 in the bitmap below. The size line comes from
    // the width: 400 / 70001 is less than 650 / 6.
    rows.push_back(std::vector<Cell>(20000, longest));
    for (const bool outline : {false, true}) {
        const std::string expected = expectedPage("5.714204082798817e-3", 70001, 6, bodyOfValues(outline, rows));
        for (const std::size_t capacity : {std::size_t{1}, std::size_t{4097}, std::size_t{65536}, ByteSink::defaultCapacity}) {
            // A piece size of 70001 hands over the first row whole, but the row of runs has 89456
            // cells and comes as 70001 and 19455.
            for (const auto& sizes : std::vector<std::vector<std::size_t>>{{70001}, {1, 255, 4096, 3}, {65536, 7}}) {
                SCOPED_TRACE(::testing::Message() << "outline " << outline << " capacity " << capacity << " pieces "
                                                  << sizes.front());
                std::string text;
                std::size_t flushes = 0;
                // The callback writes to text and flushes by reference, so both are declared
                // before the sink. Capacity 1 is shorter than any line, so lines must survive
                // being split between chunks.
                ByteSink sink(
                    [&](std::string_view chunk) {
                        text.append(chunk);
                        ++flushes;
                    },
                    capacity);
                int opened = 0;
                pageRender(outline, Bitmap{70001, 6, inPieces(rows, sizes, &opened)}, sink);
                sink.finish();
                ASSERT_EQ(text.size(), expected.size());
                // Compared as a boolean because ASSERT_EQ would print both texts on failure, and
                // each is over 900,000 bytes long.
                ASSERT_TRUE(text == expected);
                // The writer has to manage with a single pass over the rows.
                EXPECT_EQ(opened, 1);
                if (capacity < 65536) {
                    EXPECT_GT(flushes, 1u);
                }
            }
        }
    }
}

}  // namespace
}  // namespace spot::testing
