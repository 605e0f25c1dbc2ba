// The translation dictionary: the English list, pairing by line, captions
// and hints of a panel, reverting, forgetting and fitting.
#include "ui/dictionary.h"
#include "ui/language_lists.h"
#include "ui/off_list_texts.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/wrapped_caption.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// A made-up language: every English line in brackets.
QStringList TestList()
{
    // Each line is the English line at the same index wrapped in brackets, so pairing by index
    // gives every key the translation "[key]", and a wrong pairing shows up as a different key
    // inside the brackets.
    QStringList lines;
    for (const QString& line : pq::EnglishStrings())
        lines << QStringLiteral("[") + line + QStringLiteral("]");
    return lines;
}

// The translation TestList gives the key `text`; the tests compare results against it.
QString Bracketed(const char* text)
{
    return QStringLiteral("[") + QString::fromUtf8(text) + QStringLiteral("]");
}

// Each fixture test starts in the bracketed language "xx" with one entry per English line.
// TearDown clears the entries and returns to "en", so the next test, with or without this fixture,
// starts in English with no entries.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { useTestLanguage(); }
    void TearDown() override
    {
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
    }
    // Clearing comes before building so entries from an earlier build cannot survive. It is static
    // so a test can reinstall the language halfway through, after it has switched to English and
    // cleared.
    static void useTestLanguage()
    {
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("xx"));
        pq::BuildTranslations(pq::EnglishStrings(), TestList());
    }
};

// Translation lists pair with this list by line index, so its size and the keys at fixed indexes
// are pinned: inserting or moving a line would shift every later pairing. The leading spaces at
// indexes 43 and 140 are part of the keys.
TEST(EnglishList, HoldsTheKeysInTheirPlaces)
{
    const QStringList& english = pq::EnglishStrings();
    ASSERT_EQ(english.size(), 290);
    EXPECT_EQ(english.filter(QRegularExpression(QStringLiteral("^$"))).size(), 0) << "no empty line";
    EXPECT_EQ(english.at(0), QStringLiteral("Open image"));
    EXPECT_EQ(english.at(26), QStringLiteral("Language"));
    EXPECT_EQ(english.at(43), QStringLiteral("      Pen && Ink"));
    EXPECT_EQ(english.at(123), QStringLiteral("Cancel"));
    EXPECT_EQ(english.at(140), QStringLiteral("         Buy me a coffee"));
    EXPECT_EQ(english.at(195), QStringLiteral("Error saving image \"%s\": %s"));
    EXPECT_EQ(english.at(253), QStringLiteral("Cartoon"));
    EXPECT_EQ(english.at(270), QStringLiteral("LUTs"));
    EXPECT_EQ(english.at(277), QStringLiteral("The file \"%s\" already exists. Replace it?"));
    EXPECT_EQ(english.at(289), QStringLiteral("Script errors:"));
    // The host name comes from kWebHostName, so these two keys follow that constant wherever it is
    // used.
    const QString host = QString::fromLatin1(pq::kWebHostName);
    EXPECT_EQ(english.at(209), QStringLiteral("Error connecting to ") + host);
    EXPECT_EQ(english.at(212), QStringLiteral("Would you like to visit ") + host + QStringLiteral(" to download it?"));

    // listOf returns the address of the english member for "en" and null for any code without a
    // list, including a code that differs only in case.
    pq::LanguageLists lists;
    EXPECT_EQ(lists.english, english);
    EXPECT_EQ(lists.listOf(QStringLiteral("en")), &lists.english);
    EXPECT_EQ(lists.listOf(QStringLiteral("sv")), nullptr);
    EXPECT_EQ(lists.listOf(QStringLiteral("EN")), nullptr) << "exact comparison";
}

TEST_F(DictionaryTest, PairsLinesByIndex)
{
    // 290 entries: one for each English line, because every line of TestList is non-empty.
    EXPECT_EQ(pq::TranslationCount(), 290);
    EXPECT_EQ(pq::Translate(QStringLiteral("Open image")), Bracketed("Open image"));
    // Only the fixed prefix is a key; text built at run time is appended after translation,
    // outside the brackets.
    EXPECT_EQ(pq::Translate(QStringLiteral("Error saving image: ")) + QStringLiteral("disk full"),
              QStringLiteral("[Error saving image: ]disk full"));
    EXPECT_EQ(pq::Translate(QStringLiteral("HELP")), Bracketed("HELP"));
    EXPECT_EQ(pq::Translate(QStringLiteral("Help")), Bracketed("Help"));
    EXPECT_EQ(pq::Translate(QStringLiteral("help")), QStringLiteral("help")) << "keys compare exactly";
    EXPECT_EQ(pq::Translate(QString()), QString());
    EXPECT_EQ(pq::Translate(QStringLiteral("Not in the list")), QStringLiteral("Not in the list"));

    // In English the key comes back even while entries remain.
    pq::SetCurrentLanguage(QStringLiteral("en"));
    // Switching the language does not clear the entries; Translate checks the language first.
    EXPECT_EQ(pq::Translate(QStringLiteral("Open image")), QStringLiteral("Open image"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("en"));
}

TEST_F(DictionaryTest, AShortOrGappedListFallsBackToEnglish)
{
    // Dropping the last line and emptying the line at index 5 leaves 290 - 1 - 1 = 288 entries. A
    // missing or empty target line adds no entry, so those keys translate to themselves.
    QStringList target = TestList();
    target.removeLast();
    target[5].clear();
    pq::BuildTranslations(pq::EnglishStrings(), target);
    EXPECT_EQ(pq::TranslationCount(), 288);
    EXPECT_EQ(pq::Translate(QStringLiteral("Script errors:")), QStringLiteral("Script errors:")) << "missing line";
    EXPECT_EQ(pq::Translate(QStringLiteral("Redo")), QStringLiteral("Redo")) << "empty line";
    EXPECT_EQ(pq::Translate(QStringLiteral("Parse errors found")), Bracketed("Parse errors found"));

    // A list with a line missing in the middle pairs wrongly from there
    // on, but never beyond its end, and never fails.
    pq::BuildTranslations(pq::EnglishStrings(), QStringList{QStringLiteral("[Open image]")});
    // A one-line list pairs only index 0 and stops at its own end; an empty list adds nothing, so
    // Translate returns every key unchanged.
    EXPECT_EQ(pq::TranslationCount(), 1);
    pq::BuildTranslations(pq::EnglishStrings(), QStringList());
    EXPECT_EQ(pq::Translate(QStringLiteral("Open image")), QStringLiteral("Open image"));
}

TEST_F(DictionaryTest, BuiltInEntriesForEveryLanguageButEnglish)
{
    // The expected count is one entry per row of the built-in table, read from OffListTexts itself
    // so the test follows the table's size.
    const int count = int(pq::OffListTexts().size());
    pq::ClearTranslations();
    pq::AddBuiltInTranslations(QStringLiteral("en"));
    // "en" adds nothing, because English needs no entries.
    EXPECT_EQ(pq::TranslationCount(), 0);
    pq::AddBuiltInTranslations(QStringLiteral("xx"));
    EXPECT_EQ(pq::TranslationCount(), 0) << "a code outside the table";
    pq::AddBuiltInTranslations(QStringLiteral("de"));
    EXPECT_EQ(pq::TranslationCount(), count);
    EXPECT_EQ(pq::Translate(QStringLiteral("Cut")), QStringLiteral("Ausschneiden"));
    EXPECT_EQ(pq::Translate(QStringLiteral("Interface size")), QStringLiteral("Oberflächengröße"));
    // Adding a second language keeps the count at one entry per row: the same English keys get new
    // texts instead of new entries.
    pq::AddBuiltInTranslations(QStringLiteral("ja"));
    EXPECT_EQ(pq::TranslationCount(), count);
    EXPECT_EQ(pq::Translate(QStringLiteral("Select all")), QStringLiteral("すべて選択")) << "later entries replace";
    // The first and the last column of the table.
    pq::AddBuiltInTranslations(QStringLiteral("zh"));
    EXPECT_EQ(pq::Translate(QStringLiteral("Print to PDF")), QStringLiteral("打印为 PDF"));
    pq::AddBuiltInTranslations(QStringLiteral("uk"));
    EXPECT_EQ(pq::Translate(QStringLiteral("Print to PDF")), QStringLiteral("Друк у PDF"));
}

// Every text outside the lists has a translation of its own in every
// language, which keeps the English text's placeholders, its closing
// punctuation and its first letter's case; no such text is also a line of
// the lists.
TEST(OffListTexts, EveryLanguageHasItsOwnText)
{
    // This runs without the fixture, on the built-in table alone. Each row's texts are indexed in
    // the same order as kOffListLanguages.
    const QStringList& english = pq::EnglishStrings();
    // Matches "%" followed by one digit or lowercase letter, such as "%s" or "%1". The lists are
    // compared in order, so a translation must keep the same placeholders in the same sequence.
    const QRegularExpression placeholder(QStringLiteral("%[0-9a-z]"));
    const auto placeholders = [&](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
            found << m.captured();
        return found;
    };
    for (const pq::OffListText& row : pq::OffListTexts()) {
        const QString key = QString::fromUtf8(row.english);
        EXPECT_FALSE(english.contains(key)) << row.english;
        for (size_t i = 0; i < row.texts.size(); ++i) {
            const QString text = QString::fromUtf8(row.texts[i]);
            const char* code = pq::kOffListLanguages[i];
            // An empty or blank text would fail here before the later checks read its first
            // character.
            ASSERT_FALSE(text.trimmed().isEmpty()) << row.english << " " << code;
            // Spanish and Italian say "No" as English does.
            const bool sameWord = key == QStringLiteral("No") && (qstrcmp(code, "es") == 0 || qstrcmp(code, "it") == 0);
            // Every other translation must differ from its English key; only "No" in Spanish and
            // Italian is allowed to match.
            if (!sameWord) {
                EXPECT_NE(text, key) << row.english << " " << code;
            }
            EXPECT_EQ(placeholders(text), placeholders(key)) << row.english << " " << code;
            if (key.endsWith(QLatin1Char('.'))) {
                // U+3002, the ideographic full stop, also closes a sentence.
                EXPECT_TRUE(text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)))
                    << row.english << " " << code;
            }
            if (key.endsWith(QLatin1Char(':'))) {
                // U+FF1A, the fullwidth colon, is also accepted.
                EXPECT_TRUE(text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
                    << row.english << " " << code;
            }
            // A key that starts in lowercase follows a colon when shown, so its translation must
            // not start in uppercase. Letters with no case pass, because isUpper is false for
            // them.
            if (key.front().isLower()) {
                EXPECT_FALSE(text.front().isUpper()) << "follows a colon: " << row.english << " " << code;
            }
        }
    }
}

// A panel as the overlay code builds one.
struct TestPanel {
    // Qt parenting makes root own every child, so the raw pointers below stay valid for as long as
    // the panel lives and are freed with root.
    TestPanel()
    {
        root = std::make_unique<QWidget>();
        root->setObjectName(QStringLiteral("Panel"));
        auto* layout = new QHBoxLayout(root.get());
        title = new QLabel(QStringLiteral("Combine images"), root.get());
        apply = new QPushButton(QStringLiteral("Apply"), root.get());
        apply->setToolTip(QStringLiteral("Apply effect"));
        toggle = new QPushButton(QStringLiteral("Show gallery"), root.get());
        check = new QCheckBox(QStringLiteral("Drop shadow"), root.get());
        list = new QListWidget(root.get());
        list->addItems({QStringLiteral("Normal"), QStringLiteral("Multiply"), QStringLiteral("My own mode")});
        expander = new pq::Expander(QStringLiteral("      Pen && Ink"), new QListWidget, root.get());
        // The window is not added to the layout. It is still a child of root, but the Qt::Window
        // flag makes it a top-level window.
        for (QWidget* w : std::initializer_list<QWidget*>{title, apply, toggle, check, list, expander})
            layout->addWidget(w);
        // A window of its own inside the panel is left to its own calls.
        window = new QWidget(root.get(), Qt::Window);
        // The label inside the separate window is expected to stay English after
        // TranslateComponent on root.
        windowLabel = new QLabel(QStringLiteral("Close"), window);
    }
    // Owns the whole panel; the other members point into its child tree.
    std::unique_ptr<QWidget> root;
    QLabel* title;
    QPushButton* apply;
    QPushButton* toggle;
    QCheckBox* check;
    QListWidget* list;
    pq::Expander* expander;
    QWidget* window;
    QLabel* windowLabel;
};

TEST_F(DictionaryTest, TranslatesAndRevertsCaptionsAndHints)
{
    // The third list item is not a key, so it stays as it is. The expander's caption, with its
    // leading spaces and "&&", matches the key at index 43 exactly.
    TestPanel panel;
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.title->text(), Bracketed("Combine images"));
    EXPECT_EQ(panel.apply->text(), Bracketed("Apply"));
    EXPECT_EQ(panel.apply->toolTip(), Bracketed("Apply effect"));
    EXPECT_EQ(panel.check->text(), Bracketed("Drop shadow"));
    EXPECT_EQ(panel.list->item(1)->text(), Bracketed("Multiply"));
    EXPECT_EQ(panel.list->item(2)->text(), QStringLiteral("My own mode")) << "not a key";
    EXPECT_EQ(panel.expander->text(), Bracketed("      Pen && Ink"));
    EXPECT_EQ(panel.windowLabel->text(), QStringLiteral("Close"));

    // Translating again changes nothing.
    pq::TranslateComponent(panel.root.get());
    // A second translation does not bracket twice: the bracketed caption is recognised as the
    // translation of the recorded English key.
    EXPECT_EQ(panel.title->text(), Bracketed("Combine images"));

    // Revert restores each caption, hint and item from the English recorded during translation;
    // nothing is recorded twice, so a second revert finds the English already in place.
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.title->text(), QStringLiteral("Combine images"));
    EXPECT_EQ(panel.apply->toolTip(), QStringLiteral("Apply effect"));
    EXPECT_EQ(panel.list->item(1)->text(), QStringLiteral("Multiply"));
    EXPECT_EQ(panel.expander->text(), QStringLiteral("      Pen && Ink"));
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.apply->text(), QStringLiteral("Apply")) << "a second revert is harmless";
}

// A hint with no translation shows in English only; a literal hint (script
// syntax, a name) shows as it is in every language.
TEST_F(DictionaryTest, HintsWithoutATranslationShowInEnglishOnly)
{
    // TranslateHint returns an empty string for a hint with no entry, so in other languages an
    // untranslated hint is hidden instead of shown in English.
    EXPECT_EQ(pq::TranslateHint(QStringLiteral("Apply effect")), Bracketed("Apply effect"));
    EXPECT_TRUE(pq::TranslateHint(QStringLiteral("Switch to dark mode")).isEmpty());

    TestPanel panel;
    panel.title->setToolTip(QStringLiteral("Switch to dark mode"));
    // A literal hint is marked so that TranslateComponent shows it unchanged in every language,
    // including a language with no entries.
    pq::SetLiteralHint(panel.toggle, QStringLiteral("BLEND <slot> <opacity>"));
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.apply->toolTip(), Bracketed("Apply effect"));
    EXPECT_TRUE(panel.title->toolTip().isEmpty());
    EXPECT_EQ(panel.toggle->toolTip(), QStringLiteral("BLEND <slot> <opacity>"));
    pq::RevertComponent(panel.root.get());
    // Revert brings back the hidden English hint, so its English was recorded while it was hidden.
    EXPECT_EQ(panel.title->toolTip(), QStringLiteral("Switch to dark mode"));

    // A language without a list keeps its captions English, not its hints.
    pq::ClearTranslations();
    // "zz" has no entries: captions stay English because their keys return unchanged, while hints
    // with no entry still come back empty.
    pq::SetCurrentLanguage(QStringLiteral("zz"));
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.apply->text(), QStringLiteral("Apply"));
    EXPECT_TRUE(panel.apply->toolTip().isEmpty());
    EXPECT_TRUE(panel.title->toolTip().isEmpty());
    EXPECT_EQ(panel.toggle->toolTip(), QStringLiteral("BLEND <slot> <opacity>"));
    pq::RevertComponent(panel.root.get());

    // In English, TranslateHint returns the key and TranslateComponent shows every hint again.
    pq::SetCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(pq::TranslateHint(QStringLiteral("Switch to dark mode")), QStringLiteral("Switch to dark mode"));
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.apply->toolTip(), QStringLiteral("Apply effect"));
    EXPECT_EQ(panel.title->toolTip(), QStringLiteral("Switch to dark mode"));
}

TEST_F(DictionaryTest, CaptionsSetByCodeAreAdopted)
{
    // After the first translation each control has a record of its English caption. The three
    // setText calls test how a later translation treats a caption that no longer matches that
    // record.
    TestPanel panel;
    pq::TranslateComponent(panel.root.get());
    // Code sets a new English caption; another shows the translation of
    // its record; a third is set to the record's translation.
    panel.toggle->setText(QStringLiteral("Hide gallery"));
    panel.check->setText(Bracketed("Drop shadow"));
    panel.title->setText(QStringLiteral("Some text code wrote"));
    // A new English key is adopted and translated. The record's own translation is kept. Text that
    // is not a key is left alone and is not bracketed.
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.toggle->text(), Bracketed("Hide gallery"));
    EXPECT_EQ(panel.check->text(), Bracketed("Drop shadow"));
    EXPECT_EQ(panel.title->text(), QStringLiteral("Some text code wrote"));

    // Revert gives each control the English of its current record: the adopted key for toggle, the
    // original for check, and the code's own text for title.
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.toggle->text(), QStringLiteral("Hide gallery"));
    EXPECT_EQ(panel.check->text(), QStringLiteral("Drop shadow"));
    EXPECT_EQ(panel.title->text(), QStringLiteral("Some text code wrote"));
}

// A hint code sets in the language shown (as the split view's does when
// it turns) keeps showing, and its English comes back with English.
TEST_F(DictionaryTest, AHintSetTranslatedByCodeKeepsItsEnglishKey)
{
    // The toggle's hint changes between two keys as the split view turns, set already translated
    // through TranslateHint.
    TestPanel panel;
    panel.apply->setToolTip(QStringLiteral("Split view on"));
    pq::TranslateComponent(panel.root.get());
    ASSERT_EQ(panel.apply->toolTip(), Bracketed("Split view on"));
    panel.apply->setToolTip(pq::TranslateHint(QStringLiteral("Split view off")));
    // The translated hint is matched back to its English key, "Split view off". That key replaces
    // the recorded "Split view on", and revert returns it.
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.apply->toolTip(), Bracketed("Split view off"));
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.apply->toolTip(), QStringLiteral("Split view off"));
}

TEST_F(DictionaryTest, NothingHappensInEnglishOrAfterForgetting)
{
    // In English with no entries, TranslateComponent records nothing. A revert therefore leaves
    // the text set afterwards instead of restoring "Combine images".
    TestPanel panel;
    pq::SetCurrentLanguage(QStringLiteral("en"));
    pq::ClearTranslations();
    pq::TranslateComponent(panel.root.get());
    EXPECT_EQ(panel.title->text(), QStringLiteral("Combine images"));
    panel.title->setText(QStringLiteral("Changed"));
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.title->text(), QStringLiteral("Changed")) << "nothing was recorded";

    useTestLanguage();
    pq::TranslateComponent(panel.root.get());
    // Forgetting drops the records without touching the widgets, so the next revert has nothing to
    // restore and the bracketed caption stays.
    pq::ForgetComponent(panel.root.get());
    pq::RevertComponent(panel.root.get());
    EXPECT_EQ(panel.apply->text(), Bracketed("Apply")) << "records forgotten";
    // Both calls accept a null root and do nothing.
    pq::TranslateComponent(nullptr);
    pq::ForgetComponent(nullptr);
}

TEST_F(DictionaryTest, ShortLivedPanelsTranslateAndRevert)
{
    // Many short-lived labels: a new one at a freed address must not
    // inherit an old record.
    for (int i = 0; i < 50; ++i) {
        // root lives on the stack and is destroyed at the end of each pass, so a later label may
        // reuse a freed address. The alternating texts show whether a stale record from the
        // previous pass was applied.
        QWidget root;
        auto* label = new QLabel(i % 2 ? QStringLiteral("Open image") : QStringLiteral("Save image"), &root);
        pq::TranslateComponent(&root);
        EXPECT_EQ(label->text(), i % 2 ? Bracketed("Open image") : Bracketed("Save image"));
        pq::RevertComponent(&root);
        EXPECT_EQ(label->text(), i % 2 ? QStringLiteral("Open image") : QStringLiteral("Save image"));
    }
}

TEST(AutoFit, ShrinksInHalfStepsDownToNine)
{
    // The label starts at 16 px in a 170 x 24 box that is too narrow for the caption at that size.
    QWidget root;
    auto* label = new QLabel(QStringLiteral("Impasto brushstrokes and more"), &root);
    QFont font = label->font();
    font.setPixelSize(16);
    label->setFont(font);
    label->setGeometry(0, 0, 170, 24);
    pq::AutoFitControlText(label);
    // The base size is stored in the "TagFloat" property, so a later fit can grow the caption back
    // to it.
    EXPECT_EQ(label->property("TagFloat").toReal(), 16.0) << "base size kept";
    // pixelSize is -1 for a font sized in points, so the size is converted: points times dpi over
    // 72; for example, 12 pt at 96 dpi is 16 px.
    const qreal px = label->font().pixelSize() > 0 ? label->font().pixelSize()
                                                   : label->font().pointSizeF() * label->logicalDpiY() / 72.0;
    EXPECT_LT(px, 16.0);
    EXPECT_GT(px, 9.0);
    // Twice a half-step size is a whole number: 13.5 * 2 = 27.
    EXPECT_DOUBLE_EQ(std::fmod(px * 2, 1.0), 0.0) << "steps of 0.5";
    // The fit is checked against 168 x 20, the box less 2 px of width and 4 px of height, and half
    // a pixel more must no longer fit.
    EXPECT_TRUE(pq::TextFits(label->text(), label->font(), 168, 20, false));
    EXPECT_FALSE(pq::TextFits(label->text(), [&] {
        QFont bigger = label->font();
        bigger.setPointSizeF((px + 0.5) * 72.0 / label->logicalDpiY());
        return bigger;
    }(), 168, 20, false)) << "the largest size that fits";

    // Fitting again gives the same size; a short text gets the base back.
    const QFont once = label->font();
    // Fitting starts again from the stored base, not from the current size, so it is stable and a
    // short text returns to 16 px.
    pq::AutoFitControlText(label);
    EXPECT_EQ(label->font(), once);
    label->setText(QStringLiteral("OK"));
    pq::AutoFitControlText(label);
    EXPECT_EQ(label->font().pixelSize(), 16);

    // A very long caption stops at 9.
    label->setText(QStringLiteral("An extremely long caption that cannot fit in such a narrow label at all"));
    pq::AutoFitControlText(label);
    // 9 px is the floor, even when the text still does not fit.
    EXPECT_EQ(label->font().pixelSize(), 9);
}

TEST(AutoFit, LeavesAloneWhatFitsOrSizesItself)
{
    // Three controls are expected to keep their fonts: a label whose layout sizes it, even after
    // it is resized narrower than its text; a tall label with room for wrapped lines; and a check
    // box wide enough for "Lock".
    QWidget root;
    auto* layout = new QHBoxLayout(&root);
    auto* sized = new QLabel(QStringLiteral("A label its layout sizes to its long text"), &root);
    layout->addWidget(sized);
    auto* tall = new QLabel(QStringLiteral("Three lines of text in a tall label that wraps"), &root);
    tall->setGeometry(0, 0, 40, 80);
    auto* check = new QCheckBox(QStringLiteral("Lock"), &root);
    check->setGeometry(0, 0, 200, 24);
    const QFont sizedFont = sized->font();
    const QFont tallFont = tall->font();
    const QFont checkFont = check->font();
    sized->resize(30, 20);
    pq::AutoFitTexts(&root);
    EXPECT_EQ(sized->font(), sizedFont);
    EXPECT_EQ(tall->font(), tallFont);
    EXPECT_EQ(check->font(), checkFont);

    // A button too narrow for its caption shrinks.
    auto* button = new QPushButton(QStringLiteral("Load custom brushes"), &root);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    button->setGeometry(0, 0, 90, 30);
    pq::AutoFitTexts(&root);
    // The button's size is read back through point size and dpi; the caption is expected to shrink
    // below its 14 px.
    EXPECT_LT(button->font().pointSizeF() * button->logicalDpiY() / 72.0, 14.0);
}

// The shown size in pixels, converted from points when the font has no pixel size, as in the
// half-step test.
double PixelSize(const QWidget* w)
{
    const QFont font = w->font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * w->logicalDpiY() / 72.0;
}

// Rows of a picture of white text on black that hold text, in bands: one
// band per line of text.
int TextBands(const QImage& picture)
{
    // A row counts as text when any pixel's grey exceeds 128. A band starts at each text row that
    // follows a non-text row, so two lines with a blank row between them give 2.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool text = false;
        for (int x = 0; x < picture.width() && !text; ++x)
            text = qGray(picture.pixel(x, y)) > 128;
        bands += text && !inBand;
        inBand = text;
    }
    return bands;
}

// A button caption too long for its one line is broken into centred lines
// at its size; it shrinks only while the lines need more height than the
// button has. A caption that fits on one line, and a check box's, stay on
// one line.
TEST(AutoFit, AButtonBreaksItsCaptionIntoLinesBeforeItShrinks)
{
    // White text on a plain black background lets TextBands find the drawn lines in a grab.
    QWidget root;
    auto* button = new QPushButton(QStringLiteral("Charger des pinceaux personnalisés"), &root);
    button->setStyleSheet(QStringLiteral("QPushButton { background: black; color: white; border: none; }"));
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    const QFontMetricsF metrics(font);
    // Room for "Charger des pinceaux" on the first line.
    const int room = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Charger des pinceaux")))) + 2;
    ASSERT_GT(metrics.horizontalAdvance(button->text()), room + 1);
    const QStringList lines = pq::WrappedLines(button->text(), font, room);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    // The height of the caption wrapped at that room, at 14 px.
    const int twoLines =
        int(std::ceil(metrics.boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap, button->text()).height()));
    // The button is room + 8 wide. With twoLines + 4 of height the two lines fit at 14 px; one
    // pixel less makes it shrink, yet it stays wrapped and still fits in height - 4.
    for (const auto& [height, keeps] : {std::pair{twoLines + 4, true}, std::pair{twoLines + 3, false}}) {
        SCOPED_TRACE(height);
        button->setGeometry(0, 0, room + 8, height);
        pq::AutoFitControlText(button);
        EXPECT_TRUE(pq::IsCaptionWrapped(button));
        EXPECT_EQ(PixelSize(button) == 14.0, keeps);
        EXPECT_TRUE(pq::TextFits(button->text(), button->font(), room, height - 4, true));
    }
    // Drawn in two lines (words without descenders leave a gap between).
    auto* drawn = new QPushButton(QStringLiteral("Load custom brushes"), &root);
    drawn->setStyleSheet(button->styleSheet());
    drawn->setFont(font);
    // The width is just above "Load custom", so "brushes" goes to a second line. root.show() is
    // needed before grab gives the drawn picture.
    drawn->setGeometry(0, 0, int(metrics.horizontalAdvance(QStringLiteral("Load custom"))) + 12, 44);
    pq::AutoFitControlText(drawn);
    root.show();
    EXPECT_EQ(PixelSize(drawn), 14.0);
    EXPECT_EQ(TextBands(drawn->grab().toImage()), 2);

    // A caption that fits its button on one line is not wrapped and keeps 14 px.
    auto* fits = new QPushButton(QStringLiteral("Reset brushes"), &root);
    fits->setFont(font);
    fits->setGeometry(0, 0, 160, 30);
    pq::AutoFitControlText(fits);
    EXPECT_FALSE(pq::IsCaptionWrapped(fits));
    EXPECT_EQ(PixelSize(fits), 14.0);

    auto* check = new QCheckBox(button->text(), &root);
    check->setFont(font);
    // The check box has the height for two lines, yet it never wraps; it shrinks on one line
    // instead.
    check->setGeometry(0, 0, room + 26, twoLines + 4);
    pq::AutoFitControlText(check);
    EXPECT_FALSE(pq::IsCaptionWrapped(check));
    EXPECT_LT(PixelSize(check), 14.0) << "shrunk on its one line";
}

// Text as a style that reads mnemonics shows it: "&" takes the letter
// after it as it is and is not drawn.
QString WithoutMnemonics(const QString& text)
{
    // "&" is dropped and the next character is kept as it is, so "Feder && Tinte" becomes "Feder &
    // Tinte" and "&Open" becomes "Open". A final lone "&" is dropped by the break.
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && ++i == text.size())
            break;
        plain += text[i];
    }
    return plain;
}

// The texts a style draws, as they appear.
class ShownTextStyle : public QProxyStyle {
public:
    // Records every non-empty text the style is asked to draw, stripped of mnemonics when the
    // flags say they are interpreted or hidden, then draws it as the base style does.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        if (!text.isEmpty())
            shown << ((flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) ? WithoutMnemonics(text) : text);
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    // Mutable because drawItemText is const.
    mutable QStringList shown;
};

// A wrapped caption shows its "&" as the caption on one line does ("&&" in
// the translations): never read as a mnemonic, which would drop it.
TEST(AutoFit, AWrappedCaptionKeepsItsAmpersand)
{
    ShownTextStyle style;
    QPushButton button(QStringLiteral("Feder && Tinte"));
    button.setStyle(&style);
    QFont font = button.font();
    font.setPixelSize(14);
    button.setFont(font);
    const QFontMetricsF metrics(font);
    // The width holds "Feder &" plus 10 px, and the assertion makes sure the whole caption exceeds
    // the 8 px-narrower text room, so it must wrap.
    button.resize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Feder &")))) + 10, 60);
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("Feder & Tinte")), button.width() - 8) << "not one line";
    ASSERT_TRUE(pq::SetCaptionWrapped(&button));
    // grab paints the button through the style, filling shown. The last text drawn must read as
    // two lines that keep the "&".
    button.grab();
    ASSERT_FALSE(style.shown.isEmpty());
    EXPECT_EQ(style.shown.last().split(u'\n'), (QStringList{QStringLiteral("Feder &"), QStringLiteral("Tinte")}));
}

// A word wider than the room stays whole on its line; spaces at the breaks
// are not drawn.
TEST(WrappedLines, BreakAtSpacesAndKeepLongWordsWhole)
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("Wiederherstellen");
    // Half the word's width: too narrow for it, yet it comes back whole, on one line.
    const qreal narrow = metrics.horizontalAdvance(word) / 2;
    EXPECT_EQ(pq::WrappedLines(word, font, narrow), QStringList{word});
    // The room is one pixel wider than "Load custom", so the break falls at the second space and
    // neither line keeps it.
    const QStringList lines = pq::WrappedLines(QStringLiteral("Load custom brushes"), font,
                                               metrics.horizontalAdvance(QStringLiteral("Load custom")) + 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Load custom"), QStringLiteral("brushes")}));
}

} // namespace
