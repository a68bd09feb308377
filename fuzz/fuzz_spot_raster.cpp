// The fast rasteriser against the plain per-cell search, on discs given directly as
// doubles: cell-aligned values that put centres exactly on disc edges, values a few ulps
// off them, raw bit patterns, and the extremes (huge, tiny, infinite). The reader can
// produce every one of these except NaN. Some canvases are wider than one row window.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "PlainRaster.hpp"
#include "SpotRaster.hpp"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t small() { return static_cast<std::int8_t>(byte()); }
    std::uint32_t word() { return static_cast<std::uint32_t>(byte()) << 8 | byte(); }
    double raw() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return std::isnan(value) ? 0.0 : value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

double extreme(Input& in) {
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr double values[] = {0.0, -0.0, 0.5, 1.0, 1e300, -1e300, inf, -inf,
                                        9007199254740992.0, 9007199254740993.0, 4503599627370495.5, 1e-300,
                                        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                        65536.5, 65535.5, 2147483647.5, -2147483648.5, 1e16, 3e8};
    return values[in.byte() % (sizeof values / sizeof values[0])];
}

// A coordinate on a canvas of the given extent.
double coordinate(Input& in, std::int32_t extent, int mode) {
    const double span = std::abs(static_cast<double>(extent)) + 4;
    switch (mode) {
        case 0: return std::fmod(static_cast<double>(in.word()), span * 4) / 4 - 2;  // quarter cells
        case 1: {
            double value = std::fmod(static_cast<double>(in.word()), span * 2) / 2 - 2;
            for (int steps = in.small(); steps != 0; steps += steps > 0 ? -1 : 1)
                value = std::nextafter(value, steps > 0 ? 1e308 : -1e308);
            return value;
        }
        case 2: return in.raw();
        default: return extreme(in);
    }
}

double radius(Input& in, int mode) {
    switch (mode) {
        case 0: return in.byte() / 8.0;
        case 1: {
            // The distance to a cell centre, a few ulps either way.
            const double dx = in.byte() % 16 / 2.0;
            const double dy = in.byte() % 16 / 2.0;
            double value = std::sqrt(dx * dx + dy * dy);
            for (int steps = in.small() % 4; steps != 0; steps += steps > 0 ? -1 : 1)
                value = std::nextafter(value, steps > 0 ? 1e308 : 0.0);
            return value;
        }
        case 2: return std::fabs(in.raw());
        default: return std::fabs(extreme(in));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    spot::Blobs map;
    const bool wide = in.byte() % 16 == 0;
    if (wide) {
        // Just past one row window, now and then past two.
        const std::uint32_t extra = in.word();
        map.width = 65536 - 4 + static_cast<std::int32_t>(extra % 16 == 0 ? 65536 + extra % 64 : extra % 512);
        map.height = 1 + in.byte() % 2;
    } else {
        map.width = in.small() % 65;
        map.height = in.small() % 65;
        if (map.width == 0) map.width = 1;
        if (map.height == 0) map.height = 1;
    }
    // Up to 8 discs on a row are painted in file order, more from the last one back.
    const std::size_t count = in.byte() % (wide ? 13 : 17);
    for (std::size_t i = 0; i < count; ++i) {
        const int mode = in.byte() % 4;
        const double x = coordinate(in, map.width, mode);
        const double y = coordinate(in, map.height, mode);
        map.blobs.push_back({x, y, radius(in, mode), static_cast<std::int32_t>(in.byte() % 8)});
    }

    const spot::Bitmap raster = spot::spotRaster(map);
    const std::int64_t rows = map.height > 0 ? map.height : 0;
    if (raster.width != map.width || raster.height != map.height || raster.bitmap.count() != rows) {
        std::fprintf(stderr, "fuzz_spot_raster: the raster's size differs from the map's\n");
        std::abort();
    }
    const auto got = raster.bitmap.collect();
    const auto want = spot::testing::plainRaster(map);
    if (got != want) {
        std::fprintf(stderr, "fuzz_spot_raster: width %d height %d, %zu discs:\n", map.width, map.height, map.blobs.size());
        for (const auto& blob : map.blobs)
            std::fprintf(stderr, "  x %a y %a radius %a colour %d\n", blob.x, blob.y, blob.radius, blob.colour);
        for (std::size_t r = 0; r < want.size() && r < got.size(); ++r)
            for (std::size_t c = 0; c < want[r].size() && c < got[r].size(); ++c)
                if (got[r][c] != want[r][c]) {
                    std::fprintf(stderr, "  first difference: row %zu (from the top) cell %zu: %d, not %d\n", r + 1,
                                 c + 1, got[r][c], want[r][c]);
                    std::abort();
                }
        std::fprintf(stderr, "  rows of different lengths\n");
        std::abort();
    }
    return 0;
}
