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
#include "PageRender.hpp"

namespace spot::testing {
namespace {

// The 21 prologue lines, each with its length as counted by hand.
struct PrologueLine {
    const char* text;
    std::size_t length;
};
const PrologueLine prologueLines[] = {
    {"%!PS-Adobe-2.0", 14},
    {"%%BoundingBox: 0 0 596 842", 26},
    {"%%EndComments", 13},
    {"/c0 { 0 0 0 } def", 17},
    {"/c1 { 0 0 1 } def", 17},
    {"/c2 { 1 0 0 } def", 17},
    {"/c3 { 1 0 1 } def", 17},
    {"/c4 { 0 1 0 } def", 17},
    {"/c5 { 0 1 1 } def", 17},
    {"/c6 { 1 1 0 } def", 17},
    {"/c7 { 1 1 1 } def", 17},
    {"/xc 0 def /yc 0 def", 19},
    {"/f { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto", 65},
    {"      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath", 65},
    {"      setrgbcolor fill /xc xc 1 add def", 39},
    {"} def", 5},
    {"/sf { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto", 66},
    {"      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath", 65},
    {"      gsave setrgbcolor fill grestore c0 setrgbcolor stroke /xc xc 1 add def", 76},
    {"} def", 5},
    {"/down { /xc 0 def /yc yc 1 add def } def", 40},
};

std::string prologueText() {
    std::string text;
    for (const auto& line : prologueLines) text.append(line.text).append("\n");
    return text;
}

std::string page(bool outline, std::int32_t width, std::int32_t height, std::vector<std::vector<Cell>> rows) {
    StringSink out;
    pageRender(outline, Bitmap{width, height, Rows::of(std::move(rows))}, out.sink());
    return out.finishedText();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text does not end with a line feed";
    return lines;
}

std::string trailerText(const std::string& width, const std::string& height) {
    return "c0 setrgbcolor newpath 100 742 moveto\n"
           "sze " + width + " mul 0 rlineto 0 sze " + height + " mul neg rlineto sze " + width +
           " mul neg 0 rlineto closepath\n"
           "stroke\n"
           "showpage\n";
}

TEST(PageRender, PrologueIsTheFixedTwentyOneLines) {
    for (const auto& line : prologueLines) EXPECT_EQ(std::string(line.text).size(), line.length) << line.text;
    const std::string expected = prologueText();
    ASSERT_EQ(expected.size(), 655u);
    const std::string text = page(false, 1, 1, {{0}});
    EXPECT_EQ(text.substr(0, 655), expected);
    EXPECT_EQ(text.substr(0, 655), page(true, 7, -3, {}).substr(0, 655));
}

TEST(PageRender, WorkedExampleIsExactlyAsShown) {
    const std::string expected = prologueText() +
                                 "/sze 200.0 def\n"
                                 "c0 f\n"
                                 "c1 f\n"
                                 "down\n"
                                 "c7 f\n"
                                 "c3 f\n"
                                 "down\n" +
                                 trailerText("2", "2");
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

TEST(PageRender, BodyFollowsTheRowsAsTheyAreEmptyOnesIncluded) {
    const std::string text = page(false, 3, 3, {{1, 2, 3}, {}, {4}});
    const std::string expected = prologueText() + "/sze 133.33333333333334 def\n" +
                                 "c1 f\nc2 f\nc3 f\ndown\ndown\nc4 f\ndown\n" + trailerText("3", "3");
    EXPECT_EQ(text, expected);
}

TEST(PageRender, WithoutRowsThereIsNoBody) {
    const std::string text = page(false, 3, 3, {});
    EXPECT_EQ(linesOf(text).size(), 26u);
    EXPECT_EQ(text, prologueText() + "/sze 133.33333333333334 def\n" + trailerText("3", "3"));
}

TEST(PageRender, NegativeHeightGivesNegativeSizeAndFrame) {
    const std::string text = page(false, 2, -5, {});
    EXPECT_EQ(text, prologueText() + "/sze -130.0 def\n" + trailerText("2", "-5"));
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[23], "sze 2 mul 0 rlineto 0 sze -5 mul neg rlineto sze 2 mul neg 0 rlineto closepath");
}

TEST(PageRender, SizeLineAndFrameUseTheFieldsNotTheCounts) {
    // Five by nine in the fields, one row of two cells in the rows.
    const std::string text = page(false, 5, 9, {{6, 5}});
    EXPECT_EQ(text, prologueText() + "/sze 72.22222222222223 def\n" + "c6 f\nc5 f\ndown\n" + trailerText("5", "9"));
    const std::string extremes = page(false, -2147483647 - 1, 2147483647, {});
    EXPECT_EQ(extremes, prologueText() + "/sze -1.862645149230957e-7 def\n" +
                            trailerText("-2147483648", "2147483647"));
}

// The values a cell can hold beyond the colour indices, both ends of its type included.
std::vector<Cell> unusualValues() {
    std::vector<Cell> values = {12, 8, std::numeric_limits<Cell>::max(), std::numeric_limits<Cell>::min()};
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
        ASSERT_EQ(lines.size(), 26u + row.size() + 1);
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(lines[22 + i], std::string("c").append(decimalOf(row[i])).append(outline ? " sf" : " f"));
        EXPECT_EQ(lines[22 + row.size()], "down");
    }
}

// A plain writer of the body, line by line, to compare the page writer with.
std::string expectedBody(bool outline, const std::vector<std::vector<Cell>>& rows) {
    std::string body;
    for (const auto& row : rows) {
        for (const Cell v : row) body.append("c").append(decimalOf(v)).append(outline ? " sf\n" : " f\n");
        body.append("down\n");
    }
    return body;
}

// Rows whose cells arrive in pieces of the given sizes, used in turn.
class PieceCursor final : public RowCursor {
public:
    PieceCursor(std::shared_ptr<const std::vector<std::vector<Cell>>> rows, std::vector<std::size_t> sizes)
        : rows_(std::move(rows)), sizes_(std::move(sizes)) {}

    std::span<const Cell> nextPiece() override {
        const auto& row = (*rows_)[row_];
        if (at_ == row.size()) {
            ++row_;
            at_ = 0;
            return {};
        }
        const std::size_t size = std::min(sizes_[turn_++ % sizes_.size()], row.size() - at_);
        const std::span<const Cell> piece(row.data() + at_, size);
        at_ += size;
        return piece;
    }

private:
    std::shared_ptr<const std::vector<std::vector<Cell>>> rows_;
    std::vector<std::size_t> sizes_;
    std::size_t row_ = 0;
    std::size_t at_ = 0;
    std::size_t turn_ = 0;
};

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
    rows.push_back(std::vector<Cell>(20000, longest));
    for (const bool outline : {false, true}) {
        const std::string expected =
            prologueText() + "/sze 5.714204082798817e-3 def\n" + expectedBody(outline, rows) + trailerText("70001", "6");
        for (const std::size_t capacity : {std::size_t{1}, std::size_t{4097}, std::size_t{65536}, ByteSink::defaultCapacity}) {
            for (const auto& sizes : std::vector<std::vector<std::size_t>>{{70001}, {1, 255, 4096, 3}, {65536, 7}}) {
                SCOPED_TRACE(::testing::Message() << "outline " << outline << " capacity " << capacity << " pieces "
                                                  << sizes.front());
                std::string text;
                std::size_t flushes = 0;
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
                ASSERT_TRUE(text == expected);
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
