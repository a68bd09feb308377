// The rasteriser: hand-made maps first, then a comparison cell for cell with the plain
// per-cell search over many generated maps, the awkward ones on purpose.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Bitmap.hpp"
#include "Blobs.hpp"
#include "ByteSink.hpp"
#include "LiteralRaster.hpp"
#include "SpotRaster.hpp"

namespace spot::testing {
namespace {

using Grid = std::vector<std::vector<Cell>>;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Grid rasterOf(std::int32_t width, std::int32_t height, std::vector<Blob> blobs) {
    const Bitmap bitmap = spotRaster(Blobs{width, height, std::move(blobs)});
    EXPECT_EQ(bitmap.width, width);
    EXPECT_EQ(bitmap.height, height);
    const Grid rows = bitmap.bitmap.collect();
    EXPECT_EQ(bitmap.bitmap.count(), static_cast<std::int64_t>(rows.size()));
    return rows;
}

TEST(SpotRaster, WorkedExampleAndItsSwappedOrder) {
    const Blob first{1, 1, 1, 1};
    const Blob second{2, 2, 1, 4};
    const Blob third{0.5, 2.5, 1, 2};
    EXPECT_EQ(rasterOf(3, 3, {first, second, third}), (Grid{{2, 2, 4}, {2, 4, 4}, {1, 1, 7}}));
    EXPECT_EQ(rasterOf(3, 3, {third, second, first}), (Grid{{2, 4, 4}, {1, 1, 4}, {1, 1, 7}}));
}

TEST(SpotRaster, TheRasterFeedsTheBitmapText) {
    StringSink out;
    show(spotRaster(Blobs{3, 3, {{1, 1, 1, 1}, {2, 2, 1, 4}, {0.5, 2.5, 1, 2}}}), out.sink());
    EXPECT_EQ(out.finishedText(), "3\n3\n224\n244\n117\n");
}

TEST(SpotRaster, RadiusZeroColoursOnlyAnExactCellCentre) {
    EXPECT_EQ(rasterOf(3, 2, {{0.5, 0.5, 0, 3}}), (Grid{{7, 7, 7}, {3, 7, 7}}));
    EXPECT_EQ(rasterOf(3, 2, {{2.5, 1.5, -0.0, 5}}), (Grid{{7, 7, 5}, {7, 7, 7}}));
    EXPECT_EQ(rasterOf(3, 2, {{1.0, 1.0, 0, 3}, {1.5, 0.5000000000000001, 0, 4}}), (Grid{{7, 7, 7}, {7, 7, 7}}));
}

TEST(SpotRaster, YGrowsUpwardsAndTheTopRowComesFirst) {
    EXPECT_EQ(rasterOf(2, 2, {{0.5, 0.5, 0.5, 1}}), (Grid{{7, 7}, {1, 7}}));
    EXPECT_EQ(rasterOf(2, 3, {{1.5, 2.5, 0.5, 6}}), (Grid{{7, 6}, {7, 7}, {7, 7}}));
}

TEST(SpotRaster, OnlyTheSquareOfTheRadiusCounts) {
    EXPECT_EQ(rasterOf(3, 1, {{1.5, 0.5, -1, 2}}), (Grid{{2, 2, 2}}));
}

TEST(SpotRaster, NonPositiveSizesKeepTheirFields) {
    const std::vector<Blob> everything = {{0, 0, infinity, 0}};
    EXPECT_EQ(rasterOf(3, -2, everything), Grid{});
    EXPECT_EQ(rasterOf(-3, -2, everything), Grid{});
    EXPECT_EQ(rasterOf(5, 0, everything), Grid{});
    EXPECT_EQ(rasterOf(-2147483647 - 1, 3, everything), (Grid{{}, {}, {}}));
    EXPECT_EQ(rasterOf(0, 2, everything), (Grid{{}, {}}));
}

TEST(SpotRaster, WithoutBlobsEveryCellIsBackground) {
    EXPECT_EQ(rasterOf(2, 1, {}), (Grid{{7, 7}}));
    EXPECT_EQ(rasterOf(3, 2, {}), (Grid{{7, 7, 7}, {7, 7, 7}}));
}

TEST(SpotRaster, DiscsCentredOutsideStillColourWhatTheyCover) {
    // Left of and below the raster: (-1, -1) reaches (0.5, 0.5), (1.5, 0.5) and (0.5, 1.5).
    EXPECT_EQ(rasterOf(3, 3, {{-1, -1, 3, 1}}), (Grid{{7, 7, 7}, {1, 7, 7}, {1, 1, 7}}));
    // Right of and above it: (4.5, 3.5) reaches (2.5, 2.5) and (2.5, 1.5).
    EXPECT_EQ(rasterOf(3, 3, {{4.5, 3.5, 3, 5}}), (Grid{{7, 7, 5}, {7, 7, 5}, {7, 7, 7}}));
    // Far away, the square of the small offset in y is lost in the rounding of the sum:
    // both cells of the first column are covered, though (0.5, 1.5) lies geometrically
    // outside the disc.
    EXPECT_EQ(rasterOf(3, 2, {{-1e9, 1, 1e9 + 0.5, 4}}), (Grid{{4, 7, 7}, {4, 7, 7}}));
    EXPECT_EQ(rasterOf(3, 1, {{-1e9, 0.5, 1e9 + 0.5, 4}}), (Grid{{4, 7, 7}}));
    EXPECT_EQ(rasterOf(3, 1, {{-1e9, 0.5, 1e9 + 0.4999, 4}}), (Grid{{7, 7, 7}}));
}

TEST(SpotRaster, InfiniteRadiiCoverAllAndInfiniteCentresOnlyWithThem) {
    EXPECT_EQ(rasterOf(2, 2, {{1, 1, 1e200, 3}}), (Grid{{3, 3}, {3, 3}}));
    EXPECT_EQ(rasterOf(2, 2, {{-infinity, infinity, infinity, 6}}), (Grid{{6, 6}, {6, 6}}));
    EXPECT_EQ(rasterOf(2, 2, {{-infinity, 1, 1e150, 6}}), (Grid{{7, 7}, {7, 7}}));
    // The square of 1e300 overflows to infinity, which covers even an infinite distance.
    EXPECT_EQ(rasterOf(2, 2, {{-infinity, 1, 1e300, 6}}), (Grid{{6, 6}, {6, 6}}));
    // A NaN in the test is never covered.
    EXPECT_EQ(rasterOf(2, 1, {{nan, 0.5, 5, 1}, {0.5, 0.5, nan, 2}}), (Grid{{7, 7}}));
}

TEST(SpotRaster, RowsCanBeReadAgain) {
    const Bitmap bitmap = spotRaster(Blobs{70000, 2, {{65536.5, 1, 3, 2}, {10, 1, 2, 4}}});
    const Grid once = bitmap.bitmap.collect();
    EXPECT_EQ(bitmap.bitmap.collect(), once);
    ASSERT_EQ(once.size(), 2u);
    EXPECT_EQ(once[0].size(), 70000u);
    // The disc spans the seam between the first 65536 columns and the rest.
    for (const auto& row : once) {
        EXPECT_EQ(row[65533], 7);
        for (std::size_t c = 65534; c <= 65538; ++c) EXPECT_EQ(row[c], 2) << c;
        EXPECT_EQ(row[65539], 7);
        EXPECT_EQ(row[9], 4);
    }
}

// Generated maps, many of them built to sit on the rounding edges of the coverage test.
class MapMaker {
public:
    explicit MapMaker(std::uint64_t seed) : random_(seed) {}

    Blobs smallMap() {
        std::int32_t width = 1 + pick(12);
        std::int32_t height = 1 + pick(12);
        switch (pick(20)) {
            case 0: width = 1; height = 1 + pick(300); break;
            case 1: height = 1; width = 1 + pick(300); break;
            case 2: width = -pick(3); break;
            case 3: height = -pick(3); break;
            // Taller than a band of rows computed together, and not a multiple of one.
            case 4:
            case 5: height = 13 + pick(40); break;
            default: break;
        }
        Blobs map{width, height, {}};
        // Rows with few discs and rows with many are painted in different ways; maps of
        // up to 32 discs have rows of both kinds.
        const int count = pick(10) == 0 ? 0 : pick(3) == 0 ? 9 + pick(24) : 1 + pick(8);
        for (int i = 0; i < count; ++i) map.blobs.push_back(blob(width, height));
        if (pick(15) == 0) {
            // The same disc many times over: the last one's colour wins.
            const Blob same = blob(width, height);
            for (int i = 0; i < 12; ++i) map.blobs.push_back({same.x, same.y, same.radius, pick(8)});
        }
        return map;
    }

    // Rows wider than one computed piece, with discs near the seams between pieces.
    Blobs wideMap() {
        const std::int32_t width = 65536 + 1 + pick(70000);
        const std::int32_t height = 1 + pick(2);
        Blobs map{width, height, {}};
        const int count = pick(2) == 0 ? 1 + pick(4) : 9 + pick(8);
        for (int i = 0; i < count; ++i) {
            Blob b = blob(width, height);
            if (pick(2) == 0) b.x = 65536 * (1 + pick(2)) + (pick(13) - 6) * 0.5;
            map.blobs.push_back(b);
        }
        return map;
    }

private:
    std::int32_t pick(std::int32_t n) { return static_cast<std::int32_t>(random_() % static_cast<std::uint64_t>(n)); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

    double farAway() {
        static const double far[] = {1e9, 1e17, 0x1p53 + 2, 0x1p52 + 0.5, 1e300, 1e154};
        return (pick(2) == 0 ? -1 : 1) * far[pick(6)];
    }

    double coordinate(std::int32_t extent) {
        const std::int32_t span = std::max(extent, 1) + 6;
        const double k = pick(span) - 3;
        switch (pick(12)) {
            case 0:
            case 1: return uniform(-3, std::max(extent, 1) + 3);
            case 2:
            case 3: return k - 0.5;  // a cell centre
            case 4: return k;        // a cell corner
            case 5: return k + pick(4) * 0.25;
            case 6: return std::nextafter(k - 0.5 * pick(2), pick(2) == 0 ? -infinity : infinity);
            case 7: return farAway();
            case 8: return extent + 1e9 * pick(3) + uniform(0, 2);
            case 9:
                if (pick(40) == 0) return nan;
                return pick(20) == 0 ? (pick(2) == 0 ? infinity : -infinity) : k * 1e-300;
            default: return uniform(-1, 1) * std::max(extent, 1) * 2;
        }
    }

    // The rounded distance from the disc's centre to some cell centre, maybe nudged by one
    // step: the coverage test then decides on its very edge.
    double edgeRadius(double x, double y, std::int32_t width, std::int32_t height) {
        const double cx = (1 + pick(std::max(width, 1) + 2)) - 1.5;
        const double cy = (1 + pick(std::max(height, 1) + 2)) - 1.5;
        const double dx = cx - x;
        const double dy = cy - y;
        const double r = std::sqrt(dx * dx + dy * dy);
        switch (pick(4)) {
            case 0: return std::nextafter(r, 0.0);
            case 1: return std::nextafter(r, infinity);
            default: return r;
        }
    }

    double radius(double x, double y, std::int32_t width, std::int32_t height) {
        const std::int32_t size = std::max({width, height, 1});
        switch (pick(14)) {
            case 0:
            case 1: return uniform(0, size * 0.7);
            case 2: return pick(size + 1);
            case 3: return pick(2 * size + 1) * 0.5;
            case 4: return std::sqrt(std::floor(uniform(0, 1) * size * size));
            case 5: return pick(2) == 0 ? 0.0 : -0.0;
            case 6: return -uniform(0, size * 0.7);
            case 7: {
                static const double huge[] = {1e154, 1.3407807929942596e154, 1.3407807929942597e154, 1e200,
                                              infinity, 1e9, 1e17};
                return huge[pick(7)];
            }
            default: return edgeRadius(x, y, width, height);
        }
    }

    Blob blob(std::int32_t width, std::int32_t height) {
        const double x = coordinate(width);
        const double y = coordinate(height);
        return {x, y, radius(x, y, width, height), pick(8)};
    }

    std::mt19937_64 random_;
};

std::string describe(const Blobs& map) {
    std::string text = "width " + std::to_string(map.width) + " height " + std::to_string(map.height) + "\n";
    char line[160];
    for (const Blob& b : map.blobs) {
        std::snprintf(line, sizeof line, "%a %a %a %d\n", b.x, b.y, b.radius, b.colour);
        text += line;
    }
    return text;
}

// The first cell in which the raster differs from the plain search, if any.
::testing::AssertionResult agreesWithPlainSearch(const Blobs& map) {
    const Bitmap bitmap = spotRaster(map);
    if (bitmap.width != map.width || bitmap.height != map.height)
        return ::testing::AssertionFailure() << "fields changed\n" << describe(map);
    const Grid got = bitmap.bitmap.collect();
    const Grid expected = literalRaster(map);
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " rows, expected " << expected.size() << "\n"
                                             << describe(map);
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k].size() != expected[k].size())
            return ::testing::AssertionFailure() << "row " << k << " has " << got[k].size() << " cells, expected "
                                                 << expected[k].size() << "\n" << describe(map);
        for (std::size_t c = 0; c < got[k].size(); ++c)
            if (got[k][c] != expected[k][c])
                return ::testing::AssertionFailure() << "row " << k << " (from the top) cell " << c << " is "
                                                     << +got[k][c] << ", expected " << +expected[k][c] << "\n"
                                                     << describe(map);
    }
    return ::testing::AssertionSuccess();
}

TEST(SpotRasterDifferential, SmallGeneratedMapsMatchThePlainSearch) {
    MapMaker maker(0x5eed);
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(agreesWithPlainSearch(maker.smallMap())) << "map " << i;
}

TEST(SpotRasterDifferential, WideGeneratedMapsMatchThePlainSearch) {
    MapMaker maker(0x31de);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(agreesWithPlainSearch(maker.wideMap())) << "map " << i;
}

TEST(SpotRasterDifferential, CoarseAndFarCentresMatchThePlainSearch) {
    // Far from the raster the differences cx - x are rounded to a few values only, so the
    // covered run ends where the rounding says, not where a square root would put it.
    const double centres[] = {1e9, 1e15 + 0.5, 1e16, 1e17, 0x1p53, 0x1p60, 1e300};
    for (const double far : centres) {
        for (const double sign : {-1.0, 1.0}) {
            const double x = sign * far;
            for (int offset = -2; offset <= 12; ++offset) {
                const double edge = std::fabs(x - (offset + 0.5));
                for (const double r : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, infinity)}) {
                    ASSERT_TRUE(agreesWithPlainSearch(Blobs{11, 3, {{x, 1.5, r, 1}}}));
                    ASSERT_TRUE(agreesWithPlainSearch(Blobs{3, 11, {{1.5, x, r, 2}}}));
                    ASSERT_TRUE(agreesWithPlainSearch(Blobs{9, 9, {{x, x, r * std::sqrt(2.0), 3}, {4.5, 4.5, 2, 5}}}));
                }
            }
        }
    }
}

}  // namespace
}  // namespace spot::testing
