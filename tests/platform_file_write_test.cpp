// Files written whole or not at all: a full disk is named in the system's
// words, nothing half-written or temporary is left, not even by a writer
// killed half-way, and what is not a regular file is neither replaced nor
// waited on. Each case runs both ways a file is written: unnamed until it
// is complete, and the named temporary that way falls back to.
#include "file_size_limit.h"
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SystemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

using testfiles::FileSizeLimit;

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    const mode_t previous_;
};

class FileWriteFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); }
    QTemporaryDir dir;
};

// true: unnamed until complete; false: the named temporary.
class FileWrite : public FileWriteFolder, public ::testing::WithParamInterface<bool> {
protected:
    bool write(const QString& file, const QByteArray& bytes, QString* error = nullptr,
               std::function<void()> beforePlacing = {}) const
    {
        platform::AtomicWriteSteps steps;
        steps.unnamedTemporary = GetParam();
        steps.beforePlacing = std::move(beforePlacing);
        return platform::WriteFileAtomically(file, bytes, error, steps);
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, FileWrite, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unnamed" : "NamedTemporary");
                         });

} // namespace

TEST_P(FileWrite, ReplacesAFileWholeAndKeepsItsMode)
{
    const QString file = path("a.png");
    ASSERT_TRUE(write(file, "first"));
    EXPECT_EQ(ReadAll(file), "first");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(write(file, "second, longer", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), "second, longer");
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(entries(), QStringList{"a.png"}) << "no temporary file left";
    // An empty file is a file too.
    ASSERT_TRUE(write(file, {}));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_P(FileWrite, ANewFileGetsTheModeTheUmaskLeavesAndAnOldOneKeepsItsOwn)
{
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        const QString file = path(QStringLiteral("new%1.png").arg(mask));
        {
            const ScopedUmask umask(mask);
            ASSERT_TRUE(write(file, "bytes"));
        }
        EXPECT_EQ(ModeOf(file), 0666u & ~mask) << mask;
        // An existing file keeps its mode whatever the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
        {
            const ScopedUmask umask(077);
            ASSERT_TRUE(write(file, "more bytes"));
        }
        EXPECT_EQ(ModeOf(file), 0604u) << mask;
        EXPECT_EQ(ReadAll(file), "more bytes");
    }
}

TEST_P(FileWrite, TheOldFileStaysWholeUntilTheNewOneTakesItsPlace)
{
    const QString file = path("a.png");
    ASSERT_TRUE(write(file, "old contents"));
    int calls = 0;
    QString error;
    ASSERT_TRUE(write(file, "new contents", &error, [&] {
        ++calls;
        EXPECT_EQ(ReadAll(file), "old contents");
        // Unnamed, the complete new file is nowhere to be seen yet.
        if (GetParam())
            EXPECT_EQ(entries().join(' ').toStdString(), "a.png");
        else
            EXPECT_EQ(entries().size(), 2);
    })) << error.toStdString();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadAll(file), "new contents");
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

// The new file's bytes reach the disk before it is given the target's
// name: a power cut must not leave the name on an empty file. A sync that
// fails is a failed write.
TEST_P(FileWrite, TheBytesAreSyncedBeforeTheFileTakesItsPlace)
{
    const QString old = path("old.png");
    ASSERT_TRUE(write(old, "old contents"));
    const QByteArray bytes = "new contents";
    for (const QString& file : {old, path("new.png")}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = ReadAll(file);
        const bool existed = QFileInfo::exists(file);
        QStringList steps;
        platform::AtomicWriteSteps ways;
        ways.unnamedTemporary = GetParam();
        ways.sync = [&](int fd) {
            steps << "sync";
            struct stat st {};
            EXPECT_EQ(::fstat(fd, &st), 0);
            EXPECT_EQ(st.st_size, bytes.size()) << "every byte written first";
            EXPECT_EQ(QFileInfo::exists(file), existed);
            EXPECT_EQ(ReadAll(file), before) << "the name still shows the old file";
            return ::fsync(fd);
        };
        ways.beforePlacing = [&] { steps << "place"; };
        QString error;
        ASSERT_TRUE(platform::WriteFileAtomically(file, bytes, &error, ways)) << error.toStdString();
        EXPECT_EQ(steps, QStringList({"sync", "place"}));
        EXPECT_EQ(ReadAll(file), bytes);
    }
    platform::AtomicWriteSteps failing;
    failing.unnamedTemporary = GetParam();
    failing.sync = [](int) {
        errno = EIO;
        return -1;
    };
    for (const QString& file : {old, path("other.png")}) {
        QString error;
        EXPECT_FALSE(platform::WriteFileAtomically(file, "lost", &error, failing)) << file.toStdString();
        EXPECT_EQ(error, SystemText(EIO));
    }
    EXPECT_EQ(ReadAll(old), bytes);
    EXPECT_EQ(entries(), QStringList({"new.png", "old.png"})) << "nothing placed, no temporary file left";
}

TEST_F(FileWriteFolder, AFullDeviceIsNamedInTheSystemsWords)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QString error;
    EXPECT_FALSE(platform::WriteFileAtomically("/dev/full", "bytes", &error));
    EXPECT_EQ(error, SystemText(ENOSPC));
    // Through a link the device is written, never replaced.
    const QString link = path("n1.png");
    ASSERT_TRUE(QFile::link("/dev/full", link));
    error.clear();
    EXPECT_FALSE(platform::WriteFileAtomically(link, "bytes", &error));
    EXPECT_EQ(error, SystemText(ENOSPC));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/full");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A device that takes everything takes it.
    EXPECT_TRUE(platform::WriteFileAtomically("/dev/null", "bytes", &error));
}

TEST_P(FileWrite, AWriteThatFailsHalfWayLeavesTheOldFile)
{
    const QString file = path("kept.png");
    ASSERT_TRUE(write(file, "old contents"));
    const QByteArray big(64 * 1024, 'x');
    QString error;
    {
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(write(file, big, &error));
        // Just within the limit still works.
        EXPECT_TRUE(write(path("small.png"), QByteArray(4096, 'y')));
    }
    EXPECT_EQ(error, SystemText(EFBIG));
    EXPECT_EQ(ReadAll(file), "old contents");
    EXPECT_EQ(QFileInfo(path("small.png")).size(), 4096);
    EXPECT_EQ(entries(), QStringList({"kept.png", "small.png"})) << "the temporary file went";
}

TEST_F(FileWriteFolder, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("folder.png"), QStringLiteral("pipe.png")}) {
        QString error;
        EXPECT_FALSE(platform::WriteFileAtomically(path(name), "bytes", &error));
        EXPECT_EQ(error, path(name) + " is not a regular file");
    }
    EXPECT_TRUE(QFileInfo(path("folder.png")).isDir());
    QString error;
    EXPECT_FALSE(platform::WriteFileAtomically(path("no/such/folder/x.png"), "bytes", &error));
    EXPECT_EQ(error, SystemText(ENOENT));
}

TEST_P(FileWrite, NamesUpToTheFoldersLimitAreWrittenAndLongerOnesRefused)
{
    // 255 bytes is the longest name of the usual file systems; the
    // temporary name beside it must fit too.
    const auto named = [this](int bytes) { return path(QString(bytes - 4, QLatin1Char('n')) + ".png"); };
    for (const int bytes : {248, 249, 254, 255}) {
        const QString file = named(bytes);
        ASSERT_TRUE(write(file, "first")) << bytes;
        QString error;
        ASSERT_TRUE(write(file, "second", &error)) << bytes << " " << error.toStdString();
        EXPECT_EQ(ReadAll(file), "second") << bytes;
        EXPECT_EQ(entries(), QStringList{QFileInfo(file).fileName()}) << "no temporary file left";
        QFile::remove(file);
    }
    QString error;
    EXPECT_FALSE(write(named(256), "bytes", &error));
    EXPECT_EQ(error, SystemText(ENAMETOOLONG));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(FileWriteFolder, TemporaryNamesStayBesideTheFileWithinTheLimit)
{
    // Names of several bytes a letter are cut between letters.
    const QString longest = "x" + QString(127, QChar(0x00E9)); // 255 bytes in UTF-8
    for (const QString& name : {QStringLiteral("short.png"), longest}) {
        QByteArray temporary;
        const int fd = platform::CreateFileBeside(QFile::encodeName(path(name)), &temporary);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
        const QFileInfo made(QFile::decodeName(temporary));
        EXPECT_EQ(made.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_LE(QFile::encodeName(made.fileName()).size(), 255);
        EXPECT_TRUE(made.fileName().startsWith(name.left(100))) << made.fileName().toStdString();
        EXPECT_FALSE(made.fileName().contains(QChar::ReplacementCharacter));
        QFile::remove(made.filePath());
    }
    QByteArray temporary;
    errno = 0;
    EXPECT_EQ(platform::CreateFileBeside(QFile::encodeName(path(longest + "y")), &temporary), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(FileWriteFolder, AWriterKilledBeforeItsFileTakesItsPlaceLeavesNothingBehind)
{
    // A child process writes a new file and over an old one, and is killed
    // once every byte is on the disk, before the file takes its place.
    const QString old = path("old.png");
    ASSERT_TRUE(platform::WriteFileAtomically(old, "old contents"));
    const QByteArray big(1 << 20, 'x');
    platform::AtomicWriteSteps killed;
    killed.beforePlacing = [] { ::raise(SIGKILL); };
    for (const QString& file : {path("new.png"), old}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            platform::WriteFileAtomically(file, big, nullptr, killed);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(entries().join(' ').toStdString(), "old.png") << file.toStdString();
        EXPECT_EQ(ReadAll(old), "old contents");
    }
}
