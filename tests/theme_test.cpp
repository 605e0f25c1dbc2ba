// The theme: colour mapping, the saved mode, the recolouring walk and the
// main window switching dark -> light -> dark.
#include "ui/dictionary.h"
#include "app/main_window.h"
#include "app/interface_zoom.h"
#include "app/panel_host.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "panels/overlay_host.h"
#include "panels/overlay_host.h"
#include "ui/settings.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/widgets/icon_button.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>

namespace {

// Fixture that points the settings folder at a new temporary directory for each test, so settings
// files written by one test cannot reach another. It also puts back the global mode, the
// translations, the language and the folder afterwards.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can hand back the folder the process used before this test.
        previous = pq::SettingsFolder();
        ASSERT_TRUE(dir.isValid());
        pq::SetSettingsFolder(dir.path());
        // Each test starts dark, whatever mode the global held before.
        pq::gThemeMode = pq::ThemeMode::Dark;
    }
    void TearDown() override
    {
        // Reset here too because several tests switch the global mode, and without this light
        // would carry into later tests.
        pq::gThemeMode = pq::ThemeMode::Dark;
        // Translations built by the overlay test are dropped, and the language goes back to "en".
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
        pq::SetSettingsFolder(previous);
    }

    // Writes bytes into the temporary settings folder, truncating any earlier file of that name.
    // An ASSERT failure here returns only from this helper, so the calling test keeps running.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        pq::SetSettingsFolder(dir.path()); // a new run
    }

    // Built once per test, so each test gets its own empty folder, which is deleted with the
    // fixture.
    QTemporaryDir dir;
    QString previous;
};

// Fill colours go through a table of dark/light pairs, and the second argument picks the direction
// (true towards light). The input's alpha is carried over, so 80314158 becomes its light partner
// FEFFFF with alpha 80. Pairs work both ways, as AAAAAA and 94A3B8 show.
TEST(ThemeColors, FillColorsMapThroughThePairs)
{
    EXPECT_EQ(pq::MapThemeColor(0xFF111827, true), 0xFFE8ECF2u);
    EXPECT_EQ(pq::MapThemeColor(0x80314158, true), 0x80FEFFFFu) << "alpha kept";
    EXPECT_EQ(pq::MapThemeColor(0xFFAAAAAA, true), 0xFF94A3B8u);
    EXPECT_EQ(pq::MapThemeColor(0xFF94A3B8, false), 0xFFAAAAAAu);
    // Opaque white towards dark becomes 1F2937; towards light it stays.
    EXPECT_EQ(pq::MapThemeColor(0xFFFFFFFF, false), 0xFF1F2937u);
    EXPECT_EQ(pq::MapThemeColor(0xFFFFFFFF, true), 0xFFFFFFFFu);
    // Translucent white and black swap; opaque or clear ones do not.
    EXPECT_EQ(pq::MapThemeColor(0x80FFFFFF, true), 0x80000000u);
    EXPECT_EQ(pq::MapThemeColor(0x80000000, false), 0x80FFFFFFu);
    EXPECT_EQ(pq::MapThemeColor(0x00FFFFFF, true), 0x00FFFFFFu);
    EXPECT_EQ(pq::MapThemeColor(0xFF000000, false), 0xFF000000u);
    // A colour in neither column, like this blue, passes through unchanged.
    EXPECT_EQ(pq::MapThemeColor(0xFF3B82F6, true), 0xFF3B82F6u) << "outside the table";
}

// Text greys map by luminance bands, not by exact pairs. Towards light, B5B5B5 (181) and 8C8C8C
// (140) both become 566275, while 8B8B8B (139) and 808080 (128) stay, so 140 is the lowest grey
// that moves. Going back from 566275 gives B5B5B5, so each band returns to one colour.
TEST(ThemeColors, TextColorsMapByLuminance)
{
    EXPECT_EQ(pq::MapThemeTextColor(0xFFD5D5D5, true), 0xFF2A3744u);
    EXPECT_EQ(pq::MapThemeTextColor(0xFF2A3744, false), 0xFFD5D5D5u);
    EXPECT_EQ(pq::MapThemeTextColor(0xFFB5B5B5, true), 0xFF566275u) << "luminance 181";
    EXPECT_EQ(pq::MapThemeTextColor(0xFF566275, false), 0xFFB5B5B5u);
    EXPECT_EQ(pq::MapThemeTextColor(0xFF8C8C8C, true), 0xFF566275u) << "luminance 140";
    EXPECT_EQ(pq::MapThemeTextColor(0xFF8B8B8B, true), 0xFF8B8B8Bu) << "luminance 139";
    // Text that is already light stays put, so mapping twice in the same direction is stable.
    EXPECT_EQ(pq::MapThemeTextColor(0xFF566275, true), 0xFF566275u) << "already light";
    EXPECT_EQ(pq::MapThemeTextColor(0xFFFFFFFF, true), 0xFF2A3744u);
    // Saturated text stays unless it has a listed partner, like the pale red FCA5A5 and B91C1C,
    // which map both ways.
    EXPECT_EQ(pq::MapThemeTextColor(0xFFE04040, true), 0xFFE04040u) << "coloured";
    EXPECT_EQ(pq::MapThemeTextColor(0xFFFCA5A5, true), 0xFFB91C1Cu) << "a pale red has a darker partner";
    EXPECT_EQ(pq::MapThemeTextColor(0xFFB91C1C, false), 0xFFFCA5A5u);
    EXPECT_EQ(pq::MapThemeTextColor(0xFF808080, true), 0xFF808080u) << "luminance 128";
    // Zero alpha short-circuits: even a grey that would move passes through unchanged.
    EXPECT_EQ(pq::MapThemeTextColor(0x00D5D5D5, true), 0x00D5D5D5u) << "fully transparent";
    EXPECT_EQ(pq::MapThemeTextColor(0xFF2A3744, true), 0xFF2A3744u);
    EXPECT_EQ(pq::MapThemeTextColor(0xFFD5D5D5, false), 0xFFD5D5D5u);

    // The Themed* wrappers read the global mode. In light they map towards light. In dark they
    // return the input as designed, and the background keeps its F0 alpha in both modes.
    pq::gThemeMode = pq::ThemeMode::Light;
    EXPECT_EQ(pq::ThemedColor(0xFF1F2937), 0xFFFFFFFFu);
    EXPECT_EQ(pq::ThemedTextColor(0xFFD5D5D5), 0xFF2A3744u);
    EXPECT_EQ(pq::ThemedBackgroundColor(0xF0314158), 0xF0E8ECF2u);
    EXPECT_EQ(pq::ThemeStyleResourceName(), QStringLiteral("VORLUNE_LIGHT"));
    pq::gThemeMode = pq::ThemeMode::Dark;
    EXPECT_EQ(pq::ThemedColor(0xFF1F2937), 0xFF1F2937u);
    EXPECT_EQ(pq::ThemedBackgroundColor(0xF0314158), 0xF0314158u);
    EXPECT_EQ(pq::ThemeStyleResourceName(), QStringLiteral("VORLUNE_DARK"));
    // An unknown style name throws std::runtime_error instead of giving an empty sheet.
    EXPECT_FALSE(pq::ThemeStyleSheet(QStringLiteral("VORLUNE_LIGHT")).isEmpty());
    EXPECT_THROW(pq::ThemeStyleSheet(QStringLiteral("VORLUNE_BLUE")), std::runtime_error);
}

// The saved mode is read with case ignored in both key and value, and blanks around the value are
// trimmed. Blanks before '=' make the key a different name, so the mode stays dark. The legacy
// theme.txt counts only when settings give no theme value, as "theme=" does. Its trimmed content
// must be a mode word, so "Light mode" or an empty file leaves dark.
TEST_F(ThemeTest, SavedModeInAnyCaseAndTheLegacyFile)
{
    // Removes both files and writes only the ones given. A null QByteArray means the file is
    // absent, while "" writes an empty file. It then resets the folder and loads, as a fresh start
    // would.
    const auto modeAfter = [&](const QByteArray& settings, const QByteArray& legacy) {
        QFile::remove(pq::SettingsFilePath());
        QFile::remove(pq::LegacyThemeFilePath());
        if (!settings.isNull())
            writeFile(QStringLiteral("settings.txt"), settings);
        if (!legacy.isNull())
            writeFile(QStringLiteral("theme.txt"), legacy);
        pq::SetSettingsFolder(dir.path());
        pq::LoadTheme();
        return pq::gThemeMode;
    };
    EXPECT_EQ(modeAfter(QByteArray(), QByteArray()), pq::ThemeMode::Dark);
    EXPECT_EQ(modeAfter("Theme=Light\r\n", QByteArray()), pq::ThemeMode::Light);
    EXPECT_EQ(modeAfter("theme= LIGHT \r\n", QByteArray()), pq::ThemeMode::Light);
    EXPECT_EQ(modeAfter("theme = light\r\n", QByteArray()), pq::ThemeMode::Dark) << "blanks around = make another name";
    EXPECT_EQ(modeAfter("theme=dark\r\n", "light"), pq::ThemeMode::Dark) << "the legacy file only without a theme";
    EXPECT_EQ(modeAfter("theme=\r\n", "  LIGHT\r\n"), pq::ThemeMode::Light);
    EXPECT_EQ(modeAfter(QByteArray(), "Light mode"), pq::ThemeMode::Dark);
    EXPECT_EQ(modeAfter(QByteArray(), ""), pq::ThemeMode::Dark);

    // SaveTheme stores the lowercase value in settings. The theme.txt written by the last
    // modeAfter call is left where it is.
    pq::gThemeMode = pq::ThemeMode::Light;
    pq::SaveTheme();
    EXPECT_EQ(pq::GetSetting(QStringLiteral("theme"), QString()), QStringLiteral("light"));
    EXPECT_TRUE(QFile::exists(pq::LegacyThemeFilePath())) << "the legacy file is never removed";
}

// MapStyleSheetColors rewrites each colour by its property. background and border use the fill
// pairs (111827 to e8ecf2, 545F72 to d7dfea), and color uses the text mapping (D5D5D5 to 2a3744).
// Translucent rgba white becomes rgba black with the same alpha, and the named "white" in a color
// property is treated as FFFFFF text. Rewritten colours come out as lowercase #rrggbb, while
// untouched ones such as "red" keep their spelling.
TEST(ThemeWalk, StyleSheetColorsMapByProperty)
{
    const QString sheet = QStringLiteral(
        "#Box { background: #111827; border: 2px solid #545F72; color: #D5D5D5; }\n"
        "#Box:hover { background: rgba(255, 255, 255, 20); color: white; }");
    EXPECT_EQ(pq::MapStyleSheetColors(sheet, true),
              QStringLiteral("#Box { background: #e8ecf2; border: 2px solid #d7dfea; color: #2a3744; }\n"
                             "#Box:hover { background: rgba(0, 0, 0, 20); color: #2a3744; }"));
    // Properties that hold no colour, like border-radius, pass through unchanged.
    EXPECT_EQ(pq::MapStyleSheetColors(QStringLiteral("background: #1F2937; border-radius: 4px;"), true),
              QStringLiteral("background: #ffffff; border-radius: 4px;"));
    EXPECT_EQ(pq::MapStyleSheetColors(QStringLiteral("color: #FF4040; background: red;"), true),
              QStringLiteral("color: #FF4040; background: red;"));
}

// Text on a fill both modes keep (the accent under a selected row) keeps
// the colour it was designed to read on; text on a mapped or translucent
// fill follows the mode.
TEST(ThemeWalk, TextOnAFillBothModesShareKeepsItsColor)
{
    // The accent 2563EB is in neither table, so this whole rule comes back unchanged in both
    // directions.
    const QString selected = QStringLiteral("QListWidget::item:selected { background: #2563EB; color: #FFFFFF; }");
    EXPECT_EQ(pq::MapStyleSheetColors(selected, true), selected);
    EXPECT_EQ(pq::MapStyleSheetColors(selected, false), selected);
    // selection-color is judged against selection-background-color and color against background.
    // In one rule, the white selection text stays while the normal text maps.
    EXPECT_EQ(pq::MapStyleSheetColors(QStringLiteral("QAbstractItemView { background: #1F2937; color: #E5E7EB;"
                                                     " selection-background-color: #2563EB; selection-color: #FFFFFF; }"),
                                      true),
              QStringLiteral("QAbstractItemView { background: #ffffff; color: #2a3744;"
                             " selection-background-color: #2563EB; selection-color: #FFFFFF; }"));
    // A translucent fill counts as one that follows the mode, so the white text on it becomes
    // 2a3744 even though the accent itself is kept.
    EXPECT_EQ(pq::MapStyleSheetColors(QStringLiteral("background: rgba(37, 99, 235, 128); color: #FFFFFF;"), true),
              QStringLiteral("background: rgba(37, 99, 235, 128); color: #2a3744;"));
}

// WalkThemeColors walks the tree under root, recolouring style sheets and icon pixmaps, and leaves
// out objects the predicate matches. Getting FFFFFF back when going dark shows that the return
// uses each widget's recorded designed sheet, not the reverse mapping.
TEST(ThemeWalk, DarkLightDarkRestoresEveryDesignedColor)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    // Opaque white is outside the dark column: mapping the light colours
    // back in place would turn it into 1F2937.
    auto* card = new QWidget(&root);
    const QString cardSheet = QStringLiteral("background: #FFFFFF; border: 1px solid #374151;");
    card->setStyleSheet(cardSheet);
    auto* label = new QLabel(QStringLiteral("text"), card);
    const QString labelSheet = QStringLiteral("color: white; background: rgba(255, 255, 255, 46);");
    label->setStyleSheet(labelSheet);
    auto* plate = new QWidget(&root);
    const QString plateSheet = QStringLiteral("#Plate { background: #2D3B51; } QLabel { color: #B5B5B5; }");
    plate->setStyleSheet(plateSheet);
    auto* icon = new QLabel(&root);
    // SetIconLabel gives the label a pixmap tinted D5D5D5 at 20 px. The walk recolours that
    // pixmap, so the designed image is captured before the first walk.
    pq::SetIconLabel(icon, QStringLiteral("open"), QColor(0xD5, 0xD5, 0xD5), 20);
    const QImage designedIcon = icon->pixmap().toImage();
    auto* skipped = new QWidget(&root);
    skipped->setStyleSheet(QStringLiteral("background: #111827;"));
    for (QWidget* w : {card, plate, static_cast<QWidget*>(icon), skipped})
        layout->addWidget(w);
    // Checked per object. Matching only this widget keeps its dark sheet, while its siblings are
    // mapped.
    const auto skip = [skipped](const QObject* o) { return o == skipped; };

    pq::WalkThemeColors(&root, true, skip);
    // Opaque white stays towards light, and the border 374151 moves to dce3eb.
    EXPECT_EQ(card->styleSheet(), QStringLiteral("background: #FFFFFF; border: 1px solid #dce3eb;"));
    EXPECT_EQ(label->styleSheet(), QStringLiteral("color: #2a3744; background: rgba(0, 0, 0, 46);"));
    // The QLabel rule inside the parent's sheet is mapped as text too (B5B5B5 to 566275), although
    // it styles children.
    EXPECT_EQ(plate->styleSheet(), QStringLiteral("#Plate { background: #f4f7fa; } QLabel { color: #566275; }"));
    EXPECT_NE(icon->pixmap().toImage(), designedIcon);
    EXPECT_EQ(skipped->styleSheet(), QStringLiteral("background: #111827;"));

    // Two full rounds check that repeated switching never moves away from the designed sheets or
    // the icon.
    for (int round = 0; round < 2; ++round) {
        pq::WalkThemeColors(&root, false, skip);
        EXPECT_EQ(card->styleSheet(), cardSheet);
        EXPECT_EQ(label->styleSheet(), labelSheet);
        EXPECT_EQ(plate->styleSheet(), plateSheet);
        EXPECT_EQ(icon->pixmap().toImage(), designedIcon);
        pq::WalkThemeColors(&root, true, skip);
    }
    // Walking twice the same way changes nothing more.
    const QString light = card->styleSheet();
    pq::WalkThemeColors(&root, true, skip);
    EXPECT_EQ(card->styleSheet(), light);
}

// When code replaces a sheet between walks, the walk takes the new sheet as the design for the
// mode then shown. F4F7FA set in light maps to 2d3b51 in dark, and returns exactly as set, in its
// upper case, not re-mapped from 2d3b51. A dark colour set while dark, 0C1624, then becomes the
// record and maps to e2e7ef.
TEST(ThemeWalk, AColorSetByCodeBecomesTheNewRecord)
{
    QWidget root;
    auto* box = new QWidget(&root);
    box->setStyleSheet(QStringLiteral("background: #111827;"));
    pq::WalkThemeColors(&root, true);
    // Code sets a light colour while the light theme shows.
    box->setStyleSheet(QStringLiteral("background: #F4F7FA;"));
    pq::WalkThemeColors(&root, false);
    EXPECT_EQ(box->styleSheet(), QStringLiteral("background: #2d3b51;"));
    pq::WalkThemeColors(&root, true);
    EXPECT_EQ(box->styleSheet(), QStringLiteral("background: #F4F7FA;"));
    // And a dark colour while dark shows.
    pq::WalkThemeColors(&root, false);
    box->setStyleSheet(QStringLiteral("background: #0C1624;"));
    pq::WalkThemeColors(&root, true);
    EXPECT_EQ(box->styleSheet(), QStringLiteral("background: #e2e7ef;"));
}

// Every widget's own style sheet.
std::map<const QWidget*, QString> ColorsOf(const QWidget& root)
{
    std::map<const QWidget*, QString> colors;
    // findChildren searches recursively by default, so the map covers every descendant, but not
    // root itself.
    for (const QWidget* w : root.findChildren<QWidget*>())
        colors[w] = w->styleSheet();
    return colors;
}

// The widgets whose style sheets differ, by name.
std::string Differences(const std::map<const QWidget*, QString>& a, const std::map<const QWidget*, QString>& b)
{
    QStringList names;
    // Only widgets in a are checked, so a widget found only in b is not listed.
    for (const auto& [w, text] : a) {
        const auto other = b.find(w);
        // A widget missing from b counts as a difference, as does a changed sheet. With no
        // differences the result is the empty string the tests compare against.
        if (other == b.end() || other->second != text)
            names << w->objectName() + QStringLiteral(": ") + text;
    }
    return names.join(QLatin1Char('\n')).toStdString();
}

// Starting dark shows the button for switching to light and writes no settings file. Each
// toggleTheme flips the mode, saves it and swaps the two title-bar buttons. Going back must
// restore every descendant's sheet and give a pixel-identical grab.
TEST_F(ThemeTest, MainWindowSwitchesAndComesBackExactly)
{
    pq::MainWindow w;
    w.resize(1500, 950);
    EXPECT_EQ(pq::gThemeMode, pq::ThemeMode::Dark);
    EXPECT_TRUE(w.titleBar().lightThemeButton()->isVisibleTo(&w));
    EXPECT_FALSE(w.titleBar().darkThemeButton()->isVisibleTo(&w));
    EXPECT_FALSE(QFile::exists(pq::SettingsFilePath())) << "starting dark writes nothing";
    const auto designed = ColorsOf(w);
    const QImage dark = w.grab().toImage();

    w.toggleTheme();
    EXPECT_EQ(pq::gThemeMode, pq::ThemeMode::Light);
    EXPECT_EQ(pq::GetSetting(QStringLiteral("theme"), QString()), QStringLiteral("light"));
    EXPECT_FALSE(w.titleBar().lightThemeButton()->isVisibleTo(&w));
    EXPECT_TRUE(w.titleBar().darkThemeButton()->isVisibleTo(&w));
    const QImage light = w.grab().toImage();
    // The probe sits at the horizontal centre of the tool bar, 3 px below its top, in window
    // coordinates.
    const QPoint bar = w.toolBar().mapTo(&w, QPoint(w.toolBar().width() / 2, 3));
    EXPECT_EQ(QColor(light.pixel(bar)), QColor(0xFF, 0xFF, 0xFF)) << "main bar";
    EXPECT_EQ(QColor(dark.pixel(bar)), QColor(0x1F, 0x29, 0x37));
    // The probe sits 3 px above the bottom of windowFrame, at its centre, so it reads the window
    // background and not the bar.
    const QPoint frame = w.findChild<QWidget*>(QStringLiteral("windowFrame"))->mapTo(&w, QPoint(w.findChild<QWidget*>(QStringLiteral("windowFrame"))->width() / 2, w.findChild<QWidget*>(QStringLiteral("windowFrame"))->height() - 3));
    EXPECT_EQ(QColor(light.pixel(frame)), QColor(0xE8, 0xEC, 0xF2)) << "window background";

    w.toggleTheme();
    EXPECT_EQ(pq::gThemeMode, pq::ThemeMode::Dark);
    EXPECT_EQ(pq::GetSetting(QStringLiteral("theme"), QString()), QStringLiteral("dark"));
    // Matching sheets cover the style sheets, while grab equality also covers icons and anything
    // else painted.
    EXPECT_EQ(Differences(ColorsOf(w), designed), "");
    EXPECT_TRUE(w.grab().toImage() == dark);

    // A second round trip drifts no more than the first.
    w.applyTheme(pq::ThemeMode::Light);
    EXPECT_TRUE(w.grab().toImage() == light);
    w.applyTheme(pq::ThemeMode::Dark);
    EXPECT_EQ(Differences(ColorsOf(w), designed), "");
    EXPECT_TRUE(w.grab().toImage() == dark);
}

TEST_F(ThemeTest, MainWindowStartsInTheSavedMode)
{
    // Saved into the fixture folder, then the folder is set again so the window reads it as a
    // fresh start would.
    pq::SetSetting(QStringLiteral("theme"), QStringLiteral("light"));
    pq::SetSettingsFolder(dir.path());
    QImage light;
    {
        pq::MainWindow w;
        w.resize(1500, 950);
        EXPECT_EQ(pq::gThemeMode, pq::ThemeMode::Light);
        // Starting in light uses the light style sheet as loaded, unchanged.
        EXPECT_TRUE(w.styleSheet() == pq::ThemeStyleSheet(QStringLiteral("VORLUNE_LIGHT")));
        EXPECT_TRUE(w.titleBar().darkThemeButton()->isVisibleTo(&w));
        light = w.grab().toImage();
        // Saves dark, so the second window starts dark. Applying light to it must give the same
        // pixels as starting light.
        w.toggleTheme();
    }
    // Started dark, then switched to light, it looks the same.
    pq::MainWindow w;
    w.resize(1500, 950);
    EXPECT_EQ(pq::gThemeMode, pq::ThemeMode::Dark);
    w.applyTheme(pq::ThemeMode::Light);
    EXPECT_TRUE(w.grab().toImage() == light);
}

// The language and translations are set after the switch to light. The panel still shows both the
// translated text and light colours, so showOverlayPanel applies the current language and mode at
// the moment it shows the panel.
TEST_F(ThemeTest, OverlayPanelsFollowTheLanguageAndTheTheme)
{
    pq::MainWindow w;
    w.resize(1500, 950);
    w.applyTheme(pq::ThemeMode::Light);
    pq::SetCurrentLanguage(QStringLiteral("xx"));
    pq::BuildTranslations({QStringLiteral("Apply"), QStringLiteral("Cancel")},
                          {QStringLiteral("Anwenden"), QStringLiteral("Abbrechen")});

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setStyleSheet(QStringLiteral("#Panel { background: #1F2937; }"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), panel);
    w.panels().showOverlayPanel(panel);
    EXPECT_EQ(apply->text(), QStringLiteral("Anwenden"));
    EXPECT_EQ(panel->styleSheet(), QStringLiteral("#Panel { background: #ffffff; }"));

    // Switching back to dark gives the panel its designed colours.
    w.applyTheme(pq::ThemeMode::Dark);
    EXPECT_EQ(panel->styleSheet(), QStringLiteral("#Panel { background: #1F2937; }"));
    w.panels().closeOverlay();
    // After closeOverlay, the overlay has no direct child widgets left.
    EXPECT_TRUE(w.panels().overlay()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

// The right panel's parameter rows, top of one slider to the next.
int ParameterRowPitch(const pq::MainWindow& w)
{
    const auto* first = w.findChild<QWidget*>(QStringLiteral("slider1"));
    const auto* second = w.findChild<QWidget*>(QStringLiteral("slider2"));
    // Both tops are mapped to the window, so the difference does not depend on the widgets'
    // parents.
    return second->mapTo(&w, QPoint()).y() - first->mapTo(&w, QPoint()).y();
}

// Zooming to 1.5 scales the pitch to within 2 px of 1.5 times the 1.0 value. Re-applying sheets on
// a theme switch must not scale that minimum height again, so the pitch stays the same across both
// toggles and returns to the 1.0 value.
TEST_F(ThemeTest, TheParameterRowsKeepTheirSizeAcrossASwitchAndAZoomRoundTrip)
{
    pq::MainWindow w;
    w.resize(1500, 950);
    // Showing the window and processing events lets layouts run before positions are read.
    w.show();
    w.zoom().apply(1.0f, false);
    QApplication::processEvents();
    const int atOne = ParameterRowPitch(w);
    w.zoom().apply(1.5f, false);
    QApplication::processEvents();
    const int dark = ParameterRowPitch(w);
    // The slider's least height comes from the style sheet: scaled once.
    EXPECT_NEAR(dark, atOne * 1.5, 2);
    w.toggleTheme();
    QApplication::processEvents();
    EXPECT_EQ(ParameterRowPitch(w), dark) << "light";
    w.toggleTheme();
    QApplication::processEvents();
    EXPECT_EQ(ParameterRowPitch(w), dark) << "dark again";
    w.zoom().apply(1.0f, false);
    QApplication::processEvents();
    EXPECT_EQ(ParameterRowPitch(w), atOne);
}

} // namespace
