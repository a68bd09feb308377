#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Blobs.hpp"
#include "ReadText.hpp"

namespace spot {

// Reads and checks a whole blobs map file: the width line, the height line, then one
// line "x y radius colour" per disc. The first fault raises the RunError.
Blobs readBlobs(const std::string& fileName);

// The same, on the prepared lines of a map.
Blobs parseContent(const PreparedLines& lines);

// The words of a blob line, when it has exactly four.
using BlobWords = std::array<std::string_view, 4>;
std::optional<BlobWords> splitBlobLine(std::string_view line);

// Checks every blob line as four passes in order (four words; colour; radius; x and y),
// each over all lines, and raises the message of the first failing line of the first
// failing pass; otherwise returns the discs in file order.
std::vector<Blob> checkBlobLines(const PreparedLines& blobLines);

bool isUnsignedNumber(std::string_view word);
bool isSignedNumber(std::string_view word);
bool isColourWord(std::string_view word);

// The disc of four words that passed the checks: each number the double nearest to its
// decimal value, ties to even.
Blob toBlob(const BlobWords& words);

}  // namespace spot
