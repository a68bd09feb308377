/*
 * Turns a blobs file into a page file: the lambda handed to runProgram reads the blobs, rasterises
 * them into a bitmap, prepares the page text from it and writes that text out.
 */
#include "PageRender.hpp"
#include "ReadBlobs.hpp"
#include "RunFrame.hpp"
#include "SpotRaster.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "spotpage", "Usage spotpage <blobs-file> <ps-file>",
                            [](const std::string& input, const std::string& output) {
                                // The page is prepared in full before the output is touched.
                                const spot::PreparedText page =
                                    spot::preparePage(/*outline=*/false, spot::spotRaster(spot::readBlobs(input)));
                                spot::writeOutputFile(output, page);
                            });
}
