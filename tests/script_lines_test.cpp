// The line formatters of the editor's insert buttons, the step texts, and
// script files: what each writes, and that a written line parses back.
#include "scripting/script_lines.h"
#include "scripting/script_parser.h"
#include "scripting/script_steps.h"
#include "scripting/script_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include <sys/stat.h>

using namespace pq;

namespace {

// Parses one line through ParseScript and fails the test, naming the line, when it reports errors;
// it returns a default ScriptCommand when nothing was parsed, so callers can read fields without
// checking first.
ScriptCommand ParseOne(const QString& line)
{
    const ParsedScript parsed = ParseScript({line});
    EXPECT_TRUE(parsed.ok()) << line.toStdString();
    return parsed.commands.empty() ? ScriptCommand() : parsed.commands.front();
}

} // namespace

// Each formatter's output must match the exact line an insert button writes. An unset value drops
// the arguments after it: a strength of -1 or a scale of -1.0 leaves a bare "TEXTURE", and a frame
// size of -1 drops the colour as well. A brush size of 40, which the parser also uses when none is
// given, is left out, while 80 is written as "brush=80". Reals are cut to two places (0.125 gives
// "0.12") and font sizes to one (36.25 gives "36.2"), and a font name containing spaces is quoted.
TEST(ScriptLines, WriteTheLinesAsTheButtonsDo)
{
    const struct {
        QString line;
        const char* expected;
    } cases[] = {
        {FormatEffectLine(300, 30, 40, 40, 100, 20), "EFFECT 300 30 40 40 100 20"},
        {FormatBlendLine("myslot", 70, "multiply"), "BLEND myslot 70 multiply"},
        {FormatBlendLine("myslot", 50, ""), "BLEND myslot 50"},
        {FormatTextureLine(2, 30, 1.0), "TEXTURE #2 30 1"},
        {FormatTextureLine(0, 50, 0.125), "TEXTURE #0 50 0.12"},
        {FormatTextureLine(1, -1, 1.0), "TEXTURE"},
        {FormatTextureLine(1, 30, -1.0), "TEXTURE"},
        {FormatFrameLine(3, 20, "#FFFFFFFF"), "FRAME #3 20 #FFFFFFFF"},
        {FormatFrameLine(-1, -1, "#FFFFFFFF"), "FRAME"},
        {FormatFrameLine(-1, 0, ""), "FRAME 0"},
        {FormatBrushstrokesFrameLine(20, "#FFFFFFFF", 40), "FRAME brushstrokes 20 #FFFFFFFF"},
        {FormatBrushstrokesFrameLine(60, "", 80), "FRAME brushstrokes 60 brush=80"},
        {FormatTextLine("99%", "99%", "Pastelloquin"), "TEXT 99% 99% \"Pastelloquin\""},
        {FormatFontLine("Georgia", 24.0, "italic", "#AAFFFFFF"), "FONT Georgia 24 italic #AAFFFFFF"},
        {FormatFontLine("Times New Roman", 36.25, "", ""), "FONT \"Times New Roman\" 36.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, QString::fromUtf8(c.expected));
}

// Every formatted line must parse back to the values it was built from, including a negative P1
// and the int maximum as P5. Opacity 25 is read back as 0.25. The six-digit colour "#FF0000" comes
// back with full alpha as 0xFFFF0000, and "50%" sets the percent flag for x.
TEST(ScriptLines, ParseBackToTheSameValues)
{
    ScriptCommand c = ParseOne(FormatEffectLine(501, -3, 0, 100, 7, 2147483647));
    EXPECT_EQ(c.effectNumber, 501);
    EXPECT_EQ(c.p1, -3);
    EXPECT_EQ(c.p5, 2147483647);
    c = ParseOne(FormatBlendLine("a", 25, "screen"));
    EXPECT_FLOAT_EQ(c.details().blendOpacity, 0.25f);
    EXPECT_EQ(c.details().blendMode, gfx::BlendMode::Screen);
    c = ParseOne(FormatTextureLine(4, 65, 1.75));
    EXPECT_EQ(c.details().textureIndex, 4);
    EXPECT_EQ(c.details().textureStrength, 65);
    EXPECT_FLOAT_EQ(c.details().textureScale, 1.75f);
    c = ParseOne(FormatFrameLine(0, 15, "#80102030"));
    EXPECT_EQ(c.details().frameIndex, 0);
    EXPECT_EQ(c.details().frameSize, 15);
    EXPECT_EQ(c.details().frameColor, 0x80102030u);
    c = ParseOne(FormatBrushstrokesFrameLine(30, "#FF0000", 120));
    EXPECT_EQ(c.details().frameSize, 30);
    EXPECT_EQ(c.details().frameColor, 0xFFFF0000u);
    EXPECT_EQ(c.details().frameBrushSize, 120);
    c = ParseOne(FormatTextLine("50%", "12.5", "two words"));
    EXPECT_TRUE(c.details().textXPercent);
    EXPECT_FLOAT_EQ(c.details().textY, 12.5f);
    EXPECT_EQ(c.textString(), "two words");
    c = ParseOne(FormatFontLine("DejaVu Sans", 18.5, "bolditalic", "#FF00FF00"));
    EXPECT_EQ(c.fontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(c.details().fontSize, 18.5f);
    EXPECT_EQ(c.fontStyle(), "bolditalic");
    EXPECT_EQ(c.details().fontColor, 0xFF00FF00u);
}

// FormatScriptReal rounds to the given number of places, writes a point as the separator and drops
// trailing zeros. In these cases -0.04 at one place gives "0" rather than "-0", and 0.25 at one
// place gives "0.2".
TEST(ScriptLines, RealsUseAPointAndDropTrailingZeros)
{
    EXPECT_EQ(FormatScriptReal(0.5, 2), "0.5");
    EXPECT_EQ(FormatScriptReal(2.0, 2), "2");
    EXPECT_EQ(FormatScriptReal(-0.04, 1), "0");
    EXPECT_EQ(FormatScriptReal(0.25, 1), "0.2");
}

// Effects with a table name show that name and other numbers show "Effect N". Slot names appear
// lowercased ("SAVE A" reads "a"). Resize values keep one decimal on a percent and none on pixels,
// and a LUT path shows only the part after its last backslash.
TEST(ScriptLines, StepTexts)
{
    EXPECT_EQ(ScriptStepText(ParseOne("EFFECT Watercolor 1 2 3 4 5")), "Watercolor");
    EXPECT_EQ(ScriptStepText(ParseOne("EFFECT 203 1 2 3 4 5")), "Effect 203");
    EXPECT_EQ(ScriptStepText(ParseOne("SAVE A")), QString::fromUtf8("Save → a"));
    EXPECT_EQ(ScriptStepText(ParseOne("LOAD b")), QString::fromUtf8("Load ← b"));
    EXPECT_EQ(ScriptStepText(ParseOne("SWAP")), QString::fromUtf8("Swap source ↔ result"));
    EXPECT_EQ(ScriptStepText(ParseOne("BLEND c 5")), QString::fromUtf8("Blend ← c"));
    EXPECT_EQ(ScriptStepText(ParseOne("FRAME brushstrokes")), "Apply brushstrokes frame");
    EXPECT_EQ(ScriptStepText(ParseOne("FRAME")), "Apply frame");
    EXPECT_EQ(ScriptStepText(ParseOne("RESIZE 33.33% 640.5")), "Resize to 33.3%x640");
    EXPECT_EQ(ScriptStepText(ParseOne("NOCLEAR")), "Keep background");
    EXPECT_EQ(ScriptStepText(ParseOne("CONTOUR ON")), "Draw shape contours on");
    EXPECT_EQ(ScriptStepText(ParseOne("LUT_FILE C:\\looks\\warm.cube")), "Set LUT file: warm.cube");
    EXPECT_EQ(ScriptStepText(ParseOne("LUT_EMBEDDED Teal")), "Set embedded LUT: Teal");
}

// DecodeScriptBytes must yield the same text from UTF-8 with or without a byte order mark, from
// UTF-16LE with its mark, and from bytes that are not valid UTF-8, which it reads as Windows-1252.
TEST(ScriptFiles, ReadEveryEncodingOneWay)
{
    const QString text = QString::fromUtf8("TEXT 1 1 \"Café €\"");
    EXPECT_EQ(DecodeScriptBytes(text.toUtf8()), text);
    EXPECT_EQ(DecodeScriptBytes("\xEF\xBB\xBF" + text.toUtf8()), text);
    QByteArray utf16le("\xFF\xFE", 2);
    // Builds UTF-16LE by hand, writing the low byte of each character first; every character in
    // the text fits in one UTF-16 unit.
    for (QChar c : text)
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    EXPECT_EQ(DecodeScriptBytes(utf16le), text);
    // Not UTF-8: Windows-1252, where 0x80 is the euro sign.
    EXPECT_EQ(DecodeScriptBytes("TEXT 1 1 \"Caf\xE9 \x80\""), text);
}

// WriteScriptFile turns each "\n" or lone "\r" into "\r\n" and adds one after the last line. It
// writes UTF-8 with no byte order mark, since the bytes start directly with "RESET".
// ReadScriptFile returns those line ends unchanged. Writing into a folder that does not exist
// fails, and reading a file that does not exist fails with a non-empty error.
TEST(ScriptFiles, WriteUtf8WithCrLfAfterEveryLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.pqs");
    ASSERT_TRUE(WriteScriptFile(path, QString::fromUtf8("RESET\nTEXT 1 1 \"é\"\rSAVE a")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("RESET\r\nTEXT 1 1 \"\xC3\xA9\"\r\nSAVE a\r\n"));
    QString back;
    ASSERT_TRUE(ReadScriptFile(path, back));
    EXPECT_EQ(back, QString::fromUtf8("RESET\r\nTEXT 1 1 \"é\"\r\nSAVE a\r\n"));
    EXPECT_FALSE(WriteScriptFile(dir.filePath("missing/a.pqs"), "RESET"));
    QString error;
    EXPECT_FALSE(ReadScriptFile(dir.filePath("none.pqs"), back, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScriptFiles, ReadsUpToTheSizeCapAndRefusesWhatIsNoFileWithoutWaiting)
{
    QTemporaryDir dir;
    // Creates a zero-filled file of the given length by resizing it, and returns its full path.
    const auto sized = [&](const QString& name, qint64 bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(bytes));
        return file.fileName();
    };
    QString text;
    QString error;
    // A file of exactly kMaxScriptFileBytes is read, and each zero byte becomes one character. One
    // byte more is refused with an error that begins with the path.
    EXPECT_TRUE(ReadScriptFile(sized("cap.pqs", kMaxScriptFileBytes), text, &error)) << error.toStdString();
    EXPECT_EQ(text.size(), kMaxScriptFileBytes);
    const QString over = sized("over.pqs", kMaxScriptFileBytes + 1);
    EXPECT_FALSE(ReadScriptFile(over, text, &error));
    EXPECT_TRUE(error.startsWith(over + " is too large")) << error.toStdString();
    // A pipe with no writer must not block the reader.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pqs")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pqs"));
    // A pipe, a folder and /dev/zero are each refused with the same message. Without that check,
    // reading /dev/zero would never reach an end.
    for (const QString& name : {dir.filePath("pipe.pqs"), dir.filePath("folder.pqs"), QStringLiteral("/dev/zero")}) {
        EXPECT_FALSE(ReadScriptFile(name, text, &error)) << name.toStdString();
        EXPECT_EQ(error, name + " is not a regular file");
    }
}

// Lines are counted as the editor's memo makes blocks of them, but for the
// empty block it shows after a final line end.
TEST(ScriptFiles, LinesAreCountedAsTheMemoMakesBlocks)
{
    // Covers each ASCII line end alone and in pairs, the Unicode paragraph and line separators,
    // two noncharacters and runs of blank lines. MeasureScriptLines must agree with QTextDocument
    // on every one of them.
    const QString texts[] = {"",          "R",           "R\n",         "\n",       "\r\n",   "\r",
                             "\r\r\n",    "\n\r",        "R\r\nSWAP\rX", "A\u2029BC", "A\uFDD0B", "A\uFDD1",
                             "A\u2028B", "RESET\n\n\n", "\u2029\r\n\rLONGEST"};
    for (const QString& text : texts) {
        QTextDocument memo;
        memo.setPlainText(text);
        qsizetype blocks = 0;
        qsizetype longest = 0;
        // Counts the memo's blocks and keeps the length of the longest block's text.
        for (QTextBlock block = memo.begin(); block.isValid(); block = block.next()) {
            ++blocks;
            longest = std::max(longest, qsizetype(block.text().size()));
        }
        // A trailing empty block is not counted, so "" (one empty block) gives zero lines and
        // "R\n" gives one.
        if (memo.lastBlock().text().isEmpty())
            --blocks;
        const ScriptLineShape shape = MeasureScriptLines(text);
        EXPECT_EQ(shape.lines, blocks) << text.toStdString();
        EXPECT_EQ(shape.longest, longest) << text.toStdString();
    }
}
