/*
 * Turns the end of the program into an exception and gives the fuzz targets a console they can
 * read back. runCatchingEnd sets the shared flag catching; the two wrapped functions test it and
 * throw ProgramEnd, whose flushed field decides what happens to the text still in stdout's buffer.
 * captureConsole has to run first, because takeConsoleOutput needs a file it can read by position
 * and truncate on descriptor 1.
 */
#include "program_end.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __real__Exit(int status);

namespace {

struct ProgramEnd {
    int status;
    bool flushed;  // exit flushes standard output, _Exit drops its buffer
};

bool catching = false;

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (catching) {
        // Cleared before the throw, so another exit during unwinding goes to the real function.
        catching = false;
        throw ProgramEnd{status, true};
    }
    __real_exit(status);
}

extern "C" [[noreturn]] void __wrap__Exit(int status) {
    if (catching) {
        catching = false;
        throw ProgramEnd{status, false};
    }
    __real__Exit(status);
}

void captureConsole() {
    const int input = open("/dev/null", O_RDONLY);
    const int output = memfd_create("console", 0);
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0) {
        std::perror("fuzz target: cannot redirect the console");
        std::abort();
    }
    close(input);
    close(output);
}

std::optional<int> runCatchingEnd(const std::function<void()>& body) {
    std::optional<int> status;
    catching = true;
    try {
        body();
        std::fflush(stdout);
    } catch (const ProgramEnd& end) {
        status = end.status;
        if (end.flushed) {
            std::fflush(stdout);
        } else {
            __fpurge(stdout);
        }
    }
    catching = false;
    std::clearerr(stdin);
    std::clearerr(stdout);
    return status;
}

std::string takeConsoleOutput() {
    std::fflush(stdout);
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(1, buffer, sizeof buffer, at)) > 0; at += n) text.append(buffer, n);
    // Without the seek back to 0, the next output would land at the old offset, behind a gap of
    // zero bytes.
    if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) {
        std::perror("fuzz target: cannot reset the console");
        std::abort();
    }
    return text;
}

void require(bool condition, std::string_view what, std::string_view input) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\ninput (%zu bytes):", static_cast<int>(what.size()), what.data(),
                 input.size());
    for (std::size_t i = 0; i < input.size() && i < 4096; ++i) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        // The backslash is escaped too, so a printed \x always starts an escaped byte.
        if (c >= 32 && c < 127 && c != '\\') {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", c);
        }
    }
    std::fputc('\n', stderr);
    std::abort();
}
