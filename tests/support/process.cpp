/*
 * Runs a function or an external program in a forked child whose three standard streams are pipes,
 * and reports its output and how it ended. The exec path is itself just a body handed to the fork
 * path, so both share the same pipe wiring, folder change and parent loop. After the fork the
 * parent alternates between feeding input, draining both outputs and watching the clock in one
 * poll loop, then reaps the child. The standard descriptors must be open before the pipes are
 * made, and the parent must drop its copies of the child's ends before it waits for end of file.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A test process started without standard input (or output) would hand out
// fd 0 to the first pipe and then lose it again in the child's dup2 calls.
void ensureStandardDescriptors() {
    // Ascending order matters: open returns the lowest free number, so with all lower ones in use
    // it must return fd. If 0 and 2 are closed, the first open yields 0 and the next yields 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int opened = open("/dev/null", O_RDWR);
            if (opened != fd) throw std::runtime_error("cannot reopen a standard descriptor");
        }
    }
}

// Both ends are close-on-exec; the copies that dup2 puts on 0 to 2 lose that flag and so survive
// the exec.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        read = fds[0];
        write = fds[1];
    }
};

// Resetting to -1 makes a second call harmless and tells the poll loop that this end is finished.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void childFailed(const char* what) {
    const char prefix[] = "test harness: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, what, std::strlen(what));
    (void)!write(2, "\n", 1);
    // _exit skips the exit handlers and stdio buffers inherited from the parent. The caller sees
    // an ordinary exit with status 127.
    _exit(127);
}

void connectChild(const Pipe& in, const Pipe& out, const Pipe& err) {
    if (dup2(in.read, 0) < 0 || dup2(out.write, 1) < 0 || dup2(err.write, 2) < 0) {
        childFailed("dup2 failed");
    }
    // A forked child that does not exec would otherwise keep the write end of
    // its own input open and never see the input end.
    for (int fd : {in.read, in.write, out.read, out.write, err.read, err.write}) {
        if (fd > 2) close(fd);
    }
}

void enterFolder(const RunOptions& options) {
    // This runs before the body, so a relative program path is resolved inside the folder. rmdir
    // succeeds only on an empty folder.
    if (options.folder.empty()) return;
    if (chdir(options.folder.c_str()) != 0) childFailed("chdir failed");
    if (options.removeFolder && rmdir(options.folder.c_str()) != 0) childFailed("rmdir failed");
}

// Feeds the input, collects both outputs and waits for the child, killing it
// when the time limit runs out.
ProcessResult collect(pid_t pid, Pipe& in, Pipe& out, Pipe& err, const RunOptions& options) {
    // While the parent held a write end of an output, reading it would never report end of file
    // and the loop below would run into the time limit.
    closeFd(in.read);
    closeFd(out.write);
    closeFd(err.write);
    // A blocking write of a large input could stall while the child is itself stuck on a full
    // output pipe that nobody drains.
    fcntl(in.write, F_SETFL, fcntl(in.write, F_GETFL) | O_NONBLOCK);

    ProcessResult result;
    const Clock::time_point deadline = Clock::now() + options.timeout;
    std::size_t written = 0;
    if (options.input.empty()) closeFd(in.write);

    // With signalAfterFile the signal is due only once that file was written
    // (signalAfterCount times): it exists and its modification time is not
    // the one it had when last looked at. With signalAfterText, once the
    // outputs hold the text (signalAfterCount times).
    const bool waitForFile = !options.signalAfterFile.empty();
    const bool waitForText = !options.signalAfterText.empty();
    const bool waitForCheck = static_cast<bool>(options.signalWhen);
    const bool waitForEvent = waitForFile || waitForText || waitForCheck;
    // The maximum time point means that the awaited event has not been seen; once it is, signalAt
    // becomes that moment plus signalAfter.
    Clock::time_point signalAt = waitForEvent ? Clock::time_point::max() : Clock::now() + options.signalAfter;
    bool signalPending = options.signal != 0;
    const auto modified = [&] {
        struct stat status {};
        if (stat(options.signalAfterFile.c_str(), &status) != 0) return std::pair<long long, long long>{-1, -1};
        return std::pair<long long, long long>{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    };
    // A file that already exists is the baseline and counts only once its time changes; a missing
    // one gives {-1, -1}, which is never counted as a write.
    std::pair<long long, long long> modifiedBefore = waitForFile ? modified() : std::pair<long long, long long>{};
    int writesSeen = 0;
    const auto occurrences = [&](const std::string& text) {
        int count = 0;
        // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
        for (std::size_t at = text.find(options.signalAfterText); at != std::string::npos;
             at = text.find(options.signalAfterText, at + 1)) {
            ++count;
        }
        return count;
    };
    const auto lookForText = [&] {
        if (!waitForText || !signalPending || signalAt != Clock::time_point::max()) return;
        // The whole collected output is searched again each time, so a text split across two reads
        // is still found, though not one split across the two streams.
        if (occurrences(result.err) + occurrences(result.out) >= options.signalAfterCount) {
            signalAt = Clock::now() + options.signalAfter;
        }
    };
    // Gives the poll timeout in milliseconds and, as a side effect, checks for the awaited file or
    // condition, so it has to be evaluated afresh before each poll.
    auto remainingMs = [&] {
        if (waitForFile && signalPending && signalAt == Clock::time_point::max()) {
            const std::pair<long long, long long> now = modified();
            if (now.first >= 0 && now != modifiedBefore) {
                modifiedBefore = now;
                // Looks are up to 20 ms apart, so several writes between two of them count as one.
                if (++writesSeen >= options.signalAfterCount) signalAt = Clock::now() + options.signalAfter;
            }
            if (signalAt == Clock::time_point::max() && Clock::now() < deadline) return 20;
        }
        if (waitForCheck && signalPending && signalAt == Clock::time_point::max()) {
            if (options.signalWhen()) {
                signalAt = Clock::now() + options.signalAfter;
            } else if (Clock::now() < deadline) {
                return 20;
            }
        }
        if (waitForText && signalPending && signalAt == Clock::time_point::max() && Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // New output wakes poll by itself, so waiting for a text needs no short interval.
            return static_cast<int>(std::min<long long>(left.count(), 1000));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            (signalPending && signalAt < deadline ? signalAt : deadline) - Clock::now());
        return left.count() < 0 ? 0 : static_cast<int>(left.count());
    };

    // Ends when both outputs are closed, even if input is left over; a signal not yet due by then
    // is not sent.
    while ((out.read >= 0 || err.read >= 0) && !result.timedOut) {
        pollfd fds[3];
        int count = 0;
        // Closed descriptors are left out, so positions shift: once the input is closed, standard
        // output moves from index 1 to 0.
        int inIndex = -1, outIndex = -1, errIndex = -1;
        if (in.write >= 0) { inIndex = count; fds[count++] = {in.write, POLLOUT, 0}; }
        if (out.read >= 0) { outIndex = count; fds[count++] = {out.read, POLLIN, 0}; }
        if (err.read >= 0) { errIndex = count; fds[count++] = {err.read, POLLIN, 0}; }
        const int ready = poll(fds, count, remainingMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw std::runtime_error("poll failed");
        if (signalPending && Clock::now() >= signalAt) {
            kill(pid, options.signal);
            signalPending = false;
            // This wake-up was for the signal; falling through could mistake it for the time
            // limit.
            if (ready == 0) continue;
        }
        // poll may wake a little before the signal is due, or to look for
        // the file the signal waits for.
        if (ready == 0 && signalPending && (signalAt < deadline || (waitForEvent && Clock::now() < deadline))) continue;
        if (ready == 0) {
            result.timedOut = true;
            break;
        }
        // Any event counts, including the error poll reports when the reader is gone; the write
        // then fails and closes the pipe.
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            const ssize_t n = write(in.write, options.input.data() + written, options.input.size() - written);
            // A write may take only part of the input; the next one resumes at this offset.
            if (n > 0) written += static_cast<std::size_t>(n);
            // EPIPE: the child no longer reads; the rest of the input is moot.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
                closeFd(in.write);
            }
        }
        char buffer[65536];
        // Pointers to the descriptors let closeFd reset the Pipe's own member, which the loop
        // condition reads.
        for (auto [index, fd, sink] : {std::tuple{outIndex, &out.read, &result.out},
                                       std::tuple{errIndex, &err.read, &result.err}}) {
            // A hang-up without data also passes; read then returns 0 and the end is closed.
            if (index < 0 || fds[index].revents == 0) continue;
            const ssize_t n = read(*fd, buffer, sizeof buffer);
            if (n > 0) {
                sink->append(buffer, static_cast<std::size_t>(n));
                lookForText();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(*fd);
            }
        }
    }
    // A child that closed its outputs early may still be reading; this gives it end of input so
    // that it can finish.
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);

    if (result.timedOut) kill(pid, SIGKILL);
    int waitStatus = 0;
    for (;;) {
        // A blocking wait could not enforce the time limit. After a kill the loop goes on until
        // the child is reaped, so no zombie remains.
        const pid_t done = waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        // Both outputs are closed but the child goes on: the same time limit.
        if (!result.timedOut && Clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(waitStatus)) {
        result.exited = true;
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    return result;
}

}  // namespace

std::string ProcessResult::describe() const {
    // Tested first because a child killed at the limit normally also carries a signal number.
    if (timedOut) return "timed out and was killed";
    if (exited) return "exit " + std::to_string(status);
    return "signal " + std::to_string(signal);
}

ProcessResult runInChild(const std::function<void()>& body, const RunOptions& options) {
    ensureStandardDescriptors();
    // Writing to a child that stopped reading must fail with EPIPE instead of killing the test
    // process. The setting stays in force after the call.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    // Unflushed stdio data would be copied by the fork and written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        connectChild(in, out, err);
        enterFolder(options);
        // An end-of-file or error mark on the parent's stdin is inherited and would make the
        // body's reads fail.
        std::clearerr(stdin);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // The parent's exit handlers must not run in the child; hence the explicit flushes before
        // this.
        _exit(0);
    }
    return collect(pid, in, out, err, options);
}

ProcessResult runProgram(const std::string& path, const RunOptions& options) {
    // Built before the fork: the child only execs.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return runInChild(
        [&] {
            // Runs after the pipes are connected, so it replaces the input pipe as standard input.
            if (options.inputDescriptor >= 0 && dup2(options.inputDescriptor, 0) < 0) childFailed("dup2 failed");
            if (options.stdoutToDevFull) {
                // Every write to this device fails as if the disk were full. The output pipe loses
                // its last writer here, so the captured output stays empty.
                const int full = open("/dev/full", O_WRONLY);
                if (full < 0 || dup2(full, 1) < 0) childFailed("cannot open /dev/full");
                close(full);
            }
            if (options.fileSizeLimit >= 0) {
                // Zero is a real limit, and only a negative value means none. Setting the hard
                // limit too keeps an unprivileged program from raising it again.
                const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                                   static_cast<rlim_t>(options.fileSizeLimit)};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) childFailed("setrlimit failed");
            }
            // An ignored signal stays ignored across exec, so the default is restored for the
            // program.
            std::signal(SIGPIPE, SIG_DFL);
            execv(path.c_str(), argv.data());
            // Reached only when execv fails, since on success it does not return.
            childFailed("exec failed");
        },
        options);
}
