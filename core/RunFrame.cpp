#include "RunFrame.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "Common.hpp"

namespace spot {

std::string programName(const char* startedAs) {
    const std::string_view name = startedAs;
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

namespace {

constexpr std::string_view opening = "opening the file for writing";
constexpr std::string_view writing = "writing";
constexpr std::string_view closing = "closing";

std::string_view kindOf(int error) {
    switch (error) {
        case ENOENT: return "the path does not exist";
        case ENOTDIR: return "a part of the path is not a directory";
        case EACCES:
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
        default: return "the system refused";
    }
}

void writeStandardError(std::string_view record) {
    while (!record.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, record.data(), record.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        record.remove_prefix(static_cast<std::size_t>(written));
    }
}

class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw OutputError(path, opening, errno);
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
                throw OutputError(path_, writing, errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
            written_ += static_cast<std::uintmax_t>(count);
        }
    }
    void close() {
        releaseRoom();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw OutputError(path_, closing, errno);
    }

private:
    // Room on the disk is set aside ahead of the writes, for as much again as the file
    // will hold (at most 64 MiB more): the file system then need not find room for every
    // chunk, which took about a quarter of the time of a large write. The file's length
    // still grows only as bytes arrive. A file that takes no such request (a device, a
    // pipe, some file systems) is written as it is; the request is only ever a help.
    void setRoomAside(std::uintmax_t end) {
#ifdef FALLOC_FL_KEEP_SIZE
        if (!canSetAside_ || end <= setAside_) return;
        constexpr std::uintmax_t mostAhead = std::uintmax_t{64} << 20;
        const std::uintmax_t target = end + std::min(end, mostAhead);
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
    int fd_;
    std::uintmax_t written_ = 0;
    std::uintmax_t setAside_ = 0;
    bool canSetAside_ = true;
    bool roomAsked_ = false;
};

}  // namespace

std::string OutputError::record() const {
    return concat({path, ": ", step, ": ", kindOf(error), " (", std::strerror(error), ")"});
}

void writeOutputFile(const std::string& path, const std::function<void(ByteSink&)>& write) {
    OutputFile file(path);
    ByteSink sink([&](std::string_view chunk) { file.write(chunk); });
    write(sink);
    sink.finish();
    file.close();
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
        writeStandardError(concat({name, ": user error (", fault.message(), ")\n"}));
    } catch (const OutputError& failure) {
        writeStandardError(concat({name, ": ", failure.record(), "\n"}));
    } catch (const std::bad_alloc&) {
        writeStandardError(concat({name, ": out of memory\n"}));
    }
    return 1;
}

}  // namespace spot
