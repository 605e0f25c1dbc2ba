// The toolkit's own dialogs: their stock texts in the interface language
// from Qt's catalogues, English when a catalogue is missing, and their
// size, font and file list at the interface size.
#include "ui/interface_scale.h"
#include "ui/language_lists.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/dialog_room.h"
#include "ui/toolkit_dialogs.h"
#include "ui/toolkit_translation.h"

#include "event_loop.h"
#include "scale_guard.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using testloop::ProcessUntil;

// Builds a new button box on each call, so the caption is looked up through whichever translators
// are installed at that moment; a caption kept from an earlier call would stay in the language it
// was made in.
QString CancelCaption()
{
    const QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

QString FileNameCaption()
{
    // Without the non-native option the dialog builds none of its own widgets, and the label
    // looked up below would not be among its children.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    return dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
}

// Qt's catalogues come with the package tools/install-deps.sh installs.
bool HaveCatalogues()
{
    // Only the German base catalogue is looked for, and it stands for the whole set; the other
    // languages are not checked one by one.
    return QFileInfo::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_de.qm")));
}
// Reason given when a test that needs Qt's catalogues stops at its first assertion.
constexpr char kNoCatalogues[] = "Qt's catalogues are missing: install qt6-translations-l10n (tools/install-deps.sh)";

using pqtest::ScaleGuard;

// A language with regional variants names its regional files first and the bare one last; English
// and an empty code name none, so nothing gets loaded for them.
TEST(ToolkitTranslation, NamesTheCataloguesOfALanguageBestFirst)
{
    EXPECT_EQ(pq::ToolkitCatalogueNames(QStringLiteral("de")), QStringList{QStringLiteral("qtbase_de")});
    EXPECT_EQ(pq::ToolkitCatalogueNames(QStringLiteral("zh")),
              (QStringList{QStringLiteral("qtbase_zh_CN"), QStringLiteral("qtbase_zh")}));
    EXPECT_EQ(pq::ToolkitCatalogueNames(QStringLiteral("pt")),
              (QStringList{QStringLiteral("qtbase_pt_BR"), QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt")}));
    EXPECT_TRUE(pq::ToolkitCatalogueNames(QStringLiteral("en")).isEmpty());
    EXPECT_TRUE(pq::ToolkitCatalogueNames(QString()).isEmpty());
}

TEST(ToolkitTranslation, StockTextsFollowTheLanguageAndGoBackToEnglish)
{
    ASSERT_TRUE(HaveCatalogues()) << kNoCatalogues;
    {
        pq::ToolkitTranslation toolkit;
        // apply reports whether a catalogue was loaded, and the captions change at once because
        // they are read fresh each time.
        EXPECT_TRUE(toolkit.apply(QStringLiteral("de")));
        EXPECT_EQ(CancelCaption(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(FileNameCaption(), QStringLiteral("Datei&name:"));
        // The next language takes its place rather than lying under it.
        EXPECT_TRUE(toolkit.apply(QStringLiteral("pl")));
        EXPECT_EQ(CancelCaption(), QStringLiteral("Anuluj"));
        // English has no catalogue names, so apply reports false, catalogue() is empty and the
        // captions fall back to the source texts.
        EXPECT_FALSE(toolkit.apply(QStringLiteral("en")));
        EXPECT_EQ(toolkit.catalogue(), QString());
        EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
        EXPECT_EQ(FileNameCaption(), QStringLiteral("File &name:"));
        // Left applied on purpose: the check after the closing brace shows that destroying the
        // object also removes its catalogue.
        toolkit.apply(QStringLiteral("de"));
    }
    // Its catalogue goes with it.
    EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
}

TEST(ToolkitTranslation, EveryInterfaceLanguageFindsItsCatalogue)
{
    ASSERT_TRUE(HaveCatalogues()) << kNoCatalogues;
    pq::ToolkitTranslation toolkit;
    // Every interface language except English must load a catalogue and change the Cancel caption;
    // English is skipped because it has no catalogue to load.
    for (const QString& code : pq::LanguageLists::languageCodes()) {
        if (code == QLatin1String("en"))
            continue;
        EXPECT_TRUE(toolkit.apply(code)) << code.toStdString();
        EXPECT_NE(CancelCaption(), QStringLiteral("Cancel")) << code.toStdString();
    }
    // With several regional files available, the first name in the best-first list wins:
    // qtbase_zh_CN for Chinese, qtbase_pt_BR for Portuguese.
    toolkit.apply(QStringLiteral("zh"));
    EXPECT_EQ(toolkit.catalogue(), QStringLiteral("qtbase_zh_CN"));
    toolkit.apply(QStringLiteral("pt"));
    EXPECT_EQ(toolkit.catalogue(), QStringLiteral("qtbase_pt_BR"));
}

TEST(ToolkitTranslation, MissingOrBrokenCataloguesLeaveTheEnglishTexts)
{
    const QTemporaryDir empty;
    // Given a folder, the object looks for catalogues there rather than in Qt's translation path;
    // this empty folder holds none.
    pq::ToolkitTranslation toolkit(empty.path());
    EXPECT_FALSE(toolkit.apply(QStringLiteral("de")));
    EXPECT_EQ(toolkit.catalogue(), QString());
    EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));

    // A file of that name that is no catalogue.
    QFile broken(QDir(empty.path()).filePath(QStringLiteral("qtbase_fr.qm")));
    // A file named like a catalogue but holding plain text must fail to load, and apply must
    // report false rather than install it.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a catalogue");
    broken.close();
    EXPECT_FALSE(toolkit.apply(QStringLiteral("fr")));
    EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));

    // The catalogue of the language before does not stay behind.
    if (HaveCatalogues()) {
        // German is loaded from Qt's real folder, then the folder is switched to the empty one;
        // the failing French load must also remove the German catalogue.
        toolkit.setFolder(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        ASSERT_TRUE(toolkit.apply(QStringLiteral("de")));
        toolkit.setFolder(empty.path());
        EXPECT_FALSE(toolkit.apply(QStringLiteral("fr")));
        EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
    }
}

TEST(ToolkitDialogs, SizedAndLetteredAtTheInterfaceSize)
{
    const ScaleGuard guard;
    // Each scale checks both the size and the font against pq::Units of the design values.
    for (const double scale : {0.5, 1.0, 1.5}) {
        pq::SetInterfaceScale(scale);
        QDialog dialog;
        // The design size 400 by 300 comes back as Units(400) by Units(300) at each scale, and the
        // font's pixel size as Units(kInterfaceFontSize).
        pq::FitToolkitDialog(dialog, QSize(400, 300));
        EXPECT_EQ(dialog.size(), QSize(pq::Units(400), pq::Units(300))) << scale;
        EXPECT_EQ(dialog.font().pixelSize(), pq::Units(pq::kInterfaceFontSize)) << scale;
    }
    // The file dialog's own size, and its icons.
    pq::SetInterfaceScale(1.0);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    pq::FitFileDialog(files);
    // At scale 1.0 the file dialog takes kFileDialogSize as it stands, compared without Units.
    EXPECT_EQ(files.size(), pq::kFileDialogSize);
    pq::SetInterfaceScale(1.5);
    QFileDialog larger;
    larger.setOption(QFileDialog::DontUseNativeDialog);
    pq::FitFileDialog(larger);
    // At 1.5 the file list's icons are expected at 24 by 24 pixels, a fixed value rather than one
    // passed through Units.
    EXPECT_EQ(larger.findChild<QTreeView*>(QStringLiteral("treeView"))->iconSize(), QSize(24, 24));
}

TEST(ToolkitDialogs, KeptInsideTheScreen)
{
    const ScaleGuard guard;
    pq::SetInterfaceScale(1.0);
    // The available geometry leaves out the room the desktop's panels take, so this is the most a
    // dialog can cover.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QDialog dialog;
    // A request 200 pixels wider than the screen is cut below the screen's width, while the height
    // of 200 fits and is kept as asked.
    pq::FitToolkitDialog(dialog, QSize(screen.width() + 200, 200));
    EXPECT_LT(dialog.width(), screen.width());
    EXPECT_EQ(dialog.height(), 200);
    // The same dialog fitted again: now the height is cut, and the width follows the new request
    // of 200.
    pq::FitToolkitDialog(dialog, QSize(200, screen.height()));
    EXPECT_EQ(dialog.width(), 200);
    EXPECT_LT(dialog.height(), screen.height());
}

TEST(ToolkitDialogs, AComboFilledAsTheDialogShowsShowsItsEntryWhole)
{
    const ScaleGuard guard;
    // The program's style at twice the size: its padding left the print
    // dialog's printer list two pixels short of "Print to File (PDF)".
    pq::SetInterfaceScale(2.0);
    QWidget window;
    pq::SetDesignStyleSheet(&window, pq::ThemeStyleSheet(pq::ThemeStyleResourceName()));
    QDialog dialog(&window);
    // The combo is empty when the dialog is fitted and gets its entry only afterwards, before
    // showing, as the print dialog fills its printer list.
    auto* printers = new QComboBox(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(printers);
    // Fitting takes place while the combo is still empty, so its width cannot have been chosen for
    // the entry added after it.
    pq::FitToolkitDialog(dialog);
    // Filled as the print dialog fills it, when it shows.
    printers->addItem(QStringLiteral("Print to File (PDF)"));
    dialog.show();
    QApplication::processEvents();
    QStyleOptionComboBox option;
    option.initFrom(printers);
    // The edit field is the part of the combo the style leaves for text after padding and the
    // arrow; it must hold the entry's whole advance width.
    const QRect room = printers->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, printers);
    // Fractional metrics make even a shortfall of part of a pixel fail.
    EXPECT_GE(room.width(), QFontMetricsF(printers->font()).horizontalAdvance(printers->currentText()));
}

// A file dialog over a folder, shown once its files are listed.
class ListedFolder {
public:
    // Makes the files, fits and shows the dialog, then waits until the folder is listed before any
    // test measures it.
    explicit ListedFolder(const QStringList& names, QWidget* parent = nullptr) : dialog(parent)
    {
        for (const QString& name : names) {
            QFile file(QDir(folder_.path()).filePath(name));
            // The file must exist with this exact name for the row count awaited below to match.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // 616.44 KiB: wider than the size Qt makes room for.
            file.resize(631234);
        }
        // The non-native option makes the dialog build the tree view and file model that the
        // following lookups find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(folder_.path());
        pq::FitFileDialog(dialog);
        list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        // The spy is made before the dialog shows, so a directoryLoaded signal sent while it shows
        // is not missed.
        QSignalSpy listed(dialog.findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded);
        dialog.show();
        // Waits for both the load signal and a row for each created file, so the list is complete
        // when measured.
        EXPECT_TRUE(ProcessUntil([&] {
            return !listed.isEmpty() && list->model()->rowCount(list->rootIndex()) == names.size();
        }));
        // One more pass lets the events queued by the last rows run before any column is measured.
        QApplication::processEvents();
    }

    // Display text of a cell under the shown folder's root; column 0 holds the name and column 1
    // the size.
    QString text(int row, int column) const
    {
        return list->model()->index(row, column, list->rootIndex()).data().toString();
    }
    // Fractional width of that text in the list's own font.
    double textWidth(int row, int column) const { return QFontMetricsF(list->font()).horizontalAdvance(text(row, column)); }
    // What the style keeps beside an item's text.
    int itemMargins() const { return 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1); }
    // Width of a column as the header holds it, in pixels.
    int column(int index) const { return list->header()->sectionSize(index); }
    // Hidden sections add nothing, so the total is what the visible columns take across the list.
    int columnsWidth() const
    {
        int total = 0;
        for (int c = 0; c < list->header()->count(); ++c)
            total += list->header()->isSectionHidden(c) ? 0 : column(c);
        return total;
    }
    // Every column as wide as each of its entries and its heading.
    void expectWholeColumns() const
    {
        // Each visible column must hold its heading's size hint and every row's text plus the
        // margins; column 0 also makes room for the icon before the name.
        for (int c = 0; c < list->header()->count(); ++c) {
            if (list->header()->isSectionHidden(c))
                continue;
            EXPECT_GE(column(c), list->header()->sectionSizeHint(c)) << "heading of " << c;
            const int icon = c == 0 ? list->iconSize().width() : 0;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                EXPECT_GE(column(c), textWidth(row, c) + itemMargins() + icon) << text(row, c).toStdString();
        }
    }

    // Members are built in the order written and destroyed in reverse, so the folder is removed
    // only after the dialog that lists it is gone.
    QTemporaryDir folder_;
    QFileDialog dialog;
    // Points into the dialog's children and lives no longer than the dialog.
    QTreeView* list = nullptr;
};

TEST(ToolkitDialogs, FileListShowsWholeNamesAndSizes)
{
    const ScaleGuard guard;
    for (const double scale : {1.0, 1.5}) {
        pq::SetInterfaceScale(scale);
        // One long name and one short one, so the name column has to grow while the short row
        // shows no cut.
        const ListedFolder shown({QStringLiteral("Sommerurlaub an der Nordsee - Tag 1.jpg"), QStringLiteral("a.jpg")});
        for (int row = 0; row < 2; ++row) {
            // The name column is measured as text plus icon width, with no margins added, unlike
            // the size column below.
            EXPECT_GE(shown.column(0), shown.textWidth(row, 0) + shown.list->iconSize().width())
                << scale << " " << shown.text(row, 0).toStdString();
            EXPECT_GE(shown.column(1), shown.textWidth(row, 1) + shown.itemMargins()) << scale << " " << shown.text(row, 1).toStdString();
        }
        // Short names leave no gap: the columns fill the list.
        EXPECT_GE(shown.columnsWidth(), shown.list->viewport()->width()) << scale;
    }
}

// The list narrowed (by the user, or by a scroll bar that comes with more
// files): the columns still fill it and no more.
TEST(ToolkitDialogs, ColumnsFollowTheListsWidth)
{
    const ScaleGuard guard;
    pq::SetInterfaceScale(1.0);
    // Two short names leave the columns set by the list's width alone.
    ListedFolder shown({QStringLiteral("a.jpg"), QStringLiteral("b.png")});
    // The narrowing adds up: the second round takes 60 pixels more from the width left by the
    // first.
    for (const int narrower : {120, 60}) {
        const int before = shown.list->viewport()->width();
        shown.dialog.resize(shown.dialog.width() - narrower, shown.dialog.height());
        // First waits for the view to really shrink, so the check after it cannot pass on the old
        // width.
        ASSERT_TRUE(ProcessUntil([&] { return shown.list->viewport()->width() < before; }));
        // The columns must equal the viewport exactly: neither a gap beside them nor a cut past
        // it.
        EXPECT_TRUE(ProcessUntil([&] { return shown.columnsWidth() == shown.list->viewport()->width(); }))
            << narrower << ": " << shown.columnsWidth() << " for " << shown.list->viewport()->width();
        shown.expectWholeColumns();
    }
}

// A folder listed before is only entered again: its columns are its own,
// not those of the folder shown last.
TEST(ToolkitDialogs, AFolderEnteredAgainGetsItsColumnsBack)
{
    const ScaleGuard guard;
    pq::SetInterfaceScale(1.0);
    const QString longName = QStringLiteral("Sommerurlaub an der Nordsee - Tag 12 - Strand und Dünen.jpg");
    ListedFolder shown({longName});
    // Width the long name needs in its column: text plus icon.
    const double needed = shown.textWidth(0, 0) + shown.list->iconSize().width();
    ASSERT_GE(shown.column(0), needed);
    const QTemporaryDir other;
    QFile(QDir(other.path()).filePath(QStringLiteral("b.jpg"))).open(QIODevice::WriteOnly);
    auto* model = shown.dialog.findChild<QFileSystemModel*>();
    // The spy starts before the directory changes, so the other folder's load signal is caught.
    QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
    shown.dialog.setDirectory(other.path());
    ASSERT_TRUE(ProcessUntil([&] { return !listed.isEmpty() && shown.list->model()->rowCount(shown.list->rootIndex()) == 1; }));
    // A few extra passes let the column fitting that follows the load run before the column is
    // measured.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Unless the short name's column is narrower, the return trip below would prove nothing.
    ASSERT_LT(shown.column(0), needed) << "the short name's column";
    // Back to the first folder, which the model holds already.
    shown.dialog.setDirectory(shown.folder_.path());
    // The wait is on the shown name and the column width rather than on a load signal.
    EXPECT_TRUE(ProcessUntil([&] { return shown.text(0, 0) == longName && shown.column(0) >= needed; }))
        << shown.column(0) << " for " << needed;
}

TEST(ToolkitDialogs, ANameLongerThanTheListLeavesItsSizeInSight)
{
    const ScaleGuard guard;
    pq::SetInterfaceScale(1.0);
    // Two hundred letters plus the extension: wider than the list, which the next assertion makes
    // sure of.
    const ListedFolder shown({QString(200, QLatin1Char('n')) + QStringLiteral(".jpg")});
    ASSERT_GT(shown.textWidth(0, 0), shown.list->viewport()->width());
    // The name column takes what is left, so name and size together stay within the viewport and
    // the size keeps in sight.
    EXPECT_LE(shown.column(0) + shown.column(1), shown.list->viewport()->width());
    EXPECT_GE(shown.column(1), shown.textWidth(0, 1) + shown.itemMargins());
    // The dialog grew for it as far as its screen lets it, and no further.
    EXPECT_EQ(shown.dialog.width(), pq::DialogRoom(shown.dialog).width());
    EXPECT_TRUE(pq::DialogRoom(shown.dialog).contains(shown.dialog.geometry()));
}

// On a wide screen the dialog grows until every column shows whole beside
// the names: Russian headings and types at 150 % on 2560 x 1440, where the
// designed width cut the types off.
TEST(FileDialogScreenFit, EveryColumnShowsWholeOnAWideScreen)
{
    // The screen is looked up by the name the test's screen set gives it; without that set the
    // test is skipped.
    QScreen* qhd = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("qhd"))
            qhd = screen;
    if (!qhd)
        GTEST_SKIP() << "no 2560 x 1440 screen: run through ctest (tests/offscreen_screens.json)";
    const ScaleGuard guard;
    pq::SetInterfaceScale(1.5);
    // Russian catalogue and locale give the headings and the type column their Russian texts,
    // which are longer.
    pq::ToolkitTranslation toolkit;
    toolkit.apply(QStringLiteral("ru"));
    // A default-made QLocale is a copy of the current default, restored at the end.
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QWidget window;
    // The window sits 100 pixels inside each edge of that screen, and the assertion below checks
    // it really landed there.
    window.setGeometry(qhd->availableGeometry().adjusted(100, 100, -100, -100));
    window.show();
    ASSERT_EQ(window.screen(), qhd);
    {
        // Parented to the window, so the dialog's room is taken from the window's screen.
        const ListedFolder shown({QStringLiteral("Отпуск на море 2024 - вид с балкона на закат.jpg"),
                                  QStringLiteral("Sommerurlaub an der Nordsee - Tag 1 - Abend.png"), QStringLiteral("a.webp")},
                                 &window);
        // The designed width in pixels at scale 1.5; the dialog must grow past it.
        const int designed = pq::Units(pq::kFileDialogSize.width());
        EXPECT_TRUE(ProcessUntil([&] { return shown.dialog.width() > designed; })) << "grew for its columns";
        QApplication::processEvents();
        EXPECT_TRUE(pq::DialogRoom(shown.dialog).contains(shown.dialog.geometry()));
        shown.expectWholeColumns();
        // Sum of the visible columns no wider than the view: no column needs scrolling to be seen.
        EXPECT_LE(shown.columnsWidth(), shown.list->viewport()->width()) << "every column in sight";
    }
    // Restores the default locale; the toolkit catalogue goes away with its object at the end of
    // the test.
    QLocale::setDefault(savedLocale);
}

} // namespace

// A dialog the user took to another screen takes its room there, not on
// its window's.
TEST(FileDialogScreenFit, AShownDialogTakesTheRoomOfItsOwnScreen)
{
    QScreen* laptop = nullptr;
    QScreen* qhd = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String("laptop"))
            laptop = screen;
        if (screen->name() == QLatin1String("qhd"))
            qhd = screen;
    }
    if (!laptop || !qhd)
        GTEST_SKIP() << "no screens of their own: run through ctest (tests/offscreen_screens.json)";
    QWidget window;
    // The window lies 50 pixels inside each edge of the laptop screen, so the dialog starts out
    // belonging to that screen.
    window.setGeometry(laptop->availableGeometry().adjusted(50, 50, -50, -50));
    window.show();
    QDialog dialog(&window);
    dialog.resize(400, 300);
    // Before the dialog shows, its room is taken from its parent window's screen.
    EXPECT_TRUE(laptop->availableGeometry().contains(pq::DialogRoom(dialog))) << "before it shows";
    dialog.show();
    // Centres the dialog on the other screen, as a user dragging it there would.
    dialog.move(qhd->availableGeometry().center() - dialog.rect().center());
    QApplication::processEvents();
    const QRect room = pq::DialogRoom(dialog);
    EXPECT_TRUE(qhd->availableGeometry().contains(room));
    // A room wider than the laptop's whole area can only have come from the other screen.
    EXPECT_GT(room.width(), laptop->availableGeometry().width());
}
