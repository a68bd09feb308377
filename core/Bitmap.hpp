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

// Walks the rows of a raster once, top row first. Each row arrives as one or more
// pieces of cells, left to right; an empty piece ends the row, and the next call begins
// the next row. Pieces stay valid until the following call.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual std::span<const Cell> nextPiece() = 0;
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
    std::unique_ptr<RowCursor> open() const { return open_(); }

    // Calls onPiece for every piece of every row and onRowEnd after each row.
    template <class OnPiece, class OnRowEnd>
    void forEach(OnPiece&& onPiece, OnRowEnd&& onRowEnd) const {
        const auto cursor = open();
        for (std::int64_t row = 0; row < count_; ++row) {
            for (auto piece = cursor->nextPiece(); !piece.empty(); piece = cursor->nextPiece())
                onPiece(piece);
            onRowEnd();
        }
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

// Writes the bitmap text form: width line, height line, one line of digits per row.
void show(const Bitmap& bitmap, ByteSink& out);

}  // namespace spot
