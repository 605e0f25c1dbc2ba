// Windows and panels kept inside the room they show in: a rectangle moved
// in, a panel over the window's overlay laid out at a smaller scale when
// the window is too small for it at the scale it was given, a window kept
// inside the work area of its display.
#include "app/work_area.h"
#include "panels/overlay_host.h"
#include "ui/fit_inside.h"
#include "ui/interface_scale.h"
#include "workspace/workspace_layout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(KeepInside, ARectangleThatFitsOnlyMovesIn)
{
    // A work area beside a taskbar on the left: 1286 x 728 from (80, 40).
    const QRect work(80, 40, 1286, 728);
    EXPECT_EQ(pq::KeepInside(QRect(200, 100, 800, 600), work), QRect(200, 100, 800, 600));
    // Sticking out on each side by one pixel, and flush.
    EXPECT_EQ(pq::KeepInside(QRect(79, 39, 800, 600), work), QRect(80, 40, 800, 600));
    EXPECT_EQ(pq::KeepInside(QRect(567, 169, 800, 600), work), QRect(566, 168, 800, 600));
    EXPECT_EQ(pq::KeepInside(QRect(566, 168, 800, 600), work), QRect(566, 168, 800, 600));
    // Far above it (a window centred over a taller one).
    EXPECT_EQ(pq::KeepInside(QRect(300, -96, 800, 600), work), QRect(300, 40, 800, 600));
}

TEST(KeepInside, ALargerRectangleShrinksToTheRoomButNotBelowItsLeast)
{
    const QRect work(80, 40, 1286, 728);
    // One pixel too tall and too wide: exactly the room.
    EXPECT_EQ(pq::KeepInside(QRect(0, -36, 1287, 729), work), work);
    // The least size wins over the room; the top-left corner stays in.
    EXPECT_EQ(pq::KeepInside(QRect(0, -36, 1630, 1152), work, QSize(900, 800)), QRect(80, 40, 1286, 800));
    EXPECT_EQ(pq::KeepInside(QRect(0, -36, 1630, 1152), work, QSize(1400, 300)), QRect(80, 40, 1400, 728));
    // No room: as it was.
    EXPECT_EQ(pq::KeepInside(QRect(0, -36, 1630, 1152), QRect()), QRect(0, -36, 1630, 1152));
}

TEST(ScaleThatFits, TheGivenScaleWhileItFitsElseTheLargestThatFits)
{
    const QSizeF design(990, 690);
    // The room at 1.25 (1237.5 x 862.5), and a pixel short each way.
    EXPECT_DOUBLE_EQ(pq::ScaleThatFits(1.25, design, QSize(1238, 863)), 1.25);
    EXPECT_DOUBLE_EQ(pq::ScaleThatFits(1.25, design, QSize(1237, 863)), 1237 / 990.0);
    EXPECT_DOUBLE_EQ(pq::ScaleThatFits(1.25, design, QSize(1238, 862)), 862 / 690.0);
    // A 1366 x 768 screen's window less the margins: the height decides.
    EXPECT_DOUBLE_EQ(pq::ScaleThatFits(1.25, design, QSize(1326, 728)), 728 / 690.0);
    EXPECT_DOUBLE_EQ(pq::ScaleThatFits(1.25, QSizeF(), QSize(10, 10)), 1.25);
}

// A panel of fixed size with a caption, as the selectors are built.
QWidget* FixedPanel(QWidget* parent, double scale)
{
    auto* panel = new QWidget(parent);
    panel->setFixedSize(990, 690);
    auto* caption = new QLabel(QStringLiteral("Select LUT"), panel);
    caption->setGeometry(60, 14, 870, 32);
    pq::ScaleWidgetTree(panel, scale);
    return panel;
}

TEST(OverlayPanel, ShrinksIntoASmallWindowAndGrowsBackInALargeOne)
{
    pq::OverlayHost host;
    host.resize(1366, 768);
    host.show();
    QWidget* panel = FixedPanel(&host, 1.25);
    host.addCentred(panel);
    const QRect room = host.rect().adjusted(20, 20, -20, -20);
    EXPECT_TRUE(room.contains(panel->geometry())) << panel->geometry().height();
    EXPECT_LT(pq::WidgetScale(panel), 1.25);
    EXPECT_EQ(panel->geometry().center(), host.rect().center());
    // Its parts shrink with it.
    EXPECT_LT(panel->findChild<QLabel*>()->width(), 870 * 1.25);
    host.resize(1600, 1100);
    EXPECT_DOUBLE_EQ(pq::WidgetScale(panel), 1.25);
    EXPECT_EQ(panel->size(), QSize(1238, 862));
}

TEST(OverlayPanel, AtItsScaleWhenItJustFitsAndSmallerOnePixelShort)
{
    // 990 x 690 at 1.25 is 1238 x 862, in a room 20 inside the host.
    pq::OverlayHost host;
    host.resize(1278, 902);
    host.show();
    QWidget* panel = FixedPanel(&host, 1.25);
    host.addCentred(panel);
    EXPECT_DOUBLE_EQ(pq::WidgetScale(panel), 1.25);
    EXPECT_EQ(panel->size(), QSize(1238, 862));
    host.resize(1278, 901);
    EXPECT_LT(pq::WidgetScale(panel), 1.25);
    EXPECT_LE(panel->height(), 861);
}

// A window's frame with a narrow workspace at its right, and a box of
// 424 x 440 units over the workspace.
struct NarrowWorkspace {
    QWidget window;
    QWidget* frame = new QWidget(&window);
    pq::WorkspaceLayout* workspace = new pq::WorkspaceLayout(frame);
    QWidget* box = new QWidget(workspace);

    explicit NarrowWorkspace(QSize frameSize)
    {
        frame->setGeometry(QRect(QPoint(), frameSize));
        workspace->setGeometry(frameSize.width() - 336, 0, 316, frameSize.height());
        box->setFixedSize(424, 440);
        workspace->addCentredBox(box);
        window.show();
        QApplication::processEvents();
    }
};

TEST(WorkspaceBox, WiderThanTheWorkspaceItReachesOverThePanelsBesideIt)
{
    NarrowWorkspace w(QSize(910, 512));
    EXPECT_EQ(w.box->parentWidget(), w.frame);
    EXPECT_DOUBLE_EQ(pq::WidgetScale(w.box), 1.0) << "not laid out smaller";
    EXPECT_EQ(w.box->size(), QSize(424, 440));
    // As near the workspace's centre as the frame allows: its right edge 10
    // inside the frame's.
    EXPECT_EQ(w.box->geometry(), QRect(910 - 10 - 424, 36, 424, 440));
}

TEST(WorkspaceBox, ALargerBoxThanTheFrameIsLaidOutSmaller)
{
    NarrowWorkspace w(QSize(910, 400));
    EXPECT_LT(pq::WidgetScale(w.box), 1.0);
    EXPECT_TRUE(w.frame->rect().adjusted(10, 10, -10, -10).contains(w.box->geometry()));
    // Given room again, it is as large as designed.
    w.frame->resize(910, 700);
    w.workspace->resize(316, 700);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(pq::WidgetScale(w.box), 1.0);
}

TEST(WorkArea, AWindowLargerThanTheScreenShrinksAndMovesOntoIt)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Script")));
    window.setGeometry(work.left() - 40, work.top() - 36, work.width() + 300, work.height() + 200);
    pq::FitIntoWorkArea(window);
    EXPECT_EQ(window.frameGeometry(), work);
    // A window that cannot be as small keeps its least size and its top
    // left corner on the screen.
    window.setMinimumSize(work.width() / 2, work.height() + 50);
    window.setGeometry(work.left() + 100, work.top() - 20, work.width() / 2, work.height() + 50);
    pq::FitIntoWorkArea(window);
    EXPECT_EQ(window.frameGeometry(), QRect(work.left() + 100, work.top(), work.width() / 2, work.height() + 50));
}

TEST(WorkArea, AFramedWindowFitsWithItsFrame)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(work.left() + 20, work.top() + 20, 300, 200);
    window.show();
    QApplication::processEvents();
    const QSize frame = window.frameGeometry().size() - window.size();
    ASSERT_FALSE(frame.isEmpty()) << "the platform draws no frame";
    // Larger than the work area: its frame fills it.
    window.setGeometry(work.left() - 40, work.top() - 36, work.width() + 300, work.height() + 200);
    pq::FitIntoWorkArea(window);
    EXPECT_EQ(window.frameGeometry(), work);
    EXPECT_EQ(window.size(), work.size() - frame);
    // Sticking out but small enough: it moves in as large as it was.
    window.setGeometry(work.right() - 100, work.bottom() - 100, 300, 200);
    pq::FitIntoWorkArea(window);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.frameGeometry().bottomRight(), work.bottomRight());
}

} // namespace
