// The safety of the files this program keeps: files replaced whole, their
// checksum lines, small files read without blocking, the lock of a
// checkpoint, and the names of files tagged by height or set.
//
// Files replaced whole: a checkpoint is rewritten many times while a run
// goes on, and a kill, a power loss or a second writer at any moment must
// leave either the old contents or the new, never a mixture or nothing.
//
// The new contents go to a temporary file of the writing process's own
// (FILE.new.PID.K, created exclusively, in FILE's folder so that the rename
// stays within one file system), which is flushed to disk and renamed over
// FILE; the folder is flushed after it. Two writers of one FILE (which the
// checkpoint's lock is there to prevent) can then only replace each other's
// whole files, never write into the same temporary.
//
// A symbolic link is written through: the file replaced is the one the link
// names, so the link and every other way to the file see the new contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path the symbolic links of path lead to (relative links read from
// their own folder), at most 40 of them, or path itself when it is no link.
// The target need not exist. Folders along the way are left to the system:
// only the last name is followed.
std::string resolvedLinkPath(const std::string& path);

// "" when path names no file or a regular file; else why it is no file that
// can be replaced ("is a folder", "is a fifo, not a regular file", ...).
// Follows symbolic links.
std::string notRegularFault(const std::string& path);

// Replaces the file at path (resolvedLinkPath) by text, atomically, as
// described above; the new file gets the mode of a newly created file
// (0666 less the umask). False with error set when any step fails (also
// when path names something that is not a regular file); the file is then
// untouched and the temporary removed.
bool replaceFileAtomically(const std::string& path, const std::string& text, std::string& error);

// The temporaries of replaceFileAtomically for the file at resolved (a
// resolvedLinkPath) that processes no longer running on this machine left
// behind (a run killed while writing). Called only by a run that holds the
// file's lock, so no run that keeps the file can be writing one; the
// process test keeps those of a live process of any other kind. Removes
// them and returns how many it removed.
int removeStrayTemporaries(const std::string& resolved);

// FNV-1a, 64 bits, of size bytes at data, continued from hash: enough to
// catch a damaged or altered file; a checkpoint is no defence against a
// forger, and the found set is verified anyway.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ULL);
// value as 16 hexadecimal digits.
std::string hex64(std::uint64_t value);

enum class CheckpointFile { missing, read, refused };

// body followed by the line "checksum H", H the hash of body (FNV-1a, 64
// bits: enough to catch a damaged or altered file).
std::string withChecksumLine(const std::string& body);

// True when text ends with a checksum line that matches the lines before
// it, which go to body; else false with reason set (truncated or damaged).
bool checksumHolds(const std::string& text, std::string& body, std::string& reason);

// Reads the file at path into text, up to about limit bytes: missing when
// there is no such file, refused (reason set) when it cannot be read or is
// no regular file. A fifo is refused without waiting for a writer.
CheckpointFile readSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& reason);

// Takes an advisory lock (flock) on R + ".lock", R the file path leads to
// (resolvedLinkPath), created when missing and left in place (removing it
// would let a third run lock a new file while a second still waits on the
// old one), so that two runs never keep the same checkpoint: two symbolic
// links to one checkpoint share its lock. A checkpoint with more than one
// name (hard links) is refused: each write replaces the file by a new one,
// which the other names would never see, and a lock beside one name does
// not guard the others (nor would a lock on the file itself, whose inode
// each write replaces). So is one that is no regular file (a fifo would
// block the read). With the lock taken, the temporaries that dead runs
// left beside R are removed (removeStrayTemporaries). Returns the
// descriptor, to be held open for the whole run (the lock goes with it,
// also when the run is killed), or -1 with error set: busy when another run
// holds the lock, otherwise the checkpoint is refused or the lock file
// cannot be created, which also shows that the checkpoint could never be
// written.
int lockCheckpoint(const std::string& path, bool& busy, std::string& error);

// path with tag put before its extension (the last dot of its name and what
// follows; a dot that starts the name or lies in a folder's name is none),
// or at its end: the one rule of the files named for each height or set
// (cert.txt and ".h3" give cert.h3.txt, sets.svg and "-h3" sets-h3.svg).
std::string taggedFileName(const std::string& path, const std::string& tag);
