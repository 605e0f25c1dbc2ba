// The language change of the main window: what it relabels and puts back,
// the saved and the system language, the popup and its keys, and the
// export of the lists.
#include "app/donation_box.h"
#include "app/info_boxes.h"
#include "app/interface_languages.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_keys.h"
#include "app/panel_host.h"
#include "app/title_bar.h"
#include "gfx/image.h"
#include "ui/widgets/icon_button.h"
#include "event_loop.h"
#include "ui/dictionary.h"
#include "ui/language_export.h"
#include "ui/language_lists.h"
#include "ui/settings.h"
#include "ui/widgets/expander.h"
#include "workspace/canvas_area.h"
#include "workspace/effect_lists.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_strip.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testloop::ProcessUntil;

// The texts the language change touches, as one snapshot.
struct Captions {
    // menuOpen is the menu's "open" entry, penAndInk the third expander's caption, watercolor the
    // first item of list 3, slider1 and slider1Hint the first slider caption's text and its hint,
    // and galleryToggle the gallery toggle's label.
    QString menuOpen;
    QString cropButton;
    QString penAndInk;
    QString watercolor;
    QString slider1;
    QString slider1Hint;
    QString galleryToggle;

    // The defaulted comparison checks every member in order, so EXPECT_EQ on two snapshots
    // compares all seven texts at once, and a member added later joins the comparison.
    bool operator==(const Captions&) const = default;
};

// A stock button's caption, as the toolkit's dialogs show it.
QString ToolkitCancel()
{
    // A stock Cancel button takes its caption from the toolkit's own translation, not from the
    // window's lists, so it shows which toolkit catalogue is loaded: "Abbrechen" once German is in
    // place.
    const QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

bool HaveToolkitCatalogues()
{
    // Only the German toolkit catalogue file in the toolkit's translations path is checked; the
    // tests that need catalogues assert this first, so they fail rather than skip.
    return QFile::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_de.qm")));
}

class InterfaceLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The saved language is cleared before the window is built, so the start-up does not apply
        // a language left behind by another test.
        pq::SetSetting(QStringLiteral("language"), QString());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        // The minimum size is dropped first, so that the 1400 x 1000 geometry is not held back by
        // a larger minimum.
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, 1400, 1000);
        // Messages are collected instead of shown; the export tests read them, and the
        // no-catalogue test expects none.
        window->dialogs().showMessage = [this](const QString& text) { messages << text; };
    }

    void TearDown() override
    {
        // The window goes first, then the translations, the current language and the saved setting
        // are reset, so every test starts in English with nothing saved.
        window.reset();
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
        pq::SetSetting(QStringLiteral("language"), QString());
    }

    pq::InterfaceLanguages& languages() { return window->languages(); }

    Captions captions()
    {
        Captions c;
        c.menuOpen = window->mainMenu().entry(QStringLiteral("open"))->text();
        c.cropButton = window->findChild<QAbstractButton*>(QStringLiteral("cropButton"))->text();
        c.penAndInk = window->effectLists().expander(2)->text();
        c.watercolor = window->effectLists().list(3)->item(0)->text();
        c.slider1 = window->effectPanel().sliderCaptions()[0]->text();
        c.slider1Hint = window->effectPanel().sliderCaptions()[0]->toolTip();
        c.galleryToggle = window->canvasArea().galleryToggle()->toggleLabel->text();
        return c;
    }

    // The popup is created on first use through languageMIClick; its labels are found by the name
    // "language_" followed by the code.
    QLabel* popupLabel(const char* code)
    {
        if (!languages().popup())
            languages().languageMIClick();
        return languages().popup()->findChild<QLabel*>(QStringLiteral("language_") + QLatin1String(code));
    }

    std::unique_ptr<pq::MainWindow> window;
    QStringList messages;
};

TEST_F(InterfaceLanguagesTest, GermanAndBackRestoresTheEnglishCaptions)
{
    ASSERT_EQ(pq::GetCurrentLanguage(), QStringLiteral("en"));
    const Captions english = captions();
    ASSERT_FALSE(english.slider1.isEmpty());
    ASSERT_FALSE(english.slider1Hint.isEmpty());

    languages().switchLanguage(QStringLiteral("de"));
    const Captions german = captions();
    // The expected caption keeps the six leading spaces and the doubled ampersand as the
    // expander's text holds them.
    EXPECT_EQ(german.penAndInk, QStringLiteral("      Feder && Tinte"));
    EXPECT_EQ(german.watercolor, QStringLiteral("Aquarell"));
    EXPECT_EQ(german.cropButton, QStringLiteral("Zuschneiden"));
    EXPECT_NE(german.menuOpen, english.menuOpen);
    EXPECT_NE(german.slider1, english.slider1);
    EXPECT_TRUE(german.slider1Hint.isEmpty()) << "hints without a translation show in English only";
    EXPECT_TRUE(german.galleryToggle.startsWith(QStringLiteral("Galerie einblenden")));
    // A switch through switchLanguage alone leaves the setting empty; only a pick from the popup
    // or with the keys saves it, as tested further down.
    EXPECT_TRUE(pq::GetSetting(QStringLiteral("language"), QString()).isEmpty()) << "a switch alone saves nothing";

    languages().switchLanguage(QStringLiteral("en"));
    // Back in English every caption matches again, including the slider hint that German emptied.
    EXPECT_EQ(captions(), english);
}

// Hints that have no translation show while the language is English only:
// the logo's, the theme switch's and the script editor's help; those with
// one speak the language; the insert buttons' script syntax stays.
TEST_F(InterfaceLanguagesTest, HintsWithoutATranslationShowInEnglishOnly)
{
    // A missing control gives "(none)", so it cannot pass as an empty hint.
    const auto hint = [&](const char* name) {
        const auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        return control ? control->toolTip() : QStringLiteral("(none)");
    };
    // The script editor exists only once it has been opened, so it is checked for null before
    // searching it.
    const auto editorHint = [&](const char* name) {
        QWidget* editor = window->panels().scriptEditor;
        const auto* control = editor ? editor->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        return control ? control->toolTip() : QStringLiteral("(none)");
    };
    const QString blendSyntax = QStringLiteral("BLEND <slot> <opacity> [<mode>]");
    EXPECT_EQ(hint("logoLabel"), QStringLiteral("Pastelloquin 4.40"));
    EXPECT_EQ(window->titleBar().lightThemeButton()->toolTip(), QStringLiteral("Switch to light mode"));
    EXPECT_EQ(hint("menuButton"), QStringLiteral("Menu"));

    // The editor made in German, then English and German again.
    languages().switchLanguage(QStringLiteral("de"));
    EXPECT_TRUE(hint("logoLabel").isEmpty());
    EXPECT_TRUE(window->titleBar().lightThemeButton()->toolTip().isEmpty());
    // A translated hint must equal what Translate gives for the English text in the current
    // language.
    EXPECT_EQ(hint("menuButton"), pq::Translate(QStringLiteral("Menu")));
    // The editor opens over a picture.
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    window->document().resultImage = gfx::Image::fromQImage(picture);
    window->commands().run(QStringLiteral("scriptEditor"));
    ASSERT_TRUE(window->panels().scriptEditor);
    // In German the help hint is empty, the close hint is translated, and the insert button's
    // script syntax is unchanged.
    EXPECT_TRUE(editorHint("BtnScriptHelp").isEmpty());
    EXPECT_EQ(editorHint("BtnCloseEditor"), pq::Translate(QStringLiteral("Close")));
    EXPECT_EQ(editorHint("BtnInsBlend"), blendSyntax);

    languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(hint("logoLabel"), QStringLiteral("Pastelloquin 4.40"));
    EXPECT_EQ(window->titleBar().lightThemeButton()->toolTip(), QStringLiteral("Switch to light mode"));
    EXPECT_EQ(hint("menuButton"), QStringLiteral("Menu"));
    // The editor was built in German, so the return of this hint shows that the editor's hints are
    // set again on each switch, not only when it is made.
    EXPECT_EQ(editorHint("BtnScriptHelp"), QStringLiteral("Show Script Help"));
    EXPECT_EQ(editorHint("BtnCloseEditor"), QStringLiteral("Close"));
    EXPECT_EQ(editorHint("BtnInsBlend"), blendSyntax);

    languages().switchLanguage(QStringLiteral("de"));
    EXPECT_TRUE(editorHint("BtnScriptHelp").isEmpty());
    EXPECT_TRUE(hint("logoLabel").isEmpty());
    EXPECT_EQ(editorHint("BtnInsBlend"), blendSyntax);
    window->panels().scriptEditor->close();
}

TEST_F(InterfaceLanguagesTest, FrenchToJapaneseTranslatesFromTheEnglishRecords)
{
    const Captions english = captions();
    // French comes first, so the Japanese switch starts from French captions; Japanese results
    // then show that each switch looks up the English text and not the text shown at the moment.
    languages().switchLanguage(QStringLiteral("fr"));
    EXPECT_EQ(captions().cropButton, QStringLiteral("Recadrer"));
    languages().switchLanguage(QStringLiteral("ja"));
    const Captions japanese = captions();
    EXPECT_EQ(japanese.cropButton, QStringLiteral("切り抜き"));
    EXPECT_EQ(japanese.penAndInk, QStringLiteral("      ペン && インク"));
    EXPECT_EQ(pq::Translate(QStringLiteral("Crop")), QStringLiteral("切り抜き"));
    languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(captions(), english);
}

TEST_F(InterfaceLanguagesTest, ToolkitDialogsSpeakTheWindowsLanguage)
{
    ASSERT_TRUE(HaveToolkitCatalogues()) << "install qt6-translations-l10n (tools/install-deps.sh)";
    languages().switchLanguage(QStringLiteral("de"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Abbrechen"));
    languages().switchLanguage(QStringLiteral("ja"));
    // The name of the loaded catalogue is checked here instead of a dialog's text.
    EXPECT_EQ(languages().toolkit().catalogue(), QStringLiteral("qtbase_ja"));
    languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
    // Czech has a toolkit catalogue but no list: the window stays English,
    // and so do its dialogs.
    languages().switchLanguage(QStringLiteral("cs"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
}

TEST_F(InterfaceLanguagesTest, AStartInGermanGivesGermanToolkitDialogsUntilASwitch)
{
    ASSERT_TRUE(HaveToolkitCatalogues()) << "install qt6-translations-l10n (tools/install-deps.sh)";
    window.reset();
    // The language is saved before a new window is built, so its start-up applies German and loads
    // the German toolkit catalogue.
    pq::SetSetting(QStringLiteral("language"), QStringLiteral("de"));
    window = std::make_unique<pq::MainWindow>();
    window->commandLine = {QStringLiteral("pastelloquin")};
    window->show();
    ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
    ASSERT_EQ(pq::GetCurrentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Abbrechen"));
    languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
    // The catalogue goes with the window.
    languages().switchLanguage(QStringLiteral("de"));
    window.reset();
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
}

TEST_F(InterfaceLanguagesTest, WithoutToolkitCataloguesTheWindowSwitchesAndItsDialogsStayEnglish)
{
    const QTemporaryDir empty;
    // The folder is empty, so no toolkit catalogue can be found; the window still switches, its
    // dialogs stay English, and the missing catalogue brings no message.
    languages().toolkit().setFolder(empty.path());
    const Captions english = captions();
    languages().switchLanguage(QStringLiteral("de"));
    EXPECT_EQ(captions().cropButton, QStringLiteral("Zuschneiden"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(captions(), english);
}

TEST_F(InterfaceLanguagesTest, CartoonStaysCartoonInTheList)
{
    // In Korean the first item of list 5 is translated while the second keeps its English caption.
    languages().switchLanguage(QStringLiteral("ko"));
    EXPECT_EQ(window->effectLists().list(5)->item(1)->text(), QStringLiteral("Cartoon"));
    EXPECT_EQ(window->effectLists().list(5)->item(0)->text(), QStringLiteral("모자이크"));
}

TEST_F(InterfaceLanguagesTest, UnknownSavedCodeGivesEnglishAndIsKept)
{
    const Captions english = captions();
    pq::SetSetting(QStringLiteral("language"), QStringLiteral("xx"));
    // An unknown saved code becomes the current language with no translations loaded, so every
    // text falls back to English; the saved "xx" stays as it is.
    languages().applyStartupLanguage();
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("xx"));
    EXPECT_EQ(pq::TranslationCount(), 0);
    // English texts; the slider hints show for "en" alone.
    Captions expected = english;
    // The slider hint shows only while the language is "en", so under "xx" it is empty.
    expected.slider1Hint.clear();
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(pq::GetSetting(QStringLiteral("language"), QString()), QStringLiteral("xx"));
}

TEST_F(InterfaceLanguagesTest, SavedLanguageWinsOverTheSystem)
{
    pq::SetSetting(QStringLiteral("language"), QStringLiteral("es"));
    // applyStartupLanguage is run again with a saved code, and Spanish is applied whatever the
    // system language is.
    languages().applyStartupLanguage();
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(captions().cropButton, QStringLiteral("Recortar"));
}

TEST_F(InterfaceLanguagesTest, SystemLanguageIsAppliedButNeverSaved)
{
    // The locale name is cut to its language part: pt_BR gives pt and zh_CN gives zh, while sv_SE,
    // a language with no list, and POSIX both give en; none of them is saved.
    languages().detectAndSetSystemLanguage(QStringLiteral("pt_BR"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("pt"));
    languages().detectAndSetSystemLanguage(QStringLiteral("zh_CN"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("zh"));
    EXPECT_EQ(captions().cropButton, QStringLiteral("裁剪"));
    languages().detectAndSetSystemLanguage(QStringLiteral("sv_SE"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("en"));
    languages().detectAndSetSystemLanguage(QStringLiteral("POSIX"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(pq::GetSetting(QStringLiteral("language"), QString()).isEmpty());
}

TEST_F(InterfaceLanguagesTest, PopupListsTheFourteenLanguagesInTheirOwnNames)
{
    window->commands().run(QStringLiteral("menu"));
    window->commands().run(QStringLiteral("language"));
    QFrame* popup = languages().popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->findChildren<QLabel*>().size(), 14);
    EXPECT_EQ(popupLabel("zh")->text(), QStringLiteral("中文"));
    EXPECT_EQ(popupLabel("uk")->text(), QStringLiteral("Українська"));
    // Beside the "Language" entry, inside the window.
    const QLabel* entry = window->mainMenu().entry(QStringLiteral("language"));
    // The entry is mapped into the popup's parent, so the check means the popup starts to the
    // right of the entry and ends within the parent's height.
    EXPECT_GT(popup->x(), entry->mapTo(popup->parentWidget(), QPoint()).x() + entry->width());
    EXPECT_LE(popup->geometry().bottom(), popup->parentWidget()->height());
    // Running "language" a second time hides the popup again.
    window->commands().run(QStringLiteral("language"));
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(InterfaceLanguagesTest, PickedLanguageIsAppliedSavedAndClosesTheMenu)
{
    window->commands().run(QStringLiteral("menu"));
    languages().languageMIClick();
    // Unlike switchLanguage, a pick from the popup both applies and saves the language, and it
    // closes the menu and the popup.
    languages().langOptionClick(popupLabel("fr"));
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(pq::GetSetting(QStringLiteral("language"), QString()), QStringLiteral("fr"));
    EXPECT_FALSE(window->mainMenu().isVisible());
    EXPECT_FALSE(languages().popup()->isVisible());
}

TEST_F(InterfaceLanguagesTest, MenuKeysPickGermanFromTheLanguageEntry)
{
    window->commands().run(QStringLiteral("menu"));
    pq::MenuKeys& keys = window->menuKeys();
    // Down is pressed until the "language" entry is selected, at most 40 times, so the loop ends
    // even if the entry is never reached; the assert below then fails.
    for (int i = 0; i < 40 && window->mainMenu().entryCommand(keys.selectedEntry()) != QStringLiteral("language"); ++i)
        keys.handleKey(Qt::Key_Down);
    ASSERT_EQ(window->mainMenu().entryCommand(keys.selectedEntry()), QStringLiteral("language"));
    // Right opens the popup with the first language selected, which is Chinese and carries the
    // keyboardHighlight property; one Down then Return picks German, the next language in the
    // popup.
    keys.handleKey(Qt::Key_Right);
    ASSERT_NE(languages().popup(), nullptr);
    EXPECT_TRUE(languages().popup()->isVisible());
    EXPECT_EQ(keys.selectedLanguage(), 0);
    EXPECT_TRUE(popupLabel("zh")->property("keyboardHighlight").toBool());
    keys.handleKey(Qt::Key_Down);
    keys.handleKey(Qt::Key_Return);
    EXPECT_EQ(pq::GetCurrentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(pq::GetSetting(QStringLiteral("language"), QString()), QStringLiteral("de"));
    EXPECT_FALSE(window->mainMenu().isVisible());
}

TEST_F(InterfaceLanguagesTest, ExportWritesTheListsAboveTheProgramAndSaysWhere)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Languages")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("build/bin")));
    // The export is given build/bin and finds the Languages folder two levels above it, where it
    // writes the 14 files.
    languages().exportLanguages(root.filePath(QStringLiteral("build/bin")));
    const QDir target(root.filePath(QStringLiteral("Languages")));
    EXPECT_EQ(target.entryList(QDir::Files).size(), 14);
    QFile german(target.filePath(QStringLiteral("German strings.txt")));
    ASSERT_TRUE(german.open(QIODevice::ReadOnly));
    const QByteArray bytes = german.readAll();
    // 290 CRLF line ends, one for each string of the list.
    EXPECT_EQ(bytes.count("\r\n"), 290);
    EXPECT_TRUE(bytes.startsWith("Bild öffnen\r\n"));
    ASSERT_EQ(messages.size(), 1);
    // The message gives the folder in native separators at its end.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("All 14 language files exported to:\r\n")));
    EXPECT_TRUE(messages[0].endsWith(QDir::toNativeSeparators(target.path())));
}

TEST_F(InterfaceLanguagesTest, ExportWithoutALanguagesFolderDoesNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("a/b")));
    // No Languages folder lies above a/b, so the export shows no message and writes nothing.
    EXPECT_TRUE(pq::FindLanguagesFolder(root.filePath(QStringLiteral("a/b"))).isEmpty());
    languages().exportLanguages(root.filePath(QStringLiteral("a/b")));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(InterfaceLanguagesTest, ExportThatCannotWriteSaysSoAndStops)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Languages")));
    // A folder where the English file should go cannot be replaced by it.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Languages/English strings.txt")));
    languages().exportLanguages(root.path());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("English strings.txt")));
    const QStringList written = QDir(root.filePath(QStringLiteral("Languages"))).entryList(QDir::Files);
    EXPECT_EQ(written, (QStringList{QStringLiteral("Chinese strings.txt"), QStringLiteral("Dutch strings.txt")}));
}

TEST(LanguageExportTest, EveryFileHoldsItsListInCrLfLinesWithoutByteOrderMark)
{
    pq::LanguageLists lists;
    for (const QString& code : pq::LanguageLists::languageCodes())
        if (QStringList* list = lists.listOf(code); list && list->isEmpty())
            *list = lists.english; // a list still to come
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Languages/x/y")));
    // The export starts two levels below Languages and must find that folder, given back in
    // result.folder.
    const pq::LanguageExport result = pq::ExportLanguageLists(lists, root.filePath(QStringLiteral("Languages/x/y")));
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.filesWritten, 14);
    const QDir target(root.filePath(QStringLiteral("Languages")));
    EXPECT_EQ(QDir::cleanPath(result.folder), QDir::cleanPath(target.path()));
    const QStringList names = target.entryList(QDir::Files);
    ASSERT_EQ(names.size(), 14);
    EXPECT_TRUE(names.contains(QStringLiteral("Ukrainian strings.txt")));
    for (const QString& name : names) {
        QFile file(target.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A UTF-8 byte order mark at the start of a file is not allowed.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
        EXPECT_EQ(bytes.count("\r\n"), 290) << name.toStdString();
        // The count of bare newlines equals the count of CRLF pairs, so no line ends in a lone LF,
        // and the file must end with a CRLF.
        EXPECT_EQ(bytes.count('\n'), 290) << name.toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
    }
    QFile english(target.filePath(QStringLiteral("English strings.txt")));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    // Splitting the English file back gives exactly the English strings, so the export and
    // SplitListText agree.
    EXPECT_EQ(pq::LanguageLists::SplitListText(english.readAll()), pq::EnglishStrings());
}

// The coffee box's button is captioned in the language of the moment,
// switched to before or after the box was first opened.
TEST_F(InterfaceLanguagesTest, TheCoffeeButtonSpeaksEveryLanguage)
{
    // The button is found before the box is first shown, so it already exists in the window; each
    // showing then captions it in the language of that moment.
    auto* buy = window->findChild<QAbstractButton*>(QStringLiteral("buyCoffeeButton"));
    ASSERT_TRUE(buy);
    window->infoBoxes().showDonationBox();
    EXPECT_EQ(buy->text(), QStringLiteral("Buy me a coffee"));
    window->infoBoxes().donationBox()->cancel();
    window->languages().switchLanguage(QStringLiteral("de"));
    window->infoBoxes().showDonationBox();
    EXPECT_EQ(buy->text(), QStringLiteral("Kaffee spendieren"));
    window->infoBoxes().donationBox()->cancel();
    window->languages().switchLanguage(QStringLiteral("ja"));
    window->infoBoxes().showDonationBox();
    EXPECT_EQ(buy->text(), QString::fromUtf8("コーヒーをおごる"));
    window->infoBoxes().donationBox()->cancel();
    window->languages().switchLanguage(QStringLiteral("en"));
    window->infoBoxes().showDonationBox();
    EXPECT_EQ(buy->text(), QStringLiteral("Buy me a coffee"));
}

// The letter, too, is in the language of the moment, and every language's
// letter fits the box.
TEST_F(InterfaceLanguagesTest, TheCoffeeLetterSpeaksEveryLanguageAndFits)
{
    for (const QString& code : pq::LanguageLists::languageCodes()) {
        SCOPED_TRACE(code.toStdString());
        // Each language is switched to and the box shown anew; only English shows the letter from
        // Letter() itself.
        window->languages().switchLanguage(code);
        window->infoBoxes().showDonationBox();
        const QLabel* letter = window->infoBoxes().donationBox()->letter();
        if (code == QLatin1String("en"))
            EXPECT_EQ(letter->text(), pq::DonationBox::Letter());
        else
            EXPECT_NE(letter->text(), pq::DonationBox::Letter());
        const QRect room = letter->contentsRect();
        // The letter is laid out with word wrap in its contents rectangle with its own alignment,
        // and the height it needs must not exceed that rectangle's height.
        const QRect laid = letter->fontMetrics().boundingRect(room, int(letter->alignment()) | Qt::TextWordWrap,
                                                               letter->text());
        EXPECT_LE(laid.height(), room.height());
        window->infoBoxes().donationBox()->cancel();
    }
}

} // namespace
