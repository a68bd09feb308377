#include "PageRender.hpp"
#include "ReadBitmap.hpp"
#include "RunFrame.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "gridpage", "Usage gridpage <bitmap-file> <ps-file>",
                            [](const std::string& input, const std::string& output) {
                                // The page is prepared in full before the output is touched.
                                const spot::PreparedText page = spot::preparePage(/*outline=*/false, spot::readBitmap(input));
                                spot::writeOutputFile(output, page);
                            });
}
