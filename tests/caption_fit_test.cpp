// Every caption whole and readable: every window, panel, popup and menu
// (caption_fit_scenes.cpp lists them), in every interface language, at five
// interface sizes and in both themes. One window per language, switched
// through the sizes and themes as a user switches them.
//
// Every window, panel, popup and menu on the screen: the same scenes on a
// 1366 x 768, a 1920 x 1080 and a 2560 x 1440 screen, the window maximised
// on one as the program starts, and their captions as the window lays
// them out there (the room a bar or a panel has follows the screen).
//
// Both run on the screens of tests/offscreen_screens.json, which the test
// registration gives the offscreen platform: the captions on one with room
// for the window at every interface size, the places on the three others.
#include "app/batch_mode.h"
#include "app/editing_tools.h"
#include "app/interface_languages.h"
#include "app/interface_zoom.h"
#include "app/main_window.h"
#include "app/panel_host.h"
#include "app/splash.h"
#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_runtime.h"
#include "panels/overlay_host.h"
#include "platform/ui_bridge.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/language_lists.h"
#include "ui/settings.h"
#include "ui/theme.h"
#include "ui/widgets/panel_close_button.h"
#include "workspace/document_actions.h"
#include "workspace/preview_panel.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"

#include "caption_fit_checks.h"
#include "caption_fit_scenes.h"
#include "event_loop.h"

#include <QAbstractAnimation>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using testloop::ProcessUntil;

// Design room of the window: what it is laid out for.
constexpr int kDesignWidth = 1419;
constexpr int kDesignHeight = 1150;

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// Whether a file dialog lists the files of its folder yet; any other
// window is there as it shows.
bool Listed(QWidget* window)
{
    auto* files = qobject_cast<QFileDialog*>(window);
    if (!files)
        return true;
    const auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView"));
    return !list || list->model()->rowCount(list->rootIndex()) > 0;
}

const char kScreensHint[] = "run through ctest, or with QT_QPA_PLATFORM=offscreen:configfile=tests/offscreen_screens.json";

// The program's window with the default photo, toured through the scenes:
// each is opened as a user opens it, looked at, and closed again.
class SweepWindow {
public:
    virtual ~SweepWindow() = default;

protected:
    void openWindow()
    {
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->dialogs().askYesNo = [](const QString&) { return false; };
        window->dialogs().showMessage = [](const QString&) {};
        // The batch asks for files; it is given one and opens its panel.
        window->dialogs().openFiles = [](const QString&, const QString&) {
            return QStringList{QStringLiteral("photo.jpg")};
        };
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        // The window starts maximised to the first screen; the caption
        // sweep gives it the size of a 1920 x 1080 screen's work area
        // instead, the screen sweep puts it on a screen of its own.
        if (window->maximizedToWorkArea())
            window->toggleMaximized();
        if (!pq::Repository().loaded())
            pq::Repository().create();
        window->documentActions().openDefaultImage();
        ASSERT_TRUE(ProcessUntil([&] { return !window->document().resultImage.isNull(); }));
        // The first preview's progress read-out is looked at by its own
        // tests; the tour starts once it has gone.
        ASSERT_TRUE(ProcessUntil([&] {
            return pq::EffectWorkerCount() == 0
                   && !window->findChild<QWidget*>(QStringLiteral("percentLabel"))->isVisible();
        }));
        // The tour looks at the window as it stands: switching effects
        // starts no preview.
        window->previewPanel().brushApplying = [] { return true; };
        state.window = window.get();
        scenes = fitcheck::SweepScenes(state);
        settle();
    }

    void closeWindow()
    {
        pq::AbortProcessing();
        EXPECT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
        scenes.clear();
        state = {};
        window.reset();
        platform::SetUiBridge(nullptr);
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
        pq::SetSetting(QStringLiteral("language"), QString());
        pq::SetSetting(QStringLiteral("uizoom"), QStringLiteral("100"));
        pq::SetSetting(QStringLiteral("theme"), QString());
    }

    static void settle() { testloop::Settle(); }

    // Interface sizes the zoom offers are set as the user sets them; 200 %
    // (100 % on a monitor of twice the density) is laid out at scale 2.
    void setSize(int percent)
    {
        const double scale = percent / 100.0;
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, std::max(1920, int(kDesignWidth * scale) + 16),
                            std::max(1040, int(kDesignHeight * scale) + 16));
        if (percent <= 150) {
            window->zoom().apply(float(scale), false);
        } else {
            window->zoom().beforeRescale();
            pq::SetInterfaceScale(scale);
            pq::ScaleWidgetTree(window.get(), scale);
            window->zoom().afterRescale();
        }
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, std::max(1920, int(kDesignWidth * scale) + 16),
                            std::max(1040, int(kDesignHeight * scale) + 16));
        settle();
        if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
            std::fprintf(stderr, "%d%%: window %dx%d\n", percent, window->width(), window->height());
    }

    // Looks at what a scene shows: a window, or the part of one the scene
    // showed.
    virtual void look(const fitcheck::Scene& scene, QWidget* top) = 0;

    // Keeps what was found, once each, under the configuration and scene.
    void report(const fitcheck::Scene& scene, const QStringList& found)
    {
        for (const QString& finding : found) {
            if (seen.contains(finding))
                continue;
            seen.insert(finding);
            findings << config + QStringLiteral(" ") + scene.name + QStringLiteral(": ") + finding;
        }
    }

    // Opens, looks at and closes every scene `takes` takes.
    void tour(const std::function<bool(const fitcheck::Scene&)>& takes)
    {
        for (const fitcheck::Scene& scene : scenes) {
            if (!takes(scene))
                continue;
            if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
                std::fprintf(stderr, "%s %s\n", qPrintable(config), qPrintable(scene.name));
            if (scene.runsOwnLoop) {
                lookWhenUp(scene, std::make_shared<bool>(true));
            } else {
                QWidget* top = scene.open();
                settle();
                if (top && top->isVisible()) {
                    settle();
                    look(scene, top);
                } else {
                    report(scene, {QStringLiteral("nothing came up to look at")});
                }
            }
            scene.close();
            settle();
        }
    }

    // Opens a dialog or menu that runs its own loop, looks at it once it is
    // up, then closes it.
    void lookWhenUp(const fitcheck::Scene& scene, const std::shared_ptr<bool>& opening)
    {
        bool looked = false;
        std::function<void()> check;
        check = [this, &scene, opening, &check, &looked] {
            if (!*opening)
                return;
            QWidget* up = QApplication::activePopupWidget();
            if (!up)
                up = QApplication::activeModalWidget();
            // A file dialog is looked at once it lists its folder.
            if (!up || !Listed(up)) {
                QTimer::singleShot(10, check);
                return;
            }
            // A menu is looked at with its first entry under the mouse.
            if (auto* menu = qobject_cast<QMenu*>(up))
                menu->setActiveAction(menu->actions().value(0));
            settle();
            look(scene, up);
            looked = true;
            if (auto* dialog = qobject_cast<QDialog*>(up))
                dialog->reject();
            else
                up->close();
        };
        QTimer::singleShot(0, check);
        scene.open();
        *opening = false;
        if (!looked)
            report(scene, {QStringLiteral("nothing came up to look at")});
    }

    std::unique_ptr<pq::MainWindow> window;
    fitcheck::SceneState state;
    std::vector<fitcheck::Scene> scenes;
    QString config;
    QSet<QString> seen;
    QStringList findings;
};

class CaptionFit : public ::testing::TestWithParam<QString>, protected SweepWindow {
protected:
    void SetUp() override
    {
        // Windows of their own (the script editor) keep inside their screen:
        // the screen has room for all of them at every size.
        if (!ScreenNamed(QStringLiteral("design")))
            GTEST_SKIP() << "no screen with room for the window: " << kScreensHint;
        openWindow();
    }
    void TearDown() override { closeWindow(); }


    void look(const fitcheck::Scene& scene, QWidget* top) override
    {
        QImage shot;
        if (scene.picture)
            shot = scene.picture();
        else if (top->isWindow())
            shot = top->grab().toImage();
        else
            shot = top->window()->grab(QRect(top->mapTo(top->window(), QPoint(0, 0)), top->size())).toImage();
        // PQ_FIT_SHOTS=folder keeps the pictures looked at, to look at them
        // too.
        if (const QString folder = qEnvironmentVariable("PQ_FIT_SHOTS"); !folder.isEmpty())
            shot.save(QStringLiteral("%1/%2 %3.png").arg(folder, config.chopped(1), scene.name));
        QStringList found = fitcheck::CheckTree(top, shot);
        if (scene.paintedText)
            for (const fitcheck::PaintedText& painted : scene.paintedText()) {
                const fitcheck::AreaContrast c = fitcheck::MeasureContrast(shot, painted.area);
                if (c.ratio < fitcheck::kLeastContrast)
                    found << QStringLiteral("painted \"%1\": contrast %2:1 (%3 on %4)")
                                 .arg(painted.text)
                                 .arg(c.ratio, 0, 'f', 2)
                                 .arg(c.text.name(), c.background.name());
            }
        report(scene, found);
    }
};

TEST_P(CaptionFit, EveryCaptionFitsAndStandsOutAtEverySizeInBothThemes)
{
    QElapsedTimer clock;
    clock.start();
    window->languages().switchLanguage(GetParam());
    bool first = true;
    // The window is built dark at 100 %; what opens later is built in the
    // theme and at the size of the moment. The tour starts light at 150 %,
    // so that what is built on first opening is built there, and sees the
    // window switched to them.
    for (const pq::ThemeMode theme : {pq::ThemeMode::Light, pq::ThemeMode::Dark}) {
        window->applyTheme(theme);
        for (const int percent : {150, 93, 50, 100, 200}) {
            config = QStringLiteral("%1 %2 %3%:").arg(GetParam(), theme == pq::ThemeMode::Dark ? "dark" : "light").arg(percent);
            setSize(percent);
            // A picture without text is looked at once a theme, at the
            // automatic size.
            tour([&](const fitcheck::Scene& scene) {
                return (scene.varies != fitcheck::Varies::ByTheme || percent == 93)
                       && (scene.varies != fitcheck::Varies::Never || first);
            });
            first = false;
        }
    }
    if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
        std::fprintf(stderr, "%s: %lld ms\n", qPrintable(GetParam()), clock.elapsed());
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFit, ::testing::ValuesIn(pq::LanguageLists::languageCodes()),
                         [](const auto& info) { return info.param.toStdString(); });

// The screens a case is looked at on, by their names in
// tests/offscreen_screens.json, and the interface sizes on each.
struct ScreenCase {
    QString language;
    QStringList screens;
    std::vector<int> percents;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.language.toStdString() << " on " << c.screens.join(u' ').toStdString();
}

// A window's place depends on the language only through the width and
// height of its captions, and not on the theme. The interface sizes the
// zoom offers run from 50 to 150 %: English is looked at on every screen
// at five of them; every language at the two that leave a 1366 x 768
// screen the least room in design units, where the longest captions are
// most likely to push a window off it.
std::vector<ScreenCase> ScreenCases()
{
    std::vector<ScreenCase> cases;
    for (const char* screen : {"laptop", "full-hd", "qhd"})
        cases.push_back({QStringLiteral("en"), {QString::fromLatin1(screen)}, {50, 75, 100, 125, 150}});
    for (const QString& language : pq::LanguageLists::languageCodes())
        if (language != QLatin1String("en"))
            cases.push_back({language, {QStringLiteral("laptop")}, {125, 150}});
    return cases;
}

class ScreenFit : public ::testing::TestWithParam<ScreenCase>, protected SweepWindow {
protected:
    void SetUp() override { openWindow(); }
    void TearDown() override { closeWindow(); }

    // The window maximised on `screen`, as it starts there, then the
    // interface size set as the user sets it.
    void placeOn(QScreen* screen, int percent)
    {
        if (window->maximizedToWorkArea())
            window->toggleMaximized();
        window->setMinimumSize(0, 0);
        window->setGeometry(screen->availableGeometry().adjusted(50, 50, -50, -50));
        settle();
        window->toggleMaximized();
        window->zoom().apply(float(percent / 100.0), false);
        settle();
    }

    void look(const fitcheck::Scene& scene, QWidget* top) override
    {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        QStringList found = fitcheck::CheckPlacement(top, screens);
        // The captions as the window lays them out on this screen; their
        // contrast, and the toolkit's dialogs, are looked at by the caption
        // sweep.
        if (scene.varies != fitcheck::Varies::ByTheme)
            found << fitcheck::CheckTree(top, QImage());
        // Every other window shown with it: a tip, a popup, an owned window.
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != top->window() && other->isVisible())
                found << fitcheck::CheckPlacement(other, screens);
        if (scene.floating)
            for (const fitcheck::Floating& floating : scene.floating())
                found << fitcheck::CheckFloating(floating.part, floating.leftInView);
        report(scene, found);
    }
};

TEST_P(ScreenFit, EveryWindowPanelPopupAndMenuLiesInsideTheScreen)
{
    const ScreenCase& c = GetParam();
    QElapsedTimer clock;
    clock.start();
    window->languages().switchLanguage(c.language);
    for (const QString& name : c.screens) {
        QScreen* screen = ScreenNamed(name);
        if (!screen)
            GTEST_SKIP() << "no screen \"" << name.toStdString() << "\": " << kScreensHint;
        bool first = true;
        for (const int percent : c.percents) {
            config = QStringLiteral("%1 %2 %3%:").arg(c.language, name).arg(percent);
            placeOn(screen, percent);
            ASSERT_EQ(window->screen(), screen);
            // Artwork looks the same at every size.
            tour([&](const fitcheck::Scene& scene) { return scene.varies != fitcheck::Varies::Never || first; });
            first = false;
        }
    }
    if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
        std::fprintf(stderr, "%s %s: %lld ms\n", qPrintable(c.language), qPrintable(c.screens.join(u' ')),
                     clock.elapsed());
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFit, ::testing::ValuesIn(ScreenCases()), [](const auto& info) {
    QString name = info.param.language + u'_' + info.param.screens.join(u'_');
    return name.replace(u'-', u'_').toStdString();
});


// Parts sized or drawn by code of their own follow the interface size:
// each measured at 50 and 150 % measures half and one and a half times
// what it does at 100 %. The panels' close crosses, the combo boxes'
// arrows (and no line of their drop-down outside the rounded frame), the
// text window's font entries, the script editor's width and its captions.
class ScreenFitPartSizes : public ::testing::Test, protected SweepWindow {
protected:
    void SetUp() override
    {
        if (!ScreenNamed(QStringLiteral("design")))
            GTEST_SKIP() << "no screen with room for the window: " << kScreensHint;
        openWindow();
    }
    void TearDown() override { closeWindow(); }

    void keep(const fitcheck::Scene& scene, const QString& part, double pixels)
    {
        measured[theme + u' ' + scene.name + u' ' + part][percent] = pixels;
    }

    // The part of the window a scene opened; the print window and the
    // batch's panel stay open into the scenes that close them.
    QWidget* partOf(const fitcheck::Scene& scene, QWidget* top) const
    {
        if (scene.name == QLatin1String("print window"))
            return &window->printWindow();
        if (scene.name == QLatin1String("batch"))
            return window->batch().startPanel();
        if (scene.name == QLatin1String("text window"))
            return window->editingTools().text().window();
        if (scene.name == QLatin1String("combine panel") || scene.name == QLatin1String("texture selector"))
            return window->panels().overlay()->panel();
        if (scene.name == QLatin1String("script editor"))
            return top;
        return nullptr;
    }

    void look(const fitcheck::Scene& scene, QWidget* sceneTop) override
    {
        QWidget* top = partOf(scene, sceneTop);
        if (!top)
            return;
        QWidget* shown = top->window();
        const QImage shot = shown->grab().toImage();
        const auto at = [shown](const QWidget* w) { return QRect(w->mapTo(shown, QPoint(0, 0)), w->size()); };
        for (const pq::PanelCloseButton* close : top->findChildren<pq::PanelCloseButton*>())
            if (close->isVisible())
                keep(scene, close->objectName() + QStringLiteral(" cross"), InkBox(shot, at(close)).height());
        for (QComboBox* combo : top->findChildren<QComboBox*>()) {
            if (!combo->isVisible())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.subControls = QStyle::SC_All;
            // Its middle, clear of the frame's rounded corners.
            const int quarter = combo->height() / 4;
            const QRect arrow = combo->style()
                                    ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo)
                                    .translated(at(combo).topLeft())
                                    .intersected(at(combo).adjusted(3, quarter, -3, -quarter));
            keep(scene, combo->objectName() + QStringLiteral(" arrow"), InkBox(shot, arrow).width());
            // Beyond the rounded frame, in the box's last corner pixels,
            // shows what lies beside the box.
            const QPoint corner = at(combo).bottomRight();
            const QColor outside = shot.pixelColor(corner + QPoint(1, 1));
            const auto beyondFrame = [&]() -> std::optional<QColor> {
                const int reach = combo->height() / 13;
                for (int dy = 0; dy <= reach; ++dy)
                    for (int dx = 0; dx + dy <= reach; ++dx)
                        if (const QColor inside = shot.pixelColor(corner - QPoint(dx, dy)); Differs(inside, outside))
                            return inside;
                return std::nullopt;
            };
            if (const std::optional<QColor> shown = beyondFrame())
                report(scene, {QStringLiteral("%1: %2 beyond its rounded corner, beside %3")
                                   .arg(combo->objectName(), shown->name(), outside.name())});
        }
        if (const auto* fonts = top->findChild<QListWidget*>(QStringLiteral("fontListBox")); fonts && fonts->count() > 0) {
            keep(scene, QStringLiteral("font entry"), QFontInfo(fonts->item(0)->font()).pixelSize());
            keep(scene, QStringLiteral("font row"), fonts->visualItemRect(fonts->item(0)).height());
        }
        if (top->objectName() == QLatin1String("FormScriptEditor")) {
            keep(scene, QStringLiteral("width"), top->width());
            const auto* scripts = top->findChild<QLabel*>(QStringLiteral("LblScripts"));
            keep(scene, QStringLiteral("script caption"), QFontInfo(scripts->font()).pixelSize());
            const auto* insert = top->findChild<QWidget*>(QStringLiteral("InsertContent"));
            keep(scene, QStringLiteral("group caption"), QFontInfo(insert->findChild<QLabel*>()->font()).pixelSize());
        }
    }

    // The box of the pixels in `area` that differ from the colour most of
    // it has.
    static QRect InkBox(const QImage& shot, const QRect& area)
    {
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[shot.pixel(x, y)];
        QRgb ground = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                ground = it.key();
            }
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Differs(QColor::fromRgb(shot.pixel(x, y)), QColor::fromRgb(ground)))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    static bool Differs(const QColor& a, const QColor& b)
    {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
               > 48;
    }

    QString theme;
    int percent = 100;
    // Pixels by part and interface size.
    QMap<QString, QMap<int, double>> measured;
};

TEST_F(ScreenFitPartSizes, FollowTheInterfaceSize)
{
    // With the scenes that close the print window and the batch's panel.
    const QSet<QString> looked{QStringLiteral("print window"),     QStringLiteral("print scale list"),
                               QStringLiteral("combine panel"),    QStringLiteral("combine blend modes"),
                               QStringLiteral("batch"),            QStringLiteral("batch script list"),
                               QStringLiteral("texture selector"), QStringLiteral("text window"),
                               QStringLiteral("script editor")};
    for (const pq::ThemeMode mode : {pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        window->applyTheme(mode);
        theme = mode == pq::ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        // 150 % before 50 %: a caption fitted at 150 % is seen at 50 %.
        for (const int size : {100, 150, 50}) {
            percent = size;
            config = QStringLiteral("%1 %2%:").arg(theme).arg(size);
            setSize(size);
            tour([&](const fitcheck::Scene& scene) { return looked.contains(scene.name); });
        }
    }
    for (auto part = measured.cbegin(); part != measured.cend(); ++part) {
        const QMap<int, double>& sizes = part.value();
        if (!sizes.contains(100) || sizes.value(100) <= 0) {
            findings << part.key() + QStringLiteral(": nothing measured at 100%");
            continue;
        }
        for (const int size : {50, 150}) {
            const double expected = sizes.value(100) * size / 100.0;
            if (!sizes.contains(size))
                findings << part.key() + QStringLiteral(": not measured at %1%").arg(size);
            else if (std::abs(sizes.value(size) - expected) > 1 + 0.1 * expected)
                findings << QStringLiteral("%1: %2 px at %3% for %4 px at 100%")
                                .arg(part.key())
                                .arg(sizes.value(size))
                                .arg(size)
                                .arg(sizes.value(100));
        }
    }
    EXPECT_GT(measured.size(), 10);
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
