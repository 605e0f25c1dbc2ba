// The parameter file (.pqk): its exact format, the reader's rules and its
// safety against files that are not parameter files.
#include "file_size_limit.h"
#include "platform/random.h"
#include "workspace/parameter_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using pq::EffectParameters;
using pq::ParameterTable;

// Compares only the five values and the five captions at keys 1 to 5, and stops at the first
// mismatch; no other field of EffectParameters takes part.
bool SameEntry(const EffectParameters& a, const EffectParameters& b)
{
    for (int k = 1; k <= 5; ++k)
        if (a.value(k) != b.value(k) || a.name(k) != b.name(k))
            return false;
    return true;
}

// Index of the first entry that differs, or -1.
int FirstDifference(const ParameterTable& a, const ParameterTable& b)
{
    // Walks the 10 categories of 20 entries each and encodes the first mismatch as 100 * category
    // + entry, so a failure at category 3, entry 2 reports 302.
    for (int c = 0; c < 10; ++c)
        for (int i = 0; i < 20; ++i)
            if (!SameEntry(a[size_t(c)][size_t(i)], b[size_t(c)][size_t(i)]))
                return 100 * c + i;
    return -1;
}

// Both the table that is read into and the expected table start from these defaults, so any
// difference between them comes from the file alone.
ParameterTable StartupTable()
{
    ParameterTable t{};
    pq::InitializeParameters(t);
    return t;
}

// Every test gets its own temporary folder, which is removed with the fixture.
class ParameterFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A failed open is only recorded by EXPECT, so the test goes on and the path is still
    // returned.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ParameterFile, EveryEntryRoundTripsInTheExactFormat)
{
    // Every one of the 200 entries different: effects, empty entries,
    // negative and large values, captions with blanks and non-ASCII text.
    ParameterTable table = StartupTable();
    // Values follow (c * 20 + i) * 7 - 3 * k - 40. For example, c = 0, i = 0, k = 1 gives -43.
    for (int c = 0; c < 10; ++c)
        for (int i = 0; i < 20; ++i) {
            EffectParameters& p = table[size_t(c)][size_t(i)];
            for (int k = 1; k <= 5; ++k)
                p.setValue(k, (c * 20 + i) * 7 - 3 * k - 40);
            // One entry in three gets a caption with blanks, non-ASCII letters and an '='. The
            // round trip passes only if the reader keeps everything after the first '=' on a line.
            if ((c + i) % 3 == 0)
                p.name2 = QStringLiteral("größe %1_%2 = x").arg(c).arg(i);
        }
    // The int extremes check that the writer prints them whole. Entry [9][19] value5 is the last
    // value in the file, so the endsWith check below sees it.
    table[9][19].value5 = -2147483647 - 1;
    table[0][0].value1 = 2147483647;

    const QString path = dir.filePath(QStringLiteral("all.pqk"));
    pq::WriteParameterFile(table, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF# Pastelloquin Parameters File\r\n"
                                 "# Format: [Effect_Category_Index]\r\n\r\n"
                                 "[Effect_0_0]\r\nName1=\r\n"));
    EXPECT_TRUE(bytes.endsWith("Value5=-2147483648\r\n\r\n"));
    // The count is 3 header lines (two comments and a blank) plus 200 sections of 12 lines each (a
    // header, 5 names, 5 values and a blank): 3 + 2400 = 2403.
    EXPECT_EQ(bytes.count("\r\n"), 2403);
    // An equal count of '\n' means every line feed belongs to a CRLF pair.
    EXPECT_EQ(bytes.count('\n'), 2403) << "no bare line feeds";
    // (3 + 2) % 3 is not 0, so entry [3][2] keeps its default captions, and these are written out
    // as they are.
    EXPECT_TRUE(bytes.contains("[Effect_3_2]\r\nName1=min brush size\r\nName2="));
    EXPECT_FALSE(bytes.contains("[Effect_10_0]"));

    ParameterTable read = StartupTable();
    const pq::ParameterFileLoad load = pq::ReadParameterFile(path, read);
    EXPECT_TRUE(load.problem.isEmpty()) << load.problem.toStdString();
    // 200 entries × 10 keys each.
    EXPECT_EQ(load.stored, 2000);
    EXPECT_EQ(FirstDifference(read, table), -1);
}

TEST_F(ParameterFile, AHandWrittenFileIsReadByTheReaderRules)
{
    const QByteArray text =
        "Value1=1\n"                     // before any header: ignored
        "[Effect_3_2]\n"
        "Value1=55\n"
        "[effect_3_1]\n"                 // lower case: ignored, [3,2] stays
        "Value2=abc\n"                   // not an integer: 0
        "  Value3 = 250  \n"             // blanks around; stored unclamped
        "Colour=red\n"                   // unknown key
        "=5\n"                           // no key
        "Name1=\n"                       // empty caption
        "[Effect_3]\n"                   // two parts: [3,2] stays
        "Value4=-7\n"
        "[Other]\n"
        "Value5=12\n"
        "Value5=13\n"                    // a later line wins
        "[Effect_12_0]\n"                // out of range: no section
        "Value1=99\n"
        "[Effect_x_0]\n"                 // not a number: no section either
        "Value1=98\n"
        "[Effect_5_1]\r\n"
        "Name3=custom caption\r"         // a lone CR ends a line too
        "Value2=99999999999\r\n"         // beyond int: 0
        "Value1=+8\r\n";
    const QString path = write(QStringLiteral("hand.pqk"), text);
    const ParameterTable before = StartupTable();
    ParameterTable table = before;
    const pq::ParameterFileLoad load = pq::ReadParameterFile(path, table);
    EXPECT_TRUE(load.problem.isEmpty()) << load.problem.toStdString();
    // Ten lines are stored. Seven go to [3,2]: Value1, Value2, Value3, Name1, Value4 and both
    // Value5 lines. Three go to [5,1]: Name3, Value2 and Value1. An unreadable integer still
    // counts because it is stored as 0. Unknown or empty keys do not count. Lines under an
    // out-of-range or non-numeric Effect header do not count either.
    EXPECT_EQ(load.stored, 10);

    // Expected entries start from the defaults, so captions and values the file never mentions
    // must be unchanged.
    EffectParameters expect32 = before[3][2];
    expect32.value1 = 55;
    expect32.value2 = 0;
    expect32.value3 = 250;
    expect32.name1.clear();
    expect32.value4 = -7;
    expect32.value5 = 13;
    EXPECT_TRUE(SameEntry(table[3][2], expect32));
    EffectParameters expect51 = before[5][1];
    expect51.name3 = QStringLiteral("custom caption");
    expect51.value2 = 0;
    expect51.value1 = 8;
    EXPECT_TRUE(SameEntry(table[5][1], expect51));

    // With the two touched entries put back, the whole table must equal the defaults.
    table[3][2] = before[3][2];
    table[5][1] = before[5][1];
    EXPECT_EQ(FirstDifference(table, before), -1) << "nothing else changes";
}

TEST_F(ParameterFile, OneHeaderAndOneValueChangeOnlyThatSlider)
{
    ParameterTable table = StartupTable();
    const ParameterTable before = table;
    // The file has a BOM and CRLF line ends, and its last line has no line end but is still taken.
    const QString path = write(QStringLiteral("one.pqk"), "\xEF\xBB\xBF[Effect_3_2]\r\nValue1=55");
    const pq::ParameterFileLoad load = pq::ReadParameterFile(path, table);
    EXPECT_TRUE(load.problem.isEmpty());
    EXPECT_EQ(table[3][2].value1, 55);
    table[3][2].value1 = before[3][2].value1;
    EXPECT_EQ(FirstDifference(table, before), -1);
}

TEST_F(ParameterFile, AFileOfTheSizeCapIsReadAndOneByteMoreIsRefused)
{
    // The check runs exactly at the cap and one byte over it.
    for (const qint64 size : {pq::kMaxParameterFileBytes, pq::kMaxParameterFileBytes + 1}) {
        // One value, then a comment line that fills the file to its size.
        QByteArray bytes("[Effect_3_2]\r\nValue1=55\r\n#");
        // The filler comment is sized so the total is exactly `size`. The 2 subtracted bytes are
        // the closing CRLF.
        bytes += QByteArray(size - bytes.size() - 2, 'x') + "\r\n";
        ASSERT_EQ(bytes.size(), size);
        ParameterTable table = StartupTable();
        const pq::ParameterFileLoad load = pq::ReadParameterFile(write(QStringLiteral("big.pqk"), bytes), table);
        const bool within = size <= pq::kMaxParameterFileBytes;
        EXPECT_EQ(load.problem.isEmpty(), within) << size << " bytes: " << load.problem.toStdString();
        // Over the cap, even the value at the very start of the file is not stored, so the size is
        // checked before any line is applied.
        EXPECT_EQ(table[3][2].value1 == 55, within) << size << " bytes";
        // The in-memory reader applies the same cap.
        EXPECT_EQ(pq::ReadParameterBytes(bytes, table).problem.isEmpty(), within) << size << " bytes";
    }
}

TEST_F(ParameterFile, FilesThatAreNotParameterFilesChangeNothingAndSayWhy)
{
    // A fixed seed gives the same noise on every run. Each byte takes the top 8 bits of a draw.
    platform::Random rng(20240917);
    QByteArray noise(4096, '\0');
    for (char& b : noise)
        b = char(rng.next() >> 24);
    // The bytes are not valid UTF-8. The otherwise valid lines around them must not be applied
    // either.
    QByteArray notUtf8("[Effect_3_2]\nName1=\xC3\x28\nValue1=5\n");
    QByteArray withNul("[Effect_3_2]\nValue1=5\n");
    withNul.insert(5, '\0');
    QByteArray huge;
    // The file is valid content repeated until it is just over the cap, so only its size is wrong.
    while (huge.size() <= pq::kMaxParameterFileBytes)
        huge += "[Effect_3_2]\r\nValue1=7\r\n";

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"random", noise},
        {"empty", QByteArray()},
        {"bom-only", QByteArray("\xEF\xBB\xBF")},
        {"not-utf8", notUtf8},
        {"nul", withNul},
        {"huge", huge},
        {"comments", "# Pastelloquin Parameters File\r\n# nothing else\r\n"},
        {"no-sections", "Value1=5\nName1=x\n[Effect_99_99]\nValue1=1\n"},
    };
    const ParameterTable before = StartupTable();
    // Each case must give a reason, store nothing, and leave the table exactly as it was.
    for (const auto& c : cases) {
        ParameterTable table = before;
        const pq::ParameterFileLoad load =
            pq::ReadParameterFile(write(QString::fromLatin1(c.name) + QStringLiteral(".pqk"), c.bytes), table);
        EXPECT_FALSE(load.problem.isEmpty()) << c.name;
        EXPECT_EQ(load.stored, 0) << c.name;
        EXPECT_EQ(FirstDifference(table, before), -1) << c.name;
    }

    // A missing file does nothing, silently; a folder is refused.
    ParameterTable table = before;
    // A missing file has an empty problem, unlike the empty file above, which is reported.
    EXPECT_TRUE(pq::ReadParameterFile(dir.filePath(QStringLiteral("missing.pqk")), table).problem.isEmpty());
    EXPECT_FALSE(pq::ReadParameterFile(dir.path(), table).problem.isEmpty());
    EXPECT_EQ(FirstDifference(table, before), -1);
}

TEST_F(ParameterFile, ATruncatedProgramFileKeepsItsCompleteLinesOnly)
{
    ParameterTable table = StartupTable();
    // 77 is set so that a cut after its first digit reads "7", which differs from both 77 and the
    // default.
    table[3][2].value2 = 77;
    table[3][2].value3 = 66;
    const QByteArray whole = pq::ParameterFileBytes(table);
    // The cut offset is the start of section [3,2] plus the length of its text up to "Value2=7".
    // The file therefore ends inside that line.
    const qsizetype cut = whole.indexOf("[Effect_3_2]") + QByteArray("[Effect_3_2]\r\nName1=min brush size\r\n"
                                                                     "Name2=max brush size\r\nName3=iterations\r\n"
                                                                     "Name4=quality\r\nName5=opacity\r\n"
                                                                     "Value1=10\r\nValue2=7")
                                                              .size();
    ParameterTable read = StartupTable();
    const pq::ParameterFileLoad load = pq::ReadParameterFile(write(QStringLiteral("cut.pqk"), whole.left(cut)), read);
    // A partial last line is reported, but the whole lines before it are still applied, unlike the
    // rejected files above.
    EXPECT_FALSE(load.problem.isEmpty());
    EXPECT_GT(load.stored, 0);
    // read starts from the defaults: 70 and 30 there, so neither the cut line nor anything after
    // it was applied.
    EXPECT_EQ(read[3][2].value2, 70) << "the cut value 7 is not taken for 77";
    EXPECT_EQ(read[3][2].value3, 30);

    // Cut at the end of a line: every line is whole, nothing to report.
    ParameterTable again = StartupTable();
    // This cut falls right after "Value2=77\r\n", so every line in the file is complete.
    const qsizetype atLine = whole.indexOf("Value3=66");
    const pq::ParameterFileLoad clean =
        pq::ReadParameterFile(write(QStringLiteral("line.pqk"), whole.left(atLine)), again);
    EXPECT_TRUE(clean.problem.isEmpty());
    EXPECT_EQ(again[3][2].value2, 77);
    EXPECT_EQ(again[3][2].value3, 30);
}

TEST_F(ParameterFile, IntegersAreDecimalWithinRange)
{
    // Accepted forms are an optional sign, leading zeros and the full int32 range.
    EXPECT_EQ(pq::ParseParameterInt(QStringLiteral("+5")), 5);
    EXPECT_EQ(pq::ParseParameterInt(QStringLiteral("-0")), 0);
    EXPECT_EQ(pq::ParseParameterInt(QStringLiteral("007")), 7);
    EXPECT_EQ(pq::ParseParameterInt(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(pq::ParseParameterInt(QStringLiteral("-2147483648")), -2147483647 - 1);
    // Rejected forms are overflow, empty or sign-only text, exponents, hex, decimals, surrounding
    // blanks and non-ASCII digits. The reader trims blanks before it parses, as the hand-written
    // test shows.
    for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "", "-", "+", "1e3", " 5", "5 ",
                            "0x10", "$10", "1.0", "١٢"})
        EXPECT_FALSE(pq::ParseParameterInt(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST_F(ParameterFile, SavingReplacesTheWholeFileOrFailsWithAReason)
{
    // The old file is far longer than the new contents. An exact match afterwards means no tail of
    // the old bytes is left.
    const QString path = write(QStringLiteral("old.pqk"), QByteArray(100000, 'x'));
    const ParameterTable table = StartupTable();
    pq::WriteParameterFile(table, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pq::ParameterFileBytes(table));
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pqk")}) << "no temporary left";

    // A write into a folder that does not exist throws instead of returning.
    EXPECT_THROW(pq::WriteParameterFile(table, dir.filePath(QStringLiteral("no/such/folder/x.pqk"))),
                 std::runtime_error);
}

TEST_F(ParameterFile, AWriteThatFailsHalfWayKeepsTheOldFileAndSaysWhy)
{
    const QByteArray old(100000, 'x');
    const QString path = write(QStringLiteral("old.pqk"), old);
    const ParameterTable table = StartupTable();
    // The new contents must exceed the 4096-byte limit, so the write fails part way.
    ASSERT_GT(pq::ParameterFileBytes(table).size(), 4096);
    const auto failure = [&](const QString& name) -> std::string {
        try {
            pq::WriteParameterFile(table, name);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    {
        // While this limit lives, the test expects the write to fail with the system text for
        // EFBIG as the exception message.
        const testfiles::FileSizeLimit limit(4096);
        EXPECT_EQ(failure(path), std::strerror(EFBIG));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // A full disk, in the system's words.
    const QString full = dir.filePath(QStringLiteral("full.pqk"));
    // A link to the full device: the test expects the ENOSPC text and no leftover file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    EXPECT_EQ(failure(full), std::strerror(ENOSPC));
    // QDir::System is needed for the link to a device to be listed. Only the two known names may
    // appear.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              QStringList({QStringLiteral("full.pqk"), QStringLiteral("old.pqk")}))
        << "no temporary left";
}
