#pragma once

// Renders a PostScript page with Ghostscript and checks the picture it shows against the
// raster it should show: every cell in its colour at its place, a black frame around the
// picture and a white page everywhere else.

#include <cstdint>
#include <string>
#include <vector>

namespace spot::testing {

// The raster a page should show: the width and height that fix the cell size and the
// frame, and the rows, top row first, one digit character 0 to 7 per cell.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::string> rows;
};

// The picture of a bitmap text (width line, height line, one line per row).
Picture pictureOfBitmapText(const std::string& text);

// An RGB image read from a binary PPM (P6) file with a maximum value of 255.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    struct Pixel {
        int r, g, b;
        bool operator==(const Pixel&) const = default;
    };
    Pixel at(int column, int row) const {
        const auto i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(column)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The image in the file; an empty string when it was read, else what is wrong with it.
std::string readPpm(const std::string& path, Image& image);

// What is wrong with a rendered page, one list per kind of check; all empty for a good page.
struct PageReport {
    std::vector<std::string> ghostscript;  // the interpreter failed, complained or drew nothing usable
    std::vector<std::string> cells;        // a cell shows the wrong colour somewhere inside it
    std::vector<std::string> outside;      // the page is not white outside the framed picture
    std::vector<std::string> frame;        // the frame is missing along some part of an edge

    bool clean() const { return ghostscript.empty() && cells.empty() && outside.empty() && frame.empty(); }
    std::string summary() const;
};

// The path of an executable found on PATH, or an empty string.
std::string findOnPath(const std::string& name);

// Pixels per point of the renderings: 144 dots per inch makes a 1-point line 2 pixels wide.
constexpr int renderResolution = 144;

// Renders psFile with the Ghostscript at gsPath into workDir and checks it against picture;
// the rendered image is kept in *rendered when it is given and the rendering succeeded.
PageReport checkPage(const std::string& gsPath, const std::string& psFile, const Picture& picture,
                     const std::string& workDir, Image* rendered = nullptr);

// Checks an already rendered image against picture (the cell, outside and frame checks).
void checkImage(const Image& image, const Picture& picture, PageReport& report);

}  // namespace spot::testing
