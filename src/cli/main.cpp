#include "cli/cli_app.h"
#include "model/sanitizer_defaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A standard descriptor the program was started without stays unusable
    // (a file the run opens must not take its place and receive the
    // report): it is held by /dev/null opened for reading, so that writing
    // to it fails as it would have.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    // Held back until the program flushes it, so that a failure is seen
    // where its cause (errno) can still be told.
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int status = korvane::CliMain(argc, argv, std::cout, std::cerr);
    // What is still buffered for the standard output must arrive too.
    errno = 0;
    std::cout.flush();
    const bool flushed = static_cast<bool>(std::cout) && std::fflush(stdout) == 0;
    int error = errno;
    // Closing the descriptor is the last chance to learn of a failed write
    // (a file system that reports it only then); the stream stays open, empty.
    const bool closed = !flushed || ::close(STDOUT_FILENO) == 0 || errno == EBADF;
    if (!closed && error == 0)
        error = errno;
    if ((!flushed || !closed) && status == 0) {
        std::cerr << "korvane-cli: Cannot write standard output: "
                  << (error != 0 ? std::strerror(error) : "write error") << "\n";
        status = 1;
    }
    return status;
}
