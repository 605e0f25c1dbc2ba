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

namespace {

// A label with a drop shadow, the kind of child the toolkit draws through
// its window's paint engine; the shadow.
QGraphicsDropShadowEffect* ShadowedLabel(QWidget& parent, const QString& text)
{
    auto* label = new QLabel(text, &parent);
    auto* shadow = new QGraphicsDropShadowEffect(label);
    label->setGraphicsEffect(shadow);
    return shadow;
}

// A window and a window of its own among its children, as the script
// editor is, each with a shadowed label, and the guard over them.
struct TwoWindows {
    TwoWindows()
    {
        window.resize(400, 300);
        editor.resize(300, 200);
    }
    bool show()
    {
        window.show();
        editor.show();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(&editor);
    }

    QWidget window;
    QWidget editor{&window, Qt::Window};
    QGraphicsDropShadowEffect* shadow = ShadowedLabel(window, QStringLiteral("shadowed"));
    QGraphicsDropShadowEffect* editorShadow = ShadowedLabel(editor, QStringLiteral("edited"));
    pq::PaintMemoryGuard guard{*qApp};
};

} // namespace

TEST(PaintMemoryGuardUnderMemoryLimit, AWindowWithoutMemoryForItsPictureKeepsPaintingAndRecovers)
{
    if (damaged::kAddressSanitizer)
        GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    const int status = damaged::InChildProcess([] {
        // The guard watches every window: the main one and one of its own.
        TwoWindows w;
        if (!w.show())
            return 1;
        w.window.repaint();
        w.editor.repaint();
        if (w.guard.starved() || !w.shadow->isEnabled() || w.guard.retrying())
            return 2;
        // Pictures of 6000 x 6000 (144 MB) within 32 MB more.
        damaged::LimitAddressSpace(damaged::VirtualMemoryBytes() + (int64_t(32) << 20));
        w.window.resize(6000, 6000);
        w.window.repaint();
        if (!w.guard.starved(w.window) || w.shadow->isEnabled() || !w.guard.retrying())
            return 3;
        w.editor.resize(6000, 6000);
        w.editor.repaint();
        if (!w.guard.starved(w.editor) || w.editorShadow->isEnabled())
            return 6;
        // A shadow that comes while there is no picture is off by the next paint.
        auto* late = new QLabel(QStringLiteral("late"), &w.window);
        auto* lateShadow = new QGraphicsDropShadowEffect(late);
        late->setGraphicsEffect(lateShadow);
        late->show();
        w.window.repaint();
        if (lateShadow->isEnabled())
            return 5;
        // The windows are put back to a size there is memory for; the
        // guard's own tries find the pictures.
        w.window.resize(400, 300);
        w.editor.resize(300, 200);
        damaged::LimitAddressSpace(-1);
        QElapsedTimer waited;
        waited.start();
        while (w.guard.starved() && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (w.guard.starved() || !w.shadow->isEnabled() || !lateShadow->isEnabled() || !w.editorShadow->isEnabled() ||
            w.guard.retrying())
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
    QGraphicsDropShadowEffect* shadow = ShadowedLabel(window, QStringLiteral("shadowed"));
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
    TwoWindows w;
    bool windowPicture = false, editorPicture = false;
    w.guard.pictureForTests = [&](const QWidget& window) {
        return &window == &w.editor ? editorPicture : windowPicture;
    };
    ASSERT_TRUE(w.show());
    w.window.repaint();
    w.editor.repaint();
    ASSERT_TRUE(w.guard.starved(w.window));
    ASSERT_TRUE(w.guard.starved(w.editor));
    EXPECT_FALSE(w.editorShadow->isEnabled());
    // The main window's picture is back at the next try; the editor's is not.
    windowPicture = true;
    w.guard.retry();
    ASSERT_FALSE(w.guard.starved(w.window));
    EXPECT_TRUE(w.shadow->isEnabled());
    EXPECT_TRUE(w.guard.starved(w.editor));
    EXPECT_FALSE(w.editorShadow->isEnabled()) << "the main window's recovery turned the editor's shadow on";
    editorPicture = true;
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !w.guard.starved(); }));
    EXPECT_TRUE(w.editorShadow->isEnabled());
}
