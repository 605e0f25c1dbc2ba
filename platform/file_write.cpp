#include "platform/file_write.h"

#include "platform/system_error.h"

#include <QFileInfo>
#include <QRandomGenerator>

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

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    const int fd_;
};

// A dot and six letters or digits end a temporary name, as with mkstemp.
constexpr qsizetype kUniqueEndingBytes = 7;
// Names tried before a folder full of them is given up.
constexpr int kNameTries = 100;

QByteArray UniqueEnding()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray ending(kUniqueEndingBytes, '.');
    for (qsizetype i = 1; i < ending.size(); ++i)
        ending[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return ending;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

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

// Fresh temporary names beside `path`, each within the folder's limit.
class NamesBeside {
public:
    explicit NamesBeside(const QByteArray& path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        const qsizetype limit = NameLimit(FolderOf(path));
        fits_ = name.size() <= limit;
        stem_ = path.left(slash + 1) + CutName(name, limit - kUniqueEndingBytes);
    }
    // False when the name of `path` itself is longer than the limit.
    bool fits() const { return fits_; }
    QByteArray next() const { return stem_ + UniqueEnding(); }

private:
    bool fits_ = false;
    QByteArray stem_;
};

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

// The file's bytes on the disk before its name points at them: else a
// power cut can leave the new name on an empty file.
int Sync(int fd, const AtomicWriteSteps& steps)
{
    return steps.sync ? steps.sync(fd) : ::fsync(fd);
}

enum class Outcome { Written, Failed, Refused };

// Writes `bytes` into a file without a name in the target's folder and
// gives it the target's name once it is complete. Refused, leaving nothing,
// where the file system makes no such files or the finished file cannot be
// linked; the named way then takes over.
Outcome WriteUnnamed(const QByteArray& native, const struct stat* existing, const QByteArray& bytes,
                     const AtomicWriteSteps& steps, QString* error)
{
    // Like any new file, mode 0666 less the umask.
    const Descriptor file(::open(FolderOf(native).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return Outcome::Refused;
    if (existing)
        ::fchmod(file.get(), existing->st_mode & 07777);
    if (!WriteAll(file.get(), bytes) || Sync(file.get(), steps) != 0) {
        Fail(error, SystemError(errno));
        return Outcome::Failed;
    }
    if (steps.beforePlacing)
        steps.beforePlacing();
    // Linking through /proc needs no privilege (linkat's AT_EMPTY_PATH does).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    const auto linkAs = [&](const QByteArray& name) {
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!existing) {
        if (linkAs(native))
            return Outcome::Written;
        if (errno != EEXIST)
            return Outcome::Refused;
    }
    // A link never replaces a file and a rename needs a name to move (no
    // renameat2 flag renames a file without one): the complete file is
    // named beside the target for as long as the rename takes.
    const NamesBeside names(native);
    for (int i = 0; i < kNameTries; ++i) {
        const QByteArray temporary = names.next();
        if (linkAs(temporary)) {
            if (::rename(temporary.constData(), native.constData()) == 0)
                return Outcome::Written;
            const int code = errno;
            ::unlink(temporary.constData());
            Fail(error, SystemError(code));
            return Outcome::Failed;
        }
        if (errno != EEXIST)
            return Outcome::Refused;
    }
    return Outcome::Refused;
}

// The named way: a temporary file beside the target, renamed over it.
bool WriteNamed(const QByteArray& native, const struct stat* existing, const QByteArray& bytes,
                const AtomicWriteSteps& steps, QString* error)
{
    QByteArray temporary;
    const int fd = CreateFileBeside(native, &temporary);
    if (fd < 0)
        return Fail(error, SystemError(errno));
    if (existing)
        ::fchmod(fd, existing->st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && Sync(fd, steps) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && steps.beforePlacing)
        steps.beforePlacing();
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

} // namespace

int CreateFileBeside(const QByteArray& path, QByteArray* temporary)
{
    const NamesBeside names(path);
    if (!names.fits()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int i = 0; i < kNameTries; ++i) {
        *temporary = names.next();
        // Like any new file, mode 0666 less the umask.
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, const AtomicWriteSteps& steps)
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
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode))
            return WriteInPlace(native, bytes, error);
        if (!S_ISREG(st.st_mode))
            return Fail(error, QStringLiteral("%1 is not a regular file").arg(path));
    }
    const struct stat* existing = exists ? &st : nullptr;
    if (steps.unnamedTemporary) {
        switch (WriteUnnamed(native, existing, bytes, steps, error)) {
        case Outcome::Written: return true;
        case Outcome::Failed: return false;
        case Outcome::Refused: break;
        }
    }
    return WriteNamed(native, existing, bytes, steps, error);
}

} // namespace platform
