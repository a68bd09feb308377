/*
 * Maps a system error number to a short phrase for failure messages.
 */
#include "FileFailure.hpp"

#include <cerrno>

namespace spot {

namespace {

std::string_view kindOf(int error) {
    switch (error) {
        case ENOENT: return "the path does not exist";
        case ENOTDIR: return "a part of the path is not a directory";
        case EACCES:
        // Both codes mean a refusal of rights, so they share one phrase.
        case EPERM: return "permission denied";
        case EISDIR: return "the path is a directory";
        case ENOSPC: return "the device is full";
        case EDQUOT: return "the disk quota is exhausted";
        case EFBIG: return "the file is too large";
        case EROFS: return "the file system is read-only";
        case ENAMETOOLONG: return "the name is too long";
        case ELOOP: return "too many symbolic links";
        case ETXTBSY: return "the file is busy";
        case EIO: return "an input/output error";
        // Unlisted codes still give a usable phrase, never an empty one.
        default: return "the system refused";
    }
}

}  // namespace

// Worked out from the stored number at each call; the view refers to a string literal, so it stays
// valid after the failure object is gone.
std::string_view FileFailure::kind() const { return kindOf(error); }

}  // namespace spot
