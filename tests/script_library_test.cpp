// The built-in script library, importing and saving scripts, and the
// insert palette's lines.
#include "platform/embedded.h"
#include "scripting/script_example.h"
#include "scripting/script_library.h"
#include "scripting/script_palette.h"
#include "scripting/script_parser.h"
#include "scripting/script_text.h"
#include "stored_zip.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList Lines(const QString& text)
{
    // QString(text) makes a mutable copy for replace. CRLF becomes LF before splitting.
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    // A trailing line end leaves one empty last element. Dropping it makes texts with and without
    // a final newline compare equal.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ScriptLibrary, BuiltInScriptsListInOrderWithBlanksInTheirNames)
{
    // The expected order is alphabetical, and the names keep their spaces.
    const std::vector<pq::ScriptEntry> scripts = pq::LoadBuiltInScripts();
    const QStringList expected = {"Circles with contours", "Comic book",   "Enhanced ColorPencilSketch",
                                  "Enhanced Watercolor",   "Mosaic with contours", "Paint on sketch",
                                  "Pencil blend",          "Photo Enhancer", "Pseudo HDR",
                                  "Super Pastel",          "Super Smooth", "Triangles with contours",
                                  "Triple Watercolor"};
    QStringList names;
    for (const pq::ScriptEntry& entry : scripts) {
        names << entry.name;
        EXPECT_TRUE(entry.builtIn);
    }
    EXPECT_EQ(names, expected);
}

TEST(ScriptLibrary, EveryBuiltInScriptParsesAndExplainsItself)
{
    for (const pq::ScriptEntry& entry : pq::LoadBuiltInScripts()) {
        const pq::ParsedScript parsed = pq::ParseScriptText(entry.text);
        // Each built-in must parse, hold at least two commands and open with a comment line.
        EXPECT_TRUE(parsed.ok()) << entry.name.toStdString() << ": " << parsed.errors.join("; ").toStdString();
        EXPECT_GE(parsed.commands.size(), 2u) << entry.name.toStdString();
        EXPECT_TRUE(entry.text.startsWith(u'#')) << entry.name.toStdString();
    }
}

TEST(ScriptLibrary, ContourScriptsSwitchContoursOn)
{
    for (const pq::ScriptEntry& entry : pq::LoadBuiltInScripts()) {
        // Scripts are picked by their name suffix.
        if (!entry.name.endsWith("with contours"))
            continue;
        const pq::ParsedScript parsed = pq::ParseScriptText(entry.text);
        ASSERT_FALSE(parsed.commands.empty());
        const pq::ScriptCommand& first = parsed.commands.front();
        EXPECT_EQ(first.kind, pq::ScriptCommandKind::Contour) << entry.name.toStdString();
        // The first command must be CONTOUR with p1 set to 1, the value the test takes as on.
        EXPECT_EQ(first.p1, 1);
    }
}

TEST(ScriptLibrary, ArchiveMembersAreDeflated)
{
    // The embedded script archive, whose 13 entries match the 13 built-in names listed above.
    const QByteArray bytes = platform::EmbeddedResource("PASTELLOQUIN_SCRIPTS");
    ASSERT_FALSE(bytes.isEmpty());
    zip_error_t error;
    zip_error_init(&error);
    // freep 0 leaves the buffer owned by bytes, which outlives the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    ASSERT_NE(source, nullptr);
    // On success the archive owns source, and zip_close releases it.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 13);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &stat), 0);
        // Every member is compressed with deflate rather than stored.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    }
    // The archive was opened read-only, so closing it writes nothing.
    zip_close(archive);
    zip_error_fini(&error);
}

TEST(ScriptExample, ResetVersionLineByLine)
{
    const QStringList expected = {"# Pastelloquin Example Script",
                                  "# Lines starting with # are comments",
                                  "####################################",
                                  "",
                                  "#Start from the source image",
                                  "RESET",
                                  "EFFECT Watercolor 30 40 40 100 20",
                                  "SAVE myslot",
                                  "RESET",
                                  "EFFECT Watercolor2 90 20 55 20 55",
                                  "BLEND myslot 50",
                                  "SAVE myslot",
                                  "NOCLEAR",
                                  "EFFECT WatercolorSplashes 10 70 10 50 80",
                                  "BLEND myslot 70",
                                  "EFFECT Adjustments 55 52 55 15 52",
                                  "FONT Georgia 24 italic #AAFFFFFF",
                                  "TEXT 99% 99% 'Pastelloquin' shadow=on",
                                  "FRAME brushstrokes 20 #FFFFFFFF",
                                  "TEXTURE #2 30 1"};
    // The lines must match exactly and must also parse as one script.
    EXPECT_EQ(pq::ExampleScriptLines(), expected);
    EXPECT_TRUE(pq::ParseScript(expected).ok());
}

TEST(ScriptExample, CreationVersionIsTripleWatercolor)
{
    QStringList expected = pq::ExampleScriptLines();
    // Drops the three header lines of the reset version.
    expected.erase(expected.begin(), expected.begin() + 3);
    const QStringList header = {"######################################", "###   Pastelloquin Example Script  ###",
                                "###     Triple Watercolor Script   ###", "# Lines starting with # are comments #",
                                "######################################"};
    // Prepending from the back keeps the header in its own order.
    for (int i = int(header.size()) - 1; i >= 0; --i)
        expected.prepend(header[i]);
    // The creation version adds a RESET before NOCLEAR: 20 - 3 + 5 + 1 gives 23 lines.
    expected.insert(expected.indexOf("NOCLEAR"), "RESET");
    EXPECT_EQ(expected.size(), 23);
    // Lines() removes CRLF and a final line end, so only the content is compared.
    EXPECT_EQ(Lines(pq::StartupScriptText()), expected);
}

class ScriptImport : public ::testing::Test {
protected:
    // The ASSERT stops the test when the temporary directory could not be made. The directory is
    // removed along with the fixture.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ScriptImport, SaveAsThenImportKeepsCyrillicAndJapaneseText)
{
    const QString text = QString::fromUtf8("RESET\nTEXT 50% 50% 'Привет мир'\nTEXT 10 10 \"こんにちは\"\n");
    // The entry name comes from the file name, with the extension dropped and underscores turned
    // into spaces.
    ASSERT_TRUE(pq::WriteScriptFile(path("My_Script.pqs"), text));
    const std::vector<pq::ScriptEntry> entries = pq::ImportScriptFiles({path("My_Script.pqs")}).scripts;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "My Script");
    EXPECT_FALSE(entries[0].builtIn);
    // Compared line by line, since saving writes CRLF.
    EXPECT_EQ(Lines(entries[0].text), Lines(text));
    const pq::ParsedScript parsed = pq::ParseScriptText(entries[0].text);
    ASSERT_EQ(parsed.commands.size(), 3u);
    // The quoted Cyrillic and Japanese texts come back unchanged from the second and third
    // commands.
    EXPECT_EQ(parsed.commands[1].textString(), QString::fromUtf8("Привет мир"));
    EXPECT_EQ(parsed.commands[2].textString(), QString::fromUtf8("こんにちは"));
}

TEST_F(ScriptImport, SaveWritesCrLfUtf8WithoutMarkAndReportsWriteErrors)
{
    ASSERT_TRUE(pq::WriteScriptFile(path("a.pqs"), QString::fromUtf8("RESET\nTEXT 1 1 é")));
    QFile file(path("a.pqs"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // UTF-8 without a byte order mark, with every line ending in CRLF, including a final one the
    // text lacked.
    EXPECT_EQ(file.readAll(), QByteArray("RESET\r\nTEXT 1 1 \xC3\xA9\r\n"));
    QString error;
    // A missing folder makes the write fail and fills error.
    EXPECT_FALSE(pq::WriteScriptFile(path("missing/folder/b.pqs"), "RESET", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ScriptImport, Windows1252FileImportsCorrectly)
{
    // 0xE9 followed by a quote is not valid UTF-8, so the import is expected to read the file as
    // Windows-1252, where that byte is é.
    ASSERT_TRUE(WriteBytes(path("cafe.txt"), QByteArray("TEXT 1 1 'caf\xE9'\r\n")));
    const std::vector<pq::ScriptEntry> entries = pq::ImportScriptFiles({path("cafe.txt")}).scripts;
    ASSERT_EQ(entries.size(), 1u);
    // The .txt extension is dropped as well.
    EXPECT_EQ(entries[0].name, "cafe");
    EXPECT_EQ(pq::ParseScriptText(entries[0].text).commands.at(0).textString(), QString::fromUtf8("café"));
}

TEST_F(ScriptImport, ZipMembersInOrderAndOnlyScripts)
{
    ASSERT_TRUE(WriteBytes(path("set.ZIP"), testzip::StoredZip({{"b/Second_one.pqs", "RESET"},
                                                                 {"notes.txt", "hello"},
                                                                 {"A.PQS", "SWAP"}})));
    // Archive order is kept, the folder part of a member's path is dropped and notes.txt is passed
    // over. The .ZIP and .PQS extensions match regardless of case.
    const std::vector<pq::ScriptEntry> entries = pq::ImportScriptFiles({path("set.ZIP")}).scripts;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Second one");
    EXPECT_EQ(entries[0].text, "RESET");
    EXPECT_EQ(entries[1].name, "A");
}

TEST_F(ScriptImport, ZipWithoutScriptsAddsNothing)
{
    ASSERT_TRUE(WriteBytes(path("none.zip"), testzip::StoredZip({{"readme.txt", "x"}})));
    ASSERT_TRUE(WriteBytes(path("broken.zip"), "PK not a zip"));
    // none.zip holds no script and is not reported. The broken archive and the missing file are
    // named with their reasons, in the order given.
    const pq::ScriptImport taken = pq::ImportScriptFiles({path("none.zip"), path("broken.zip"), path("absent.pqs")});
    EXPECT_TRUE(taken.scripts.empty());
    // An archive without scripts leaves nothing out; what cannot be read is named.
    ASSERT_EQ(taken.skipped.size(), 2);
    EXPECT_TRUE(taken.skipped[0].startsWith("broken.zip: not read: not a valid zip archive"))
        << taken.skipped[0].toStdString();
    EXPECT_TRUE(taken.skipped[1].startsWith("absent.pqs: not read: cannot open")) << taken.skipped[1].toStdString();
}

namespace {

// A zip archive of deflated members, written by libzip.
bool WriteDeflatedZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at path.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : members) {
        // freep 0 makes the source read data in place, which stays alive in members until
        // zip_close writes the archive.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // The source is freed here only when adding failed, because after a successful
        // zip_file_add the archive owns it.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            // zip_discard closes without writing, so no archive file is produced.
            zip_discard(archive);
            return false;
        }
    }
    // Members are compressed and written here, and a failure at this step still returns false.
    return zip_close(archive) == 0;
}

// A script of exactly the largest size a script file may have, in lines a
// script may have.
QByteArray LargestScript()
{
    // 255 letters plus a line end make 256 bytes. With the 16777216-byte limit implied by the
    // 16777217 error below, that gives 65536 lines, well within the line-count and line-length
    // limits.
    const QByteArray line = QByteArray(255, 'R') + '\n';
    // The test asserts that this division is exact, so the result is exactly the limit.
    return line.repeated(qsizetype(pq::kMaxScriptFileBytes / line.size()));
}

std::vector<std::pair<QString, QByteArray>> NumberedScripts(int count)
{
    std::vector<std::pair<QString, QByteArray>> members;
    for (int i = 0; i < count; ++i)
        members.emplace_back(QStringLiteral("s%1.pqs").arg(i, 4, 10, QLatin1Char('0')), "RESET");
    return members;
}

} // namespace

TEST_F(ScriptImport, OneImportGivesAtMostItsScriptLimitWhateverTheFiles)
{
    // 600 from a.zip, 399 from b.zip, none from none.zip and one from one.pqs make exactly 1000.
    const std::vector<std::pair<QString, QByteArray>> members = NumberedScripts(600);
    ASSERT_TRUE(WriteBytes(path("a.zip"), testzip::StoredZip(members)));
    ASSERT_TRUE(WriteBytes(path("b.zip"), testzip::StoredZip({members.begin(), members.begin() + 399})));
    ASSERT_TRUE(WriteBytes(path("none.zip"), testzip::StoredZip({{"notes.txt", "not a script, not counted"}})));
    ASSERT_TRUE(WriteBytes(path("one.pqs"), "SWAP"));
    // Exactly the limit, from archives and a file.
    pq::ScriptImport taken = pq::ImportScriptFiles({path("a.zip"), path("b.zip"), path("none.zip"), path("one.pqs")});
    EXPECT_EQ(taken.scripts.size(), size_t(pq::kMaxImportScripts));
    EXPECT_TRUE(taken.skipped.isEmpty()) << taken.skipped.join('\n').toStdString();

    // One more script anywhere is left out, and so is all that follows it.
    taken = pq::ImportScriptFiles({path("a.zip"), path("b.zip"), path("one.pqs"), path("one.pqs"), path("none.zip"),
                                   path("a.zip")});
    ASSERT_EQ(taken.scripts.size(), size_t(pq::kMaxImportScripts));
    EXPECT_EQ(taken.scripts.back().name, "one");
    EXPECT_EQ(taken.skipped,
              (QStringList{"one.pqs: not read: the chosen files hold more than 1000 scripts",
                           "a.zip: 600 script(s) skipped: the chosen files hold more than 1000 scripts"}));
    // 600 plus 600: the second archive gives 400 and reports the other 200.
    taken = pq::ImportScriptFiles({path("a.zip"), path("a.zip")});
    ASSERT_EQ(taken.scripts.size(), size_t(pq::kMaxImportScripts));
    EXPECT_EQ(taken.skipped,
              QStringList{"a.zip: 200 script(s) skipped: the chosen files hold more than 1000 scripts"});
}

TEST_F(ScriptImport, OneImportGivesAtMostItsScriptBytesWhateverTheFiles)
{
    // Two scripts of the largest size fill the budget exactly, one archive
    // or several.
    const QByteArray largest = LargestScript();
    ASSERT_EQ(largest.size(), pq::kMaxScriptFileBytes);
    ASSERT_EQ(2 * pq::kMaxScriptFileBytes, pq::kMaxImportScriptBytes);
    // big.bin is no script and costs nothing, so a.pqs and b.pqs together fill the budget.
    ASSERT_TRUE(WriteDeflatedZip(path("full.zip"), {{"a.pqs", largest}, {"big.bin", largest}, {"b.pqs", largest}}));
    ASSERT_TRUE(WriteDeflatedZip(path("half.zip"), {{"a.pqs", largest}}));
    pq::ScriptImport taken = pq::ImportScriptFiles({path("full.zip")});
    ASSERT_EQ(taken.scripts.size(), 2u);
    EXPECT_EQ(taken.scripts[1].text.size(), largest.size());
    EXPECT_TRUE(taken.skipped.isEmpty()) << taken.skipped.join('\n').toStdString();
    // Two archives of one largest script each fill it the same way.
    taken = pq::ImportScriptFiles({path("half.zip"), path("half.zip")});
    EXPECT_EQ(taken.scripts.size(), 2u);
    EXPECT_TRUE(taken.skipped.isEmpty()) << taken.skipped.join('\n').toStdString();

    // A byte more ends the import: archives of a whole budget each give one
    // budget together.
    ASSERT_TRUE(WriteBytes(path("r.pqs"), "R"));
    // full.zip spends the whole budget. r.pqs, a single byte, is not read, and every script after
    // it, in half.zip and full.zip again, is reported as skipped.
    taken = pq::ImportScriptFiles({path("full.zip"), path("r.pqs"), path("half.zip"), path("full.zip")});
    ASSERT_EQ(taken.scripts.size(), 2u);
    EXPECT_EQ(taken.skipped,
              (QStringList{"r.pqs: not read: the chosen files hold more than 32 MB of scripts",
                           "half.zip: 1 script(s) skipped: the chosen files hold more than 32 MB of scripts",
                           "full.zip: 2 script(s) skipped: the chosen files hold more than 32 MB of scripts"}));
    ASSERT_TRUE(WriteDeflatedZip(path("over.zip"), {{"a.pqs", largest}, {"b.pqs", largest}, {"c.pqs", "R"},
                                                    {"d.pqs", "R"}}));
    // half.zip's script and over.zip's first fill the budget, so over.zip's other three are
    // skipped, even the one-byte ones.
    taken = pq::ImportScriptFiles({path("half.zip"), path("over.zip")});
    ASSERT_EQ(taken.scripts.size(), 2u);
    EXPECT_EQ(taken.skipped,
              QStringList{"over.zip: 3 script(s) skipped: the chosen files hold more than 32 MB of scripts"});
}

TEST_F(ScriptImport, AFileTooLargeForAScriptLeavesTheBudgetToTheOthers)
{
    // One byte over a script's limit, so it fails on its own and spends none of the budget.
    ASSERT_TRUE(WriteBytes(path("huge.pqs"), LargestScript() + 'R'));
    ASSERT_TRUE(WriteDeflatedZip(path("full.zip"), {{"a.pqs", LargestScript()}, {"b.pqs", LargestScript()}}));
    pq::ScriptImport taken = pq::ImportScriptFiles({path("huge.pqs"), path("full.zip")});
    EXPECT_EQ(taken.scripts.size(), 2u);
    ASSERT_EQ(taken.skipped.size(), 1);
    EXPECT_TRUE(taken.skipped[0].contains("is too large")) << taken.skipped[0].toStdString();

    // After half the budget the file is larger than what is left, and still
    // only itself is left out: the scripts after it are taken.
    ASSERT_TRUE(WriteDeflatedZip(path("half.zip"), {{"a.pqs", LargestScript()}}));
    ASSERT_TRUE(WriteBytes(path("last.pqs"), "SWAP"));
    // After half.zip only half the budget remains, less than huge.pqs. Its reason is still that
    // the file is too large, and last.pqs still comes in.
    taken = pq::ImportScriptFiles({path("half.zip"), path("huge.pqs"), path("last.pqs")});
    ASSERT_EQ(taken.scripts.size(), 2u);
    EXPECT_EQ(taken.scripts[1].name, "last");
    ASSERT_EQ(taken.skipped.size(), 1) << taken.skipped.join('\n').toStdString();
    EXPECT_TRUE(taken.skipped[0].startsWith("huge.pqs: not read: ")) << taken.skipped[0].toStdString();
    EXPECT_TRUE(taken.skipped[0].contains("is too large")) << taken.skipped[0].toStdString();
}

TEST_F(ScriptImport, AnArchiveFileLargerThanTheBudgetIsNotRead)
{
    // Builds a stored archive of exactly size bytes. It measures the archive with an empty pad
    // member and fills the pad with the difference, since a stored member grows by one byte per
    // data byte.
    const auto padded = [](qint64 size) {
        const std::vector<std::pair<QString, QByteArray>> bare{{"a.pqs", "RESET"}, {"pad.bin", {}}};
        const qint64 pad = size - testzip::StoredZip(bare).size();
        return testzip::StoredZip({{"a.pqs", "RESET"}, {"pad.bin", QByteArray(qsizetype(pad), '\0')}});
    };
    // An archive of exactly kMaxScriptArchiveBytes is read; one byte more is refused without being
    // read.
    ASSERT_TRUE(WriteBytes(path("full.zip"), padded(pq::kMaxScriptArchiveBytes)));
    ASSERT_EQ(QFileInfo(path("full.zip")).size(), pq::kMaxScriptArchiveBytes);
    pq::ScriptImport taken = pq::ImportScriptFiles({path("full.zip")});
    EXPECT_EQ(taken.scripts.size(), 1u);
    EXPECT_TRUE(taken.skipped.isEmpty()) << taken.skipped.join('\n').toStdString();

    ASSERT_TRUE(WriteBytes(path("over.zip"), padded(pq::kMaxScriptArchiveBytes + 1)));
    taken = pq::ImportScriptFiles({path("over.zip")});
    EXPECT_TRUE(taken.scripts.empty());
    // The archive limit appears in the message as 32 MB.
    EXPECT_EQ(taken.skipped, QStringList{"over.zip: not read: the archive is larger than 32 MB"});
}

namespace {

// `data` as a raw deflate stream.
QByteArray Deflated(const QByteArray& data)
{
    z_stream z{};
    // windowBits -15 gives a raw deflate stream with no zlib header or trailer, the form zip
    // members hold.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound leaves room for the whole output, so a single Z_FINISH call can complete.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // A stream that did not finish yields an empty array.
    out.resize(done ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return out;
}

testzip::RawMember DeflatedMember(const QString& name, const QByteArray& data)
{
    // The CRC and size describe the uncompressed data, as zip headers record them. Method 8 is
    // zip's deflate.
    const auto crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    return {name, Deflated(data), 8, crc, uint32_t(data.size())};
}

// Members whose reading fails, each its own way, and how the failure reads.
std::vector<std::pair<testzip::RawMember, QString>> UnreadableMembers()
{
    testzip::RawMember damaged = testzip::Stored("damaged.pqs", "RESET");
    // Flipping the low bit breaks only the CRC, which is found once the data has been read.
    damaged.crc ^= 1;
    // A megabyte of zeros whose headers say a gigabyte, as a zip bomb's do.
    testzip::RawMember bomb = DeflatedMember("bomb.pqs", QByteArray(1 << 20, '\0'));
    // The header claims 1073741824 bytes, so the member is refused with that stated size in its
    // message.
    bomb.size = 1u << 30;
    testzip::RawMember imploded = testzip::Stored("imploded.pqs", "RESET");
    // Zip method 6, implode, which the reader reports as unsupported.
    imploded.method = 6;
    testzip::RawMember garbled = DeflatedMember("garbled.pqs", "RESET RESET RESET");
    // Overwriting the compressed bytes with 0xFF leaves no valid deflate stream. Only the start of
    // this failure's message is fixed, so its reason stops at "corrupt entry: ".
    garbled.bytes.fill('\xFF');
    return {{damaged, "cannot be read: corrupt entry: CRC error"},
            {bomb, "cannot be read: entry is too large (1073741824 bytes)"},
            {imploded, "cannot be read: cannot open entry: Compression method not supported"},
            {garbled, "cannot be read: corrupt entry: "}};
}

QStringList Names(const pq::ScriptImport& taken)
{
    QStringList names;
    for (const pq::ScriptEntry& entry : taken.scripts)
        names << entry.name;
    return names;
}

} // namespace

TEST_F(ScriptImport, AMemberThatCannotBeReadIsNamedAndTheOthersComeIn)
{
    for (const auto& [bad, why] : UnreadableMembers()) {
        // The bad member goes first, between a and b, or last of the four.
        for (const size_t at : {0, 1, 3}) { // first, in the middle, last
            SCOPED_TRACE(bad.name.toStdString() + " at " + std::to_string(at));
            std::vector<testzip::RawMember> members = {testzip::Stored("a.pqs", "RESET"),
                                                       testzip::Stored("b.pqs", "SWAP"),
                                                       testzip::Stored("c.pqs", "CLEAR")};
            members.insert(members.begin() + qsizetype(at), bad);
            ASSERT_TRUE(WriteBytes(path("set.zip"), testzip::RawZip(members)));
            const pq::ScriptImport taken = pq::ImportScriptFiles({path("set.zip")});
            EXPECT_EQ(Names(taken), (QStringList{"a", "b", "c"}));
            ASSERT_EQ(taken.skipped.size(), 1);
            // The skip line names the archive, then the member, then the reason.
            EXPECT_TRUE(taken.skipped[0].startsWith("set.zip: " + bad.name + ": " + why))
                << taken.skipped[0].toStdString();
        }
    }
}

TEST_F(ScriptImport, AZipBombIsNamedAndTheScriptsAfterItComeIn)
{
    // The bomb member is followed by 50 scripts.
    std::vector<testzip::RawMember> members = {UnreadableMembers()[1].first};
    for (const auto& [name, data] : NumberedScripts(50))
        members.push_back(testzip::Stored(name, data));
    ASSERT_TRUE(WriteBytes(path("bomb.zip"), testzip::RawZip(members)));
    // Zeros just past a script's size, deflated as they are.
    members[0] = DeflatedMember("zeros.pqs", QByteArray(qsizetype(pq::kMaxScriptFileBytes) + 1, '\0'));
    ASSERT_TRUE(WriteBytes(path("zeros.zip"), testzip::RawZip(members)));
    const pq::ScriptImport taken = pq::ImportScriptFiles({path("bomb.zip"), path("zeros.zip")});
    // Both archives' 50 scripts each come in despite the bad first member.
    EXPECT_EQ(taken.scripts.size(), 100u);
    EXPECT_EQ(taken.skipped, (QStringList{"bomb.zip: bomb.pqs: cannot be read: entry is too large (1073741824 bytes)",
                                          "zeros.zip: zeros.pqs: cannot be read: entry is too large (16777217 bytes)"}));
}

namespace {

// `count` lines of one letter, ended in turn by each way a line can end.
QString LinesEndedEveryWay(qsizetype count)
{
    const QString ends[] = {"\n", "\r\n", "\r", QString(QChar::ParagraphSeparator)};
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += u'R' + ends[i % 4];
    return text;
}

} // namespace

TEST_F(ScriptImport, AFileOrMemberOfLinesTooManyOrTooLongIsNoScript)
{
    // Exactly kMaxScriptLines (100000) lines. Appending "R" adds one line more.
    const QByteArray most = LinesEndedEveryWay(pq::kMaxScriptLines).toUtf8();
    // The middle line is exactly kMaxScriptLineLength (10000) characters. Inserting at index 7,
    // just past "RESET\r\n", makes it one longer.
    const QByteArray longest = "RESET\r\n" + QByteArray(qsizetype(pq::kMaxScriptLineLength), 'R') + "\nSWAP";
    const std::vector<std::pair<QString, QByteArray>> texts = {
        {"most.pqs", most},
        {"more.pqs", most + "R"},
        {"longest.pqs", longest},
        {"longer.pqs", QByteArray(longest).insert(7, 'R')},
    };
    for (const auto& [name, bytes] : texts)
        ASSERT_TRUE(WriteBytes(path(name), bytes));
    // The same four texts as deflated members, so archives meet the same limits as files.
    ASSERT_TRUE(WriteDeflatedZip(path("lines.zip"), texts));
    const pq::ScriptImport taken = pq::ImportScriptFiles(
        {path("most.pqs"), path("more.pqs"), path("longest.pqs"), path("longer.pqs"), path("lines.zip")});
    // Each accepted text appears twice, once as a file and once as a member.
    EXPECT_EQ(Names(taken), (QStringList{"most", "longest", "most", "longest"}));
    EXPECT_EQ(taken.skipped,
              (QStringList{"more.pqs: too many lines to be a script (more than 100000)",
                           "longer.pqs: a line too long to be a script (more than 10000 characters)",
                           "lines.zip: more.pqs: too many lines to be a script (more than 100000)",
                           "lines.zip: longer.pqs: a line too long to be a script (more than 10000 characters)"}));
}

TEST_F(ScriptImport, ReadingWhatIsRefusedHasALimitOfItsOwn)
{
    // Members that fail only at their end cost their whole size to read;
    // seven of them and a file of empty lines cost the limit exactly.
    ASSERT_EQ(8 * pq::kMaxScriptFileBytes, pq::kMaxImportRefusedBytes);
    // Zeros of the full script size, deflated, with a broken CRC, so the reader inflates all of it
    // before refusing.
    testzip::RawMember damaged = DeflatedMember("d.pqs", QByteArray(qsizetype(pq::kMaxScriptFileBytes), '\0'));
    damaged.crc ^= 1;
    std::vector<testzip::RawMember> members;
    for (int i = 0; i < 7; ++i) {
        members.push_back(damaged);
        members.back().name = QStringLiteral("d%1.pqs").arg(i);
    }
    members.push_back(testzip::Stored("good.pqs", "RESET"));
    ASSERT_TRUE(WriteBytes(path("damaged.zip"), testzip::RawZip(members)));
    // This many newlines stay within the byte limit but exceed 100000 lines, and reading them also
    // costs the full size.
    ASSERT_TRUE(WriteBytes(path("empty lines.txt"), QByteArray(qsizetype(pq::kMaxScriptFileBytes), '\n')));
    ASSERT_TRUE(WriteBytes(path("late.zip"), testzip::StoredZip({{"late.pqs", "SWAP"}})));
    ASSERT_TRUE(WriteBytes(path("r.pqs"), "RESET"));
    pq::ScriptImport taken =
        pq::ImportScriptFiles({path("damaged.zip"), path("empty lines.txt"), path("late.zip"), path("r.pqs")});
    // Seven damaged members and the empty-lines file reach the refused limit exactly, so the
    // scripts after them still come in.
    EXPECT_EQ(Names(taken), (QStringList{"good", "late", "r"}));
    ASSERT_EQ(taken.skipped.size(), 8);
    EXPECT_EQ(taken.skipped.last(), "empty lines.txt: too many lines to be a script (more than 100000)");

    // A byte more ends the import.
    testzip::RawMember tiny = testzip::Stored("tiny.pqs", "R");
    tiny.crc ^= 1;
    // One byte of broken data more than the full refused budget.
    ASSERT_TRUE(WriteBytes(path("tiny.zip"), testzip::RawZip({tiny, testzip::Stored("after.pqs", "CLEAR")})));
    taken = pq::ImportScriptFiles(
        {path("damaged.zip"), path("empty lines.txt"), path("tiny.zip"), path("late.zip"), path("r.pqs")});
    EXPECT_EQ(Names(taken), QStringList{"good"});
    ASSERT_EQ(taken.skipped.size(), 12);
    // tiny.pqs is reported with its own error. After that, after.pqs, late.zip and r.pqs are left
    // out as over the refused limit.
    EXPECT_EQ(taken.skipped.mid(8),
              (QStringList{"tiny.zip: tiny.pqs: cannot be read: corrupt entry: CRC error",
                           "tiny.zip: 1 script(s) skipped: the chosen files hold more than 128 MB of refused scripts",
                           "late.zip: 1 script(s) skipped: the chosen files hold more than 128 MB of refused scripts",
                           "r.pqs: not read: the chosen files hold more than 128 MB of refused scripts"}));
}

TEST_F(ScriptImport, SameFileTwiceGivesTwoEntries)
{
    ASSERT_TRUE(WriteBytes(path("x"), "RESET"));
    const std::vector<pq::ScriptEntry> entries = pq::ImportScriptFiles({path("x"), path("x")}).scripts;
    // Entries are not merged by path: each copy gives its own entry with the same name.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "x");
    EXPECT_EQ(entries[1].name, "x");
}

TEST(ScriptPalette, FixedLines)
{
    EXPECT_EQ(pq::InsertSaveLine(), "SAVE myslot");
    EXPECT_EQ(pq::InsertLoadLine(), "LOAD myslot");
    EXPECT_EQ(pq::InsertResizeLine(), "RESIZE 1920 1080");
    EXPECT_EQ(pq::InsertTextLine(), "TEXT 50% 50% \"Pastelloquin\"");
    EXPECT_EQ(pq::InsertFontLine(), "FONT Arial 48 bold #FFFFFFFF");
    // The normal mode is left off the line, and any other mode follows the strength.
    EXPECT_EQ(pq::InsertBlendLine("normal"), "BLEND myslot 50");
    EXPECT_EQ(pq::InsertBlendLine("multiply"), "BLEND myslot 50 multiply");
}

TEST(ScriptPalette, EffectLinesWithTheLUTFile)
{
    pq::InsertChoices c;
    // With default choices the line is effect 100 with all five parameters at 50.
    EXPECT_EQ(pq::InsertEffectLines(c), QStringList{"EFFECT 100 50 50 50 50 50"});
    c.effectNumber = 300;
    c.p[0] = 30;
    c.p[4] = 7;
    EXPECT_EQ(pq::InsertEffectLines(c), QStringList{"EFFECT 300 30 50 50 50 7"});
    c.effectNumber = 404;
    // Effect 404's lines start with a LUT_FILE line, showing a placeholder path when none is
    // chosen.
    EXPECT_EQ(pq::InsertEffectLines(c).value(0), "LUT_FILE C:\\path\\to\\your.cube");
    c.lutFilePath = "/luts/film.cube";
    EXPECT_EQ(pq::InsertEffectLines(c).value(0), "LUT_FILE /luts/film.cube");
    c.lutFilePath = "/my luts/film.cube";
    // A path with a space is quoted, so it parses as one argument.
    EXPECT_EQ(pq::InsertEffectLines(c),
              (QStringList{"LUT_FILE \"/my luts/film.cube\"", "EFFECT 404 30 50 50 50 7"}));
    // Every line parses back.
    EXPECT_TRUE(pq::ParseScript(pq::InsertEffectLines(c)).ok());
}

TEST(ScriptPalette, TextureFrameAndContourLinesFollowTheChoices)
{
    pq::InsertChoices c;
    c.textureNumber = 2;
    c.textureStrength = 40;
    c.textureScale = 1.5;
    // Number, strength and scale, in that order.
    EXPECT_EQ(pq::InsertTextureLine(c), "TEXTURE #2 40 1.5");
    c.textureStrength = -1;
    // A negative strength leaves just the bare command.
    EXPECT_EQ(pq::InsertTextureLine(c), "TEXTURE");
    c.frameNumber = 3;
    c.frameSize = 25;
    c.frameColor = 0xFF10A0ff;
    // The colour is written as upper-case hex, whatever case the constant used.
    EXPECT_EQ(pq::InsertFrameLine(c), "FRAME #3 25 #FF10A0FF");
    EXPECT_EQ(pq::InsertBrushstrokesFrameLine(c), "FRAME brushstrokes 25 #FF10A0FF");
    c.frameSize = -1;
    EXPECT_EQ(pq::InsertFrameLine(c), "FRAME");
    // A negative size gives the brushstrokes frame size 60 and no colour.
    EXPECT_EQ(pq::InsertBrushstrokesFrameLine(c), "FRAME brushstrokes 60");
    c.contourColor = 0x80000000;
    EXPECT_EQ(pq::InsertContourOnLine(c), "CONTOUR ON #80000000");
}

TEST(ScriptPalette, InsertLineGoesAfterTheCaretLine)
{
    QStringList lines = {"RESET", "SWAP"};
    // Returns the index the line went to, just after the caret line.
    EXPECT_EQ(pq::InsertLineAfter(lines, 0, "SAVE myslot"), 1);
    EXPECT_EQ(lines, (QStringList{"RESET", "SAVE myslot", "SWAP"}));
    // A caret line past the end appends.
    EXPECT_EQ(pq::InsertLineAfter(lines, 9, "CLEAR"), 3);
    EXPECT_EQ(lines.last(), "CLEAR");
    QStringList empty;
    // An empty list takes the line at index 0.
    EXPECT_EQ(pq::InsertLineAfter(empty, 0, "RESET"), 0);
}
