/*
 * Exercises platform::ZipArchive against archives that libzip writes to a temporary file, opened
 * from bytes, from a file and from built-in data. The tests check names and contents in archive
 * order, size queries, the empty or -1 results with an error string for absent entries, bad
 * indexes and closed archives, and the per-read size limit. Damaged copies are made by editing
 * bytes at offsets fixed by the zip format: changed data bytes, truncated or random archives, a
 * wrong entry count and forged uncompressed sizes. Each such case must end in a refused open or a
 * failed read that sets an error.
 */
#include "platform/zip_archive.h"

#include <zip.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// One archive member: folder entries are added as directories and their data is ignored, and
// deflate picks deflate over store for files.
struct Entry {
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    bool folder = false;
};

// Writes an archive with libzip and returns its bytes.
QByteArray BuildArchive(const std::vector<Entry>& entries)
{
    // The temporary directory and the archive in it are removed when this returns, after the bytes
    // were read.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("test.zip")).toUtf8();
    int err = 0;
    zip_t* za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(za, nullptr);
    // Returns no bytes when libzip cannot create the archive; the EXPECT above has already failed
    // the test.
    if (!za)
        return {};
    for (const Entry& e : entries) {
        if (e.folder) {
            EXPECT_GE(zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The entries' buffers outlive zip_close.
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // The index from zip_file_add selects the member whose compression is set next.
        const zip_int64_t index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        zip_set_file_compression(za, zip_uint64_t(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // zip_close writes the archive to disk; only after it does the file hold the members.
    EXPECT_EQ(zip_close(za), 0);
    QFile f(QString::fromUtf8(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray Noise(int n, unsigned seed)
{
    // A fixed seed gives the same bytes on every call, so a later Noise(5000, 1) reproduces a
    // member's contents for comparison; char(rng()) keeps the low 8 bits of each draw.
    std::mt19937 rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out)
        c = char(rng());
    return out;
}

// Repeats one sentence and cuts it to exactly n bytes; the repetition makes it compress well under
// deflate.
QByteArray Text(int n)
{
    QByteArray out;
    while (out.size() < n)
        out += "the quick brown fox jumps over the lazy dog. ";
    out.truncate(n);
    return out;
}

std::vector<Entry> SampleEntries()
{
    // Six members: a stored text, a folder, a deflated random file, a large deflated text, an
    // empty file and a name outside ASCII written with the UTF-8 flag.
    return {
        {"readme.txt", Text(1000), false, false},
        {"data/", {}, false, true},
        {"data/noise.bin", Noise(5000, 1), true, false},
        {"data/words.txt", Text(100000), true, false},
        {"empty.txt", {}, false, false},
        {"ünïcode.txt", "x", false, false},
    };
}

TEST(ZipArchive, ReadsNamesAndEntries)
{
    const std::vector<Entry> entries = SampleEntries();
    const QByteArray bytes = BuildArchive(entries);
    QString error;
    const platform::ZipArchive zip = platform::ZipArchive::openBytes(bytes, &error);
    ASSERT_TRUE(zip.isOpen()) << error.toStdString();
    // The folder counts as an entry, so six here.
    ASSERT_EQ(zip.count(), int(entries.size()));
    QStringList expected;
    for (const Entry& e : entries)
        expected << QString::fromUtf8(e.name);
    // Names come back in the order the members were added.
    EXPECT_EQ(zip.names(), expected);

    for (int i = 0; i < int(entries.size()); ++i) {
        const QString name = QString::fromUtf8(entries[i].name);
        error.clear();
        EXPECT_EQ(zip.read(name, &error), entries[i].data) << name.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(zip.readIndex(i), entries[i].data);
        EXPECT_EQ(zip.entrySize(name), entries[i].data.size());
        EXPECT_EQ(zip.entrySizeAt(i), entries[i].data.size());
    }
    EXPECT_EQ(zip.entrySize(QStringLiteral("nothing")), -1);
    // -1 and count() lie just outside the valid indexes 0 to count() - 1.
    for (const int index : {-1, zip.count()})
        EXPECT_EQ(zip.entrySizeAt(index), -1);
}

TEST(ZipArchive, OpensFilesAndOwnsItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QByteArray bytes = BuildArchive(SampleEntries());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString error;
    platform::ZipArchive fromFile = platform::ZipArchive::openFile(path, &error);
    ASSERT_TRUE(fromFile.isOpen()) << error.toStdString();
    EXPECT_EQ(fromFile.read(QStringLiteral("data/words.txt")), Text(100000));

    // The caller's buffer may change or vanish after opening.
    platform::ZipArchive fromBytes = platform::ZipArchive::openBytes(bytes);
    // Wiping and emptying the caller's buffer, then moving the archive, must not change what it
    // reads: the archive keeps its own bytes and they move with it.
    bytes.fill('\0');
    bytes.clear();
    platform::ZipArchive moved = std::move(fromBytes);
    EXPECT_EQ(moved.read(QStringLiteral("data/noise.bin")), Noise(5000, 1));

    // Built-in data is read where it lies, raw bytes included.
    const QByteArray kept = BuildArchive(SampleEntries());
    const platform::ZipArchive builtIn =
        platform::ZipArchive::openBuiltIn(QByteArray::fromRawData(kept.constData(), kept.size()));
    ASSERT_TRUE(builtIn.isOpen());
    EXPECT_EQ(builtIn.read(QStringLiteral("data/words.txt")), Text(100000));

    error.clear();
    EXPECT_FALSE(platform::ZipArchive::openFile(dir.filePath(QStringLiteral("missing.zip")), &error).isOpen());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ZipArchive, MissingEntriesAndClosedArchives)
{
    const platform::ZipArchive zip = platform::ZipArchive::openBytes(BuildArchive(SampleEntries()));
    QString error;
    EXPECT_TRUE(zip.read(QStringLiteral("nope.txt"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // 1 << 30 is far beyond the six entries, beside the two bounds just outside the valid range.
    for (const int index : {-1, zip.count(), 1 << 30}) {
        error.clear();
        EXPECT_TRUE(zip.readIndex(index, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }

    // A default-constructed archive is closed, answers every query with 0, empty or -1, and a read
    // sets an error.
    const platform::ZipArchive closed;
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(closed.names().isEmpty());
    EXPECT_EQ(closed.entrySize(QStringLiteral("a")), -1);
    EXPECT_EQ(closed.entrySizeAt(0), -1);
    error.clear();
    EXPECT_TRUE(closed.read(QStringLiteral("a"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ZipArchive, EntriesOverTheLimitAreRefused)
{
    const platform::ZipArchive zip = platform::ZipArchive::openBytes(BuildArchive(SampleEntries()));
    QString error;
    // The third argument is a size limit: 99999 refuses the 100000-byte entry and 100000 admits
    // it, so an entry equal to the limit passes.
    EXPECT_TRUE(zip.read(QStringLiteral("data/words.txt"), &error, 99999).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
    EXPECT_EQ(zip.read(QStringLiteral("data/words.txt"), &error, 100000).size(), 100000);
}

// Offset of an entry's data: its local header is 30 bytes plus name and
// extra field.
qsizetype DataOffset(const QByteArray& zip, const QByteArray& name)
{
    // Each local file header starts with this signature; scanning on from 4 past a match finds the
    // next, and data bytes that happen to match are passed over unless a matching name follows.
    const QByteArray signature("PK\x03\x04", 4);
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
        // Name and extra field lengths are little-endian 16-bit fields at offsets 26 and 28 of the
        // local header.
        const int nameLength = uint8_t(zip[at + 26]) | uint8_t(zip[at + 27]) << 8;
        const int extraLength = uint8_t(zip[at + 28]) | uint8_t(zip[at + 29]) << 8;
        if (zip.mid(at + 30, nameLength) == name)
            return at + 30 + nameLength + extraLength;
    }
    return -1;
}

TEST(ZipArchive, DamagedDataGivesErrors)
{
    const QByteArray bytes = BuildArchive(SampleEntries());
    for (const char* name : {"readme.txt", "data/noise.bin", "data/words.txt"}) {
        const qsizetype at = DataOffset(bytes, name);
        ASSERT_GT(at, 0) << name;
        QByteArray damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[at + 100 + k] = char(damaged[at + 100 + k] ^ 0xA5);
        QString error;
        const platform::ZipArchive zip = platform::ZipArchive::openBytes(damaged, &error);
        ASSERT_TRUE(zip.isOpen()) << error.toStdString();
        EXPECT_TRUE(zip.read(QString::fromUtf8(name), &error).isEmpty()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        // The other entries still read.
        EXPECT_EQ(zip.read(QStringLiteral("ünïcode.txt")), QByteArray("x"));
    }
}

TEST(ZipArchive, DamagedArchivesDoNotOpen)
{
    const QByteArray bytes = BuildArchive(SampleEntries());
    // Half the archive, the archive without its last 10 bytes so the end record is cut, random
    // bytes, no bytes, and an end-of-central-directory signature followed by noise.
    std::vector<QByteArray> bad = {bytes.left(bytes.size() / 2), bytes.left(bytes.size() - 10), Noise(4096, 9),
                                   QByteArray(), QByteArray("PK\x05\x06", 4) + Noise(40, 4)};
    // Central directory claiming more entries than it holds.
    QByteArray lying = bytes;
    // The end-of-central-directory record is the last one carrying this signature.
    const qsizetype end = lying.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GT(end, 0);
    // Offset 10 of that record holds the total entry count; setting its low byte to 200 claims far
    // more than the six present.
    lying[end + 10] = char(200);
    bad.push_back(lying);
    for (size_t i = 0; i < bad.size(); ++i) {
        QString error;
        const platform::ZipArchive zip = platform::ZipArchive::openBytes(bad[i], &error);
        EXPECT_FALSE(zip.isOpen()) << i;
        EXPECT_FALSE(error.isEmpty()) << i;
        // Reading from an archive that failed to open gives nothing.
        EXPECT_TRUE(zip.read(QStringLiteral("readme.txt")).isEmpty());
    }
}

TEST(ZipArchive, DeclaredSizesThatLieAreCaught)
{
    // Central directory and local header both claim a size other than the
    // stored data's.
    const QByteArray bytes = BuildArchive({{"a.txt", Text(3000), false, false}, {"b.txt", "bee", false, false}});
    // 2000 is below the stored 3000 bytes, 4000 above, and the last is 400 MiB; a.txt is stored,
    // so its compressed size stays 3000 in every case.
    for (const uint32_t claimed : {2000u, 4000u, 400u * 1024 * 1024}) {
        QByteArray forged = bytes;
        auto patch = [&](qsizetype at) {
            for (int k = 0; k < 4; ++k)
                forged[at + k] = char((claimed >> (8 * k)) & 0xFF);
        };
        // a.txt was added first, so the first local header and the first central directory header
        // are its own.
        const qsizetype local = forged.indexOf(QByteArray("PK\x03\x04", 4));
        const qsizetype central = forged.indexOf(QByteArray("PK\x01\x02", 4));
        ASSERT_GE(local, 0);
        ASSERT_GT(central, 0);
        patch(local + 22);   // uncompressed size
        patch(central + 24); // uncompressed size
        QString error;
        const platform::ZipArchive zip = platform::ZipArchive::openBytes(forged, &error);
        // Either outcome passes, but an archive that does open must not hand out a.txt under the
        // forged size.
        if (!zip.isOpen())
            continue; // refusing the whole archive is fine too
        EXPECT_TRUE(zip.read(QStringLiteral("a.txt"), &error).isEmpty()) << claimed;
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
