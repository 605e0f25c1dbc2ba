// The text tool's model: family names, styles, the box and handle drags.
#include "workspace/text_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pq::NormalizeFontFamilyName;

// The examples show trailing style words being removed one after another until none is left: "Foo
// Bold Italic" loses " Italic" and then " Bold". Surrounding spaces are dropped and matching
// ignores case, so "semibold" goes too. A name with no listed suffix, such as "Verdana", comes
// back unchanged.
TEST(FontNames, SuffixesAreCutOneAfterTheOther)
{
    EXPECT_EQ(NormalizeFontFamilyName("Arial Black"), "Arial");
    EXPECT_EQ(NormalizeFontFamilyName("Foo Bold Italic"), "Foo");
    EXPECT_EQ(NormalizeFontFamilyName("  Bar Extra Condensed "), "Bar");
    EXPECT_EQ(NormalizeFontFamilyName("Baz semibold"), "Baz");
    EXPECT_EQ(NormalizeFontFamilyName("Verdana"), "Verdana");
}

// "Segoe UI Variable" is kept whole whatever words follow it. The lowercase input shows that the
// result takes this spelling's capitals, not the input's.
TEST(FontNames, SegoeUIVariableKeepsItsFamily)
{
    EXPECT_EQ(NormalizeFontFamilyName("Segoe UI Variable Display Semibold"), "Segoe UI Variable");
    EXPECT_EQ(NormalizeFontFamilyName("segoe ui variable text"), "Segoe UI Variable");
}

TEST(FontNames, ANameThatIsOnlyASuffixKeepsIt)
{
    // The suffixes begin with a space: a bare "Bold" stays.
    EXPECT_EQ(NormalizeFontFamilyName("Bold"), "Bold");
}

// Marks every name as not flagged by the font database, so only the name-based rules decide what
// FontFamilyList keeps.
QStringList ListOf(const QStringList& names)
{
    std::vector<pq::InstalledFamily> families;
    for (const QString& name : names)
        families.push_back({name, false});
    return pq::FontFamilyList(families);
}

// "Arial Black", "arial" and "Arial" end up as one "Arial", and "Bar Bold" merges with "Bar". The
// "@" face and the empty name are dropped, and what remains is sorted.
TEST(FontList, SortedWithoutDuplicatesOrVerticalFaces)
{
    EXPECT_EQ(ListOf({"Zed", "Arial Black", "arial", "@MS Gothic", "", "Arial", "Bar Bold", "Bar"}),
              QStringList({"Arial", "Bar", "Zed"}));
}

// Both C059 entries lose their tags and merge. "Nimbus Sans Bold [URW]" loses its tag and then "
// Bold", so it joins "Nimbus Sans".
TEST(FontList, FoundryTagsAreCutAndTheirFamiliesMerged)
{
    EXPECT_EQ(ListOf({"C059 [UKWN]", "C059 [URW]", "Nimbus Sans [UKWN]", "Nimbus Sans Bold [URW]"}),
              QStringList({"C059", "Nimbus Sans"}));
    // Only a trailing bracketed tag is a foundry.
    EXPECT_EQ(pq::WithoutFoundryTag("Foo [Bar] Baz"), "Foo [Bar] Baz");
    // The space before the tag goes with it.
    EXPECT_EQ(pq::WithoutFoundryTag("Foo [Bar]"), "Foo");
    // A name that is only a tag is left empty.
    EXPECT_EQ(pq::WithoutFoundryTag("[Bar]"), "");
}

// The one entry a family name gives, as readable text.
std::string EntryOf(const char* name)
{
    // The join makes an unexpected second entry visible in the compared string.
    return ListOf({name}).join(QStringLiteral(" | ")).toStdString();
}

TEST(FontList, NamesAreCutToThirtyTwoCharactersOnceTheTagIsGone)
{
    // 32 characters stay whole, 33 lose the last.
    EXPECT_EQ(EntryOf("Noto Sans Canadian Aboriginal UI"), "Noto Sans Canadian Aboriginal UI");
    // This name is 33 characters long; the 32-character cut drops its final "I".
    EXPECT_EQ(EntryOf("Noto Serif Canadian Aboriginal UI"), "Noto Serif Canadian Aboriginal U");
    // A tag that starts before the 32nd character and ends after it goes
    // whole; the name without it is what is cut.
    EXPECT_EQ(EntryOf("Noto Sans Canadian Aboriginal [GOOG]"), "Noto Sans Canadian Aboriginal");
    // Without " [GOOG]" this is the 33-character name above, cut the same way.
    EXPECT_EQ(EntryOf("Noto Serif Canadian Aboriginal UI [GOOG]"), "Noto Serif Canadian Aboriginal U");
    // The cut comes before the suffixes: here it leaves " Bold" at the end.
    EXPECT_EQ(EntryOf("Adobe Garamond Premier Pro Bold Subhead"), "Adobe Garamond Premier Pro");
}

// The second half of the table pairs each symbol rule with a text family whose name comes close to
// it: "Cmmi" and "cm" beside "cmmi10", and "Mathilde" beside "Math". D050000L passes the name
// rules and is removed only by the database flag in the list check below.
TEST(FontList, SymbolAndMathFontsAreLeftOut)
{
    struct Case {
        const char* name;
        bool symbol;
    };
    const Case cases[] = {
        {"cmmi10", true},          {"cmsy10", true},        {"msbm10", true},          {"cmex10", true},
        {"DejaVu Math TeX Gyre", true}, {"STIX Two Math", true}, {"Standard Symbols PS", true},
        {"OpenSymbol", true},      {"Noto Sans Symbols2", true}, {"D050000L", false}, {"Noto Color Emoji", true},
        {"Wingdings", true},       {"Font Awesome 6 Free Icons", true},
        // Text families on the other side of each rule.
        {"C059", false},           {"Cmmi", false},         {"cm", false},              {"Mathilde", false},
        {"DejaVu Sans", false},    {"P052", false},         {"Z003", false},            {"Iconic Serif", false},
        {"Noto Sans Mono CJK JP", false},
    };
    // Streaming the name makes a failing row name itself.
    for (const Case& c : cases)
        EXPECT_EQ(pq::IsSymbolFamilyName(c.name), c.symbol) << c.name;

    // The font database's own verdict counts too.
    EXPECT_EQ(pq::FontFamilyList({{"D050000L", true}, {"C059 [UKWN]", false}, {"cmmi10", false}}),
              QStringList({"C059"}));
}

// Bold gives weight 700 and regular gives 400. The middle value is 5 in all four cases, and the
// last value is the italic flag passed in.
TEST(FontStyle, BoldAndItalicTuples)
{
    EXPECT_EQ(pq::FontStyleFor(true, true), (pq::FontStyle{700, 5, true}));
    EXPECT_EQ(pq::FontStyleFor(true, false), (pq::FontStyle{700, 5, false}));
    EXPECT_EQ(pq::FontStyleFor(false, true), (pq::FontStyle{400, 5, true}));
    EXPECT_EQ(pq::FontStyleFor(false, false), (pq::FontStyle{400, 5, false}));
}

// A whitespace-only name falls back to Arial, and a size of zero or below falls back to 24. Any
// positive size is kept as given, even 0.25. The style is passed through untouched.
TEST(TextFace, ABlankNameIsArialAndNoSizeIsTwentyFour)
{
    pq::TextSettings text;
    text.fontName = QStringLiteral("  ");
    text.style = pq::FontStyleFor(true, true);
    for (const float size : {0.0f, -3.0f}) {
        text.fontSize = size;
        EXPECT_EQ(text.face().family, QStringLiteral("Arial"));
        EXPECT_EQ(text.face().size, 24.0f) << size;
    }
    EXPECT_EQ(text.face().weight, 700);
    EXPECT_TRUE(text.face().italic);
    text.fontName = QStringLiteral("Georgia");
    text.fontSize = 0.25f;
    EXPECT_EQ(text.face().family, QStringLiteral("Georgia"));
    EXPECT_EQ(text.face().size, 0.25f);
}

// pos is the start of the baseline. The box top is pos.y + ascent, with ascent negative, as the
// box test below relies on.
pq::TextSettings Sample(float size)
{
    pq::TextSettings text;
    text.text = QStringLiteral("Sample");
    text.pos = QPointF(50, 80);
    text.fontSize = size;
    return text;
}

// At zoom 1 and pan (0, 0) the edges are: left 50 - 5 = 45, top 80 + ascent - 5, right 50 + width
// + 5. At zoom 2 and pan (10, 20) the left edge is 10 + 2 × 50 - 5 = 105. The padding stays 5 at
// any zoom, so width - 10 is twice the measured width.
TEST(TextBox, PaddedByFivePixelsAroundTheMeasuredText)
{
    const pq::TextSettings text = Sample(40);
    const pq::TextMetrics m = pq::MeasureText(text.text, text.face());
    ASSERT_GT(m.width, 0);
    ASSERT_LT(m.ascent, 0);
    const QRectF box = pq::TextBoxOnCanvas(text, QPointF(0, 0), 1.0);
    EXPECT_NEAR(box.left(), 45, 1e-6);
    EXPECT_NEAR(box.top(), 80 + m.ascent - 5, 1e-6);
    EXPECT_NEAR(box.right(), 50 + m.width + 5, 1e-6);
    // At zoom 2 the text is twice as large and placed through the view.
    const QRectF zoomed = pq::TextBoxOnCanvas(text, QPointF(10, 20), 2.0);
    EXPECT_NEAR(zoomed.left(), 10 + 100 - 5, 1e-6);
    EXPECT_NEAR(zoomed.width() - 10, 2 * m.width, 0.5);
}

// 20.5 / 20 = 1.025. The widths keep that ratio, so fractional sizes are not rounded to whole
// pixels.
TEST(TextBox, SizesStayFractional)
{
    const double a = pq::MeasureText("Sample", Sample(20.0f).face()).width;
    const double b = pq::MeasureText("Sample", Sample(20.5f).face()).width;
    EXPECT_NEAR(b / a, 20.5 / 20.0, 1e-6);
}

// Handles are numbered 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right. A point 11 pixels
// past the right edge still hits handle 4; at 12 pixels it hits nothing, and the middle of the box
// hits nothing too.
TEST(TextHandles, CornersInOrderWithinTwelvePixels)
{
    const QRectF box(100, 100, 200, 50);
    EXPECT_EQ(pq::TextHandleAt(box, {105, 105}), 1);
    EXPECT_EQ(pq::TextHandleAt(box, {295, 100}), 2);
    EXPECT_EQ(pq::TextHandleAt(box, {100, 160}), 3);
    EXPECT_EQ(pq::TextHandleAt(box, {311, 150}), 4);
    EXPECT_EQ(pq::TextHandleAt(box, {312, 150}), 0);
    EXPECT_EQ(pq::TextHandleAt(box, {200, 120}), 0);
}

// A drag of (100, 100) has a mean movement of 100. The size grows by 0.3 × 100 / zoom: 30 at zoom
// 1 and 15 at zoom 2. pos is moved so that pos.y + ascent, the box's top-left, stays put.
TEST(TextHandles, BottomRightDragGrowsBy30AtZoom1And15AtZoom2)
{
    for (const auto& [zoom, growth] : {std::pair{1.0, 30.0f}, std::pair{2.0, 15.0f}}) {
        pq::TextSettings text = Sample(40);
        const pq::TextMetrics before = pq::MeasureText(text.text, text.face());
        const QPointF topLeft(text.pos.x(), text.pos.y() + before.ascent);
        const pq::TextResize resize = pq::BeginTextResize(text, 4, QPointF(300, 300));
        pq::DragTextResize(text, resize, QPointF(400, 400), zoom);
        EXPECT_FLOAT_EQ(text.fontSize, 40 + growth);
        // The top-left corner of the text stays where it was.
        const pq::TextMetrics after = pq::MeasureText(text.text, text.face());
        EXPECT_NEAR(text.pos.x(), topLeft.x(), 1e-6);
        EXPECT_NEAR(text.pos.y() + after.ascent, topLeft.y(), 1e-6);
    }
}

// Dragging handle 1 by (-50, -50) moves it outwards, so the size grows by 15 to 55. pos shifts so
// the bottom-right (pos.x + width, pos.y + descent) stays fixed.
TEST(TextHandles, TopLeftDragKeepsTheBottomRightCorner)
{
    pq::TextSettings text = Sample(40);
    const pq::TextMetrics before = pq::MeasureText(text.text, text.face());
    const QPointF bottomRight(text.pos.x() + before.width, text.pos.y() + before.descent);
    const pq::TextResize resize = pq::BeginTextResize(text, 1, QPointF(0, 0));
    pq::DragTextResize(text, resize, QPointF(-50, -50), 1.0);
    EXPECT_FLOAT_EQ(text.fontSize, 55);
    const pq::TextMetrics after = pq::MeasureText(text.text, text.face());
    EXPECT_NEAR(text.pos.x() + after.width, bottomRight.x(), 1e-6);
    EXPECT_NEAR(text.pos.y() + after.descent, bottomRight.y(), 1e-6);
}

// Every handle grows the text when dragged outwards and shrinks it when
// dragged inwards, by 0.3 of the mean movement, and the corner opposite
// it stays where it was.
TEST(TextHandles, EveryHandleResizesAboutTheOppositeCorner)
{
    struct Row {
        int handle;
        QPointF outwards; // a unit step away from the opposite corner
    };
    const Row rows[] = {{1, {-1, -1}}, {2, {1, -1}}, {3, {-1, 1}}, {4, {1, 1}}};
    // The opposite corner: x at the right for handles 1 and 3, y at the
    // bottom (descent) for handles 1 and 2.
    const auto corner = [](const pq::TextSettings& text, int handle) {
        // The corner is computed from metrics at the current size, so it reflects the new size
        // after the drag.
        const pq::TextMetrics m = pq::MeasureText(text.text, text.face());
        const double x = handle == 1 || handle == 3 ? text.pos.x() + m.width : text.pos.x();
        const double y = handle == 1 || handle == 2 ? text.pos.y() + m.descent : text.pos.y() + m.ascent;
        return QPointF(x, y);
    };
    // Each handle is dragged both outwards and inwards, starting from the same point (200, 200).
    for (const Row& row : rows)
        for (const double distance : {50.0, -50.0}) {
            pq::TextSettings text = Sample(40);
            const QPointF fixed = corner(text, row.handle);
            const QPointF start(200, 200);
            const pq::TextResize resize = pq::BeginTextResize(text, row.handle, start);
            pq::DragTextResize(text, resize, start + row.outwards * distance, 1.0);
            // A distance of 50 gives 40 + 15 = 55, and -50 gives 40 - 15 = 25.
            EXPECT_FLOAT_EQ(text.fontSize, float(40 + distance * 0.3)) << "handle " << row.handle;
            const QPointF after = corner(text, row.handle);
            EXPECT_NEAR(after.x(), fixed.x(), 1e-6) << "handle " << row.handle;
            EXPECT_NEAR(after.y(), fixed.y(), 1e-6) << "handle " << row.handle;
        }
}

// Both drags use the one resize started at size 40, so the second is worked out from 40, not from
// the 8 left by the first. 40 - 1500 is held at 8, and 40 + 1500 at 400.
TEST(TextHandles, DragKeepsTheSizeBoxRange)
{
    pq::TextSettings text = Sample(40);
    const pq::TextResize resize = pq::BeginTextResize(text, 4, QPointF(0, 0));
    pq::DragTextResize(text, resize, QPointF(-5000, -5000), 1.0);
    EXPECT_FLOAT_EQ(text.fontSize, 8);
    pq::DragTextResize(text, resize, QPointF(5000, 5000), 1.0);
    EXPECT_FLOAT_EQ(text.fontSize, 400);
}

} // namespace
