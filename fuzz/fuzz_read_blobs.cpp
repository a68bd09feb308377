// Feeds arbitrary bytes to the blobs map reader as the text of a map. The reader must
// either raise the RunError that a plain second reading of the map predicts, or return
// exactly the map that reading finds; small maps are then rasterised and compared cell
// for cell with the plain per-cell search.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "PlainRaster.hpp"
#include "ReadBlobs.hpp"
#include "ReferenceReaders.hpp"
#include "RunError.hpp"
#include "SpotRaster.hpp"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_read_blobs: %s %s\n", what, detail.c_str());
    std::abort();
}

bool sameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = spot::testing::referenceBlobs(text);

    spot::Blobs map;
    try {
        map = spot::parseContent(spot::prepareLines(text));
    } catch (const spot::RunError& fault) {
        const std::string problem = spot::testing::refusalProblem(expected, fault.message(), "map");
        if (!problem.empty()) fail("refused wrongly:", problem);
        return 0;
    }
    if (std::holds_alternative<spot::testing::ExpectedFault>(expected))
        fail("accepted a map that must fail with", std::get<spot::testing::ExpectedFault>(expected).message);
    const auto& want = std::get<spot::Blobs>(expected);

    // The invariants of a map that was read, then the values themselves.
    if (map.width == 0 || map.height == 0) fail("a zero width or height");
    if (map.width != want.width || map.height != want.height) fail("wrong width or height");
    if (map.blobs.size() != want.blobs.size()) fail("wrong number of blobs");
    for (std::size_t i = 0; i < map.blobs.size(); ++i) {
        const spot::Blob& got = map.blobs[i];
        if (got.colour < 0 || got.colour > 7) fail("a colour outside 0..7");
        if (std::isnan(got.x) || std::isnan(got.y) || std::isnan(got.radius)) fail("a NaN value");
        if (std::signbit(got.radius)) fail("a negative radius");
        const spot::Blob& ref = want.blobs[i];
        if (!sameDouble(got.x, ref.x) || !sameDouble(got.y, ref.y) || !sameDouble(got.radius, ref.radius) ||
            got.colour != ref.colour)
            fail("a blob differs from the nearest doubles of its words, blob", std::to_string(i + 1));
    }

    // The fast rasteriser against the plain search, on maps small enough for it.
    if (std::abs(std::int64_t{map.width}) <= 64 && std::abs(std::int64_t{map.height}) <= 64 && map.blobs.size() <= 64) {
        const spot::Bitmap raster = spot::spotRaster(map);
        if (raster.width != map.width || raster.height != map.height) fail("the raster changed width or height");
        const std::int64_t rows = map.height > 0 ? map.height : 0;
        if (raster.bitmap.count() != rows) fail("the raster has the wrong number of rows");
        if (raster.bitmap.collect() != spot::testing::plainRaster(map)) fail("the raster differs from the plain search");
    }
    return 0;
}
