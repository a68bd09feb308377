/*
 * Turns a bitmap file into a PostScript page; the bitmap is read and checked in full before
 * writeOutputFile is called, so a faulty one raises its error first.
 */
#include "PageRender.hpp"
#include "ReadBitmap.hpp"
#include "RunFrame.hpp"

int main(int argc, char** argv) {
    return spot::runProgram(argc, argv, "gridpage", "Usage gridpage <bitmap-file> <ps-file>",
                            [](const std::string& input, const std::string& output) {
                                const spot::Bitmap bitmap = spot::readBitmap(input);
                                spot::writeOutputFile(output, [&](spot::ByteSink& out) {
                                    spot::pageRender(false, bitmap, out);
                                });
                            });
}
