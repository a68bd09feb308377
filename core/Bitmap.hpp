#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ByteSink.hpp"

namespace spot {

// A cell holds a colour index. One byte holds every value that the rasteriser and the
// bitmap reader make, and keeps a row small enough to stay in the cache.
using Cell = std::uint8_t;

// A piece of a row: cells left to right, and whether the row ends with them.
struct RowPiece {
    std::span<const Cell> cells;
    bool endsRow;
};

// Walks the rows of a raster once, top row first. Each row arrives as one or more
// pieces; the last piece of a row says so, and the next call begins the next row. An
// empty row is one empty piece. Pieces stay valid until the following call.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual RowPiece nextPiece() = 0;

    // Calls onPiece for every non-empty piece of the given number of rows and onRowEnd
    // after each row.
    template <class OnPiece, class OnRowEnd>
    void forEach(std::int64_t rows, OnPiece&& onPiece, OnRowEnd&& onRowEnd) {
        for (std::int64_t row = 0; row < rows; ++row) {
            for (;;) {
                const RowPiece piece = nextPiece();
                if (!piece.cells.empty()) onPiece(piece.cells);
                if (piece.endsRow) break;
            }
            onRowEnd();
        }
    }
};

// The rows of a Bitmap, produced on demand: each traversal opens a fresh cursor, so a
// raster can be written while it is computed and never has to exist whole.
class Rows {
public:
    using Open = std::function<std::unique_ptr<RowCursor>()>;

    Rows(std::int64_t count, Open open) : count_(count), open_(std::move(open)) {}
    // Rows held in memory, as given.
    static Rows of(std::vector<std::vector<Cell>> rows);

    std::int64_t count() const { return count_; }
    // A cursor at the top row; opening it allocates what its traversal needs.
    std::unique_ptr<RowCursor> open() const { return open_(); }

    // Calls onPiece for every non-empty piece of every row and onRowEnd after each row.
    template <class OnPiece, class OnRowEnd>
    void forEach(OnPiece&& onPiece, OnRowEnd&& onRowEnd) const {
        open()->forEach(count_, onPiece, onRowEnd);
    }

    // Every row, whole: for tests and small rasters.
    std::vector<std::vector<Cell>> collect() const;

private:
    std::int64_t count_;
    Open open_;
};

// A raster of colour indices. width and height are the stored fields; the number of
// rows and their lengths come from bitmap alone and need not agree with them.
struct Bitmap {
    std::int32_t width;
    std::int32_t height;
    Rows bitmap;
};

// The digit character of a cell value 0 to 7.
constexpr char digitChar(Cell value) { return static_cast<char>('0' + value); }

// The bitmap text form, ready to be written: width line, height line, one line of
// digits per row. Its rows are opened now, so the writing allocates nothing more.
PreparedText prepareShow(const Bitmap& bitmap);

// Writes the bitmap text form.
void show(const Bitmap& bitmap, ByteSink& out);

}  // namespace spot
