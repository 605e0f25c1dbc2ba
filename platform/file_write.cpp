#include "platform/file_write.h"

#include "platform/system_error.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Every byte, across short writes and interrupted calls; errno on failure.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// What mkstemp replaces with a unique ending.
constexpr char kUniqueEnding[] = ".XXXXXX";
constexpr qsizetype kUniqueEndingBytes = sizeof kUniqueEnding - 1;

// The longest name the folder takes (255 bytes on the usual file systems).
qsizetype NameLimit(const QByteArray& folder)
{
    const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    return limit > kUniqueEndingBytes ? qsizetype(limit) : qsizetype(NAME_MAX);
}

// `name` cut to at most `bytes`, never inside a UTF-8 sequence.
QByteArray CutName(QByteArray name, qsizetype bytes)
{
    if (name.size() <= bytes)
        return name;
    name.truncate(bytes);
    while (!name.isEmpty() && (uchar(name.back()) & 0xC0) == 0x80)
        name.chop(1);
    if (!name.isEmpty() && uchar(name.back()) >= 0xC0)
        name.chop(1);
    return name;
}

bool WriteInPlace(const QByteArray& native, const QByteArray& bytes, QString* error)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, SystemError(errno));
    const bool written = WriteAll(fd, bytes);
    const int code = errno;
    ::close(fd);
    return written || Fail(error, SystemError(code));
}

} // namespace

int CreateFileBeside(const QByteArray& path, QByteArray* temporary)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray name = path.mid(slash + 1);
    const qsizetype limit = NameLimit(folder);
    if (name.size() > limit) {
        errno = ENAMETOOLONG;
        return -1;
    }
    *temporary = path.left(slash + 1) + CutName(name, limit - kUniqueEndingBytes) + kUniqueEnding;
    const int fd = ::mkstemp(temporary->data());
    if (fd < 0)
        return -1;
    // mkstemp makes the file private; a new file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return fd;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // The file the name stands for, through any links.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QByteArray native = QFile::encodeName(target);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISCHR(st.st_mode))
            return WriteInPlace(native, bytes, error);
        if (!S_ISREG(st.st_mode))
            return Fail(error, QStringLiteral("%1 is not a regular file").arg(path));
    }

    QByteArray temporary;
    const int fd = CreateFileBeside(native, &temporary);
    if (fd < 0)
        return Fail(error, SystemError(errno));
    if (S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.constData(), native.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return Fail(error, SystemError(code));
    }
    return true;
}

} // namespace platform
