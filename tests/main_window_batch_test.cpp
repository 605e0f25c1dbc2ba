// Batch processing over the main window: Ctrl+B with three photos writes
// three marked outputs beside them; Esc stops one step, which writes
// nothing, and the batch goes on; a failing script step is listed; the
// batch is refused while a script runs, and no editor script or preview
// starts while it runs.
#include "app/batch_mode.h"
#include "app/batch_panels.h"
#include "app/document_scripts.h"
#include "app/donation_box.h"
#include "app/editing_tools.h"
#include "app/info_boxes.h"
#include "app/interface_languages.h"
#include "app/interface_zoom.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/monitor_watch.h"
#include "app/panel_host.h"
#include "app/update_box.h"
#include "app/zoom_window.h"
#include "panels/overlay_host.h"
#include "workspace/gallery_part.h"
#include "workspace/gallery_tiles.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"
#include "workspace/canvas_area.h"
#include "engine/runtime/effect_api.h"
#include "engine/runtime/effect_runtime.h"
#include "engine/runtime/effect_table.h"
#include "image_compare.h"
#include "refused_thread_starts.h"
#include "platform/ui_bridge.h"
#include "scripting/script_runner.h"
#include "ui/interface_scale.h"
#include "ui/widgets/panel_close_button.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/effect_panel.h"
#include "workspace/preview_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QFrame>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "caption_fit_checks.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <thread>

#include "event_loop.h"

namespace {

using testloop::ProcessUntil;

void GreenEffect(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool)
{
    dest.clear(Qt::green);
}

// The first run waits for its cancel; the others paint green.
std::atomic<int> gRuns{0};
std::atomic<bool> gWaiting{false};
void FirstRunWaits(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool)
{
    if (gRuns.fetch_add(1) == 0) {
        gWaiting = true;
        while (!pq::IsEffectCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gWaiting = false;
    }
    dest.clear(Qt::green);
}

class WindowBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->dialogs().askYesNo = [](const QString&) { return true; };
        window->dialogs().showMessage = [this](const QString& text) { messages << text; };
        window->dialogs().openFiles = [this](const QString&, const QString&) {
            ++dialogs;
            return files;
        };
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        ASSERT_TRUE(folder.isValid());
        const QImage photo = testimg::MakeSolid(40, 30, 0xFF336699).qimage();
        for (const char* name : {"one.jpg", "two.PNG", "three.bmp"}) {
            const QString path = folder.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(photo.save(path));
            files << path;
        }
    }
    void TearDown() override
    {
        window->document().shared->cancel.request();
        EXPECT_TRUE(ProcessUntil([this] { return !window->batch().running(); }));
        EXPECT_TRUE(ProcessUntil([] { return pq::ScriptRunner::workerCount() == 0; }));
        pq::AbortProcessing();
        EXPECT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
        window.reset();
        platform::SetUiBridge(nullptr);
        pq::SetInterfaceScale(1.0);
    }
    pq::BatchMode& batch() { return window->batch(); }
    // The window at a size of its own, beyond the offscreen display.
    void sizeWindow(int width, int height)
    {
        if (window->maximizedToWorkArea())
            window->toggleMaximized();
        window->monitorWatch().timer().stop();
        window->setMinimumSize(0, 0);
        window->resize(width, height);
        QApplication::processEvents();
    }
    QString output(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    bool runBatch()
    {
        window->commands().run(QStringLiteral("batch"));
        if (!batch().startPanel() || !batch().startPanel()->isVisible())
            return false;
        batch().startPanel()->startButton->click();
        return ProcessUntil([this] { return !batch().running(); });
    }

    std::unique_ptr<pq::MainWindow> window;
    QTemporaryDir folder;
    QStringList files;
    QStringList messages;
    int dialogs = 0;
};

// Esc closes the start panel as its close button does: no batch starts.
TEST_F(WindowBatch, EscClosesTheStartPanel)
{
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel() && batch().startPanel()->isVisible());
    batch().startPanel()->loadScriptButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(batch().startPanel()->isVisible());
    EXPECT_TRUE(batch().files().isEmpty());
    EXPECT_FALSE(batch().running());
}

// Panels first made at 150 % are laid out at 150 %: every caption whole.
TEST_F(WindowBatch, PanelsFirstMadeAtAnInterfaceSizeTakeIt)
{
    // Room between the side panels for the start panel at 150 %.
    sizeWindow(2000, 1200);
    window->zoom().apply(1.5f, false);
    QApplication::processEvents();
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    EXPECT_EQ(start->size(), QSize(900, 428));
    for (QPushButton* button : {start->cancelButton, start->startButton, start->loadScriptButton}) {
        const fitcheck::CaptionFit fit = fitcheck::FitOf(button);
        EXPECT_TRUE(fit.fits) << button->text().toStdString() << ": " << fit.width << " px in " << fit.room;
        EXPECT_GE(button->height(), 42);
    }
    EXPECT_EQ(batch().overlay()->panel->size(), QSize(750, 195));
    EXPECT_TRUE(fitcheck::FitOf(batch().overlay()->cancelButton).fits);
    window->zoom().apply(1.0f, false);
    EXPECT_TRUE(ProcessUntil([start] { return start->size() == QSize(600, 285); }));
}

// Where the room between the side panels is narrower than the panel, it
// keeps to that room: narrower with its texts wrapped, and smaller only as
// far as its buttons need.
TEST_F(WindowBatch, TheStartPanelKeepsBetweenTheSidePanels)
{
    sizeWindow(1366, 768);
    window->zoom().apply(1.5f, false);
    QApplication::processEvents();
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    const QWidget& canvas = window->canvasArea();
    const QRect room(canvas.mapTo(window.get(), QPoint(0, 0)), canvas.size());
    EXPECT_TRUE(room.contains(start->geometry())) << room.width() << " px between the side panels";
    EXPECT_LT(start->width(), 900);
    EXPECT_GT(pq::WidgetScale(start), 1.0) << "no smaller than its buttons need";
    EXPECT_LT(pq::WidgetScale(start), 1.5);
    // Its captions at its own scale, not at the window's.
    const int captionSize = int(std::nearbyint(pq::kInterfaceFontSize * pq::WidgetScale(start)));
    for (QPushButton* button : {start->cancelButton, start->startButton, start->loadScriptButton}) {
        EXPECT_TRUE(fitcheck::FitOf(button).fits) << button->text().toStdString();
        EXPECT_EQ(QFontInfo(button->font()).pixelSize(), captionSize) << button->text().toStdString();
    }
    EXPECT_EQ(QFontInfo(start->scriptCombo->font()).pixelSize(), captionSize);
    // The window made wider gives it its designed size back.
    sizeWindow(2000, 1200);
    EXPECT_TRUE(ProcessUntil([start] { return start->size() == QSize(900, 428); }));
}

// Smaller than three quarters of its designed size, or than the interface
// size, it would not be read: a room smaller than that is overlapped.
TEST_F(WindowBatch, TheStartPanelShrinksToThreeQuartersAtMost)
{
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    const QWidget& canvas = window->canvasArea();
    const auto room = [&] {
        return QRect(canvas.mapTo(window.get(), QPoint(0, 0)), canvas.size()).adjusted(10, 10, -10, -10);
    };
    // Rooms 250 and 180 pixels high at 100 %: the first holds the panel at
    // about 0.9 of its size, the second only at less than 0.75.
    sizeWindow(1400, 900);
    const int around = window->height() - canvas.height() + 20;
    sizeWindow(1400, around + 250);
    ASSERT_EQ(room().height(), 250);
    ASSERT_TRUE(ProcessUntil([&] { return room().contains(start->geometry()); }));
    EXPECT_GT(pq::WidgetScale(start), pq::BatchStartPanel::kLeastScale);
    EXPECT_LT(pq::WidgetScale(start), 1.0);
    sizeWindow(1400, around + 180);
    ASSERT_EQ(room().height(), 180);
    ASSERT_TRUE(ProcessUntil([&] { return pq::WidgetScale(start) == pq::BatchStartPanel::kLeastScale; }));
    EXPECT_GT(start->height(), room().height());
    EXPECT_EQ(start->y(), room().y());
    // At 50 % it keeps the interface size, wider than the room, centred.
    window->zoom().apply(0.5f, false);
    sizeWindow(400, 300);
    EXPECT_TRUE(ProcessUntil([&] { return std::abs(start->geometry().center().x() - room().center().x()) <= 1; }));
    EXPECT_EQ(pq::WidgetScale(start), 0.5);
    EXPECT_GT(start->width(), room().width());
}

// An interface size switched while the panel is open widens or narrows
// the side panels, not the window: the panel is placed anew between them.
TEST_F(WindowBatch, TheStartPanelKeepsBetweenTheSidePanelsAcrossInterfaceSizes)
{
    sizeWindow(2000, 1200);
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    const QWidget& canvas = window->canvasArea();
    const auto centred = [&] {
        const QRect room(canvas.mapTo(window.get(), QPoint(0, 0)), canvas.size());
        const QPoint off = start->geometry().center() - room.center();
        return room.contains(start->geometry()) && std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    };
    EXPECT_TRUE(centred());
    const QSize windowSize = window->size();
    for (const float zoom : {1.5f, 1.0f}) {
        SCOPED_TRACE(zoom);
        const int canvasWidth = canvas.width();
        window->zoom().apply(zoom, false);
        ASSERT_TRUE(ProcessUntil([&] { return canvas.width() != canvasWidth; })) << "the side panels changed";
        ASSERT_EQ(window->size(), windowSize);
        EXPECT_TRUE(ProcessUntil(centred)) << start->geometry().x() << " " << start->geometry().y();
    }
}

// Whether `part` lies above `panel`: through its ancestor that shares the
// panel's parent.
bool LiesAbove(const QWidget* part, const QWidget* panel)
{
    const QWidget* sibling = part;
    while (sibling && sibling->parentWidget() != panel->parentWidget())
        sibling = sibling->parentWidget();
    if (!sibling)
        return false;
    const QObjectList& order = panel->parentWidget()->children();
    return order.indexOf(const_cast<QWidget*>(sibling)) > order.indexOf(const_cast<QWidget*>(panel));
}

// Whatever opens while the start panel shows lies above it, and the panel
// stays open beneath with its files.
TEST_F(WindowBatch, WhatOpensOverTheStartPanelLiesAboveIt)
{
    sizeWindow(1366, 768);
    window->zoom().apply(1.25f, false);
    QApplication::processEvents();
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    struct Opener {
        const char* name;
        std::function<QWidget*()> open;
        std::function<void()> close;
    };
    pq::MainWindow& w = *window;
    const std::vector<Opener> openers = {
        {"main menu", [&] { w.commands().run(QStringLiteral("menu")); return &w.mainMenu(); },
         [&] { w.commands().run(QStringLiteral("menu")); }},
        {"language popup",
         [&] {
             w.commands().run(QStringLiteral("menu"));
             w.languages().languageMIClick();
             return static_cast<QWidget*>(w.languages().popup());
         },
         [&] { w.commands().run(QStringLiteral("menu")); }},
        {"interface-size window", [&] { w.commands().run(QStringLiteral("interfaceSize")); return w.zoom().window(); },
         [&] { w.zoom().window()->hide(); }},
        {"print window", [&] { w.commands().run(QStringLiteral("print")); return &w.printWindow(); },
         [&] { w.commands().run(QStringLiteral("print")); }},
        {"text window", [&] { w.commands().run(QStringLiteral("addText")); return w.editingTools().text().window(); },
         [&] { w.editingTools().text().cancel(); }},
        {"panel over the backdrop", [&] { w.commands().run(QStringLiteral("combine")); return w.panels().overlay(); },
         [&] { w.panels().closeOverlay(); }},
        {"donation box", [&] { w.commands().run(QStringLiteral("donate")); return w.infoBoxes().donationBox(); },
         [&] { w.infoBoxes().donationBox()->cancel(); }},
        {"update box",
         [&] {
             w.infoBoxes().updateBox()->showVersions(QStringLiteral("9.0"), QStringLiteral("1.0"));
             return w.infoBoxes().updateBox();
         },
         [&] { w.infoBoxes().updateBox()->hide(); }},
        {"magnifier",
         [&] {
             w.canvasArea().toggleGallery();
             w.gallery().addTile(testimg::MakeSolid(90, 70, 0xFF336699), false, QString());
             w.gallery().tileEntered(w.gallery().tile(0));
             return static_cast<QWidget*>(w.gallery().magnifier());
         },
         [&] {
             w.gallery().tileLeft(w.gallery().tile(0));
             w.canvasArea().toggleGallery();
         }},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        QWidget* part = opener.open();
        QApplication::processEvents();
        ASSERT_TRUE(part && part->isVisible());
        EXPECT_TRUE(LiesAbove(part, start));
        EXPECT_TRUE(start->isVisible());
        EXPECT_EQ(batch().files(), files);
        opener.close();
        QApplication::processEvents();
        EXPECT_FALSE(part->isVisible());
    }
    EXPECT_TRUE(start->isVisible());
}

// Esc closes what lies over the start panel first, and leaves a panel over
// the backdrop its own Esc; the panel closes once nothing is over it.
TEST_F(WindowBatch, EscReachesTheStartPanelLast)
{
    window->commands().run(QStringLiteral("batch"));
    pq::BatchStartPanel* start = batch().startPanel();
    ASSERT_TRUE(start && start->isVisible());
    const auto esc = [this] {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key_Escape);
    };
    window->commands().run(QStringLiteral("print"));
    ASSERT_TRUE(window->printWindow().isVisible());
    window->commands().run(QStringLiteral("donate"));
    ASSERT_TRUE(window->infoBoxes().donationBox()->isVisible());
    esc();
    EXPECT_FALSE(window->printWindow().isVisible());
    EXPECT_TRUE(window->infoBoxes().donationBox()->isVisible());
    esc();
    EXPECT_FALSE(window->infoBoxes().donationBox()->isVisible());
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(batch().files(), files);
    window->commands().run(QStringLiteral("combine"));
    ASSERT_TRUE(window->panels().backdropPanelOpen());
    window->panels().overlay()->panel()->setFocus();
    esc();
    EXPECT_TRUE(ProcessUntil([this] { return !window->panels().backdropPanelOpen(); }));
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(batch().files(), files);
    // A box with no Esc of its own over it holds Esc off the panel too.
    pq::UpdateBox* update = window->infoBoxes().updateBox();
    update->showVersions(QStringLiteral("9.0"), QStringLiteral("1.0"));
    update->move(start->geometry().center() - update->rect().center());
    ASSERT_TRUE(update->isVisible());
    esc();
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(batch().files(), files);
    update->hide();
    esc();
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(batch().files().isEmpty());
}

// Whether the style's room for a button's caption holds its whole line,
// descenders included.
bool HoldsItsLine(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return room.height() >= QFontMetrics(button->font()).height();
}

// The gap between the message's last line and the buttons, in pixels.
int GapUnderMessage(const pq::BatchStartPanel* start)
{
    const QLabel* message = start->messageLabel;
    const QRect room = message->contentsRect();
    const int lines = message->fontMetrics().boundingRect(room, Qt::TextWordWrap, message->text()).height();
    const int bottom = message->mapTo(start, room.center()).y() + (lines + 1) / 2;
    return start->cancelButton->mapTo(start, QPoint(0, 0)).y() - bottom;
}

// Laid out small between narrow side panels, the message wraps onto more
// lines than its designed height holds: it keeps clear of the buttons, and
// every caption keeps its descenders. With room, the designed places hold.
TEST_F(WindowBatch, TheStartPanelLaidOutSmallKeepsItsMessageClearAndItsCaptionsWhole)
{
    for (const QSize size : {QSize(1366, 768), QSize(1280, 720), QSize(2000, 1200)}) {
        SCOPED_TRACE(size.width());
        sizeWindow(size.width(), size.height());
        window->zoom().apply(1.5f, false);
        QApplication::processEvents();
        window->commands().run(QStringLiteral("batch"));
        pq::BatchStartPanel* start = batch().startPanel();
        ASSERT_TRUE(start && start->isVisible());
        QApplication::processEvents();
        const double scale = pq::WidgetScale(start);
        const bool roomy = size.width() == 2000;
        EXPECT_EQ(scale < 1.5, !roomy);
        if (roomy) {
            EXPECT_EQ(start->messageLabel->y(), 39);
            EXPECT_EQ(start->messageLabel->height(), 75);
            EXPECT_EQ(start->cancelButton->y(), 120);
        } else {
            const QLabel* message = start->messageLabel;
            const int lines = message->fontMetrics()
                                  .boundingRect(message->contentsRect(), Qt::TextWordWrap, message->text())
                                  .height();
            ASSERT_GE(lines, 3 * message->fontMetrics().lineSpacing()) << "wrapped onto three lines";
        }
        EXPECT_GE(GapUnderMessage(start), 8 * scale);
        for (QPushButton* button : {start->cancelButton, start->startButton, start->loadScriptButton})
            EXPECT_TRUE(HoldsItsLine(button)) << button->text().toStdString() << " at " << button->height() << " px";
        start->closeButton->click();
    }
}

} // namespace

TEST_F(WindowBatch, CtrlBWithThreePhotosWritesThreeMarkedOutputs)
{
    const pq::ScopedEffectOverride green(300, GreenEffect);
    // The outputs are the effect's green alone, whether or not an earlier
    // test in the process decoded the built-in pictures and with them the
    // start-up texture.
    window->effectPanel().addTextureSwitch()->setChecked(false);
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel() && batch().startPanel()->isVisible());
    EXPECT_TRUE(batch().startPanel()->messageLabel->text().startsWith("To start batch processing"));
    // The first photo is the document while the user chooses.
    EXPECT_EQ(window->document().sourceFileName, files.first());
    batch().startPanel()->startButton->click();
    EXPECT_TRUE(batch().overlay()->isVisible());
    EXPECT_EQ(batch().overlay()->progressLabel->text(), "Processing image 1 of 3...");
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }));
    EXPECT_FALSE(batch().overlay()->isVisible());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Batch complete: 3 of 3 images processed.");
    for (const char* name : {"one_PQ.jpg", "two_PQ.png", "three_PQ.png"}) {
        const QImage written(output(name));
        ASSERT_FALSE(written.isNull()) << name;
        EXPECT_EQ(written.dotsPerMeterX(), 11811) << name;
        EXPECT_EQ(QColor(written.pixel(5, 5)).green(), 255) << name;
    }
}

TEST_F(WindowBatch, EscStopsOneStepWhichWritesNothingAndTheBatchGoesOn)
{
    gRuns = 0;
    const pq::ScopedEffectOverride waits(300, FirstRunWaits);
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel() && batch().startPanel()->isVisible());
    batch().startPanel()->startButton->click();
    ASSERT_TRUE(ProcessUntil([] { return gWaiting.load(); }));
    // What Esc does.
    window->document().shared->cancel.request();
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }));
    EXPECT_FALSE(QFile::exists(output("one_PQ.jpg")));
    EXPECT_TRUE(QFile::exists(output("two_PQ.png")));
    EXPECT_TRUE(QFile::exists(output("three_PQ.png")));
    EXPECT_EQ(messages.last(), "Batch complete: 2 of 3 images processed.\none.jpg: Cancelled by user");
}

TEST_F(WindowBatch, AFailingScriptStepIsListedAndAFileThatWillNotLoadIsSkipped)
{
    QFile bad(output("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    files.insert(1, output("broken.png"));
    const QString script = output("bad.pqs");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RESET\nTEXTURE #99 50 1\n");
    file.close();
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel());
    batch().chooseScriptFile = [&] { return script; };
    batch().startPanel()->loadScriptButton->click();
    EXPECT_EQ(batch().startPanel()->messageLabel->text(), "Batch will run script: bad.pqs");
    batch().startPanel()->startButton->click();
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }));
    EXPECT_FALSE(QFile::exists(output("one_PQ.jpg")));
    EXPECT_FALSE(QFile::exists(output("broken_PQ.png")));
    // No box stopped the batch: the file is named in the overlay's notice
    // and in the end message only.
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(batch().overlay()->notice(), "Failed to load image: " + output("broken.png"));
    const QStringList end = messages.last().split(u'\n');
    ASSERT_EQ(end.size(), 5);
    EXPECT_EQ(end[0], "Batch complete: 0 of 4 images processed.");
    EXPECT_TRUE(end[1].startsWith("one.jpg: ")) << end[1].toStdString();
    EXPECT_EQ(end[2], "broken.png: Failed to load image: " + output("broken.png"));
}

TEST_F(WindowBatch, AFullDiskIsNamedAndTheBatchGoesOn)
{
    const pq::ScopedEffectOverride green(300, GreenEffect);
    ASSERT_TRUE(QFile::link("/dev/full", output("two_PQ.png")));
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel());
    batch().startPanel()->startButton->click();
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }));
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // No box held the batch: the overlay's notice and the end message tell it.
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(batch().overlay()->notice(), "Error saving image \"two.PNG\": " + full);
    EXPECT_EQ(messages[0], "Batch complete: 2 of 3 images processed.\ntwo.PNG: " + full);
    EXPECT_TRUE(QFile::exists(output("three_PQ.png")));
}

TEST_F(WindowBatch, ABuiltInScriptFromTheComboRunsOnEveryFile)
{
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel());
    QComboBox* combo = batch().startPanel()->scriptCombo;
    ASSERT_EQ(combo->count(), 13);
    const int index = combo->findText(QStringLiteral("Photo Enhancer"));
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    EXPECT_EQ(batch().startPanel()->messageLabel->text(), "Batch will run script: Photo Enhancer");
    batch().startPanel()->startButton->click();
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }, 60000));
    EXPECT_EQ(messages.last(), "Batch complete: 3 of 3 images processed.");
    EXPECT_TRUE(QFile::exists(output("three_PQ.png")));
}

TEST_F(WindowBatch, RefusedWhileAScriptRuns)
{
    window->document().scriptRunning = true;
    window->commands().run(QStringLiteral("batch"));
    window->document().scriptRunning = false;
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages, QStringList({"Please wait for the current effect to finish."}));
}

TEST_F(WindowBatch, NoEditorScriptAndNoPreviewWhileItRuns)
{
    gRuns = 0;
    const pq::ScopedEffectOverride waits(300, FirstRunWaits);
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel());
    batch().startPanel()->startButton->click();
    ASSERT_TRUE(ProcessUntil([] { return gWaiting.load(); }));
    EXPECT_FALSE(window->scripts().busyReason().isEmpty());
    ASSERT_TRUE(window->previewPanel().brushApplying);
    EXPECT_TRUE(window->previewPanel().brushApplying());
    window->document().shared->cancel.request();
    ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }));
    EXPECT_TRUE(window->scripts().busyReason().isEmpty());
    EXPECT_FALSE(window->previewPanel().brushApplying());
}

// Room for one thread at a time: each file's load, step and save start
// only after the last one's thread has ended, and every file goes through.
TEST_F(WindowBatch, GoesThroughWithRoomForOneThreadAtATime)
{
    const pq::ScopedEffectOverride green(300, GreenEffect);
    window->effectPanel().addTextureSwitch()->setChecked(false);
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script" : "effect");
        messages.clear();
        window->commands().run(QStringLiteral("batch"));
        ASSERT_TRUE(batch().startPanel() && batch().startPanel()->isVisible());
        if (script) {
            QComboBox* combo = batch().startPanel()->scriptCombo;
            const int index = combo->findText(QStringLiteral("Pseudo HDR"));
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
        pqtest::RefusedThreadStarts limit(pqtest::EveryStart);
        limit.limitTo(1);
        batch().startPanel()->startButton->click();
        ASSERT_TRUE(ProcessUntil([this] { return !batch().running(); }, 60000));
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), "Batch complete: 3 of 3 images processed.");
    }
}

// A script run's worker slow to leave after its hand-back: with room for
// one thread, the save and the next file wait for it, and every file goes
// through.
TEST_F(WindowBatch, AScriptWorkerSlowToLeaveHoldsNoFileBack)
{
    window->commands().run(QStringLiteral("batch"));
    ASSERT_TRUE(batch().startPanel() && batch().startPanel()->isVisible());
    QComboBox* combo = batch().startPanel()->scriptCombo;
    const int index = combo->findText(QStringLiteral("Pseudo HDR"));
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    {
        const pqtest::ScriptWorkersSlowToLeave slow;
        batch().startPanel()->startButton->click();
        EXPECT_TRUE(ProcessUntil([this] { return !batch().running(); }, 60000));
        EXPECT_TRUE(ProcessUntil([] { return pq::ScriptRunner::workerCount() == 0; }));
        EXPECT_EQ(slow.startsMeanwhile(), 0);
    }
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().toStdString(), "Batch complete: 3 of 3 images processed.");
}
