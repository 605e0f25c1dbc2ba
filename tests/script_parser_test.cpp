// ParseScript: comments and line numbers, effect ids, every command's
// arguments and defaults, the error list.
#include "catalogue/effect_catalogue.h"
#include "scripting/script_effects.h"
#include "scripting/script_parser.h"

#include <gtest/gtest.h>

#include <span>

using namespace pq;
using Kind = ScriptCommandKind;

namespace {

// The single command of a one-line script that parses without error.
ScriptCommand One(const QString& line)
{
    // Fails the test with every error joined when the line does not parse cleanly, and when it
    // gives anything other than exactly one command.
    const ParsedScript parsed = ParseScript({line});
    EXPECT_TRUE(parsed.ok()) << line.toStdString() << ": " << parsed.errors.join(" | ").toStdString();
    EXPECT_EQ(parsed.commands.size(), 1u) << line.toStdString();
    return parsed.commands.empty() ? ScriptCommand() : parsed.commands.front();
}

// One line with its single expected error message. keepsCommand says whether the parser still
// returns a command for that line despite the error, as it does for a bad colour.
struct ErrorCase {
    const char* line;
    const char* error;  // with line number 1
    bool keepsCommand;
};

// Each line alone gives its one error and keeps its command or not.
void ExpectErrors(std::span<const ErrorCase> cases)
{
    for (const ErrorCase& c : cases) {
        const ParsedScript parsed = ParseScript({c.line});
        EXPECT_EQ(parsed.errors, QStringList{c.error}) << c.line;
        EXPECT_EQ(parsed.commands.size(), c.keepsCommand ? 1u : 0u) << c.line;
    }
}

} // namespace

TEST(ScriptParserLines, SkipsBlankAndCommentLinesButCountsThem)
{
    const ParsedScript parsed = ParseScriptText("# one\n\n   # indented comment\r\n\t\nBOGUS\nRESET\n");
    ASSERT_EQ(parsed.errors, QStringList{"Line 5: Unknown command \"BOGUS\""});
    ASSERT_EQ(parsed.commands.size(), 1u);
    EXPECT_EQ(parsed.commands[0].lineNumber, 6);
    EXPECT_TRUE(ParseScriptText("# only\n# comments\n").ok());
    EXPECT_TRUE(ParseScriptText("# only\n# comments\n").commands.empty());
    // A '#' that is not the first non-blank character does not start a comment.
    EXPECT_EQ(One("TEXTURE #2 30 1").kind, Kind::Texture);
}

TEST(ScriptParserLines, ATabJoinsKeywordAndArgument)
{
    // Only spaces split the keyword from its arguments, so the tab leaves "RESET\tnow" as a single
    // unknown keyword, quoted whole in the error.
    EXPECT_EQ(ParseScript({"RESET\tnow"}).errors, QStringList{"Line 1: Unknown command \"RESET\tnow\""});
}

TEST(ScriptParserLines, ListsEveryErrorInLineOrder)
{
    // Parsing goes on past errors and collects all of them. The frame line gives two errors yet
    // keeps its command. EFFECT without enough arguments, and SAVE or LOAD without a slot, give no
    // command.
    const ParsedScript parsed = ParseScriptText("EFFECT 300\nRESET\nSAVE\nFRAME brushstrokes 10 red 7\nLOAD\n");
    EXPECT_EQ(parsed.errors, QStringList({"Line 1: EFFECT requires 6 arguments (id P1 P2 P3 P4 P5)",
                                          "Line 3: SAVE requires a slot name",
                                          "Line 4: Invalid color or option \"red\"",
                                          "Line 4: Unknown option \"7\"", "Line 5: LOAD requires a slot name"}));
    // The second command kept is the FRAME line, which keeps its own line number, 4.
    ASSERT_EQ(parsed.commands.size(), 2u); // RESET and the frame
    EXPECT_EQ(parsed.commands[1].lineNumber, 4);
    EXPECT_FALSE(parsed.ok());
}

TEST(ScriptParserEffects, NamesNumbersAndCase)
{
    // Keywords and effect names ignore case, and "watercolor" maps to effect 300.
    const ScriptCommand c = One("effect watercolor 30 40 40 100 20");
    EXPECT_EQ(c.kind, Kind::Effect);
    EXPECT_EQ(c.effectNumber, 300);
    EXPECT_EQ((std::array{c.p1, c.p2, c.p3, c.p4, c.p5}), (std::array{30, 40, 40, 100, 20}));
    // Names that contain spaces can be wrapped in single or double quotes.
    EXPECT_EQ(One("EFFECT 'Pencil Sketch 1' 1 2 3 4 5").effectNumber, 100);
    EXPECT_EQ(One("EFFECT \"vintage / sepia\" 1 2 3 4 5").effectNumber, 402);
    // Numbers with no table name, such as 308 and 999, still parse as ids.
    EXPECT_EQ(One("EFFECT 308 0 0 0 0 0").effectNumber, 308);
    EXPECT_EQ(One("EFFECT 999 0 0 0 0 0").effectNumber, 999);
    // A leading '$' marks hex, so $12C is 300.
    EXPECT_EQ(One("EFFECT $12C 0 0 0 0 0").effectNumber, 300);
    // Parameters that are not plain integers, "1e2" among them, become 0 without an error.
    const ScriptCommand letters = One("EFFECT Cartoon a b c d 1e2");
    EXPECT_EQ((std::array{letters.p1, letters.p2, letters.p3, letters.p4, letters.p5}), (std::array{0, 0, 0, 0, 0}));
    // Parameters are not clamped here, so 1000000 is kept as it is.
    EXPECT_EQ(One("EFFECT 300 -5 1000000 $10 0 0").p2, 1000000);
}

TEST(ScriptParserEffects, TheTableMatchesTheCatalogue)
{
    // The table must hold exactly 24 effects. Each must exist in the catalogue with a list
    // caption, and its display name must equal, ignoring case, either that caption or the
    // catalogue's display name. Its identifier, once lowercased, must parse back to its number,
    // and ScriptEffectName must return its display name.
    ASSERT_EQ(ScriptEffectTable().size(), 24u);
    for (const ScriptEffect& e : ScriptEffectTable()) {
        const EffectDefinition* d = FindEffect(e.number);
        ASSERT_NE(d, nullptr) << e.number;
        ASSERT_NE(d->listCaption, nullptr) << e.number;
        const QString name = QString::fromUtf8(e.displayName);
        EXPECT_TRUE(name.compare(QString::fromUtf8(d->listCaption), Qt::CaseInsensitive) == 0 ||
                    name.compare(QString::fromUtf8(d->displayName), Qt::CaseInsensitive) == 0)
            << e.number;
        EXPECT_EQ(ParseEffectId(QString::fromUtf8(e.identifier).toLower()), e.number);
        EXPECT_EQ(ScriptEffectName(e.number), name);
    }
    EXPECT_EQ(ScriptEffectName(203), "Effect 203");
    EXPECT_EQ(ScriptEffectName(308), "Effect 308");
    // An identifier that is not in the table gives -1.
    EXPECT_EQ(ParseEffectId("ComicPrint"), -1);
}

TEST(ScriptParserEffects, Errors)
{
    // Without quotes, "Pencil Sketch 1 2 3 4" is six tokens, so the argument count passes and
    // "Pencil" is then rejected as the id.
    const ErrorCase cases[] = {
        {"EFFECT 300 1 2 3 4", "Line 1: EFFECT requires 6 arguments (id P1 P2 P3 P4 P5)", false},
        {"EFFECT Pencil Sketch 1 2 3 4", "Line 1: Unknown effect \"Pencil\"", false},
        {"EFFECT -1 0 0 0 0 0", "Line 1: Unknown effect \"-1\"", false},
        {"EFFECT Nothing 0 0 0 0 0", "Line 1: Unknown effect \"Nothing\"", false},
    };
    ExpectErrors(cases);
}

TEST(ScriptParserCommands, SlotsAndSwitches)
{
    // Slot names are lowercased. SWAP ignores any extra words. CLEAR and NOCLEAR share one kind
    // and differ only in P1, which is 1 or 0.
    EXPECT_EQ(One("SAVE MySlot").slotName(), "myslot");
    EXPECT_EQ(One("load SRC").kind, Kind::Load);
    EXPECT_EQ(One("load SRC").slotName(), "src");
    EXPECT_EQ(One("SWAP extra words").kind, Kind::Swap);
    EXPECT_EQ(One("Reset").kind, Kind::Reset);
    EXPECT_EQ(One("CLEAR").p1, 1);
    EXPECT_EQ(One("noclear").kind, Kind::Clear);
    EXPECT_EQ(One("noclear").p1, 0);
    EXPECT_EQ(One("ENHANCE").kind, Kind::Enhance);
}

TEST(ScriptParserCommands, Blend)
{
    // Opacity is a percent clamped to 0..100, so 150 gives 1.0 and -20 gives 0. "half" and "50,5"
    // both give 0.5, while "50.5" keeps its fraction. An unknown mode such as "sparkle" falls back
    // to SrcOver without an error, the same as "normal".
    const struct {
        const char* line;
        const char* slot;
        float opacity;
        gfx::BlendMode mode;
    } cases[] = {
        {"BLEND MySlot 150", "myslot", 1.0f, gfx::BlendMode::SrcOver},
        {"BLEND a -20", "a", 0.0f, gfx::BlendMode::SrcOver},
        {"BLEND a half", "a", 0.5f, gfx::BlendMode::SrcOver},
        {"BLEND a 50,5", "a", 0.5f, gfx::BlendMode::SrcOver},
        {"BLEND a 50.5", "a", 0.505f, gfx::BlendMode::SrcOver},
        {"BLEND a 70 normal", "a", 0.7f, gfx::BlendMode::SrcOver},
        {"BLEND a 70 sparkle", "a", 0.7f, gfx::BlendMode::SrcOver},
        {"BLEND myslot 70 multiply", "myslot", 0.7f, gfx::BlendMode::Multiply},
    };
    for (const auto& c : cases) {
        const ScriptCommand cmd = One(c.line);
        EXPECT_EQ(cmd.blendSlot(), c.slot) << c.line;
        EXPECT_FLOAT_EQ(cmd.details().blendOpacity, c.opacity) << c.line;
        EXPECT_EQ(cmd.details().blendMode, c.mode) << c.line;
    }
}

TEST(ScriptParserCommands, Texture)
{
    // -1 marks a strength or scale that was not set. A lone "TEXTURE 30" sets neither, while
    // "TEXTURE 30 0.5" sets both with index 0. Each row fixes the parser's current result,
    // including those with index tokens that are not decimal numbers.
    const struct {
        const char* line;
        int index;
        int strength;
        float scale;
    } cases[] = {
        {"TEXTURE", 0, -1, -1.0f},         {"TEXTURE 30", 0, -1, -1.0f},
        {"TEXTURE #2 30 1", 2, 30, 1.0f},  {"TEXTURE 30 0.5", 0, 30, 0.5f},
        {"TEXTURE #abc", -1, -1, -1.0f},   {"TEXTURE #1 x y", 1, -1, -1.0f},
        {"TEXTURE #FF 30 2", 0, -1, 30.0f}, {"TEXTURE 50 0", 0, 50, 0.0f},
    };
    for (const auto& c : cases) {
        const ScriptCommand cmd = One(c.line);
        EXPECT_EQ(cmd.details().textureIndex, c.index) << c.line;
        EXPECT_EQ(cmd.details().textureStrength, c.strength) << c.line;
        EXPECT_FLOAT_EQ(cmd.details().textureScale, c.scale) << c.line;
    }
}

TEST(ScriptParserCommands, ImageFrame)
{
    // Every row parses without an error. A colour is accepted with or without '#', as "80FF0000"
    // shows, and "#FF0000" straight after FRAME is taken neither as an index nor as a colour.
    const struct {
        const char* line;
        int index;
        int size;
        QRgb color;
    } cases[] = {
        {"FRAME", -1, -1, 0},
        {"FRAME 30 #FFFFFFFF", -1, 30, 0xFFFFFFFF},
        {"FRAME #FF0000", -1, -1, 0},
        {"FRAME #3", 3, -1, 0},
        {"FRAME #3 12 80FF0000", 3, 12, 0x80FF0000},
        {"FRAME #x wide", -1, -1, 0},
    };
    for (const auto& c : cases) {
        const ScriptCommand cmd = One(c.line);
        EXPECT_FALSE(cmd.details().brushstrokesFrame) << c.line;
        EXPECT_EQ(cmd.details().frameIndex, c.index) << c.line;
        EXPECT_EQ(cmd.details().frameSize, c.size) << c.line;
        EXPECT_EQ(cmd.details().frameColor, c.color) << c.line;
    }
}

TEST(ScriptParserCommands, BrushstrokesFrame)
{
    // With no size given the size is -1, and the word "wide" gives 60. The brush= key ignores
    // case, and a brush value that is not a number keeps the default 40. A word after brush= is
    // ignored without an error, unlike the bare "9" in the error table.
    const struct {
        const char* line;
        int size;
        QRgb color;
        int brush;
    } cases[] = {
        {"FRAME brushstrokes", -1, 0, 40},
        {"FRAME BRUSHSTROKES wide", 60, 0, 40},
        {"FRAME brushstrokes 40 brush=80", 40, 0, 80},
        {"FRAME brushstrokes 40 BRUSH=80", 40, 0, 80},
        {"FRAME brushstrokes 20 #FFFFFFFF brush=x", 20, 0xFFFFFFFF, 40},
        {"FRAME brushstrokes 20 #123456 brush=15 ignored", 20, 0xFF123456, 15},
    };
    for (const auto& c : cases) {
        const ScriptCommand cmd = One(c.line);
        EXPECT_TRUE(cmd.details().brushstrokesFrame) << c.line;
        EXPECT_EQ(cmd.details().frameSize, c.size) << c.line;
        EXPECT_EQ(cmd.details().frameColor, c.color) << c.line;
        EXPECT_EQ(cmd.details().frameBrushSize, c.brush) << c.line;
    }
}

TEST(ScriptParserCommands, Text)
{
    // x and y each carry their own percent flag. The quoted string may contain spaces, and
    // key=value options follow it.
    ScriptCommand c = One("TEXT 99% 10 'Hello world' size=36.5 color=#80FF0000 font=\"Deja\" style=bold shadow=ON");
    EXPECT_FLOAT_EQ(c.details().textX, 99.0f);
    EXPECT_TRUE(c.details().textXPercent);
    EXPECT_FLOAT_EQ(c.details().textY, 10.0f);
    EXPECT_FALSE(c.details().textYPercent);
    EXPECT_EQ(c.textString(), "Hello world");
    EXPECT_FLOAT_EQ(c.details().textSizeOverride, 36.5f);
    EXPECT_EQ(c.details().textColorOverride, 0x80FF0000u);
    EXPECT_EQ(c.textFontOverride(), "Deja");
    EXPECT_EQ(c.textStyleOverride(), "bold");
    EXPECT_EQ(c.details().textShadowOverride, 1);

    // An unquoted string takes only its first word. An invalid colour leaves 0, shadow=yes gives 0
    // rather than 1, and size=big is skipped. A later size key replaces an earlier one, so 7 wins;
    // with no shadow key the value stays -1.
    c = One("TEXT 1 2 Hello world color=blue shadow=yes size=big SIZE=5 size=7");
    EXPECT_EQ(c.textString(), "Hello");
    EXPECT_EQ(c.details().textColorOverride, 0u);
    EXPECT_EQ(c.details().textShadowOverride, 0);
    EXPECT_FLOAT_EQ(c.details().textSizeOverride, 7.0f);
    EXPECT_EQ(One("TEXT 1 2 x").details().textShadowOverride, -1);
}

TEST(ScriptParserCommands, FontResizeContourAndLuts)
{
    ScriptCommand c = One("FONT \"Times New Roman\" 36 italic");
    EXPECT_EQ(c.fontName(), "Times New Roman");
    EXPECT_FLOAT_EQ(c.details().fontSize, 36.0f);
    EXPECT_EQ(c.fontStyle(), "italic");
    // A size that is not a number falls back to 24.
    EXPECT_FLOAT_EQ(One("FONT Georgia big").details().fontSize, 24.0f);
    EXPECT_EQ(One("FONT Georgia 24 italic #AAFFFFFF").details().fontColor, 0xAAFFFFFFu);

    c = One("RESIZE 50% 50%");
    EXPECT_TRUE(c.details().resizeWPercent && c.details().resizeHPercent);
    EXPECT_FLOAT_EQ(c.details().resizeW, 50.0f);
    c = One("RESIZE 640 480.5");
    EXPECT_FALSE(c.details().resizeWPercent);
    EXPECT_FLOAT_EQ(c.details().resizeH, 480.5f);

    // CONTOUR with no argument is off, and its colour defaults to opaque black, 0xFF000000. An
    // invalid colour word keeps that default without an error.
    EXPECT_EQ(One("CONTOUR").p1, 0);
    EXPECT_EQ(One("CONTOUR OFF").p1, 0);
    EXPECT_EQ(One("CONTOUR OFF").details().contourColor, 0xFF000000u);
    c = One("contour on #80FF0000");
    EXPECT_EQ(c.p1, 1);
    EXPECT_EQ(c.details().contourColor, 0x80FF0000u);
    EXPECT_EQ(One("CONTOUR ON red").details().contourColor, 0xFF000000u);

    // An unquoted path has each run of spaces collapsed to one. A quoted path keeps its spaces,
    // and a quote that does not open the argument stays as a literal character.
    EXPECT_EQ(One("LUT_FILE C:\\My   LUTs\\Film.cube").lutFilePath(), "C:\\My LUTs\\Film.cube");
    EXPECT_EQ(One("LUT_FILE \"C:\\My  LUTs\\Film.cube\"").lutFilePath(), "C:\\My  LUTs\\Film.cube");
    EXPECT_EQ(One("LUT_FILE a\"b c\"").lutFilePath(), "a\"b c\"");
    // The embedded name is trimmed and its inner spaces collapsed, and an empty name parses
    // without an error.
    EXPECT_EQ(One("LUT_EMBEDDED   Warm   Sunset ").lutEmbeddedName(), "Warm Sunset");
    EXPECT_TRUE(One("LUT_EMBEDDED").lutEmbeddedName().isEmpty());
}

TEST(ScriptParserCommands, ArgumentErrors)
{
    // Bad colours are the only errors here that keep their command, with the colour left out.
    // RESIZE treats a word as a non-positive size, and an unknown keyword is quoted without its
    // arguments.
    const ErrorCase cases[] = {
        {"SAVE", "Line 1: SAVE requires a slot name", false},
        {"LOAD", "Line 1: LOAD requires a slot name", false},
        {"BLEND slot", "Line 1: BLEND requires at least slot and opacity", false},
        {"FRAME 20 white", "Line 1: Invalid hex color \"white\"", true},
        {"FRAME brushstrokes 20 white", "Line 1: Invalid color or option \"white\"", true},
        {"FRAME brushstrokes 20 #FFFFFF 9", "Line 1: Unknown option \"9\"", true},
        {"TEXT 1 2", "Line 1: TEXT requires at least x, y, and a string", false},
        {"FONT Arial", "Line 1: FONT requires at least name and size", false},
        {"FONT Arial 12 bold pink", "Line 1: Invalid hex color \"pink\"", true},
        {"RESIZE 50%", "Line 1: RESIZE requires width and height", false},
        {"RESIZE 0 10", "Line 1: RESIZE dimensions must be positive", false},
        {"RESIZE wide 10", "Line 1: RESIZE dimensions must be positive", false},
        {"RESIZE 10 -5%", "Line 1: RESIZE dimensions must be positive", false},
        {"LUT_FILE", "Line 1: LUT_FILE requires a file path", false},
        {"PAINT 1", "Line 1: Unknown command \"PAINT\"", false},
    };
    ExpectErrors(cases);
}

TEST(ScriptParserMemory, ACommandStaysSmall)
{
    // A 16 MB script of SWAP lines is 3.4 million commands: at this size
    // about 130 MB, where a command holding every kind's fields took 144
    // bytes (half a gigabyte) and one holding its own strings over 350.
    EXPECT_LE(sizeof(ScriptCommand), 40u);
    // Commands whose values fit in the inline fields carry no details block.
    for (const char* line : {"SWAP", "RESET", "EFFECT 300 1 2 3 4 5", "CLEAR", "NOCLEAR", "ENHANCE"})
        EXPECT_FALSE(One(line).hasDetails()) << line << ": no heap block";
    for (const char* line : {"SAVE a", "LOAD a", "BLEND a 50", "TEXTURE 30 1", "FRAME 10", "FRAME brushstrokes",
                             "TEXT 1 2 x", "FONT Arial 12", "RESIZE 5 5", "CONTOUR", "LUT_FILE a.cube",
                             "LUT_EMBEDDED"})
        EXPECT_TRUE(One(line).hasDetails()) << line;
    // A command without details returns a null string and reads default values, so callers need
    // not check hasDetails first.
    const ScriptCommand swap = One("SWAP");
    EXPECT_TRUE(swap.slotName().isNull()) << "no string kept for a command without one";
    EXPECT_EQ(swap.details().frameBrushSize, 40) << "a command without details reads the defaults";
    const ScriptCommand text = One("TEXT 1 2 'a b' font=Deja style=bold");
    EXPECT_EQ(text.textString(), "a b");
    EXPECT_EQ(text.textFontOverride(), "Deja");
    EXPECT_EQ(text.textStyleOverride(), "bold");
    // Overrides that are absent come back empty.
    const ScriptCommand bare = One("TEXT 1 2 ab");
    EXPECT_EQ(bare.textString(), "ab");
    EXPECT_TRUE(bare.textFontOverride().isEmpty());
    EXPECT_TRUE(bare.textStyleOverride().isEmpty());
}

TEST(ScriptParserMemory, ACopyOwnsCopiesOfTheDetails)
{
    const ScriptCommand original = One("TEXT 1 2 'a b' font=Deja size=12");
    // Copying allocates new details, so editing the copy's size or strings leaves the original
    // unchanged.
    ScriptCommand copy = original;
    ASSERT_TRUE(copy.hasDetails());
    EXPECT_NE(&copy.details(), &original.details());
    EXPECT_EQ(copy.lineNumber, 1);
    EXPECT_EQ(copy.textFontOverride(), "Deja");
    copy.editDetails().textSizeOverride = 30.0f;
    copy.editDetails().setStrings(QStringLiteral("other"));
    EXPECT_FLOAT_EQ(original.details().textSizeOverride, 12.0f);
    EXPECT_EQ(original.textString(), "a b");
    EXPECT_EQ(original.textFontOverride(), "Deja");

    // Assigned over a command with details and over one without.
    ScriptCommand assigned = One("FONT Arial 9");
    assigned = original;
    EXPECT_EQ(assigned.kind, Kind::Text);
    EXPECT_EQ(assigned.textString(), "a b");
    EXPECT_NE(&assigned.details(), &original.details());
    ScriptCommand bare = One("SWAP");
    bare = assigned;
    assigned.editDetails().setStrings(QStringLiteral("changed"));
    EXPECT_EQ(bare.textString(), "a b");
    // A command without details assigned over one with them drops them.
    assigned = One("SWAP");
    EXPECT_FALSE(assigned.hasDetails());
    // The cast makes the copy assignment from a const reference the overload chosen. Copying a
    // command without details must leave the target without details too.
    copy = static_cast<const ScriptCommand&>(assigned);
    EXPECT_FALSE(copy.hasDetails());
    EXPECT_EQ(copy.kind, Kind::Swap);
}

TEST(ScriptParserMemory, TheCommandsAreAllocatedOnceAndTheLinesNumberedAsSplit)
{
    QString text;
    // Every third line is an indented comment ending in "\r\n" and the others are SWAP, giving
    // 200000 commands. The last line, number 300000, is a SWAP.
    for (int i = 0; i < 300000; ++i)
        text += i % 3 == 0 ? QStringLiteral("  # note\r\n") : QStringLiteral("SWAP\n");
    const ParsedScript parsed = ParseScriptText(text);
    EXPECT_EQ(parsed.commands.size(), 200000u);
    EXPECT_EQ(parsed.commands.back().lineNumber, 300000);
    // Capacity equal to size shows that the command vector was sized once, with no slack left from
    // growing it.
    EXPECT_EQ(parsed.commands.capacity(), parsed.commands.size()) << "no room grown beyond the commands";
    // Line breaks of every kind count as ParseScript's split counts them.
    for (const QString& mixed : {QStringLiteral("SWAP\r\rBOGUS\r\nBOGUS\n\nBOGUS"), QStringLiteral("\n\r\n\rBOGUS\r"),
                                 QStringLiteral("BOGUS"), QString()}) {
        const ParsedScript whole = ParseScriptText(mixed);
        QStringList lines;
        qsizetype start = 0;
        // Splits the text by hand as ParseScript's numbering expects. "\r\n" is one break and a
        // lone "\r" or "\n" is another, text after the last break is a line, and a final break
        // adds no empty line.
        for (qsizetype i = 0; i < mixed.size(); ++i)
            if (mixed[i] == u'\r' || mixed[i] == u'\n') {
                lines << mixed.mid(start, i - start);
                if (mixed[i] == u'\r' && i + 1 < mixed.size() && mixed[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        if (start < mixed.size())
            lines << mixed.mid(start);
        EXPECT_EQ(whole.errors, ParseScript(lines).errors) << mixed.toStdString();
    }
    EXPECT_EQ(ParseScriptText("SWAP\r\rBOGUS\r\nBOGUS\n\nBOGUS").errors,
              QStringList({"Line 3: Unknown command \"BOGUS\"", "Line 4: Unknown command \"BOGUS\"",
                           "Line 6: Unknown command \"BOGUS\""}));
}
