#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes bytes to a file so that it is either the new contents or left as
// it was: a temporary file beside it is written, synced and renamed over
// it (through a symbolic link, the link's target is replaced). A character
// device (/dev/null, /dev/full) is written in place, as renaming over it
// would replace the device; folders, pipes, sockets and block devices are
// refused. On failure *error holds the system's own words ("No space left
// on device") and no temporary file is left behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Creates a new empty file in the folder of `path` (a local path, as the
// system spells it) for writing before a rename onto it: named after it
// with a unique ending, cut to the folder's name limit, with the mode a new
// file gets. Returns its descriptor and puts its name in *temporary; -1
// with errno set on failure (ENAMETOOLONG when the name of `path` itself
// is too long).
int CreateFileBeside(const QByteArray& path, QByteArray* temporary);

} // namespace platform
