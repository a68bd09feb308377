// Micro benchmarks of the core's hot paths, in process and without files:
// the rasteriser, the page writer, the bitmap text form and the blobs-map parser.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Bitmap.hpp"
#include "Blobs.hpp"
#include "ByteSink.hpp"
#include "PageRender.hpp"
#include "ReadBlobs.hpp"
#include "SpotRaster.hpp"

namespace {

// Each benchmark prepares its input once from a fixed seed, in a function-local static outside the
// timed loop, then repeats one core operation on it. randomMap supplies the discs. The raster
// cases share rasterise, which reads back the cells, while the page and text cases send their
// output to a CountingSink and the parser case reads text held in memory. Results pass through
// DoNotOptimize so that the compiler cannot drop the work.
spot::Blobs randomMap(std::int32_t side, std::size_t discs, double rmin, double rmax, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> position(0, side);
    std::uniform_real_distribution<double> radius(rmin, rmax);
    std::uniform_int_distribution<int> colour(0, 7);
    spot::Blobs map{side, side, {}};
    for (std::size_t i = 0; i < discs; ++i) {
        // All four values come from one engine, so changing the order of the draws gives another
        // map for the same seed.
        const double x = position(engine);
        const double y = position(engine);
        const double r = radius(engine);
        map.blobs.push_back({x, y, r, colour(engine)});
    }
    return map;
}

// A sink whose bytes go nowhere, counted.
struct CountingSink {
    std::uint64_t bytes = 0;
    // The callback captures this object's address, so a CountingSink must stay where it was built.
    spot::ByteSink sink{[this](std::string_view chunk) { bytes += chunk.size(); }};
};

void rasterise(benchmark::State& state, const spot::Blobs& map) {
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // spotRaster takes its map by value, so copying the blobs is part of the timed work here.
        const spot::Bitmap raster = spot::spotRaster(map);
        raster.bitmap.forEach(
            [&](std::span<const spot::Cell> piece) {
                for (const spot::Cell cell : piece) sum += static_cast<std::uint32_t>(cell);
            },
            [] {});
        benchmark::DoNotOptimize(sum);
    }
    // The 64-bit iteration count comes first, which keeps the whole product out of 32-bit
    // arithmetic.
    state.SetItemsProcessed(state.iterations() * map.width * map.height);
}

void BM_SpotRasterRandom(benchmark::State& state) {
    static const spot::Blobs map = randomMap(1000, 25000, 0.5, 30, 1);
    rasterise(state, map);
}
BENCHMARK(BM_SpotRasterRandom)->Unit(benchmark::kMillisecond);

void BM_SpotRasterFewDiscs(benchmark::State& state) {
    static const spot::Blobs map = randomMap(1000, 5, 100, 400, 2);
    rasterise(state, map);
}
BENCHMARK(BM_SpotRasterFewDiscs)->Unit(benchmark::kMillisecond);

void BM_SpotRasterOneCoversAll(benchmark::State& state) {
    static const spot::Blobs map = [] {
        spot::Blobs m = randomMap(1000, 25000, 0.5, 30, 3);
        // The farthest corner is about 707 from the centre, so this last disc of radius 1e6 covers
        // the whole raster.
        m.blobs.push_back({500, 500, 1e6, 3});
        return m;
    }();
    rasterise(state, map);
}
BENCHMARK(BM_SpotRasterOneCoversAll)->Unit(benchmark::kMillisecond);

void BM_PageRender(benchmark::State& state) {
    static const spot::Blobs map = randomMap(1000, 5, 100, 400, 4);
    for (auto _ : state) {
        CountingSink out;
        // Rasterising is timed together with writing the page.
        spot::pageRender(/*outline=*/false, spot::spotRaster(map), out.sink);
        // Finish before reading the count, so that it includes anything the sink hands over at the
        // end.
        out.sink.finish();
        benchmark::DoNotOptimize(out.bytes);
        // The call sets a total, hence the addition: three passes of n bytes leave 3n.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(out.bytes));
    }
}
BENCHMARK(BM_PageRender)->Unit(benchmark::kMillisecond);

void BM_ShowBitmap(benchmark::State& state) {
    static const spot::Blobs map = randomMap(1000, 5, 100, 400, 5);
    for (auto _ : state) {
        CountingSink out;
        spot::show(spot::spotRaster(map), out.sink);
        out.sink.finish();
        benchmark::DoNotOptimize(out.bytes);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(out.bytes));
    }
}
BENCHMARK(BM_ShowBitmap)->Unit(benchmark::kMillisecond);

void BM_ParseBlobLines(benchmark::State& state) {
    static const std::string text = [] {
        const spot::Blobs map = randomMap(2000, 100000, 0.5, 30, 6);
        // These two lines are the width and height, and must match the side given to randomMap.
        std::string t = "2000\n2000\n";
        char number[64];
        for (const auto& blob : map.blobs) {
            for (const double v : {blob.x, blob.y, blob.radius}) {
                // The longest value, such as 1999.123456, takes 11 characters; to_chars writes no
                // terminator, so the end pointer bounds the append.
                const auto end = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 6).ptr;
                t.append(number, end);
                t += ' ';
            }
            // Colours run from 0 to 7, so one digit is enough.
            t += static_cast<char>('0' + blob.colour);
            t += '\n';
        }
        return t;
    }();
    for (auto _ : state) {
        const spot::Blobs map = spot::parseContent(spot::prepareLines(text));
        benchmark::DoNotOptimize(map.blobs.data());
    }
    // Every pass parses the same text, so one multiplication after the loop gives the total.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseBlobLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
