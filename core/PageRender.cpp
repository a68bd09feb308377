#include "PageRender.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "Common.hpp"
#include "NumberText.hpp"

namespace spot {

namespace {

constexpr std::string_view prologue =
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

// The side of one cell: the picture fits 400 points across and 650 down.
double cellSize(std::int32_t width, std::int32_t height) {
    const double a = 400.0 / i2f(width);
    const double b = 650.0 / i2f(height);
    return a <= b ? a : b;
}

// The bits where the eight cells from the offset differ from the pattern.
std::uint64_t differing(std::span<const Cell> piece, std::size_t offset, std::uint64_t pattern) {
    std::uint64_t word;
    std::memcpy(&word, piece.data() + offset, 8);
    return word ^ pattern;
}

// How many cells from the start of a non-empty piece hold the same value as the first.
std::size_t equalRun(std::span<const Cell> piece) {
    const Cell first = piece.front();
    const std::uint64_t pattern = 0x0101010101010101u * first;
    std::size_t n = 1;
    // Thirty-two cells a step while all match: runs are long on most pages, and a step of
    // eight was bound by the loop itself, its speed changing with where its code lands.
    for (; n + 32 <= piece.size(); n += 32) {
        if ((differing(piece, n, pattern) | differing(piece, n + 8, pattern) | differing(piece, n + 16, pattern) |
             differing(piece, n + 24, pattern)) != 0)
            break;
    }
    // Then eight at a time: the first differing byte ends the run.
    for (; n + 8 <= piece.size(); n += 8) {
        if (const std::uint64_t differs = differing(piece, n, pattern); differs != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs) : std::countl_zero(differs);
            return n + static_cast<std::size_t>(bit / 8);
        }
    }
    while (n < piece.size() && piece[n] == first) ++n;
    return n;
}

// The cell lines of a row piece: "c" + value + " f" (or " sf"). Values 0 to 7 take their
// line from a table, and a long run of one of them is written as a repeated line.
class CellLines {
public:
    explicit CellLines(bool outline) : suffix_(outline ? " sf\n" : " f\n") {
        for (Cell v = 0; v < 8; ++v) table_[v] = line(v);
    }

    void write(std::span<const Cell> piece, ByteSink& out) const {
        while (!piece.empty()) {
            const std::size_t run = equalRun(piece);
            const Cell first = piece.front();
            if (run >= longRun && isColour(first)) {
                out.appendRepeated(table_[first], run);
                piece = piece.subspan(run);
                continue;
            }
            const std::size_t part = std::min(piece.size(), block);
            for (const Cell v : piece.first(part)) {
                if (isColour(v)) out.append(table_[v]);
                else out.append(line(v));
            }
            piece = piece.subspan(part);
        }
    }

private:
    static constexpr std::size_t longRun = 16;
    static constexpr std::size_t block = 64;

    static bool isColour(Cell v) { return v < 8; }
    std::string line(Cell v) const { return concat({"c", decimalText(v), suffix_}); }

    std::string suffix_;
    std::array<std::string, 8> table_;
};

}  // namespace

PreparedText preparePage(bool outline, const Bitmap& bitmap) {
    const std::string width = decimalText(bitmap.width);
    const std::string height = decimalText(bitmap.height);
    std::shared_ptr<RowCursor> rows = bitmap.bitmap.open();
    return [sizeLine = concat({"/sze ", realText(cellSize(bitmap.width, bitmap.height)), " def"}),
            frameLine = concat({"sze ", width, " mul 0 rlineto 0 sze ", height, " mul neg rlineto sze ", width,
                                " mul neg 0 rlineto closepath"}),
            cells = CellLines(outline), count = bitmap.bitmap.count(), rows](ByteSink& out) {
        out.append(prologue);
        appendLine(out, sizeLine);
        rows->forEach(count, [&](std::span<const Cell> piece) { cells.write(piece, out); },
                      [&] { out.append("down\n"); });
        appendLine(out, "c0 setrgbcolor newpath 100 742 moveto");
        appendLine(out, frameLine);
        appendLine(out, "stroke");
        appendLine(out, "showpage");
    };
}

void pageRender(bool outline, const Bitmap& bitmap, ByteSink& out) { preparePage(outline, bitmap)(out); }

}  // namespace spot
