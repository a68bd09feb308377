/*
 * Keeps raster rows in memory behind a cursor, gathers them whole, and writes them as digit text.
 * Writing has two steps: first the cursor is opened and the size lines are formatted, then the
 * rows are pulled piece by piece into the sink.
 */
#include "Bitmap.hpp"

#include <algorithm>

#include "NumberText.hpp"

namespace spot {

namespace {

class HeldRows final : public RowCursor {
public:
    explicit HeldRows(std::shared_ptr<const std::vector<std::vector<Cell>>> rows)
        : rows_(std::move(rows)) {}

    // No end check here: the caller must ask for no more rows than are held.
    RowPiece nextPiece() override { return {(*rows_)[next_++], true}; }

private:
    std::shared_ptr<const std::vector<std::vector<Cell>>> rows_;
    std::size_t next_ = 0;
};

}  // namespace

Rows Rows::of(std::vector<std::vector<Cell>> rows) {
    auto held = std::make_shared<const std::vector<std::vector<Cell>>>(std::move(rows));
    const auto count = static_cast<std::int64_t>(held->size());
    // Every cursor shares the one vector, so it outlives the Rows that opened it.
    return Rows(count, [held] { return std::make_unique<HeldRows>(held); });
}

std::vector<std::vector<Cell>> Rows::collect() const {
    std::vector<std::vector<Cell>> rows;
    rows.reserve(static_cast<std::size_t>(count_));
    // One row is always open for pieces: after two rows there are three entries, and the empty
    // last one is dropped.
    rows.emplace_back();
    forEach([&](std::span<const Cell> piece) { rows.back().insert(rows.back().end(), piece.begin(), piece.end()); },
            [&] { rows.emplace_back(); });
    rows.pop_back();
    return rows;
}

namespace {

// Cell values to digit characters, straight into the sink: a loop the compiler vectorises.
void writeDigits(const Cell* __restrict cells, char* __restrict at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) at[i] = digitChar(cells[i]);
}

void showPiece(std::span<const Cell> piece, ByteSink& out) {
    while (!piece.empty()) {
        char* at = out.reserve(piece.size());
        // The sink may grant less than asked: with 5000 bytes free, 10000 cells take two parts.
        const std::size_t part = std::min(piece.size(), out.room());
        writeDigits(piece.data(), at, part);
        out.commit(at + part);
        piece = piece.subspan(part);
    }
}

}  // namespace

PreparedText prepareShow(const Bitmap& bitmap) {
    // Shared because a PreparedText must be copyable; copies advance this same cursor, so the text
    // can be written once.
    std::shared_ptr<RowCursor> rows = bitmap.bitmap.open();
    return [width = decimalText(bitmap.width), height = decimalText(bitmap.height), count = bitmap.bitmap.count(),
            rows](ByteSink& out) {
        appendLine(out, width);
        appendLine(out, height);
        rows->forEach(count, [&](std::span<const Cell> piece) { showPiece(piece, out); }, [&] { out.append('\n'); });
    };
}

void show(const Bitmap& bitmap, ByteSink& out) { prepareShow(bitmap)(out); }

}  // namespace spot
