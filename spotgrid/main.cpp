/*
 * Paints the discs of a blobs file into cells and writes them as bitmap text, reading the input
 * before the output step.
 */
#include "Bitmap.hpp"
#include "ReadBlobs.hpp"
#include "RunFrame.hpp"
#include "SpotRaster.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "spotgrid", "Usage spotgrid <blobs-file> <bitmap-file>",
                            [](const std::string& input, const std::string& output) {
                                spot::Blobs blobs = spot::readBlobs(input);
                                spot::writeOutputFile(output, [&](spot::ByteSink& out) {
                                    // The move gives up blobs, so this callback is good for one
                                    // call.
                                    spot::show(spot::spotRaster(std::move(blobs)), out);
                                });
                            });
}
