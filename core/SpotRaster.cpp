#include "SpotRaster.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "Common.hpp"

// Every cell must come out exactly as the plain search would make it: the last disc in
// file order whose coverage test holds for the cell's centre. The plain search costs
// width x height x discs tests; this one finds, for each disc, the rows and columns it
// covers with the exact test itself, and paints each row from the last disc backwards so
// that every cell is written once and a full row ends the search. A row that only a few
// discs reach is painted in file order instead, later runs over earlier ones. Rows are
// computed a band at a time, one walk over the discs for all the band's rows, and handed
// out one by one.
//
// What makes that exact: with every step rounded, fl(c - 0.5 - x) never decreases as c
// grows, and squaring a magnitude and adding a fixed term are monotone, so in a row the
// covered columns form one run around the column nearest the centre, and the rows a disc
// reaches form one run too. A square-root estimate finds the ends of a run quickly; the
// exact test, probed outward or inward from it, decides them.
//
// The steps, marked where they happen below:
//   1. Plan: from the last disc in file order back, each disc that covers a cell centre
//      with the rows and the widest columns it reaches, stopping at a disc that covers
//      every cell, since it hides all before it.
//   2. Admission order: the planned discs sorted by their top row, file order among equal
//      ones, so that the rows, read from the top, meet them in turn.
//   3. Per band of rows: admit the discs whose top row the band reaches; retire a disc
//      whose rows lie all above the band when a walk over the discs meets it.
//   4. Paint the band, one of two ways: with few discs, each disc's runs over the
//      background in file order, later over earlier; otherwise from the last disc back,
//      the cells still open kept as bits, so that each cell is written once and a band
//      whose rows are full ends the walk.
//   5. Background: cells no disc reached take colour 7, laid under the runs in file order,
//      or filled into the cells left open after the last-first walk.

namespace spot {

namespace {

constexpr Cell background = 7;
// Columns computed at once; a wider row arrives in several pieces.
// Chosen, not measured: it bounds a row's canvas to 64 Ki cells, so that a band's canvases
// stay near 1 MiB however wide the canvas.
constexpr std::int64_t windowCells = std::int64_t{1} << 16;
// Rows no wider than one window are computed in bands of this many rows: one walk over
// the active discs serves every row of the band, and each disc is read once for all.
// Measured: bands of 16 took a 2000 x 2000 map of 100,000 discs from 26 ms to 20 ms.
constexpr std::int64_t bandRows = 16;
// Bands with at most this many active discs are painted in file order.
// Measured: file order halved the time of a 10000 x 10000 map of 5 discs.
constexpr std::size_t fewDiscs = 8;

double centre(std::int64_t index) { return i2f(static_cast<std::int32_t>(index)) - 0.5; }

double squaredOffset(std::int64_t index, double coordinate) {
    const double d = centre(index) - coordinate;
    return d * d;
}

// floor(t) as an index guess, safe for huge, infinite and NaN values. Truncation and a
// correction, since without SSE4.1 std::floor is a library call on this hot path.
std::int64_t indexGuess(double t) {
    if (std::isnan(t)) return 0;
    const double clamped = std::clamp(t, -0x1p62, 0x1p62);
    const auto truncated = static_cast<std::int64_t>(clamped);
    return static_cast<double>(truncated) > clamped ? truncated - 1 : truncated;
}

// The last index in [lo, hi] for which pred holds, given that it holds at lo and, once
// false, stays false. Probes outward from the guess in doubling steps, then bisects.
template <class Pred>
std::int64_t lastTrue(std::int64_t lo, std::int64_t hi, std::int64_t guess, Pred pred) {
    std::int64_t good = lo;
    std::int64_t bad = hi + 1;
    const std::int64_t start = std::clamp(guess, lo, hi);
    if (pred(start)) {
        good = start;
        for (std::int64_t step = 1; good + step < bad; step *= 2) {
            if (!pred(good + step)) {
                bad = good + step;
                break;
            }
            good += step;
        }
    } else {
        bad = start;
        for (std::int64_t step = 1; bad - step > good; step *= 2) {
            if (pred(bad - step)) {
                good = bad - step;
                break;
            }
            bad -= step;
        }
    }
    while (bad - good > 1) {
        const std::int64_t mid = good + (bad - good) / 2;
        (pred(mid) ? good : bad) = mid;
    }
    return good;
}

// The first index in [lo, hi] for which pred holds, given that it holds at hi and, once
// true, stays true.
template <class Pred>
std::int64_t firstTrue(std::int64_t lo, std::int64_t hi, std::int64_t guess, Pred pred) {
    return -lastTrue(-hi, -lo, -guess, [&](std::int64_t i) { return pred(-i); });
}

// The index in [1, count] whose centre lies nearest the coordinate, as the rounded
// squared offset sees it.
std::int64_t nearestIndex(double coordinate, std::int64_t count) {
    std::int64_t best = std::clamp<std::int64_t>(indexGuess(coordinate) + 1, 1, count);
    while (best < count && squaredOffset(best + 1, coordinate) < squaredOffset(best, coordinate)) ++best;
    while (best > 1 && squaredOffset(best - 1, coordinate) < squaredOffset(best, coordinate)) --best;
    return best;
}

struct Run {
    std::int64_t first;
    std::int64_t last;
};

// One disc that paints, with where it can paint: its rows, its nearest column and its
// widest column run. Kept compact, since every row walks its active discs.
struct Disc {
    double x;
    double y;
    // radius x radius, as the coverage test squares it
    double rr;
    std::int32_t lowRow;
    std::int32_t highRow;
    std::int32_t nearColumn;
    std::int32_t firstColumn;
    std::int32_t lastColumn;
    Cell colour;
};

// The run of indices in [1, count] around near whose squared offset, added to the
// disc's other squared offset, stays within rr; near itself must qualify.
template <class Covered>
Run runAround(std::int64_t near, std::int64_t count, double coordinate, double rr, double other, Covered covered) {
    const double halfWidth = std::sqrt(rr - other);
    const std::int64_t last = lastTrue(near, count, indexGuess(coordinate + halfWidth + 0.5), covered);
    const std::int64_t first = firstTrue(1, near, indexGuess(coordinate - halfWidth + 0.5) + 1, covered);
    return {first, last};
}

Run columnRun(const Disc& disc, std::int64_t width, double sy) {
    return runAround(disc.nearColumn, width, disc.x, disc.rr, sy,
                     [&](std::int64_t c) { return squaredOffset(c, disc.x) + sy <= disc.rr; });
}

// The disc of a blob, or nothing when it covers no cell centre.
std::optional<Disc> discOf(const Blob& blob, std::int64_t width, std::int64_t height) {
    const double rr = blob.radius * blob.radius;
    const std::int64_t nearColumn = nearestIndex(blob.x, width);
    const std::int64_t nearRow = nearestIndex(blob.y, height);
    const double sxMin = squaredOffset(nearColumn, blob.x);
    const double syMin = squaredOffset(nearRow, blob.y);
    if (!(sxMin + syMin <= rr)) return std::nullopt;
    const Run rows = runAround(nearRow, height, blob.y, rr, sxMin,
                               [&](std::int64_t j) { return sxMin + squaredOffset(j, blob.y) <= rr; });
    Disc disc{blob.x, blob.y, rr, static_cast<std::int32_t>(rows.first), static_cast<std::int32_t>(rows.last),
              static_cast<std::int32_t>(nearColumn), 0, 0, static_cast<Cell>(blob.colour)};
    const Run widest = columnRun(disc, width, syMin);
    disc.firstColumn = static_cast<std::int32_t>(widest.first);
    disc.lastColumn = static_cast<std::int32_t>(widest.last);
    return disc;
}

// A quick first check for coversAll: a disc that covers every cell reaches every row.
bool reachesAllRows(const Disc& disc, std::int64_t height) { return disc.lowRow == 1 && disc.highRow == height; }

// Whether the disc covers every cell. Covering the four corner centres is enough: the
// covered rows form one run, and in each row the covered columns do, over the whole row
// wherever they do in the top and the bottom row.
bool coversAll(const Blob& blob, std::int64_t width, std::int64_t height) {
    const double left = centre(1);
    const double right = centre(width);
    const double bottom = centre(1);
    const double top = centre(height);
    return covers(blob, left, bottom) && covers(blob, right, bottom) && covers(blob, left, top) &&
           covers(blob, right, top);
}

// What every row shares: the discs that can show, in file order, and their order of
// admission, as the rows from the top first meet them.
struct RasterPlan {
    std::vector<Disc> discs;
    // (rows above the disc's top row) << 32 | disc index, in increasing order
    std::vector<std::uint64_t> admission;
};

// Sorts the admission keys by their upper half, keeping the order of equal ones: four
// stable counting passes of 8 bits each, in time linear in the number of discs.
void sortByRowsAbove(std::vector<std::uint64_t>& keys) {
    std::vector<std::uint64_t> sorted(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::size_t, 256> start{};
        for (const auto key : keys) ++start[(key >> shift) & 0xff];
        std::exclusive_scan(start.begin(), start.end(), start.begin(), std::size_t{0});
        for (const auto key : keys) sorted[start[(key >> shift) & 0xff]++] = key;
        keys.swap(sorted);
    }
}

std::shared_ptr<const RasterPlan> planOf(const Blobs& map) {
    auto plan = std::make_shared<RasterPlan>();
    const std::int64_t width = map.width;
    const std::int64_t height = map.height;
    if (width <= 0 || height <= 0) return plan;
    plan->discs.reserve(map.blobs.size());
    preferHugePages(plan->discs.data(), map.blobs.size() * sizeof(Disc));
    // Step 1: plan from the last disc backwards; one that covers every cell hides all
    // before it.
    for (auto blob = map.blobs.rbegin(); blob != map.blobs.rend(); ++blob) {
        const auto disc = discOf(*blob, width, height);
        if (!disc) continue;
        plan->discs.push_back(*disc);
        if (reachesAllRows(*disc, height) && coversAll(*blob, width, height)) break;
    }
    std::reverse(plan->discs.begin(), plan->discs.end());
    // Step 2: the admission order, by rows above the top row, file order among equals.
    plan->admission.reserve(plan->discs.size());
    for (std::uint32_t i = 0; i < plan->discs.size(); ++i)
        plan->admission.push_back(static_cast<std::uint64_t>(height - plan->discs[i].highRow) << 32 | i);
    sortByRowsAbove(plan->admission);
    return plan;
}

// The discs whose rows include the current one, by file index: walked from the highest
// index down, so that the last disc in file order is met first.
class ActiveDiscs {
public:
    explicit ActiveDiscs(std::size_t count) : words_((count + 63) / 64, 0) {}
    // i must not be a member yet.
    void insert(std::uint32_t i) {
        words_[i / 64] |= std::uint64_t{1} << (i % 64);
        ++size_;
    }
    // i must be a member.
    void erase(std::uint32_t i) {
        words_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        --size_;
    }
    std::size_t size() const { return size_; }
    // The lowest member at or above i, or -1.
    std::int64_t atOrAbove(std::int64_t i) const {
        std::size_t word = static_cast<std::size_t>(i / 64);
        if (word >= words_.size()) return -1;
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} << (i % 64));
        while (bits == 0) {
            if (++word == words_.size()) return -1;
            bits = words_[word];
        }
        return static_cast<std::int64_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    // The highest member at or below i, or -1.
    std::int64_t atOrBelow(std::int64_t i) const {
        if (i < 0) return -1;
        std::size_t word = static_cast<std::size_t>(i / 64);
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} >> (63 - i % 64));
        while (bits == 0) {
            if (word == 0) return -1;
            bits = words_[--word];
        }
        return static_cast<std::int64_t>(word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits)));
    }
    std::int64_t highest() const { return atOrBelow(static_cast<std::int64_t>(words_.size() * 64) - 1); }

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_ = 0;
};

// A row window being painted: every cell is written once, by the first disc to reach
// it. Open cells are kept as bits, 64 to a word, and a word whose cells are all painted
// is skipped over through "nextWord", so a disc only visits the words still open and
// fills whole open words at once.
class Canvas {
public:
    explicit Canvas(std::size_t size) : cells_(size), open_(words(size)), nextWord_(words(size) + 1) {}

    void begin(std::size_t size) {
        size_ = size;
        openCells_ = size;
        linked_ = false;
    }
    bool full() const { return openCells_ == 0; }

    // The window as background only, to be painted over without keeping track of open
    // cells; paint() and finish() do not apply to it.
    std::span<Cell> blank() {
        std::fill_n(cells_.begin(), size_, background);
        return {cells_.data(), size_};
    }

    // Paints the open cells of [first, last] and closes them.
    void paint(std::size_t first, std::size_t last, Cell colour) {
        if (!linked_) link();
        const std::size_t lastWord = last / 64;
        // Words below this bound end at or before last: a stretch of open words filled at
        // once stops there, since the word holding last may be open past it.
        const std::size_t wholeWordsEnd = (last + 1) / 64;
        for (std::size_t w = openWord(first / 64); w <= lastWord; w = openWord(w + 1)) {
            const std::uint64_t mask = wordMask(w, first, last);
            if ((open_[w] & mask) == ~std::uint64_t{0}) {
                w = fillOpenWords(w, wholeWordsEnd, colour);
                continue;
            }
            fill(w, open_[w] & mask, colour);
            if (open_[w] == 0) nextWord_[w] = static_cast<std::uint32_t>(w + 1);
        }
    }

    // Whether any cell in [first, last] is still open.
    bool anyOpen(std::size_t first, std::size_t last) {
        if (!linked_) return true;
        const std::size_t lastWord = last / 64;
        for (std::size_t w = openWord(first / 64); w <= lastWord; w = openWord(w + 1)) {
            if ((open_[w] & wordMask(w, first, last)) != 0) return true;
        }
        return false;
    }

    // The finished window: cells no disc reached take the background. A partial last
    // word is never filled whole: link() leaves its bits past the window's end closed, so
    // it never reads as wholly open.
    std::span<const Cell> finish() {
        if (!linked_) {
            std::fill_n(cells_.begin(), size_, background);
        } else {
            for (std::size_t w = 0; w < words(size_); ++w) {
                if (open_[w] == ~std::uint64_t{0}) w = fillOpenWords(w, words(size_), background);
                else fill(w, open_[w], background);
            }
        }
        return {cells_.data(), size_};
    }

private:
    static std::size_t words(std::size_t cells) { return (cells + 63) / 64; }

    // Opens every cell of the window; the bits past its end stay closed.
    void link() {
        const std::size_t count = words(size_);
        std::fill_n(open_.begin(), count, ~std::uint64_t{0});
        if (size_ % 64 != 0) open_[count - 1] = ~std::uint64_t{0} >> (64 - size_ % 64);
        std::fill(open_.begin() + static_cast<std::ptrdiff_t>(count), open_.end(), 0);
        std::iota(nextWord_.begin(), nextWord_.end(), std::uint32_t{0});
        linked_ = true;
    }

    // Fills at once the wholly open words from w (one itself, below end) up to the first
    // that is not, or to end, closes them, and returns the last word filled.
    std::size_t fillOpenWords(std::size_t w, std::size_t end, Cell colour) {
        std::size_t last = w;
        while (last + 1 < end && open_[last + 1] == ~std::uint64_t{0}) ++last;
        std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(w * 64),
                  cells_.begin() + static_cast<std::ptrdiff_t>((last + 1) * 64), colour);
        for (std::size_t k = w; k <= last; ++k) {
            open_[k] = 0;
            nextWord_[k] = static_cast<std::uint32_t>(last + 1);
        }
        openCells_ -= (last + 1 - w) * 64;
        return last;
    }

    // Writes the colour into the cells of word w that the mask selects, and closes them.
    void fill(std::size_t w, std::uint64_t mask, Cell colour) {
        Cell* cells = cells_.data() + w * 64;
        open_[w] &= ~mask;
        // The selected cells come in a few stretches of consecutive bits: fill each at once.
        while (mask != 0) {
            const int start = std::countr_zero(mask);
            const std::uint64_t from = mask >> start;
            const int length = from == ~std::uint64_t{0} >> start ? 64 - start : std::countr_one(from);
            std::fill_n(cells + start, length, colour);
            openCells_ -= static_cast<std::size_t>(length);
            mask = length + start == 64 ? 0 : mask & (~std::uint64_t{0} << (start + length));
        }
    }

    // The bits of word w that lie in [first, last].
    static std::uint64_t wordMask(std::size_t w, std::size_t first, std::size_t last) {
        std::uint64_t mask = ~std::uint64_t{0};
        if (w == first / 64) mask &= ~std::uint64_t{0} << (first % 64);
        if (w == last / 64) mask &= ~std::uint64_t{0} >> (63 - last % 64);
        return mask;
    }

    // The first word at or after w with an open cell (the word count when none), halving
    // the path on the way.
    std::size_t openWord(std::size_t w) {
        while (nextWord_[w] != w) {
            nextWord_[w] = nextWord_[nextWord_[w]];
            w = nextWord_[w];
        }
        return w;
    }

    std::vector<Cell> cells_;
    std::vector<std::uint64_t> open_;
    std::vector<std::uint32_t> nextWord_;
    std::size_t size_ = 0;
    std::size_t openCells_ = 0;
    bool linked_ = false;
};

class RasterCursor final : public RowCursor {
public:
    RasterCursor(std::shared_ptr<const RasterPlan> plan, std::int32_t width, std::int32_t height)
        : plan_(std::move(plan)),
          width_(width),
          row_(height),
          height_(height),
          active_(plan_->discs.size()),
          canvases_(static_cast<std::size_t>(width_ <= windowCells ? bandRows : 1),
                    Canvas(static_cast<std::size_t>(std::clamp<std::int64_t>(width_, 0, windowCells)))),
          painted_(canvases_.size()) {}

    RowPiece nextPiece() override {
        if (width_ <= 0) {
            --row_;
            return {{}, true};
        }
        const std::int64_t first = nextColumn_;
        const std::int64_t last = std::min(width_, first + windowCells - 1);
        // A new band once the row leaves the last one; a wider row is a band of one row,
        // painted anew for each window.
        if (first != 1 || row_ < bandLow_) paintBand(first, last);
        const RowPiece piece{painted_[static_cast<std::size_t>(bandTop_ - row_)], last == width_};
        nextColumn_ = piece.endsRow ? 1 : last + 1;
        if (piece.endsRow) --row_;
        return piece;
    }

private:
    // The band from the current row down: its rows' windows [first, last], painted.
    void paintBand(std::int64_t first, std::int64_t last) {
        const auto rows = static_cast<std::size_t>(canvases_.size() == 1 ? 1 : std::min(bandRows, row_));
        bandTop_ = row_;
        bandLow_ = row_ - static_cast<std::int64_t>(rows) + 1;
        // Step 3: admit the discs whose top row the band reaches; the walks that paint
        // retire those it has left behind.
        admitDiscsReaching(bandLow_);
        for (std::size_t k = 0; k < rows; ++k) canvases_[k].begin(static_cast<std::size_t>(last - first + 1));
        // Step 4: paint, in file order when few discs are active, else from the last back.
        if (active_.size() <= fewDiscs) {
            paintInFileOrder(first, last, rows);
        } else {
            paintLastFirst(first, last, rows);
            // Step 5: the cells left open take the background.
            for (std::size_t k = 0; k < rows; ++k) painted_[k] = canvases_[k].finish();
        }
    }

    void admitDiscsReaching(std::int64_t row) {
        const auto& admission = plan_->admission;
        const auto rowsAbove = static_cast<std::uint64_t>(height_ - row);
        for (; admitted_ < admission.size() && admission[admitted_] >> 32 <= rowsAbove; ++admitted_)
            active_.insert(static_cast<std::uint32_t>(admission[admitted_]));
    }

    // Whether the disc can paint no row of this band or of any band below it.
    bool behind(const Disc& disc) const { return bandTop_ < disc.lowRow; }

    // The band's rows that the disc reaches, from the top one down.
    std::int64_t topReached(const Disc& disc) const { return std::min<std::int64_t>(disc.highRow, bandTop_); }
    std::int64_t bottomReached(const Disc& disc) const { return std::max<std::int64_t>(disc.lowRow, bandLow_); }

    // Step 4 with few discs: each disc's runs over the background in file order, later
    // over earlier; cheaper then than keeping track of the cells still open.
    void paintInFileOrder(std::int64_t first, std::int64_t last, std::size_t rows) {
        std::array<std::span<Cell>, bandRows> cells;
        // Step 5 for this way: the background first, for the runs to paint over.
        for (std::size_t k = 0; k < rows; ++k) cells[k] = canvases_[k].blank();
        const auto& discs = plan_->discs;
        for (std::int64_t i = active_.atOrAbove(0); i >= 0; i = active_.atOrAbove(i + 1)) {
            const auto index = static_cast<std::uint32_t>(i);
            const Disc& disc = discs[index];
            // Step 3: retire a disc the band has left behind.
            if (behind(disc)) {
                active_.erase(index);
                continue;
            }
            for (std::int64_t j = topReached(disc); j >= bottomReached(disc); --j) {
                const double dy = centre(j) - disc.y;
                const Run run = columnRun(disc, width_, dy * dy);
                const std::int64_t from = std::max(run.first, first);
                const std::int64_t to = std::min(run.last, last);
                const std::span<Cell> row = cells[static_cast<std::size_t>(bandTop_ - j)];
                if (from <= to) std::fill(row.begin() + (from - first), row.begin() + (to - first + 1), disc.colour);
            }
        }
        for (std::size_t k = 0; k < rows; ++k) painted_[k] = cells[k];
    }

    // Step 4 with more discs: from the last disc in file order backwards, each cell painted
    // once, by the first disc to reach it, until every row of the band is full.
    void paintLastFirst(std::int64_t first, std::int64_t last, std::size_t rows) {
        const auto& discs = plan_->discs;
        std::size_t openRows = rows;
        for (std::int64_t i = active_.highest(); i >= 0 && openRows > 0; i = active_.atOrBelow(i - 1)) {
            const auto index = static_cast<std::uint32_t>(i);
            const Disc& disc = discs[index];
            // Step 3: retire a disc the band has left behind.
            if (behind(disc)) {
                active_.erase(index);
                continue;
            }
            const std::int64_t from = std::max<std::int64_t>(disc.firstColumn, first);
            const std::int64_t to = std::min<std::int64_t>(disc.lastColumn, last);
            if (from > to) continue;
            for (std::int64_t j = topReached(disc); j >= bottomReached(disc); --j) {
                Canvas& canvas = canvases_[static_cast<std::size_t>(bandTop_ - j)];
                // Skip a row whose part of the disc's widest stretch is painted already.
                if (canvas.full() || !canvas.anyOpen(static_cast<std::size_t>(from - first), static_cast<std::size_t>(to - first)))
                    continue;
                const double dy = centre(j) - disc.y;
                const Run run = columnRun(disc, width_, dy * dy);
                const std::int64_t paintFrom = std::max(run.first, first);
                const std::int64_t paintTo = std::min(run.last, last);
                if (paintFrom > paintTo) continue;
                canvas.paint(static_cast<std::size_t>(paintFrom - first), static_cast<std::size_t>(paintTo - first), disc.colour);
                if (canvas.full()) --openRows;
            }
        }
    }

    std::shared_ptr<const RasterPlan> plan_;
    std::int64_t width_;
    // The row number from the bottom: the first row read is the top one.
    std::int64_t row_;
    std::int64_t height_;
    std::int64_t nextColumn_ = 1;
    // The rows of the band computed last, from bandTop_ down to bandLow_.
    std::int64_t bandTop_ = 0;
    std::int64_t bandLow_ = std::numeric_limits<std::int64_t>::max();
    std::size_t admitted_ = 0;
    ActiveDiscs active_;
    std::vector<Canvas> canvases_;
    std::vector<std::span<const Cell>> painted_;
};

}  // namespace

Bitmap spotRaster(Blobs blobs) {
    const std::int32_t width = blobs.width;
    const std::int32_t height = blobs.height;
    const std::int64_t rowCount = std::max<std::int32_t>(height, 0);
    // The plan holds all the rows need; the discs that cannot show are dropped with blobs.
    auto plan = planOf(blobs);
    return {width, height,
            Rows(rowCount, [plan, width, height] { return std::make_unique<RasterCursor>(plan, width, height); })};
}

}  // namespace spot
