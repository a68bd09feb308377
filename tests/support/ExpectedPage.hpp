#pragma once

// The page the programs must write, stated apart from the page writer: the prologue line
// by line with each line's length counted by hand, the cell size, the cell lines and the
// frame; whole pages built from them, and a check of a page text against its raster.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace spot::testing {

// The 21 prologue lines, each with its length as counted by hand.
struct PrologueLine {
    std::string_view text;
    std::size_t length;
};
inline constexpr PrologueLine prologueLines[] = {
    {"%!PS-Adobe-2.0", 14},
    {"%%BoundingBox: 0 0 596 842", 26},
    {"%%EndComments", 13},
    {"/c0 { 0 0 0 } def", 17},
    {"/c1 { 0 0 1 } def", 17},
    {"/c2 { 1 0 0 } def", 17},
    {"/c3 { 1 0 1 } def", 17},
    {"/c4 { 0 1 0 } def", 17},
    {"/c5 { 0 1 1 } def", 17},
    {"/c6 { 1 1 0 } def", 17},
    {"/c7 { 1 1 1 } def", 17},
    {"/xc 0 def /yc 0 def", 19},
    {"/f { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto", 65},
    {"      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath", 65},
    {"      setrgbcolor fill /xc xc 1 add def", 39},
    {"} def", 5},
    {"/sf { newpath 100 xc sze mul add 842 100 sub yc sze mul sub moveto", 66},
    {"      sze 0 rlineto 0 sze neg rlineto sze neg 0 rlineto closepath", 65},
    {"      gsave setrgbcolor fill grestore c0 setrgbcolor stroke /xc xc 1 add def", 76},
    {"} def", 5},
    {"/down { /xc 0 def /yc yc 1 add def } def", 40},
};

// The prologue lines, each with its line feed.
inline std::string expectedPrologue() {
    std::string text;
    for (const auto& line : prologueLines) text.append(line.text).append("\n");
    return text;
}

// The side of one cell: the smaller of the two quotients. The tests' one statement of it,
// held to the table of known sizes in tests/core/NumberTextTest.cpp.
inline double expectedCellSize(std::int32_t width, std::int32_t height) {
    const double a = 400.0 / static_cast<double>(width);
    const double b = 650.0 / static_cast<double>(height);
    return a <= b ? a : b;
}

// The line of a cell whose value is written as given: "c<value> f", or "c<value> sf"
// with outlines.
inline std::string expectedCellLine(std::string_view value, bool outline = false) {
    return std::string("c").append(value).append(outline ? " sf" : " f");
}

// The body lines for rows of digit characters: a cell line per cell, "down" after each row.
inline std::vector<std::string> expectedBody(const std::vector<std::string>& rows) {
    std::vector<std::string> body;
    for (const auto& row : rows) {
        for (const char cell : row) body.push_back(expectedCellLine(std::string_view(&cell, 1)));
        body.push_back("down");
    }
    return body;
}

// The four lines after the body: the frame of width x height cells, its stroke, the showpage.
inline std::vector<std::string> expectedTrailer(std::int64_t width, std::int64_t height) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return {"c0 setrgbcolor newpath 100 742 moveto",
            "sze " + w + " mul 0 rlineto 0 sze " + h + " mul neg rlineto sze " + w + " mul neg 0 rlineto closepath",
            "stroke", "showpage"};
}

// A whole page: the prologue, the size line with the size as written, the body lines
// and the trailer for the given width and height.
inline std::string expectedPage(std::string_view size, std::int64_t width, std::int64_t height,
                                const std::vector<std::string>& body) {
    std::string page = expectedPrologue();
    page.append("/sze ").append(size).append(" def\n");
    for (const auto& line : body) page.append(line).append("\n");
    for (const auto& line : expectedTrailer(width, height)) page.append(line).append("\n");
    return page;
}

// Checks a whole page text against the raster's width, height and rows (as digit
// characters), line by line, so that a page cut short, a lost row or a stray byte shows
// up as the first line that differs. Empty when the page is right, else what is wrong
// with it first.
inline std::string pageTextProblem(std::string_view page, std::int32_t width, std::int32_t height,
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
    for (const auto& line : prologueLines)
        if (auto problem = differs(line.text); !problem.empty()) return problem;

    // The size line: the cell size, read back as exactly the expected one.
    const std::string_view sizeLine = lines[at++];
    const std::string_view lead = "/sze ";
    const std::string_view tail = " def";
    if (sizeLine.size() <= lead.size() + tail.size() || !sizeLine.starts_with(lead) || !sizeLine.ends_with(tail))
        return "the size line is \"" + std::string(sizeLine) + "\"";
    const std::string number(sizeLine.substr(lead.size(), sizeLine.size() - lead.size() - tail.size()));
    char* end = nullptr;
    const double read = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() ||
        std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(expectedCellSize(width, height)))
        return "the cell size \"" + number + "\" does not read back as the smaller quotient";

    for (const auto& line : expectedBody(rows))
        if (auto problem = differs(line); !problem.empty()) return problem;
    for (const auto& line : expectedTrailer(width, height))
        if (auto problem = differs(line); !problem.empty()) return problem;
    return {};
}

}  // namespace spot::testing
