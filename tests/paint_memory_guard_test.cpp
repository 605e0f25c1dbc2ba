// A window whose backing store finds no memory for its picture: the
// toolkit would end the program while drawing a child with a graphics
// effect; the guard keeps the window painting, its effects off, and brings
// them back once the picture can be had. Run in a child process with a
// limit on its memory, or with the guard told there is no picture.
#include "ui/paint_memory_guard.h"

#include "damaged_files.h"
#include "event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>


TEST(PaintMemoryGuardUnderMemoryLimit, AWindowWithoutMemoryForItsPictureKeepsPaintingAndRecovers)
{
    if (damaged::kAddressSanitizer)
        GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    const int status = damaged::InChildProcess([] {
        // The guard watches every window: the main one and one of its own,
        // as the script editor is.
        QWidget window;
        window.resize(400, 300);
        auto* shadowed = new QLabel(QStringLiteral("shadowed"), &window);
        auto* shadow = new QGraphicsDropShadowEffect(shadowed);
        shadowed->setGraphicsEffect(shadow);
        QWidget editor(&window, Qt::Window);
        editor.resize(300, 200);
        auto* edited = new QLabel(QStringLiteral("edited"), &editor);
        auto* editorShadow = new QGraphicsDropShadowEffect(edited);
        edited->setGraphicsEffect(editorShadow);
        pq::PaintMemoryGuard guard(*qApp);
        window.show();
        editor.show();
        if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&editor))
            return 1;
        window.repaint();
        editor.repaint();
        if (guard.starved() || !shadow->isEnabled() || guard.retrying())
            return 2;
        // Pictures of 6000 x 6000 (144 MB) within 32 MB more.
        damaged::LimitAddressSpace(damaged::VirtualMemoryBytes() + (int64_t(32) << 20));
        window.resize(6000, 6000);
        window.repaint();
        if (!guard.starved(window) || shadow->isEnabled() || !guard.retrying())
            return 3;
        editor.resize(6000, 6000);
        editor.repaint();
        if (!guard.starved(editor) || editorShadow->isEnabled())
            return 6;
        // A shadow that comes while there is no picture is off by the next paint.
        auto* late = new QLabel(QStringLiteral("late"), &window);
        auto* lateShadow = new QGraphicsDropShadowEffect(late);
        late->setGraphicsEffect(lateShadow);
        late->show();
        window.repaint();
        if (lateShadow->isEnabled())
            return 5;
        // The windows are put back to a size there is memory for; the
        // guard's own tries find the pictures.
        window.resize(400, 300);
        editor.resize(300, 200);
        damaged::LimitAddressSpace(-1);
        QElapsedTimer waited;
        waited.start();
        while (guard.starved() && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (guard.starved() || !shadow->isEnabled() || !lateShadow->isEnabled() || !editorShadow->isEnabled() ||
            guard.retrying())
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the child crashed; 1: no window; 2: starved at first; 3: not starved or no retry; "
                            "4: not recovered by itself; 5: a later effect left on; 6: the second window unguarded";
}

// Without a picture the guard keeps asking for it by itself; once it can be
// had, the effects come back without anyone painting the window.
TEST(PaintMemoryGuard, AskingAgainComesByItselfUntilThePictureIsBack)
{
    QWidget window;
    window.resize(400, 300);
    auto* shadowed = new QLabel(QStringLiteral("shadowed"), &window);
    auto* shadow = new QGraphicsDropShadowEffect(shadowed);
    shadowed->setGraphicsEffect(shadow);
    pq::PaintMemoryGuard guard(*qApp);
    bool picture = true;
    int asked = 0;
    guard.pictureForTests = [&](const QWidget&) {
        ++asked;
        return picture;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    ASSERT_FALSE(guard.starved());
    picture = false;
    window.repaint();
    ASSERT_TRUE(guard.starved());
    EXPECT_FALSE(shadow->isEnabled());
    // Each try asks at most twice (the store, then the paint it brings):
    // three more asks are two tries at least.
    const int before = asked;
    ASSERT_TRUE(testloop::ProcessUntil([&] { return asked >= before + 3; })) << "no try came";
    EXPECT_TRUE(guard.starved());
    EXPECT_FALSE(shadow->isEnabled());
    picture = true;
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !guard.starved(); })) << "not recovered";
    EXPECT_TRUE(shadow->isEnabled());
}

// A window of its own among the children (the script editor) paints on a
// picture of its own: the main window's recovery leaves its effects off
// while its picture is still gone.
TEST(PaintMemoryGuard, AWindowOfItsOwnKeepsItsEffectsOffWhileItsPictureIsGone)
{
    QWidget window;
    window.resize(400, 300);
    auto* shadowed = new QLabel(QStringLiteral("shadowed"), &window);
    auto* shadow = new QGraphicsDropShadowEffect(shadowed);
    shadowed->setGraphicsEffect(shadow);
    QWidget editor(&window, Qt::Window);
    editor.resize(300, 200);
    auto* edited = new QLabel(QStringLiteral("edited"), &editor);
    auto* editorShadow = new QGraphicsDropShadowEffect(edited);
    edited->setGraphicsEffect(editorShadow);
    pq::PaintMemoryGuard guard(*qApp);
    bool windowPicture = false, editorPicture = false;
    guard.pictureForTests = [&](const QWidget& w) { return &w == &editor ? editorPicture : windowPicture; };
    window.show();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    window.repaint();
    editor.repaint();
    ASSERT_TRUE(guard.starved(window));
    ASSERT_TRUE(guard.starved(editor));
    EXPECT_FALSE(editorShadow->isEnabled());
    // The main window's picture is back at the next try; the editor's is not.
    windowPicture = true;
    guard.retry();
    ASSERT_FALSE(guard.starved(window));
    EXPECT_TRUE(shadow->isEnabled());
    EXPECT_TRUE(guard.starved(editor));
    EXPECT_FALSE(editorShadow->isEnabled()) << "the main window's recovery turned the editor's shadow on";
    editorPicture = true;
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !guard.starved(); }));
    EXPECT_TRUE(editorShadow->isEnabled());
}
