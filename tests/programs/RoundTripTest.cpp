// The three programs agree: for a blobs map of positive width and height, gridpage of the
// bitmap file that spotgrid writes is byte for byte the page that spotpage writes. The
// maps are generated from a fixed seed and lean on the values where rasterising is
// delicate: discs of radius 0 on a cell centre, centres at exactly the radius's distance,
// centres far outside the raster, radii whose square overflows, long decimals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Blobs.hpp"
#include "ExpectedPage.hpp"
#include "LiteralRaster.hpp"
#include "ProgramHarness.hpp"
#include "ReferenceReaders.hpp"

namespace spot::testing {
namespace {

// A map in two forms that must agree: the text handed to the programs and the values handed to the
// reference raster.
struct GeneratedMap {
    std::string text;
    Blobs map;  // what the text says, its numbers read with strtod
};

// Produces a sequence of maps determined by the seed. All choices draw from one engine, so adding,
// removing or moving a draw changes everything generated after it.
class MapGenerator {
public:
    explicit MapGenerator(std::uint64_t seed) : random_(seed) {}

    GeneratedMap next() {
        GeneratedMap generated;
        Blobs& map = generated.map;
        map.width = size();
        map.height = size();
        const std::string end = chance(4) ? "\r\n" : "\n";
        generated.text = widthText(map.width) + end + heightText(map.height) + end;
        const int count = between(0, 12);
        for (int i = 0; i < count; ++i) {
            Blob disc{};
            const int radiusKind = between(0, 5);
            // Radius kinds 0 and 1 need a cell centre to hit the edge exactly: radius 0 then
            // covers a single point, and a whole radius ends on other cell centres. From 4.5 with
            // radius 2, the centres 2.5 and 6.5 lie on the edge.
            const bool onCentre = radiusKind <= 1 || chance(3);
            const std::string x = onCentre ? cellCentre(map.width) : coordinate(map.width);
            const std::string y = onCentre ? cellCentre(map.height) : coordinate(map.height);
            const std::string radius = radiusText(radiusKind, std::max(map.width, map.height));
            // The values are read back from the text rather than kept from the draw, so the
            // reference sees the same rounding as a reader of the file.
            disc.x = std::strtod(x.c_str(), nullptr);
            disc.y = std::strtod(y.c_str(), nullptr);
            disc.radius = std::strtod(radius.c_str(), nullptr);
            disc.colour = between(0, 7);
            map.blobs.push_back(disc);
            // gap() is never empty, so neighbouring numbers cannot run together; blank() may be
            // empty and stands only at the ends of the line.
            generated.text += blank() + x + gap() + y + gap() + radius + gap() + std::to_string(disc.colour) + blank() + end;
        }
        for (int i = between(0, 2); i > 0; --i) generated.text += blank() + end;
        return generated;
    }

private:
    // Both bounds are included.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int oneIn) { return between(1, oneIn) == 1; }

    int size() {
        static constexpr int edges[] = {1, 2, 3, 60};
        // One time in five the size comes from the edge list, so very small rasters turn up more
        // often than an even draw would give.
        return chance(5) ? edges[between(0, 3)] : between(1, 60);
    }

    std::string widthText(int width) {
        switch (between(0, 5)) {
            case 0: return "00" + std::to_string(width);
            // 2^32 + width wraps back to width in 32 bits: 3 is written as 4294967299.
            case 1: return std::to_string((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(width));
            default: return std::to_string(width);
        }
    }

    std::string heightText(int height) {
        char text[64];
        // Height 12 may appear as 0xc, 0XC, 0o14, ( 12 ), ((12e0)) or, in half of the cases, plain
        // 12. The width gets none of these forms.
        switch (between(0, 9)) {
            case 0: std::snprintf(text, sizeof text, "0x%x", height); break;
            case 1: std::snprintf(text, sizeof text, "0X%X", height); break;
            case 2: std::snprintf(text, sizeof text, "0o%o", height); break;
            case 3: std::snprintf(text, sizeof text, "( %d )", height); break;
            case 4: std::snprintf(text, sizeof text, "((%de0))", height); break;
            default: std::snprintf(text, sizeof text, "%d", height); break;
        }
        return text;
    }

    std::string blank() {
        static const std::string blanks[] = {"", "", "", " ", "\t"};
        return blanks[between(0, 4)];
    }
    std::string gap() {
        static const std::string gaps[] = {" ", " ", " ", "\t", "   ", " \t "};
        return gaps[between(0, 5)];
    }

    // The centre of a cell, or of a cell a few places outside the raster.
    std::string cellCentre(int extent) {
        char text[32];
        // For extent 3 the values run from -2.5 to 5.5, up to three cells beyond either side.
        // Halves are exact in binary, so one decimal loses nothing.
        std::snprintf(text, sizeof text, "%.1f", between(-3, extent + 2) + 0.5);
        return text;
    }

    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + between(0, 9));
        return text;
    }

    static std::string withSign(bool negative, const std::string& magnitude) {
        std::string text = negative ? "-" : "";
        text += magnitude;
        return text;
    }

    std::string coordinate(int extent) {
        char text[48];
        switch (between(0, 5)) {
            case 0:  // a quarter step, in and around the raster
                // For extent 10 this gives -5.00 to 15.00 in steps of 0.25, each exact in binary
                // and in two decimals.
                std::snprintf(text, sizeof text, "%.2f", between(-20, 4 * extent + 20) / 4.0);
                return text;
            case 1:  // a long decimal
                // Up to 22 decimals is more than a double can hold, so the result depends on
                // correct rounding when the text is read.
                return withSign(chance(3), std::to_string(between(0, extent)) + "." + digits(between(1, 22)));
            case 2: {
                static const std::string zeros[] = {"0", "-0", "00.000", "-0.0"};
                return zeros[between(0, 3)];
            }
            case 3:  // far outside
                return withSign(chance(2), std::to_string(between(1000, 100000)) + "." + digits(between(1, 3)));
            // Whole numbers fall on cell corners, at equal distance from the four surrounding
            // centres.
            default: return std::to_string(between(-2, extent + 2));
        }
    }

    // The kind is drawn by the caller because it also decides whether the disc sits on a cell
    // centre.
    std::string radiusText(int kind, int extent) {
        char text[48];
        switch (kind) {
            case 0: return chance(2) ? "0" : "0.0";
            case 1: return std::to_string(between(1, 10));  // whole distances from a centre
            case 2:
                std::snprintf(text, sizeof text, "%.2f", between(0, 2 * extent) / 4.0);
                return text;
            case 3: return std::to_string(between(0, extent / 2)) + "." + digits(between(1, 20));
            // 1 followed by 200 zeros still fits a double, but its square, 1e400, becomes
            // infinity.
            case 4: return chance(2) ? "1" + std::string(200, '0') : digits(40);  // square overflows, or huge
            default: return std::to_string(between(0, 5)) + "." + std::to_string(between(0, 99));
        }
    }

    std::mt19937_64 random_;
};

// Where two texts first differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    // With both ends given, the search stops at the end of the shorter text. If one text begins
    // the other, the offset is the shorter length, where substr still returns an empty string.
    const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t at = static_cast<std::size_t>(split.first - a.begin());
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(at) + ": \"" + a.substr(at, 40) + "\" vs \"" + b.substr(at, 40) + "\"";
}

// A text stays empty when its program did not exit with status 0.
struct Outputs {
    std::string bitmap;
    std::string page;        // of spotpage
    std::string gridPage;    // of gridpage on the bitmap
};

// Runs spotgrid before gridpage, which reads its bitmap. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
Outputs runAllThree(const ScratchDir& dir) {
    Outputs outputs;
    const ProcessResult grid = runIn(dir, spotgrid(), {"map.blobs", "map.bitmap"});
    EXPECT_EQ(grid.status, 0);
    EXPECT_EQ(grid.err, "");
    EXPECT_EQ(grid.out, "");
    const ProcessResult page = runIn(dir, spotpage(), {"map.blobs", "map.ps"});
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "");
    EXPECT_EQ(page.out, "");
    const ProcessResult gridPage = runIn(dir, gridpage(), {"map.bitmap", "grid.ps"});
    EXPECT_EQ(gridPage.status, 0);
    EXPECT_EQ(gridPage.err, "");
    EXPECT_EQ(gridPage.out, "");
    // The directory is reused from map to map, so after a failed run a file from an earlier map
    // could still be there and be taken for this one's.
    if (grid.status == 0) outputs.bitmap = readFile(dir.file("map.bitmap"));
    if (page.status == 0) outputs.page = readFile(dir.file("map.ps"));
    if (gridPage.status == 0) outputs.gridPage = readFile(dir.file("grid.ps"));
    return outputs;
}

class RoundTrip : public ::testing::TestWithParam<int> {
protected:
    ScratchDir dir;
};

constexpr int mapsPerBatch = 25;

TEST_P(RoundTrip, GridThenPageEqualsPage) {
    // Each batch has its own seed, so a failing batch can be repeated alone.
    MapGenerator generator(0x5eed0000u + static_cast<std::uint64_t>(GetParam()));
    for (int i = 0; i < mapsPerBatch; ++i) {
        const GeneratedMap generated = generator.next();
        const Blobs& map = generated.map;
        SCOPED_TRACE("map " + std::to_string(i) + ":\n" + generated.text);
        writeFile(dir.file("map.blobs"), generated.text);
        const Outputs outputs = runAllThree(dir);

        // The last covering disc wins, 7 where none covers: the plain per-cell search.
        const std::string bitmap = referenceBitmapText(map.width, map.height, digitRows(literalRaster(map)));
        // Comparing the two pages alone would miss an error made alike by spotgrid and spotpage;
        // the reference raster settles what the cells must be.
        EXPECT_TRUE(outputs.bitmap == bitmap) << firstDifference(outputs.bitmap, bitmap);
        EXPECT_TRUE(outputs.gridPage == outputs.page) << firstDifference(outputs.gridPage, outputs.page);

        const auto lines = std::count(outputs.page.begin(), outputs.page.end(), '\n');
        // One line per cell and one "down" per row on top of the 26 fixed lines: 3 x 3 gives 26 +
        // 9 + 3 = 38.
        EXPECT_EQ(lines, 26 + map.width * map.height + map.height);
        EXPECT_TRUE(outputs.page.starts_with(expectedPrologue()));
        if (::testing::Test::HasFailure()) return;  // one failing map says enough
    }
}

// The end of Range is excluded: parameters 0 to 7 make 8 batches of 25, or 200 maps.
INSTANTIATE_TEST_SUITE_P(Generated, RoundTrip, ::testing::Range(0, 8));

// The shipped example maps make the same round trip.
TEST(RoundTripExamples, ShippedMaps) {
    ScratchDir dir;
    const std::vector<std::string> maps = exampleMaps();
    for (const std::string& example : maps) {
        SCOPED_TRACE(example);
        writeFile(dir.file("map.blobs"), readFile(example));
        const Outputs outputs = runAllThree(dir);
        // Needed because two failed runs would leave two empty pages, which compare equal.
        EXPECT_FALSE(outputs.page.empty());
        EXPECT_TRUE(outputs.gridPage == outputs.page) << firstDifference(outputs.gridPage, outputs.page);
    }
    // Without any maps the loop would check nothing and the test would pass.
    EXPECT_GT(maps.size(), 0u) << "no example maps in " << examplesDir();
}

}  // namespace
}  // namespace spot::testing
