#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// How WriteFileAtomically goes about a write; tests change it.
struct AtomicWriteSteps {
    // false takes the named temporary file that an unnamed one falls back to.
    bool unnamedTemporary = true;
    // Runs once every byte is written and synced, before the new file takes
    // the target's place.
    std::function<void()> beforePlacing;
    // Puts the written bytes on the disk, as ::fsync (the default) does:
    // 0, else -1 with errno set.
    std::function<int(int fd)> sync;
};

// Writes bytes to a file so that it is either the new contents or left as
// it was: a new file in the same folder is written, synced and put in its
// place (through a symbolic link, the link's target is replaced). The new
// file has no name until it is complete, so a process killed meanwhile
// leaves nothing behind; where the file system cannot make such files, it
// is a temporary file beside the target, renamed over it. A new target
// gets the mode a new file gets, an existing one keeps its own. A character
// device (/dev/null, /dev/full) is written in place, as renaming over it
// would replace the device; folders, pipes, sockets and block devices are
// refused. On failure *error holds the system's own words ("No space left
// on device") and no temporary file is left behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         const AtomicWriteSteps& steps = {});

// Creates a new empty file in the folder of `path` (a local path, as the
// system spells it) for writing before a rename onto it: named after it
// with a unique ending, cut to the folder's name limit, with the mode a new
// file gets. Returns its descriptor and puts its name in *temporary; -1
// with errno set on failure (ENAMETOOLONG when the name of `path` itself
// is too long).
int CreateFileBeside(const QByteArray& path, QByteArray* temporary);

} // namespace platform
