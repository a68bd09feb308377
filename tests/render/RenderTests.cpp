// Every page the programs write, run through Ghostscript: each cell must show its colour
// at its place, inside a black frame, on an otherwise white page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramHarness.hpp"
#include "ReferenceReaders.hpp"
#include "RenderedPageCheck.hpp"

namespace spot::testing {
namespace {

namespace fs = std::filesystem;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gs_ = findOnPath("gs");
        if (gs_.empty()) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "Ghostscript (gs) is not on PATH, and CI is set: the pages cannot be rendered. "
                          "Install the ghostscript package (scripts/install-deps does).";
            GTEST_SKIP() << "Ghostscript (gs) is not on PATH: the pages are not rendered. "
                            "Install the ghostscript package to run these tests.";
        }
    }

    std::string path(const std::string& name) const { return dir_.file(name); }

    // Runs one of the programs as a user would; it must succeed silently.
    static void runProgram(const Program& program, const std::string& input, const std::string& output) {
        const ProcessResult result = runProcess(program.path, {input, output});
        ASSERT_EQ(result.status, 0) << program << " " << input << " " << output << ":\n" << result.err;
        ASSERT_EQ(result.err, "") << program;
        ASSERT_TRUE(fs::exists(output)) << program << " wrote no " << output;
    }

    // The raster of a blobs map, as spotgrid writes it.
    Picture rasterOf(const std::string& blobsFile, const std::string& name) {
        const std::string bitmapFile = path(name + ".bitmap");
        runProgram(spotgrid(), blobsFile, bitmapFile);
        return pictureOfBitmapText(readFile(bitmapFile));
    }

    // Renders the page and expects it to show the picture.
    void expectShows(const std::string& psFile, const Picture& picture, Image* rendered = nullptr) {
        const PageReport report = checkPage(gs_, psFile, picture, dir_.path(), rendered);
        EXPECT_TRUE(report.clean()) << psFile << ":\n" << report.summary();
    }

    // spotpage's page of a blobs map must show what spotgrid makes of the same map.
    void expectMapPageShowsItsRaster(const std::string& blobsFile, const std::string& name,
                                     Image* rendered = nullptr) {
        const std::string page = path(name + ".ps");
        ASSERT_NO_FATAL_FAILURE(runProgram(spotpage(), blobsFile, page));
        Picture picture;
        ASSERT_NO_FATAL_FAILURE(picture = rasterOf(blobsFile, name));
        expectShows(page, picture, rendered);
    }

    // gridpage's page of a bitmap file must show that bitmap.
    std::string gridPage(const Picture& picture, const std::string& name) {
        const std::string bitmapFile = path(name + ".bitmap");
        const std::string page = path(name + ".ps");
        writeFile(bitmapFile, referenceBitmapText(picture.width, picture.height, picture.rows));
        runProgram(gridpage(), bitmapFile, page);
        return page;
    }

    std::string gs_;
    ScratchDir dir_{"spot-render"};
};

// The centre pixel of the rendered image at a point of the page.
Image::Pixel pixelAtPoint(const Image& image, double x, double y) {
    constexpr double scale = renderResolution / 72.0;
    return image.at(static_cast<int>(x * scale), static_cast<int>((842 - y) * scale));
}

constexpr Image::Pixel black{0, 0, 0};
constexpr Image::Pixel white{255, 255, 255};

TEST_F(RenderTest, ShippedExamplesShowTheirRasterThroughBothPageWriters) {
    const std::vector<std::string> examples = exampleMaps();
    ASSERT_FALSE(examples.empty()) << "no .blobs files in " << examplesDir();
    for (const auto& example : examples) {
        SCOPED_TRACE(example);
        const std::string name = fs::path(example).stem().string();
        ASSERT_NO_FATAL_FAILURE(expectMapPageShowsItsRaster(example, name));
        // The bitmap file spotgrid wrote, turned into a page by gridpage, shows the same.
        const std::string viaGrid = path(name + "-grid.ps");
        ASSERT_NO_FATAL_FAILURE(runProgram(gridpage(), path(name + ".bitmap"), viaGrid));
        expectShows(viaGrid, pictureOfBitmapText(readFile(path(name + ".bitmap"))));
    }
}

TEST_F(RenderTest, TwoByTwoBitmapFillsFourQuartersOfTheSquare) {
    // Cells of 200 points: the picture is the square from (100, 342) to (500, 742).
    const Picture picture{2, 2, {"01", "73"}};
    std::string page;
    ASSERT_NO_FATAL_FAILURE(page = gridPage(picture, "two-by-two"));
    Image image;
    expectShows(page, picture, &image);
    ASSERT_GT(image.width, 0);
    // The quarters' centres, worked out by hand.
    EXPECT_EQ(pixelAtPoint(image, 200, 642), black);
    EXPECT_EQ(pixelAtPoint(image, 400, 642), (Image::Pixel{0, 0, 255}));
    EXPECT_EQ(pixelAtPoint(image, 200, 442), white);
    EXPECT_EQ(pixelAtPoint(image, 400, 442), (Image::Pixel{255, 0, 255}));
    // The frame line on each edge beside the white quarter, and white page beyond it.
    EXPECT_EQ(pixelAtPoint(image, 99.6, 442), black);
    EXPECT_EQ(pixelAtPoint(image, 200, 342 - 0.4), black);
    EXPECT_EQ(pixelAtPoint(image, 500.4, 642), black);
    EXPECT_EQ(pixelAtPoint(image, 200, 742.4), black);
    EXPECT_EQ(pixelAtPoint(image, 97, 442), white);
    EXPECT_EQ(pixelAtPoint(image, 200, 339), white);
    EXPECT_EQ(pixelAtPoint(image, 503, 642), white);
    EXPECT_EQ(pixelAtPoint(image, 200, 745), white);
}

TEST_F(RenderTest, EveryColourIndexPaintsItsOwnColour) {
    // Discs of radius 0 on the cell centres: each colours exactly its own cell.
    std::ostringstream map;
    map << "8\n2\n";
    for (int c = 0; c < 8; ++c) map << c << ".5 1.5 0 " << c << "\n" << c << ".5 0.5 0 " << 7 - c << "\n";
    writeFile(path("colours.blobs"), map.str());
    const Picture picture{8, 2, {"01234567", "76543210"}};
    ASSERT_NO_FATAL_FAILURE(runProgram(spotpage(), path("colours.blobs"), path("colours.ps")));
    expectShows(path("colours.ps"), picture);
    std::string page;
    ASSERT_NO_FATAL_FAILURE(page = gridPage(picture, "colours-grid"));
    expectShows(page, picture);
}

TEST_F(RenderTest, TallMapTakesTheFullHeight) {
    // 5 x 60: cells of 650 / 60 points, so the frame's bottom edge lies at y = 92.
    writeFile(path("tall.blobs"),
              "5\n60\n"
              "2.5 30 2 1\n1 55 3 4\n4 5 2.5 2\n2.5 45 0.8 6\n0 0 6 5\n5 60 1.5 0\n3 20 1 3\n");
    Image image;
    ASSERT_NO_FATAL_FAILURE(expectMapPageShowsItsRaster(path("tall.blobs"), "tall", &image));
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(pixelAtPoint(image, 120, 92 - 0.4), black);
    EXPECT_EQ(pixelAtPoint(image, 120, 89), white);
}

TEST_F(RenderTest, WideMapTakesTheFullWidth) {
    // 60 x 5: cells of 400 / 60 points, so the frame's right edge lies at x = 500.
    writeFile(path("wide.blobs"),
              "60\n5\n"
              "30 2.5 2 1\n55 1 3 4\n5 4 2.5 2\n45 2.5 0.8 6\n0 0 3 5\n60 5 1.5 0\n20 3 1 3\n");
    Image image;
    ASSERT_NO_FATAL_FAILURE(expectMapPageShowsItsRaster(path("wide.blobs"), "wide", &image));
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(pixelAtPoint(image, 500.4, 730), black);
    EXPECT_EQ(pixelAtPoint(image, 503, 730), white);
}

// A bitmap whose edge cells are never black, so that the frame is the only black just
// outside the picture, and that holds every colour: the page the broken copies start from.
const Picture patternPicture{8, 5, {"12345676", "30712343", "54560125", "76201437", "12345612"}};

TEST_F(RenderTest, GridpageShowsTheBitmapFileItReads) {
    ASSERT_NO_FATAL_FAILURE(expectShows(gridPage(patternPicture, "pattern"), patternPicture));
    // A larger bitmap whose cell size is no round number.
    Picture mixed{13, 9, {}};
    for (int y = 0; y < mixed.height; ++y) {
        std::string row;
        for (int x = 0; x < mixed.width; ++x) row += static_cast<char>('0' + (3 * x + 5 * y + x * y) % 8);
        mixed.rows.push_back(row);
    }
    ASSERT_NO_FATAL_FAILURE(expectShows(gridPage(mixed, "mixed"), mixed));
}

// The checks fail on pages that are wrong: a good page of the pattern bitmap, with one
// stretch of its text replaced, must be reported by the checks named.
enum Check : unsigned { ghostscript = 1, cells = 2, outside = 4, frame = 8 };

struct Breakage {
    const char* name;
    const char* from;
    const char* to;
    unsigned checks;  // the checks that must report it
};

void PrintTo(const Breakage& breakage, std::ostream* out) { *out << breakage.name; }

class BrokenPageTest : public RenderTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenPageTest, IsReported) {
    const Breakage& breakage = GetParam();
    std::string good;
    ASSERT_NO_FATAL_FAILURE(good = gridPage(patternPicture, "pattern"));
    std::string text = readFile(good);
    const std::size_t at = text.find(breakage.from);
    ASSERT_NE(at, std::string::npos) << "the page has no \"" << breakage.from << "\" to replace:\n" << text;
    text.replace(at, std::string(breakage.from).size(), breakage.to);
    writeFile(path("broken.ps"), text);

    const PageReport report = checkPage(gs_, path("broken.ps"), patternPicture, dir_.path());
    EXPECT_FALSE(report.clean());
    if (breakage.checks & ghostscript) {
        EXPECT_FALSE(report.ghostscript.empty()) << report.summary();
    }
    if (breakage.checks & cells) {
        EXPECT_FALSE(report.cells.empty()) << report.summary();
    }
    if (breakage.checks & outside) {
        EXPECT_FALSE(report.outside.empty()) << report.summary();
    }
    if (breakage.checks & frame) {
        EXPECT_FALSE(report.frame.empty()) << report.summary();
    }
}

INSTANTIATE_TEST_SUITE_P(
    RenderTest, BrokenPageTest,
    ::testing::Values(
        Breakage{"BlueIsRed", "/c1 { 0 0 1 } def", "/c1 { 1 0 0 } def", cells},
        Breakage{"YellowIsWhite", "/c6 { 1 1 0 } def", "/c6 { 1 1 1 } def", cells},
        Breakage{"BlackIsBlue", "/c0 { 0 0 0 } def", "/c0 { 0 0 1 } def", cells | frame},
        Breakage{"CellsDoNotAdvance", "      setrgbcolor fill /xc xc 1 add def",
                 "      setrgbcolor fill /xc xc 0 add def", cells},
        Breakage{"RowsDoNotAdvance", "/down { /xc 0 def /yc yc 1 add def } def",
                 "/down { /xc 0 def /yc yc 0 add def } def", cells},
        Breakage{"RowsDoNotReturnLeft", "/down { /xc 0 def /yc yc 1 add def } def",
                 "/down { /yc yc 1 add def } def", cells | outside},
        Breakage{"CellsTenPointsLow", "842 100 sub yc", "842 110 sub yc", cells | outside},
        Breakage{"CellSizeSlightlySmall", "/sze 50.0 def", "/sze 49.5 def", cells | frame},
        Breakage{"CellSizeFromTheHeight", "/sze 50.0 def", "/sze 130.0 def", cells | outside | frame},
        Breakage{"FrameMissing", "\nstroke\nshowpage\n", "\nshowpage\n", frame},
        Breakage{"FrameOneCellNarrow", "sze 8 mul 0 rlineto 0 sze 5 mul neg rlineto sze 8 mul neg 0 rlineto",
                 "sze 7 mul 0 rlineto 0 sze 5 mul neg rlineto sze 7 mul neg 0 rlineto", frame},
        Breakage{"FirstCellLineMissing", "def\nc1 f\n", "def\n", cells},
        Breakage{"PageNeverShown", "\nshowpage\n", "\n", ghostscript},
        Breakage{"UndefinedColour", "c4 f\n", "c9 f\n", ghostscript}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spot::testing
