#pragma once

// What a complete PostScript page of a raster must hold, checked line by line against the
// raster's width, height and rows (as digit characters). The page text is taken whole,
// so a page cut short, a lost row or a stray byte shows up as the first line that differs.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace spot::testing {

inline constexpr std::string_view pagePrologue[] = {
    "%!PS-Adobe-2.0",
    "%%BoundingBox: 0 0 596 842",
    "%%EndComments",
    "/c0 { 0 0 0 } def",
    "/c1 { 0 0 1 } def",
    "/c2 { 1 0 0 } def",
    "/c3 { 1 0 1 } def",
    "/c4 { 0 1 0 } def",
    "/c5 { 0 1 1 } def",
    "/c6 { 1 1 0 } def",
    "/c7 { 1 1 1 } def",
    "/xc 0 def /yc 0 def",
    "/f { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto",
    "      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath",
    "      setrgbcolor fill /xc xc 1 add def",
    "} def",
    "/sf { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto",
    "      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath",
    "      gsave setrgbcolor fill grestore c0 setrgbcolor stroke /xc xc 1 add def",
    "} def",
    "/down { /xc 0 def /yc yc 1 add def } def",
};

// Empty when the page is right, else what is wrong with it first.
inline std::string pageProblem(std::string_view page, std::int32_t width, std::int32_t height,
                               const std::vector<std::string>& rows) {
    if (page.empty() || page.back() != '\n') return "the page does not end with a line feed";
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < page.size();) {
        const std::size_t end = page.find('\n', start);
        lines.push_back(page.substr(start, end - start));
        start = end + 1;
    }
    std::size_t cells = 0;
    for (const auto& row : rows) cells += row.size();
    const std::size_t expectedLines = 26 + cells + rows.size();
    if (lines.size() != expectedLines)
        return "the page has " + std::to_string(lines.size()) + " lines, not " + std::to_string(expectedLines);

    std::size_t at = 0;
    auto differs = [&](std::string_view expected) -> std::string {
        const std::string_view got = lines[at];
        ++at;
        if (got == expected) return {};
        return "line " + std::to_string(at) + " is \"" + std::string(got) + "\", not \"" + std::string(expected) + "\"";
    };
    for (const auto line : pagePrologue)
        if (auto problem = differs(line); !problem.empty()) return problem;

    // The size line: the cell size, read back as exactly the smaller quotient.
    const std::string_view sizeLine = lines[at++];
    const std::string_view lead = "/sze ";
    const std::string_view tail = " def";
    if (sizeLine.size() <= lead.size() + tail.size() || sizeLine.substr(0, lead.size()) != lead ||
        sizeLine.substr(sizeLine.size() - tail.size()) != tail)
        return "the size line is \"" + std::string(sizeLine) + "\"";
    const std::string number(sizeLine.substr(lead.size(), sizeLine.size() - lead.size() - tail.size()));
    const double a = 400.0 / static_cast<double>(width);
    const double b = 650.0 / static_cast<double>(height);
    const double size = a <= b ? a : b;
    char* end = nullptr;
    const double read = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(size))
        return "the cell size \"" + number + "\" does not read back as the smaller quotient";

    for (const auto& row : rows) {
        for (const char cell : row)
            if (auto problem = differs(std::string("c") + cell + " f"); !problem.empty()) return problem;
        if (auto problem = differs("down"); !problem.empty()) return problem;
    }
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    for (const std::string& line :
         {std::string("c0 setrgbcolor newpath 100 742 moveto"),
          "sze " + w + " mul 0 rlineto 0 sze " + h + " mul neg rlineto sze " + w + " mul neg 0 rlineto closepath",
          std::string("stroke"), std::string("showpage")})
        if (auto problem = differs(line); !problem.empty()) return problem;
    return {};
}

}  // namespace spot::testing
