#include "RunFrame.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "Common.hpp"
#include "FileFailure.hpp"
#include "RunError.hpp"

namespace spot {

std::string programName(const char* startedAs) {
    const std::string_view name = startedAs;
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

namespace {

// Writes one record, its pieces gathered into one write where the stream takes it whole,
// allocating nothing: the record of running out of memory must still get out.
template <std::size_t pieceCount>
void writeRecord(const std::string_view (&pieces)[pieceCount]) {
    std::array<iovec, pieceCount> parts{};
    std::size_t count = 0;
    for (const std::string_view piece : pieces)
        parts[count++] = {const_cast<char*>(piece.data()), piece.size()};
    for (iovec* next = parts.data(); count > 0;) {
        const ssize_t written = ::writev(STDERR_FILENO, next, static_cast<int>(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        // Skip what went out: whole pieces, then the start of the next one.
        auto left = static_cast<std::size_t>(written);
        for (; count > 0 && left >= next->iov_len; --count, ++next) left -= next->iov_len;
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
}

// The soft file-size limit of the process, in bytes.
std::uintmax_t fileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uintmax_t>::max();
    return limit.rlim_cur;
}

class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path), sizeLimit_(fileSizeLimit()) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw FileFailure(path, openingStep, errno);
    }
    // Closes a file left open by a failure; that failure is the one reported.
    ~OutputFile() {
        if (fd_ >= 0) {
            releaseRoom();
            ::close(fd_);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes) {
        setRoomAside(written_ + bytes.size());
        while (!bytes.empty()) {
            const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                throw FileFailure(path_, writingStep, errno);
            }
            // No progress and no reason: retrying could loop for ever.
            if (count == 0) throw FileFailure(path_, writingStep, EIO);
            bytes.remove_prefix(static_cast<std::size_t>(count));
            written_ += static_cast<std::uintmax_t>(count);
        }
    }
    void close() {
        releaseRoom();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw FileFailure(path_, closingStep, errno);
    }

private:
    // Room on the disk is set aside ahead of the writes (see roomToSetAside): the file
    // system then need not find room for every chunk, which took about a quarter of the
    // time of a large write. The file's length still grows only as bytes arrive. A file
    // that takes no such request (a device, a pipe, some file systems) is written as it
    // is; the request is only ever a help.
    void setRoomAside(std::uintmax_t end) {
#ifdef FALLOC_FL_KEEP_SIZE
        if (!canSetAside_ || end <= setAside_) return;
        const std::uintmax_t target = roomToSetAside(end, sizeLimit_);
        if (target <= setAside_) return;
        if (target > static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max())) return;
        roomAsked_ = true;  // even a refusal may have set some aside
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(setAside_),
                        static_cast<off_t>(target - setAside_)) != 0) {
            canSetAside_ = false;
            return;
        }
        setAside_ = target;
#else
        (void)end;
#endif
    }
    // Gives back the room set aside past the end: truncating at the length written.
    void releaseRoom() {
        if (roomAsked_) (void)::ftruncate(fd_, static_cast<off_t>(written_));
        roomAsked_ = false;
    }

    const std::string& path_;
    std::uintmax_t sizeLimit_;
    int fd_;
    std::uintmax_t written_ = 0;
    std::uintmax_t setAside_ = 0;
    bool canSetAside_ = true;
    bool roomAsked_ = false;
};

}  // namespace

std::uintmax_t roomToSetAside(std::uintmax_t end, std::uintmax_t sizeLimit) {
    constexpr std::uintmax_t mostAhead = std::uintmax_t{64} << 20;
    const std::uintmax_t ahead = std::min(end, mostAhead);
    if (end >= sizeLimit || sizeLimit - end <= ahead) return sizeLimit;
    return end + ahead;
}

void writeOutputFile(const std::string& path, const PreparedText& text) {
    std::optional<OutputFile> file;
    ByteSink sink([&file](std::string_view chunk) { file->write(chunk); });
    file.emplace(path);
    text(sink);
    sink.finish();
    file->close();
}

int runProgram(int argc, char** argv, std::string_view ownName, std::string_view usageLine,
               const std::function<void(const std::string& input, const std::string& output)>& run) {
    std::string name = argc > 0 && argv[0] != nullptr ? programName(argv[0]) : "";
    if (name.empty()) name = ownName;
    try {
        if (argc != 3) throw RunError(concat({"ERROR: Incorrect number of parameters given.\n", usageLine}));
        run(argv[1], argv[2]);
        return 0;
    } catch (const RunError& fault) {
        writeRecord({name, ": user error (", fault.message(), ")\n"});
    } catch (const FileFailure& failure) {
        writeRecord({name, ": ", failure.path, ": ", failure.step, ": ", failure.kind(), " (",
                     std::strerror(failure.error), ")\n"});
    } catch (const std::bad_alloc&) {
        writeRecord({name, ": out of memory\n"});
    } catch (const std::exception& fault) {
        writeRecord({name, ": unexpected failure (", fault.what(), ")\n"});
    } catch (...) {
        writeRecord({name, ": unexpected failure\n"});
    }
    return 1;
}

}  // namespace spot
