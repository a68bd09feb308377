#include "PageRender.hpp"

#include <array>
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

// The cell lines of a row piece. Values 0 to 7 take a fixed line from a table, stored
// as 8 bytes of which the line keeps its own length; any other value is written out.
class CellLines {
public:
    static constexpr std::size_t maxLine = 16;

    explicit CellLines(bool outline) : suffix_(outline ? " sf\n" : " f\n") {
        for (Cell v = 0; v < 8; ++v) {
            const std::string line = concat({"c", decimalText(v), suffix_});
            line.copy(table_[static_cast<std::size_t>(v)].data(), line.size());
        }
        length_ = 1 + 1 + suffix_.size();
    }

    void write(std::span<const Cell> piece, ByteSink& out) const {
        const std::size_t perCell = length_;
        while (!piece.empty()) {
            // Budget the longest line for every cell: the fast path stores 8 bytes and keeps
            // perCell of them, a written-out value takes at most "c-2147483648 sf\n".
            char* at = out.reserve(maxLine * std::min(piece.size(), ByteSink::maxReserve / maxLine));
            const std::size_t count = std::min(piece.size(), out.room() / maxLine);
            for (std::size_t i = 0; i < count; ++i) {
                const Cell v = piece[i];
                if (static_cast<std::uint32_t>(v) < 8) {
                    std::memcpy(at, table_[static_cast<std::size_t>(v)].data(), 8);
                    at += perCell;
                } else {
                    const std::string line = concat({"c", decimalText(v), suffix_});
                    line.copy(at, line.size());
                    at += line.size();
                }
            }
            out.commit(at);
            piece = piece.subspan(count);
        }
    }

private:
    std::string suffix_;
    std::array<std::array<char, 8>, 8> table_{};
    std::size_t length_;
};

}  // namespace

void pageRender(bool outline, const Bitmap& bitmap, ByteSink& out) {
    out.append(prologue);
    const std::string width = decimalText(bitmap.width);
    const std::string height = decimalText(bitmap.height);
    appendLine(out, concat({"/sze ", realText(cellSize(bitmap.width, bitmap.height)), " def"}));
    const CellLines cells(outline);
    bitmap.bitmap.forEach([&](std::span<const Cell> piece) { cells.write(piece, out); },
                          [&] { out.append("down\n"); });
    appendLine(out, "c0 setrgbcolor newpath 100 742 moveto");
    appendLine(out, concat({"sze ", width, " mul 0 rlineto 0 sze ", height, " mul neg rlineto sze ", width,
                            " mul neg 0 rlineto closepath"}));
    appendLine(out, "stroke");
    appendLine(out, "showpage");
}

}  // namespace spot
