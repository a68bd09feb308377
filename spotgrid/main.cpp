#include "Bitmap.hpp"
#include "ReadBlobs.hpp"
#include "RunFrame.hpp"
#include "SpotRaster.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "spotgrid", "Usage spotgrid <blobs-file> <bitmap-file>",
                            [](const std::string& input, const std::string& output) {
                                // The bitmap text is prepared in full before the output is touched.
                                const spot::PreparedText bitmap = spot::prepareShow(spot::spotRaster(spot::readBlobs(input)));
                                spot::writeOutputFile(output, bitmap);
                            });
}
