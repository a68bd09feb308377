// spotlaunch <stdout-file> <stderr-file> <program> [arguments...]
//
// Starts one program as a user would, with its standard output and standard error sent to
// the two files and standard input from /dev/null, waits for it and prints one line:
// "<status> <wall nanoseconds> <peak resident KiB>".
//
// The benchmark driver starts every measured program through this small process, not
// directly: on Linux the peak resident size that wait4 reports for a child also counts the
// memory it shared with its parent before exec (a forked copy of the parent's pages, or
// the parent itself under vfork). Forked from this tiny launcher, a program's figure is
// its own, whatever the driver holds at the time.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

long long nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool redirect(const char* path, int flags, int target) {
    const int fd = open(path, flags, 0666);
    if (fd < 0) return false;
    if (dup2(fd, target) < 0) return false;
    close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: spotlaunch <stdout-file> <stderr-file> <program> [arguments...]\n");
        return 2;
    }
    const long long start = nowNanoseconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("spotlaunch: fork");
        return 2;
    }
    if (child == 0) {
        const int write = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        if (!redirect("/dev/null", O_RDONLY | O_CLOEXEC, STDIN_FILENO) || !redirect(argv[1], write, STDOUT_FILENO) ||
            !redirect(argv[2], write, STDERR_FILENO))
            _exit(126);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("spotlaunch: wait4");
            return 2;
        }
    }
    const long long elapsed = nowNanoseconds() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%d %lld %ld\n", code, elapsed, static_cast<long>(usage.ru_maxrss));
    return 0;
}
