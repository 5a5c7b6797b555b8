#include "file_replace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quoting.h"

namespace {

// The folder part of path ("." when none), for the temporary and the flush
// of the rename.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries of one process are told apart by a counter, so that two
// threads (the Python module may run searches side by side) never share one.
std::atomic<unsigned> temporaryCounter{0};

// The kind of file a mode names, as the messages say it.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

}  // namespace

std::string resolvedLinkPath(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t got = readlink(at.c_str(), target.data(), target.size());
        if (got <= 0 || static_cast<std::size_t>(got) >= target.size()) return at;  // changed meanwhile: leave it to open
        target.resize(static_cast<std::size_t>(got));
        at = target[0] == '/' || at.find('/') == std::string::npos ? target : folderOf(at) + "/" + target;
    }
    return at;  // a loop: opening it reports ELOOP
}

std::string notRegularFault(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "";
    if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
    return std::string("is ") + kindOf(info.st_mode) + ", not a regular file";
}

bool replaceFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string target = resolvedLinkPath(path);
    const std::string shown =
        target == path ? shownInput(path) : shownInput(path) + " (a link to " + shownInput(target) + ")";
    // A rename over a fifo or a device would replace it by a plain file.
    const std::string kind = notRegularFault(target);
    if (!kind.empty()) {
        error = shown + " " + kind;
        return false;
    }
    std::string fresh;
    int fd = -1;
    // O_EXCL: a temporary left by a dead process of the same number is
    // never written into; the next number is taken instead.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        fresh = target + ".new." + std::to_string(getpid()) + "." + std::to_string(temporaryCounter.fetch_add(1));
        fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create " + shownInput(fresh) + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += static_cast<std::size_t>(wrote);
    }
    if (!ok) error = "cannot write " + shownInput(fresh) + ": " + std::strerror(errno);
    if (ok && fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + shownInput(fresh) + " to disk: " + std::strerror(errno);
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + shownInput(fresh) + ": " + std::strerror(errno);
    }
    if (ok && std::rename(fresh.c_str(), target.c_str()) != 0) {
        ok = false;
        error = "cannot rename " + shownInput(fresh) + " to " + shownInput(target) + ": " + std::strerror(errno);
    }
    if (!ok) {
        unlink(fresh.c_str());
        return false;
    }
    // The rename is durable once the folder is on disk too.
    const int dir = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

int removeStrayTemporaries(const std::string& resolved) {
    const std::string prefix = nameOf(resolved) + ".new.";
    const std::string folder = folderOf(resolved);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // NAME.new.PID.K, both numbers in digits; anything else is not ours.
        const std::string rest = name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size() || dot > 9 ||
            rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        // kill(pid, 0) fails with ESRCH only when no such process runs here;
        // a live one (EPERM included) keeps its file, whatever it is.
        if (pid == self || pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (unlink((folder + "/" + name).c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}
