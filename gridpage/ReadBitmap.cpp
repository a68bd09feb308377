#include "ReadBitmap.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "Common.hpp"
#include "NumberText.hpp"
#include "ReadText.hpp"
#include "RunError.hpp"

namespace spot {

namespace {

constexpr HeaderMessages bitmapMessages{
    "ERROR: Error in the width line of the bitmap (line 1)",
    "ERROR: The width of a bitmap cannot be zero (line 1)",
    "ERROR: The height of a bitmap cannot be zero (line 2)",
};

constexpr std::int64_t firstRowLine = 3;
// Cells converted at once; a longer row arrives in several pieces.
constexpr std::size_t pieceCells = std::size_t{1} << 16;

std::int32_t digitValue(char c) { return c - '0'; }
bool isPixel(char c) { return c >= '0' && c <= '7'; }

// Where the first character other than "0" to "7" stands, or the line's length. Eight at a
// time: a byte is a pixel exactly when its top five bits are those of "0" (0x30).
std::size_t firstNonPixel(std::string_view line) {
    constexpr std::uint64_t topBits = 0xF8F8F8F8F8F8F8F8u;
    constexpr std::uint64_t pixelBits = 0x3030303030303030u;
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + at, 8);
        if ((word & topBits) != pixelBits) break;
    }
    while (at < line.size() && isPixel(line[at])) ++at;
    return at;
}

RunError widthError(std::int64_t row, std::int64_t length, std::int32_t width) {
    return RunError(concat({"ERROR: Row ", decimalText(row), " has ", decimalText(length),
                            " pixels, not the expected width ", decimalText(width), " (line ",
                            decimalText(row + firstRowLine - 1), ")"}));
}

RunError pixelError(std::int64_t row, std::size_t position) {
    return RunError(concat({"ERROR: Pixel at position (", decimalText(static_cast<std::int64_t>(position) + 1), ", ",
                            decimalText(row), ") does not lie within the range 0..7 (line ",
                            decimalText(row + firstRowLine - 1), ")"}));
}

// The row count, every row's length, then every pixel, in one walk while each row is in
// the cache. A fault is reported in that order: a wrong count comes first, so a wrong
// length waits for the end of the walk, and a bad pixel waits for it too.
void checkRows(const PreparedLines& rows, std::int32_t width, std::int32_t height) {
    // A negative height is below every count, so it always has too many lines.
    const auto tooMany = [] { return RunError("ERROR: Too many lines in file (more than the specified height)"); };
    std::int64_t row = 0;
    std::optional<RunError> firstFault;
    bool lengthFault = false;
    rows.forEach([&](std::string_view line) {
        if (++row > height) throw tooMany();
        if (lengthFault) return;
        // The real length is compared: a row of 2^32 more characters must not pass.
        const auto length = static_cast<std::int64_t>(line.size());
        if (length != width) {
            firstFault = widthError(row, length, width);
            lengthFault = true;
            return;
        }
        if (firstFault) return;
        const std::size_t bad = firstNonPixel(line);
        if (bad != line.size()) firstFault = pixelError(row, bad);
    });
    if (row > height) throw tooMany();
    if (row < height) throw RunError("ERROR: Not enough lines in file (less than the specified height)");
    if (firstFault) throw *firstFault;
}

void convert(const char* __restrict digits, Cell* __restrict cells, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) cells[i] = static_cast<Cell>(digitValue(digits[i]));
}

// The rows of a checked file, converted to cell values as they are read.
class TextRows final : public RowCursor {
public:
    TextRows(std::shared_ptr<const std::string> text, std::string_view rows)
        : text_(std::move(text)), left_(rows), cells_(pieceCells) {}

    RowPiece nextPiece() override {
        if (!inRow_) takeLine();
        const std::size_t count = std::min(line_.size(), cells_.size());
        convert(line_.data(), cells_.data(), count);
        line_.remove_prefix(count);
        inRow_ = !line_.empty();
        return {{cells_.data(), count}, !inRow_};
    }

private:
    void takeLine() {
        const std::size_t end = left_.find('\n');
        line_ = trim(left_.substr(0, end));
        left_.remove_prefix(end == std::string_view::npos ? left_.size() : end + 1);
    }

    std::shared_ptr<const std::string> text_;
    std::string_view left_;
    std::string_view line_;
    bool inRow_ = false;
    std::vector<Cell> cells_;
};

// Checks every row, then hands out rows that keep the text they convert from.
Bitmap rowsToBitmap(std::int32_t width, std::int32_t height, const PreparedLines& rows,
                    std::shared_ptr<const std::string> text) {
    checkRows(rows, width, height);
    return {width, height, Rows(height, [text = std::move(text), region = rows.region()] {
                return std::make_unique<TextRows>(text, region);
            })};
}

Bitmap parseContent(std::shared_ptr<const std::string> text) {
    const Header header = readHeaderLines(prepareLines(*text), bitmapMessages);
    return rowsToBitmap(header.width, header.height, header.body, std::move(text));
}

}  // namespace

Bitmap readBitmap(const std::string& fileName) {
    return parseContent(
        std::make_shared<const std::string>(readInputText(fileName, "ERROR: Cannot open bitmap file \"")));
}

}  // namespace spot
