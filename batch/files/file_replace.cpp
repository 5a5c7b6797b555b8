#include "file_replace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <cinttypes>
#include <fcntl.h>
#include <sys/file.h>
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

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t q = 0; q < size; ++q) {
        hash ^= bytes[q];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

std::string withChecksumLine(const std::string& body) {
    return body + "checksum " + hex64(fnv1a(body.data(), body.size())) + "\n";
}

bool checksumHolds(const std::string& text, std::string& body, std::string& reason) {
    const std::size_t last = text.rfind("checksum ");
    if (last == std::string::npos || text.empty() || text.back() != '\n') {
        reason = "is truncated (its checksum line is missing)";
        return false;
    }
    const std::string sum = text.substr(last + 9, text.size() - last - 10);
    if (sum != hex64(fnv1a(text.data(), last))) {
        reason = "is damaged (its checksum does not match its contents)";
        return false;
    }
    body = text.substr(0, last);
    return true;
}

CheckpointFile readSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& reason) {
    // O_NONBLOCK: opening a fifo would otherwise wait for a writer; the
    // flag is of no matter to a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return CheckpointFile::missing;
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return CheckpointFile::refused;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = S_ISDIR(info.st_mode) ? "is a folder, not a file" : notRegularFault(path);
        if (reason.empty()) reason = "is not a regular file";
        return CheckpointFile::refused;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return CheckpointFile::refused;
    }
    text.clear();
    char buffer[4096];
    // Anything far larger than the limit is not the file asked for.
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < limit) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "cannot be read";
        return CheckpointFile::refused;
    }
    return CheckpointFile::read;
}

int lockCheckpoint(const std::string& path, bool& busy, std::string& error) {
    busy = false;
    const std::string resolved = resolvedLinkPath(path);
    struct stat info {};
    if (stat(resolved.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = notRegularFault(resolved);
            return -1;
        }
        if (info.st_nlink > 1) {
            error = "has " + std::to_string(info.st_nlink) +
                    " names (hard links): each write makes it a new file, which the other names would not see; "
                    "keep one name and give that (a symbolic link is followed)";
            return -1;
        }
    }
    const std::string lockPath = resolved + ".lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot be written (cannot create " + shownInput(lockPath) + ": " + std::strerror(errno) + ")";
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        error = busy ? "is in use by another run (" + shownInput(lockPath) + " is locked)"
                     : "cannot be locked (" + shownInput(lockPath) + "): " + std::strerror(errno);
        close(fd);
        return -1;
    }
    removeStrayTemporaries(resolved);
    return fd;
}

std::string taggedFileName(const std::string& path, const std::string& tag) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot that starts the name (".cert") or lies in a folder's name is no
    // extension.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t at = dot == std::string::npos || dot <= nameStart ? path.size() : dot;
    return path.substr(0, at) + tag + path.substr(at);
}

