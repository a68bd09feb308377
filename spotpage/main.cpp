/*
 * Paints the discs of a blobs file and writes the raster as a PostScript page, reading the input
 * before the output step.
 */
#include "PageRender.hpp"
#include "ReadBlobs.hpp"
#include "RunFrame.hpp"
#include "SpotRaster.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "spotpage", "Usage spotpage <blobs-file> <ps-file>",
                            [](const std::string& input, const std::string& output) {
                                spot::Blobs blobs = spot::readBlobs(input);
                                spot::writeOutputFile(output, [&](spot::ByteSink& out) {
                                    // The move gives up blobs, so this callback is good for one
                                    // call.
                                    spot::pageRender(false, spot::spotRaster(std::move(blobs)), out);
                                });
                            });
}
