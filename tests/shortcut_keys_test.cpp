// The keyboard as a user drives it: keys reach the command table ahead of
// the focused control, the modifier rules, number boxes and the text box,
// Enter and Esc over open boxes, non-Latin layouts, swap, and the pressed
// look. Every command run is recorded.
#include "app/box_keys.h"
#include "app/donation_box.h"
#include "app/info_boxes.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_keys.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "engine/runtime/effect_runtime.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "ui/dictionary.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/pressed_look.h"
#include "workspace/effect_panel.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "event_loop.h"

namespace {

using testloop::ProcessUntil;

// The first value is level and the second varies by position, (x*7+y)%256, so at (1,2) it is 9;
// images made with different levels differ, which lets sameAs tell source from result.
gfx::Image Plain(int w, int h, int level)
{
    return testimg::MakeImage(w, h, [&](int x, int y) { return testimg::Premul(level, (x * 7 + y) % 256, 90); });
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt bridge is installed before the window is built; TearDown removes it only after
        // the window is gone.
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        // Every yes/no question is recorded and answered No, so no test ever resets or quits; the
        // file and message dialogs return at once with empty answers.
        window->dialogs().askYesNo = [this](const QString& text) {
            questions << text;
            return false;
        };
        window->dialogs().showMessage = [](const QString&) {};
        window->dialogs().saveImageFile = [](const QString&, const QString&, int) { return QString(); };
        window->dialogs().openFile = [](const QString&, const QString&) { return QString(); };
        // Opening a link records "page " and its path instead of leaving the test.
        window->infoBoxes().links.open = [this](const QUrl& url) { ran << QStringLiteral("page ") + url.path(); };
        window->show();
        // Keys go to a focused control, so the window must be initialized and active first.
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // From here on every command name the table runs is recorded in ran.
        window->commands().observer = [this](const QString& name) { ran << name; };
        // Rows whose features come later record that they were reached.
        for (const char* stub : {"copy", "exportLanguages", "print", "paste"}) {
            const QString name = QString::fromLatin1(stub);
            // An empty run still lets the observer record the name, which the copy, paste, print
            // and language tests rely on.
            window->commands().setRun(name, [] {});
        }
    }

    void TearDown() override
    {
        // Running effects are stopped and their workers awaited before the window they report to
        // is destroyed.
        pq::AbortProcessing();
        EXPECT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
        window.reset();
        platform::SetUiBridge(nullptr);
    }

    // A key as the system delivers it: to the focused control.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // With nothing focused, the key goes to the window itself.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    // For events that carry only text, or native key data, which keyClick cannot build.
    void send(QKeyEvent event)
    {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QApplication::sendEvent(focus, &event);
    }

    // Idle means no effect is marked running (-1) and no effect worker remains.
    bool idle() const { return window->document().runningEffect.load() == -1 && pq::EffectWorkerCount() == 0; }

    std::unique_ptr<pq::MainWindow> window;
    QStringList ran;
    QStringList questions;
};

TEST_F(Keys, AltCountsAsACommandKeyButNotForTheControlKeyRows)
{
    // Alt+S saves just as a Control shortcut would.
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("save")});
    ran.clear();
    press(Qt::Key_L, Qt::AltModifier | Qt::ShiftModifier);
    // Alt+Shift+L opens the language submenu, while Ctrl+Shift+L exports languages.
    EXPECT_EQ(ran, QStringList{QStringLiteral("languageSubmenu")}) << "the language choice, no export";
    ran.clear();
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("exportLanguages")});
    ran.clear();
    // Ctrl+Shift+N is the full reset that asks first; with Alt it neither runs nor asks.
    press(Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(Keys, NumberBoxesKeepDigitsAndMinusButNotCommandKeys)
{
    // Parented to the window so it is destroyed with it.
    auto* box = new QSpinBox(window.get());
    box->setRange(-100, 100);
    box->show();
    box->setFocus();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == box; }));
    box->clear();
    // Plain digits and minus are typing for the box, not commands.
    press(Qt::Key_6);
    press(Qt::Key_Minus);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(QLatin1Char(',')).toStdString();
    // With Control the same 6 reaches the table and zooms out.
    press(Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("zoomOut")});
    // Ctrl+C still reaches the table's copy, so ran now holds two names.
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ran.value(1), QStringLiteral("copy")) << "the image, not the box's text";
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(Keys, APasteThatComesAsItsControlCharacterStillPastes)
{
    auto* box = new QSpinBox(window.get());
    box->show();
    box->setFocus();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == box; }));
    // The event has no key code, only a control character as its text, and the table still maps it
    // to paste.
    send(QKeyEvent(QEvent::KeyPress, 0, Qt::ControlModifier, QString(QChar(22))));
    EXPECT_EQ(ran, QStringList{QStringLiteral("paste")});
    ran.clear();
    // Other control characters are no letters: a bare carriage return does
    // not toggle the theme (M).
    box->clearFocus();
    send(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\r")));
    EXPECT_TRUE(ran.isEmpty()) << ran.join(QLatin1Char(',')).toStdString();
}

TEST_F(Keys, BareCharactersZoom)
{
    // Events with no key code, matched by their text alone: "+" zooms in and "_" zooms out; "="
    // with its key code zooms in too.
    send(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("+")));
    send(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("_")));
    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("=")));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("zoomIn"), QStringLiteral("zoomOut"), QStringLiteral("zoomIn")}));
    ran.clear();
    // The keypad's 6 is no minus key.
    press(Qt::Key_6, Qt::KeypadModifier);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(Keys, ShortcutsKeepTheirPlaceOnCyrillicLayouts)
{
    // Ctrl and the key where Z sits: "я" on Russian and Ukrainian layouts,
    // with the X11 key code or without any.
    send(QKeyEvent(QEvent::KeyPress, 0x42F, Qt::ControlModifier, 52, 0x6d1, 0, QStringLiteral("я")));
    // The same key with no native data is still undo.
    send(QKeyEvent(QEvent::KeyPress, 0x42F, Qt::ControlModifier, QStringLiteral("я")));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("undo"), QStringLiteral("undo")}));
    ran.clear();
    // Ukrainian "і" sits on S; Ctrl+Shift with "я" redoes.
    send(QKeyEvent(QEvent::KeyPress, 0x406, Qt::ControlModifier, QStringLiteral("і")));
    // Shift makes the capital letter, and Ctrl+Shift on the Z place redoes.
    send(QKeyEvent(QEvent::KeyPress, 0x42F, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Я")));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("save"), QStringLiteral("redo")}));
    ran.clear();
    // Plain Cyrillic letters in a text field stay text.
    auto* field = new QLineEdit(window.get());
    field->show();
    field->setFocus();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == field; }));
    // A bare Cyrillic letter with native data reaches the line edit as text and runs nothing.
    send(QKeyEvent(QEvent::KeyPress, 0x42B, Qt::NoModifier, 39, 0, 0, QStringLiteral("ы")));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("ы"));
}

TEST_F(Keys, TheTableComesBeforeTheToolkitsShortcuts)
{
    // A toolkit shortcut on the same keys as print; the table handles Ctrl+P first, so the action
    // never fires.
    auto* action = new QAction(window.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    window->addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("print")});
    EXPECT_EQ(triggered, 0);
}

TEST_F(Keys, EnterActsOnTheCropAndTheDonationBoxTogether)
{
    bool cropShown = true;
    QStringList cropped;
    // The crop hooks: whether the selection is shown, apply, and leave.
    window->boxKeys.cropSelection = {[&] { return cropShown; }, [&] { cropped << QStringLiteral("apply"); },
                                     [&] { cropped << QStringLiteral("leave"); }};
    // A bare C opens the donation box while the crop selection is still shown.
    press(Qt::Key_C);
    pq::DonationBox* donation = window->infoBoxes().donationBox();
    ASSERT_TRUE(donation->isVisible());
    // One Enter applies the crop, closes the donation box and opens its page.
    press(Qt::Key_Return);
    EXPECT_EQ(cropped, QStringList{QStringLiteral("apply")});
    EXPECT_FALSE(donation->isVisible());
    EXPECT_TRUE(ran.contains(QStringLiteral("page /buy-me-a-coffee/")));

    // Esc leaves both; with nothing open Enter is left to the control.
    press(Qt::Key_C);
    press(Qt::Key_Escape);
    EXPECT_EQ(cropped.value(1), QStringLiteral("leave"));
    EXPECT_FALSE(donation->isVisible());
    cropShown = false;
    // With the crop hidden and no box open, handleKey returns false, leaving Enter to the focused
    // control.
    EXPECT_FALSE(window->commands().handleKey(Qt::Key_Return, QString(), Qt::NoModifier, false));
}

TEST_F(Keys, TheTextBoxGetsItsKeysFirst)
{
    QStringList text;
    window->boxKeys.textWindow = {[] { return true; }, [&] { text << QStringLiteral("commit"); },
                                  [&] { text << QStringLiteral("cancel"); }};
    auto* box = new QLineEdit(window.get());
    // The property hands keys to this box before the table, so Ctrl+A selects its text instead of
    // running a command.
    box->setProperty(pq::kTakesKeysFirst, true);
    box->show();
    box->setFocus();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == box; }));
    QTest::keyClicks(box, QStringLiteral("Sun"));
    press(Qt::Key_A, Qt::ControlModifier); // the box selects its text
    EXPECT_EQ(box->text(), QStringLiteral("Sun"));
    EXPECT_TRUE(ran.isEmpty()) << ran.join(QLatin1Char(',')).toStdString();
    // Enter and Esc, which the box leaves alone, still go to the text window's commit and cancel.
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_EQ(text, (QStringList{QStringLiteral("commit"), QStringLiteral("cancel")})) << "keys the box leaves";
}

// Just after another window closes, the keys reach the window's own
// focused control before the window is active again: the open menu still
// takes the arrows rather than that control.
TEST_F(Keys, TheOpenMenuTakesTheArrowsWhileAnotherWindowHoldsTheFocus)
{
    auto* list = new QListWidget(window.get());
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setCurrentRow(0);
    list->show();
    list->setFocus();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == list; }));
    // A second top-level window takes activation while the list stays the main window's focus
    // widget.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_EQ(window->focusWidget(), list);
    // The menu is opened through the command table, since the window is not active.
    window->commands().run(QStringLiteral("menu"));
    ASSERT_TRUE(window->mainMenu().isVisible());
    QLabel* first = window->menuKeys().selectedEntry();
    // Down is sent to the list directly, as the system would send it right after another window
    // closes.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_NE(window->menuKeys().selectedEntry(), first);
    EXPECT_EQ(list->currentRow(), 0) << "the list kept its row";
}

TEST_F(Keys, SwapTwiceRestoresThePair)
{
    const gfx::Image source = Plain(40, 30, 10);
    const gfx::Image result = Plain(40, 30, 200);
    // Source and result differ, so a swap is visible.
    ASSERT_TRUE(window->document().replaceDocument(source, result));
    const int entries = window->document().history->count();
    // F12 swaps the two images without marking the document changed.
    press(Qt::Key_F12);
    EXPECT_TRUE(window->document().sourceImage.sameAs(result));
    EXPECT_TRUE(window->document().resultImage.sameAs(source));
    EXPECT_FALSE(window->document().unsavedChanges);
    press(Qt::Key_F12);
    EXPECT_TRUE(window->document().sourceImage.sameAs(source));
    EXPECT_TRUE(window->document().resultImage.sameAs(result));
    // The swap adds no history entry, so two swaps leave the count where it was.
    EXPECT_EQ(window->document().history->count(), entries) << "no history entry";
}

TEST_F(Keys, EscWithNothingOpenStillLetsTheNextApplyRun)
{
    const gfx::Image photo = Plain(64, 48, 120);
    ASSERT_TRUE(window->document().replaceDocument(photo, photo));
    window->selectListedEffect(2, 0); // Black & white
    // Waits for the effect chosen above to finish processing.
    ASSERT_TRUE(ProcessUntil([&] { return idle(); }));
    EXPECT_FALSE(window->commands().handleKey(Qt::Key_Escape, QString(), Qt::NoModifier, false))
        << "Esc goes on to the focused control";
    // Esc reaches the focused control, and the Apply click after it must still run the effect.
    press(Qt::Key_Escape);
    QTest::mouseClick(window->effectPanel().applyButton(), Qt::LeftButton);
    // Only a changed result, with nothing still running, shows that the apply ran.
    ASSERT_TRUE(ProcessUntil([&] { return idle() && !window->document().resultImage.sameAs(photo); }));
    EXPECT_TRUE(window->document().unsavedChanges);
}

TEST_F(Keys, FullResetAsksFirstInEveryLanguage)
{
    const gfx::Image photo = Plain(20, 20, 50);
    ASSERT_TRUE(window->document().replaceDocument(photo, photo));
    // Unsaved changes make each way to a full reset ask before acting.
    window->document().unsavedChanges = true;
    pq::SetCurrentLanguage(QStringLiteral("de"));
    // Three routes in German: Ctrl+Shift+N, a right click on the close button and one on the quit
    // button; each asks once.
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(window->titleBar().closeButton(), Qt::RightButton);
    QTest::mouseClick(window->toolBar().button(QStringLiteral("quit")), Qt::RightButton);
    // English is restored before the checks, so a failing check cannot leave German for later
    // tests.
    pq::SetCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(questions.size(), 3);
    EXPECT_FALSE(window->document().resultImage.isNull()) << "the answer was No";
    EXPECT_TRUE(window->isVisible()) << "the right button does not close";
}

TEST(PressedLook, MovesTheButtonAndDrawsItsShadowIn)
{
    QWidget parent;
    auto* plain = new QPushButton(&parent);
    plain->move(10, 20);
    pq::ButtonPressEffect(plain);
    // Pressing moves the button by (2, 2); releasing moves it back.
    EXPECT_EQ(plain->pos(), QPoint(12, 22));
    pq::ButtonReleaseEffect(plain);
    EXPECT_EQ(plain->pos(), QPoint(10, 20));
    pq::ButtonReleaseEffect(plain);
    EXPECT_EQ(plain->pos(), QPoint(10, 20)) << "a release without a press does nothing";

    auto* shadowed = new QPushButton(&parent);
    auto* shadow = new QGraphicsDropShadowEffect(shadowed);
    shadow->setOffset(3, 4);
    shadow->setColor(QColor(0, 0, 0, 200));
    shadowed->setGraphicsEffect(shadow);
    pq::ButtonPressEffect(shadowed);
    // The shadow's offset shrinks from (3, 4) to (1.8, 2.4), a factor of 0.6, and its alpha from
    // 200 to 140, a factor of 0.7.
    EXPECT_NEAR(shadow->offset().x(), 1.8, 1e-9);
    EXPECT_NEAR(shadow->offset().y(), 2.4, 1e-9);
    EXPECT_EQ(shadow->color().alpha(), 140);
    pq::ButtonReleaseEffect(shadowed);
    // Release restores the exact offset and alpha that were there before the press.
    EXPECT_EQ(shadow->offset(), QPointF(3, 4));
    EXPECT_EQ(shadow->color().alpha(), 200);
}

} // namespace
