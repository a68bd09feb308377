// A library preloaded into a program under test to bring about faults of the system
// that a real file seldom shows on demand. It takes the place of read and write for file
// descriptors above standard error, so the program's own records still get out:
//
//   SPOT_FAULT_READ_AFTER=N   reads deliver N bytes in all, then fail with EIO
//   SPOT_FAULT_READ_EINTR=K   the first K reads are interrupted (EINTR), no byte read
//   SPOT_FAULT_WRITE_STALL=N  writes take N bytes in all, then return 0, taking nothing
//
// Without these variables it passes every call through unchanged.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The number a variable holds, or -1 when it is not set.
long long setting(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? -1 : std::strtoll(text, nullptr, 10);
}

template <class Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// Bytes that may still pass before the fault; -1 for no limit.
struct Budget {
    long long left;
    bool spent() const { return left == 0; }
    std::size_t allowed(std::size_t wanted) const {
        return left < 0 || static_cast<unsigned long long>(left) >= wanted ? wanted : static_cast<std::size_t>(left);
    }
    ssize_t spend(ssize_t passed) {
        if (left > 0 && passed > 0) left -= passed;
        return passed;
    }
};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    using Read = ssize_t (*)(int, void*, std::size_t);
    static const Read realRead = next<Read>("read");
    static long long interruptions = setting("SPOT_FAULT_READ_EINTR");
    static Budget budget{setting("SPOT_FAULT_READ_AFTER")};
    if (fd <= STDERR_FILENO || count == 0) return realRead(fd, buffer, count);
    if (interruptions > 0) {
        --interruptions;
        errno = EINTR;
        return -1;
    }
    if (budget.spent()) {
        errno = EIO;
        return -1;
    }
    return budget.spend(realRead(fd, buffer, budget.allowed(count)));
}

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
    using Write = ssize_t (*)(int, const void*, std::size_t);
    static const Write realWrite = next<Write>("write");
    static Budget budget{setting("SPOT_FAULT_WRITE_STALL")};
    if (fd <= STDERR_FILENO || count == 0) return realWrite(fd, buffer, count);
    if (budget.spent()) return 0;
    return budget.spend(realWrite(fd, buffer, budget.allowed(count)));
}
