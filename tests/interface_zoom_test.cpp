// The interface zoom in the window: the zoom window, the setting, the
// window laid out at the applied scale, and the window's own chrome on
// the screen it is shown on.
#include "app/editing_tools.h"
#include "app/interface_zoom.h"
#include "app/main_window.h"
#include "app/monitor_watch.h"
#include "app/startup.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "app/window_chrome.h"
#include "app/window_edges.h"
#include "app/window_geometry.h"
#include "app/zoom_window.h"
#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_runtime.h"
#include "caption_fit_checks.h"
#include "event_loop.h"
#include "platform/numeric.h"
#include "platform/ui_bridge.h"
#include "ui/interface_scale.h"
#include "ui/settings.h"
#include "ui/widgets/expander.h"
#include "workspace/document.h"
#include "workspace/document_actions.h"
#include "workspace/effect_lists.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using testloop::ProcessUntil;

QString Setting()
{
    return pq::GetSetting(QStringLiteral("uizoom"), QStringLiteral("absent"));
}

class ZoomTest : public ::testing::Test {
protected:
    void SetUp() override { start(QStringLiteral("100")); }
    void TearDown() override
    {
        window.reset();
        pq::SetSetting(QStringLiteral("uizoom"), QStringLiteral("100"));
        pq::SetInterfaceScale(1.0);
    }

    void start(const QString& setting)
    {
        window.reset();
        pq::SetSetting(QStringLiteral("uizoom"), setting);
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
    }

    pq::InterfaceZoom& zoom() { return window->zoom(); }
    QSlider* track() { return zoom().window()->trackBar(); }

    std::unique_ptr<pq::MainWindow> window;
};

TEST_F(ZoomTest, DraggingChangesOnlyTheCaptionTheReleaseAppliesAndSaves)
{
    window->commands().run(QStringLiteral("interfaceSize"));
    ASSERT_TRUE(zoom().windowOpen());
    EXPECT_EQ(track()->value(), 100);
    track()->setSliderDown(true);
    track()->setValue(130);
    EXPECT_EQ(zoom().window()->valueLabel()->text(), QStringLiteral("Interface size: 130%"));
    EXPECT_EQ(zoom().percent(), 100);
    ASSERT_TRUE(zoom().window()->applyTimer().isActive());
    int ticks = 0;
    const QObject counter;
    QObject::connect(&zoom().window()->applyTimer(), &QTimer::timeout, &counter, [&] { ++ticks; });
    ASSERT_TRUE(ProcessUntil([&] { return ticks >= 2; })) << "the apply timer ticks while the slider is held";
    EXPECT_EQ(zoom().percent(), 100) << "the tick waits for the release";
    EXPECT_EQ(Setting(), QStringLiteral("100"));
    track()->setSliderDown(false); // the release
    EXPECT_EQ(zoom().percent(), 130);
    EXPECT_EQ(Setting(), QStringLiteral("130"));
    EXPECT_DOUBLE_EQ(pq::InterfaceScale(), pq::AppliedScale(1.3));
    // OK keeps it.
    zoom().window()->okButton()->click();
    EXPECT_FALSE(zoom().windowOpen());
    EXPECT_EQ(zoom().percent(), 130);
    EXPECT_EQ(Setting(), QStringLiteral("130"));
}

TEST_F(ZoomTest, ClosingRestoresTheZoomAndTheRawSetting)
{
    start(QStringLiteral(" 080"));
    EXPECT_EQ(zoom().percent(), 80);
    zoom().showWindow();
    track()->setValue(120); // a key step applies at once
    EXPECT_EQ(zoom().percent(), 120);
    EXPECT_EQ(Setting(), QStringLiteral("120"));
    // Esc closes it.
    EXPECT_TRUE(window->boxKeys.escape());
    EXPECT_FALSE(zoom().windowOpen());
    EXPECT_EQ(zoom().percent(), 80);
    EXPECT_EQ(Setting(), QStringLiteral(" 080")) << "the raw value comes back";
}

TEST_F(ZoomTest, AnAbsentSettingStaysAbsent)
{
    start(QString());
    const float automatic = zoom().zoom();
    EXPECT_EQ(Setting(), QStringLiteral("absent"));
    zoom().showWindow();
    track()->setValue(145);
    EXPECT_EQ(Setting(), QStringLiteral("145"));
    zoom().closeClicked();
    EXPECT_EQ(Setting(), QStringLiteral("absent"));
    EXPECT_FLOAT_EQ(zoom().zoom(), float(platform::Round(automatic * 100)) / 100.0f);
}

TEST_F(ZoomTest, TheWindowIsLaidOutAtTheAppliedScale)
{
    pq::TitleBar& bar = window->titleBar();
    EXPECT_EQ(bar.height(), 34);
    zoom().apply(1.5f, false);
    EXPECT_DOUBLE_EQ(pq::WidgetScale(window.get()), 1.5);
    EXPECT_EQ(bar.height(), 51);
    EXPECT_EQ(window->minimumSize(),
              pq::MinimumWindowSize(window->screen()->availableGeometry().size(), 1.5));
    EXPECT_TRUE(window->commands().find(QStringLiteral("interfaceSize")));
    zoom().apply(0.5f, false);
    EXPECT_EQ(bar.height(), 17);
    zoom().apply(1.0f, false);
    EXPECT_EQ(bar.height(), 34);
    EXPECT_FALSE(zoom().updateScale()) << "already at the scale";
    EXPECT_EQ(Setting(), QStringLiteral("100")) << "applied without saving";
}

TEST_F(ZoomTest, TheLogoIsDrawnAtTheStartUpZoom)
{
    const auto logoWidth = [this] {
        const auto* logo = window->toolBar().findChild<QLabel*>(QStringLiteral("logoLabel"));
        return logo ? logo->pixmap().deviceIndependentSize().width() : 0.0;
    };
    const double atDesignSize = logoWidth();
    ASSERT_GT(atDesignSize, 0.0);
    start(QStringLiteral("150"));
    // The name is set in a whole pixel size: within 3 % of the proportion.
    EXPECT_NEAR(logoWidth(), 1.5 * atDesignSize, 0.03 * 1.5 * atDesignSize);
}

// At 150 % a window 1366 pixels wide leaves the bar too little room for
// the program's name: the logo shows its mark alone, never part of the
// name; given room, the whole name comes back.
TEST_F(ZoomTest, TheLogoShowsTheWholeNameOrTheMarkAlone)
{
    zoom().apply(1.5f, false);
    const auto* logo = window->toolBar().findChild<QLabel*>(QStringLiteral("logoLabel"));
    ASSERT_NE(logo, nullptr);
    const double whole = logo->sizeHint().width();
    for (const auto& [width, named] : {std::pair{1366, false}, std::pair{2400, true}}) {
        SCOPED_TRACE(width);
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, width, 900);
        QCoreApplication::processEvents();
        const double shown = logo->pixmap().deviceIndependentSize().width();
        EXPECT_LE(shown, logo->width()) << "cut";
        EXPECT_EQ(shown > whole / 2, named);
        const QStringList found = fitcheck::CheckTree(&window->toolBar(), QImage());
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
}

TEST_F(ZoomTest, PanelsTakeTheScaleAsTheyArePlaced)
{
    zoom().apply(1.5f, false);
    auto* panel = new QWidget;
    panel->setFixedSize(200, 100);
    window->documentPanels(); // the host exists
    QWidget* host = window->findChild<QWidget*>(QStringLiteral("overlayHost"));
    ASSERT_NE(host, nullptr);
    panel->setParent(host);
    EXPECT_EQ(panel->size(), QSize(300, 150));
}

TEST_F(ZoomTest, TheFloatingWindowsStayInsideTheWindowAtALargerSize)
{
    window->setMinimumSize(0, 0);
    window->setGeometry(0, 0, 1366, 768);
    if (!pq::Repository().loaded())
        pq::Repository().create();
    window->documentActions().openDefaultImage();
    ASSERT_TRUE(ProcessUntil([&] { return !window->document().resultImage.isNull(); }));
    ASSERT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
    window->printWindow().toggle();
    window->commands().run(QStringLiteral("addText"));
    pq::TextWindow* text = window->editingTools().text().window();
    ASSERT_NE(text, nullptr);
    // Both left in the bottom-right corner, as a user may drag them.
    const QWidget* frame = window->centralWidget();
    for (QWidget* floating : {static_cast<QWidget*>(&window->printWindow()), static_cast<QWidget*>(text)}) {
        ASSERT_TRUE(floating->isVisible());
        floating->move(frame->width() - floating->width(), frame->height() - floating->height());
    }
    zoom().apply(1.5f, false);
    for (const QWidget* floating : {static_cast<QWidget*>(&window->printWindow()), static_cast<QWidget*>(text)})
        EXPECT_TRUE(frame->rect().contains(floating->geometry())) << floating->objectName().toStdString();
    window->editingTools().text().cancel();
    pq::AbortProcessing();
    ASSERT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
}

// A press, moves and a release on a resize strip, in screen coordinates.
void DragStrip(QWidget* strip, QPoint from, QPoint to)
{
    const QPointF local = strip->mapFromGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, local, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &press);
    QMouseEvent move(QEvent::MouseMove, local, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &release);
}

// The window on the screen it is shown on, for each stored zoom. Run
// under Xvfb with QT_QPA_PLATFORM=xcb for a real X server;
// PQ_ZOOM_SHOTS=folder saves a picture of the window at each zoom.
class WindowOnScreen : public ZoomTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {}
};

TEST_P(WindowOnScreen, CoversTheScreenRestoresAndResizesToItsMinimum)
{
    start(QString::fromLatin1(GetParam()));
    const QRect work = window->screen()->availableGeometry();
    ASSERT_TRUE(ProcessUntil([&] { return window->geometry() == work; }))
        << "covers the work area " << window->geometry().x() << "," << window->geometry().y() << " "
        << window->geometry().width() << "x" << window->geometry().height() << " min "
        << window->minimumWidth() << "x" << window->minimumHeight();
    const double scale = pq::AppliedScale(zoom().zoom());
    EXPECT_DOUBLE_EQ(pq::WidgetScale(window.get()), scale);
    if (const char* folder = std::getenv("PQ_ZOOM_SHOTS")) {
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/zoom_%2.png").arg(QString::fromLocal8Bit(folder)).arg(zoom().percent()));
    }

    // The maximise button restores it to 90 % of the work area, centred.
    window->titleBar().findChild<QAbstractButton*>(QStringLiteral("maximizeButton"))->click();
    const QRect restored = pq::RestoreRectForWorkArea(work, window->minimumSize());
    ASSERT_TRUE(ProcessUntil([&] { return window->geometry() == restored; }))
        << window->geometry().width() << "x" << window->geometry().height();
    EXPECT_FALSE(window->maximizedToWorkArea());

    // The left edge dragged far right stops at the minimum width.
    QCoreApplication::processEvents();
    QWidget* left = window->edges().strip(pq::ResizeTag::Left);
    ASSERT_TRUE(left->isVisible());
    const QRect before = window->geometry();
    const QPoint from = left->mapToGlobal(QPoint(2, 10));
    const QSize minimum = pq::MinimumWindowSize(work.size(), scale);
    DragStrip(left, from, from + QPoint(5000, 0));
    // A small screen may have the restored window at its minimum already.
    EXPECT_TRUE(ProcessUntil([&] {
        return window->geometry().width() == minimum.width() && window->geometry().right() == before.right();
    })) << window->geometry().width() << " wide, right edge " << window->geometry().right() << " (was "
        << before.right() << ")";
    EXPECT_EQ(window->minimumSize(), minimum);
    if (work.width() == 1920 && work.height() == 1080) {
        EXPECT_EQ(minimum.width(), platform::Round(1080 * scale));
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, WindowOnScreen, ::testing::Values("50", "100", "150", ""));

TEST_F(ZoomTest, ATitleBarClickShorterThanTheHoldNeverMoves)
{
    pq::WindowChrome& chrome = window->chrome();
    pq::TitleBar& bar = window->titleBar();
    const QPoint at(300, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(chrome.movePendingOrRunning());
    EXPECT_TRUE(chrome.highlighted());
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_FALSE(chrome.movePendingOrRunning());
    EXPECT_FALSE(chrome.highlighted());
    EXPECT_FALSE(chrome.moveTimer().isActive());
}

TEST_F(ZoomTest, WhereTheSystemRefusesTheMoveTheWindowFollowsTheMouse)
{
    pq::WindowChrome& chrome = window->chrome();
    chrome.systemMove = [] { return false; };
    pq::TitleBar& bar = window->titleBar();
    const QPoint at(300, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    chrome.startMove(); // held 200 ms
    ASSERT_TRUE(chrome.movingOurselves());
    const QPoint start = window->pos();
    const QPoint grab = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, at, QPointF(grab + QPoint(40, 25)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));
    QMouseEvent release(QEvent::MouseButtonRelease, at, QPointF(grab + QPoint(40, 25)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_FALSE(chrome.movePendingOrRunning());
    EXPECT_FALSE(chrome.highlighted());
}

TEST_F(ZoomTest, TheHighlightEndsAfterASystemMoveWhoseReleaseNeverCame)
{
    pq::WindowChrome& chrome = window->chrome();
    chrome.systemMove = [] { return true; };
    bool held = true;
    chrome.leftButtonDown = [&held] { return held; };
    pq::TitleBar& bar = window->titleBar();
    const auto startMove = [&] {
        const QPoint at(300, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &press);
        chrome.startMove();
    };
    startMove();
    ASSERT_TRUE(chrome.systemMoving());
    EXPECT_TRUE(chrome.highlighted());
    // The system moves the window; the toolkit still sees the button held.
    chrome.tick();
    EXPECT_TRUE(chrome.movePendingOrRunning());
    // The release went to the system; the next mouse event over the window
    // says the button is up.
    QWidget* canvas = window->findChild<QWidget*>(QStringLiteral("windowFrame"));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas->findChild<QWidget*>(), &move);
    EXPECT_FALSE(chrome.movePendingOrRunning());
    EXPECT_FALSE(chrome.highlighted());
    // Or the housekeeping tick finds the button up.
    startMove();
    ASSERT_TRUE(chrome.systemMoving());
    held = false;
    chrome.tick();
    EXPECT_FALSE(chrome.movePendingOrRunning());
    EXPECT_FALSE(chrome.highlighted());
}

// From 150 % down to 100 % in the zoom window's steps: the open list keeps
// every row whole and the selection bar beside the selected effect (it
// had kept its place of 150 %, below the list).
TEST_F(ZoomTest, TheEffectListAndItsSelectionFollowEverySizeStep)
{
    zoom().apply(1.5f, false);
    window->selectListedEffect(3, 7);
    window->effectLists().expandOnly(2);
    QListWidget* list = window->effectLists().list(3);
    const auto* bar = list->parentWidget()->findChild<QWidget*>(QStringLiteral("effectAccentBar"));
    ASSERT_TRUE(bar);
    for (int percent = 145; percent >= 100; percent -= 5) {
        SCOPED_TRACE(percent);
        zoom().apply(float(percent) / 100.0f, false);
        QCoreApplication::processEvents();
        const int row = pq::Units(pq::Expander::kItemHeight);
        EXPECT_EQ(list->height(), list->count() * row);
        EXPECT_EQ(list->y(), pq::Units(pq::Expander::kHeaderHeight));
        const QRect last = list->visualRect(list->model()->index(7, 0));
        EXPECT_TRUE(list->viewport()->rect().contains(last));
        // Beside the selected effect's row, within a row's rounding.
        const QRect shown = last.translated(list->pos());
        EXPECT_GE(bar->geometry().top(), shown.top());
        EXPECT_LE(bar->geometry().bottom(), shown.bottom());
        EXPECT_EQ(bar->height(), pq::Units(18));
    }
}

// Where each widget a window shows lies, in the window, by its path of
// names (a class and a count where it has none).
std::map<QString, QRect> ShownGeometries(QWidget* window)
{
    std::map<QString, QRect> places;
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* parent, const QString& path) {
        QHash<QString, int> count;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible() || child->isWindow())
                continue;
            // An empty label shows nothing (and the toolkit sizes one made
            // without text by the font it first had).
            if (const auto* label = qobject_cast<const QLabel*>(child);
                label && label->text().isEmpty() && label->pixmap().isNull())
                continue;
            const QString name =
                child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className()) : child->objectName();
            const QString key = path + u'/' + name + u'#' + QString::number(count[name]++);
            places[key] = QRect(child->mapTo(window, QPoint(0, 0)), child->size());
            walk(child, key);
        }
    };
    walk(window, QString());
    return places;
}

// The places that differ between two layouts of the same window.
QStringList Differences(const std::map<QString, QRect>& expected, const std::map<QString, QRect>& actual)
{
    const auto show = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList found;
    for (const auto& [key, place] : expected) {
        const auto other = actual.find(key);
        if (other == actual.end())
            found << key + QStringLiteral(": gone");
        else if (other->second != place)
            found << key + QStringLiteral(": ") + show(place) + QStringLiteral(" -> ") + show(other->second);
    }
    for (const auto& [key, place] : actual)
        if (!expected.count(key))
            found << key + QStringLiteral(": new at ") + show(place);
    return found;
}

// 150 % to 100 % and back through the "Interface size" window, in its
// steps as its keys step, lays the window out as a start at 150 % does:
// the left panel had come to sit lower, its last group cut further, as
// its spacers were scaled from the last step's rounded lengths. The print
// window, moved inside the small window at 150 %, opens at its own place
// again at 100 %, not at the one it was moved to.
// On the screens of the screen sweep (tests named ScreenFit run on them).
class ZoomScreenFit : public ZoomTest {};

TEST_F(ZoomScreenFit, ARoundTripOfSizesLaysTheWindowOutAsAFreshStart)
{
    QScreen* laptop = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("laptop"))
            laptop = screen;
    if (!laptop)
        GTEST_SKIP() << "no 1366 x 768 screen: run through ctest (tests/offscreen_screens.json)";
    start(QStringLiteral("150"));
    // Maximised on the small screen, as it starts there, with a photo.
    if (window->maximizedToWorkArea())
        window->toggleMaximized();
    window->setMinimumSize(0, 0);
    window->setGeometry(laptop->availableGeometry().adjusted(50, 50, -50, -50));
    QCoreApplication::processEvents();
    zoom().updateMinimumSize();
    window->toggleMaximized();
    window->monitorWatch().timer().stop();
    if (!pq::Repository().loaded())
        pq::Repository().create();
    window->documentActions().openDefaultImage();
    ASSERT_TRUE(ProcessUntil(
        [&] { return !window->document().resultImage.isNull() && pq::EffectWorkerCount() == 0; }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(window->screen(), laptop);
    pq::PrintWindow& print = window->printWindow();
    const auto printPlace = [&] {
        print.toggle();
        const QRect place = print.geometry();
        print.toggle();
        return place;
    };
    const QRect printAt150 = printPlace();
    const std::map<QString, QRect> fresh = ShownGeometries(window.get());
    ASSERT_GT(fresh.size(), 100u);

    zoom().showWindow();
    for (int percent = 145; percent >= 100; percent -= 5) {
        track()->setValue(percent);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(printPlace(), QRect(290, 130, 480, 400)) << "where a start at 100 % opens it";
    for (int percent = 105; percent <= 150; percent += 5) {
        track()->setValue(percent);
        QCoreApplication::processEvents();
    }
    zoom().window()->okButton()->click();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(zoom().percent(), 150);
    const QStringList found = Differences(fresh, ShownGeometries(window.get()));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_EQ(printPlace(), printAt150);
}

} // namespace
