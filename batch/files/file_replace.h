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
