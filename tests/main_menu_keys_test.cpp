// The main menu driven from the keyboard: the order of its entries, wrap
// around, Enter after closing, the remembered entry, the language popup.
#include "app/interface_zoom.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_keys.h"
#include "event_loop.h"
#include "ui/settings.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using testloop::ProcessUntil;

class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, 1400, 1000);
    }

    void TearDown() override
    {
        window.reset();
    }

    pq::MainMenu& menu() { return window->mainMenu(); }
    // A key as the window receives it, at the focused control.
    void type(int key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window.get() ? focus : window.get(), Qt::Key(key));
    }
    pq::MenuKeys& keys() { return window->menuKeys(); }
    void open() { window->commands().run(QStringLiteral("menu")); }
    QString selected() { return menu().entryCommand(keys().selectedEntry()); }
    bool press(int key) { return keys().handleKey(key); }

    // A language popup as the interface languages will build it.
    void addLanguagePopup()
    {
        popup = new QWidget(window.get());
        auto* column = new QVBoxLayout(popup);
        for (const char* name : {"\xe4\xb8\xad\xe6\x96\x87", "Deutsch", "English"})
            column->addWidget(new QLabel(QString::fromUtf8(name), popup));
        popup->hide();
        menu().languagePopup = [this] { return popup; };
        menu().languageMIClick = [this] { popup->show(); };
        menu().langOptionClick = [this](QLabel* label) {
            picked = label->text();
            menuOpenAtPick = menu().isVisible() || popup->isVisible();
        };
    }

    std::unique_ptr<pq::MainWindow> window;
    QWidget* popup = nullptr;
    QString picked;
    bool menuOpenAtPick = true;
};

TEST_F(MenuKeysTest, DownThreeTimesAndEnterRunsPrintAfterTheMenuClosed)
{
    bool ran = false;
    bool menuShownWhileRunning = true;
    window->commands().setRun(QStringLiteral("print"), [&] {
        ran = true;
        menuShownWhileRunning = menu().isVisible();
    });
    open();
    ASSERT_TRUE(menu().isVisible());
    EXPECT_EQ(keys().selectedIndex(), -1);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selected(), QStringLiteral("open"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("print"));
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(menuShownWhileRunning);
    EXPECT_FALSE(menu().isVisible());
}

TEST_F(MenuKeysTest, TheTwentyEntriesInMenuOrderWrappingBothWays)
{
    open();
    ASSERT_EQ(keys().items().size(), 20);
    press(Qt::Key_Up);
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize")) << "Up from none: the last";
    press(Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("open")) << "Down on the last: the first";
    press(Qt::Key_Up);
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize"));
    QStringList order;
    for (int i = 0; i < 20; ++i) {
        press(Qt::Key_Down);
        order << selected();
    }
    EXPECT_EQ(order.first(), QStringLiteral("open"));
    EXPECT_EQ(order.at(3), QStringLiteral("quit"));
    EXPECT_EQ(order.at(13), QStringLiteral("autoEnhance"));
    EXPECT_EQ(order.at(15), QStringLiteral("language"));
    EXPECT_EQ(order.last(), QStringLiteral("interfaceSize"));
}

TEST_F(MenuKeysTest, EntriesWithScrollingCaptionsStayReachable)
{
    menu().entry(QStringLiteral("undo"))->setText(QString(80, QLatin1Char('W')));
    open();
    // The marquee has moved the entry into a clipping rectangle.
    ASSERT_NE(menu().entry(QStringLiteral("undo"))->parentWidget(), &menu());
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("undo"));
}

TEST_F(MenuKeysTest, EscClosesAndReopeningHighlightsTheLastEntry)
{
    open();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(keys().lastSelectedIndex(), 1);
    EXPECT_FALSE(press(Qt::Key_Down)) << "a closed menu leaves the keys";
    open();
    EXPECT_EQ(selected(), QStringLiteral("save"));
    // Closing by its toggle remembers too.
    press(Qt::Key_Down);
    open();
    open();
    EXPECT_EQ(selected(), QStringLiteral("print"));
}

TEST_F(MenuKeysTest, KeysAreConsumedWhileTheMenuIsOpen)
{
    int enters = 0;
    window->boxKeys.donation.isOpen = [] { return true; };
    window->boxKeys.donation.enter = [&] { ++enters; };
    open();
    // Enter with nothing highlighted does nothing, and no box gets it.
    type(Qt::Key_Return);
    EXPECT_EQ(enters, 0);
    EXPECT_TRUE(menu().isVisible());
    type(Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("open"));
    type(Qt::Key_Escape);
    EXPECT_FALSE(menu().isVisible());
    type(Qt::Key_Return);
    EXPECT_EQ(enters, 1) << "closed, Enter goes to the boxes again";
}

TEST_F(MenuKeysTest, LanguagePopupFromTheKeyboard)
{
    addLanguagePopup();
    open();
    for (int i = 0; i < 16; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(selected(), QStringLiteral("language"));
    press(Qt::Key_Right);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(keys().selectedLanguage(), 0);
    // Esc goes back to the menu with "Language" still highlighted.
    press(Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(selected(), QStringLiteral("language"));
    press(Qt::Key_Return);
    ASSERT_TRUE(popup->isVisible()) << "Enter on Language opens the popup too";
    press(Qt::Key_Up);
    EXPECT_EQ(keys().selectedLanguage(), 2) << "wraps";
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(picked, QStringLiteral("Deutsch"));
    EXPECT_FALSE(menuOpenAtPick) << "both closed before the pick";
}

TEST_F(MenuKeysTest, ControlLOpensTheMenuWithTheLanguagePopup)
{
    addLanguagePopup();
    EXPECT_TRUE(window->commands().run(QStringLiteral("languageSubmenu")));
    EXPECT_TRUE(menu().isVisible());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(selected(), QStringLiteral("language"));
    EXPECT_EQ(keys().selectedLanguage(), 0);
    // Closing the menu hides the popup.
    open();
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(MenuKeysTest, LanguageEntryClickIsTheLanguagesHook)
{
    addLanguagePopup();
    open();
    EXPECT_TRUE(window->commands().run(QStringLiteral("language")));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(menu().isVisible());
}

TEST_F(MenuKeysTest, MenuShrinksToTheRoomBelowItNeverUnder200)
{
    open();
    const int full = menu().height();
    open();
    window->setMinimumSize(0, 0);
    window->resize(1400, 300);
    open();
    const int room = window->centralWidget()->height() - menu().y() - 10;
    EXPECT_LT(room, full);
    EXPECT_EQ(menu().height(), std::max(200, room));
    open();
    window->resize(1400, 120);
    open();
    EXPECT_EQ(menu().height(), 200);
}

// The menu as a short window shows it at 150 %: the room below the button
// is less than its entries need.
class ShortMenuTest : public MenuKeysTest {
protected:
    void SetUp() override
    {
        MenuKeysTest::SetUp();
        window->zoom().apply(1.5f, false);
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, 1366, 768);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        window->zoom().apply(1.0f, false);
        MenuKeysTest::TearDown();
    }

    // Whether an entry shows whole inside the menu.
    bool shownWhole(const QString& command)
    {
        const QLabel* label = menu().entry(command);
        const QRect inMenu(label->mapTo(&menu(), QPoint(0, 0)), label->size());
        return menu().rect().adjusted(2, 2, -2, -2).contains(inMenu);
    }

    // Wheel notches over the menu's entries (a caption passes them on to
    // the scrolling view it lies in).
    void wheel(int notches)
    {
        QWidget* at = menu().findChild<QAbstractScrollArea*>()->viewport();
        const QPointF point(at->width() / 2.0, at->height() / 2.0);
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(point, at->mapToGlobal(point), QPoint(), QPoint(0, notches < 0 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(at, &event);
        }
    }
};

TEST_F(ShortMenuTest, TheMenuEndsAboveTheWindowsBottomAndItsEntriesScroll)
{
    open();
    ASSERT_TRUE(menu().isVisible());
    EXPECT_LE(menu().geometry().bottom(), menu().parentWidget()->height() - 1);
    EXPECT_TRUE(menu().scrolls());
    // Its scroll bar says so, inside the menu's border.
    const QScrollBar* bar = menu().findChild<QAbstractScrollArea*>()->verticalScrollBar();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapTo(&menu(), QPoint(0, 0)), bar->size());
    EXPECT_TRUE(menu().rect().contains(barRect)) << barRect.x() << "," << barRect.y() << " " << barRect.width() << "x"
                                                  << barRect.height();
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
    EXPECT_FALSE(shownWhole(QStringLiteral("interfaceSize")));
}

TEST_F(ShortMenuTest, TheKeysScrollTheHighlightedEntryIntoView)
{
    open();
    press(Qt::Key_Up);
    ASSERT_EQ(selected(), QStringLiteral("interfaceSize"));
    EXPECT_TRUE(shownWhole(QStringLiteral("interfaceSize")));
    press(Qt::Key_Down);
    ASSERT_EQ(selected(), QStringLiteral("open"));
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
    // Enter on the last entry opens the interface size window.
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_TRUE(window->zoom().windowOpen());
}

TEST_F(ShortMenuTest, HomeAndEndGoToTheEndsAndScrollThemIntoView)
{
    open();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_TRUE(press(Qt::Key_End));
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize"));
    EXPECT_TRUE(shownWhole(QStringLiteral("interfaceSize")));
    EXPECT_FALSE(shownWhole(QStringLiteral("open")));
    EXPECT_TRUE(press(Qt::Key_End)) << "at the end already";
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize"));
    EXPECT_TRUE(press(Qt::Key_Home));
    EXPECT_EQ(selected(), QStringLiteral("open"));
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
    EXPECT_FALSE(shownWhole(QStringLiteral("interfaceSize")));
    // From no highlight too, and as the window receives the keys.
    keys().closeMenu();
    open();
    type(Qt::Key_End);
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize"));
    EXPECT_TRUE(menu().isVisible());
}

TEST_F(ShortMenuTest, ReopenedItShowsWhereItsBarStands)
{
    const QScrollBar* bar = menu().findChild<QAbstractScrollArea*>()->verticalScrollBar();
    const QWidget* page = menu().findChild<QWidget*>(QStringLiteral("menuPage"));
    ASSERT_NE(page, nullptr);
    // Wheeled to its end and closed with nothing highlighted: it reopens at
    // its top, bar and page alike.
    open();
    wheel(-30);
    ASSERT_GT(bar->value(), 0);
    open();
    open();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(page->y(), 0);
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
    // Closed after End: the remembered last entry is highlighted again and
    // in sight, and the page stands where the bar says.
    press(Qt::Key_End);
    EXPECT_TRUE(press(Qt::Key_Escape));
    open();
    ASSERT_EQ(selected(), QStringLiteral("interfaceSize"));
    EXPECT_TRUE(shownWhole(QStringLiteral("interfaceSize")));
    EXPECT_FALSE(shownWhole(QStringLiteral("open")));
    EXPECT_EQ(page->y(), -bar->value());
}

TEST_F(ShortMenuTest, PageKeysStepByWhatShowsAndStopAtTheEnds)
{
    open();
    press(Qt::Key_Home);
    // Each step lands on an entry that shows whole, a page on from the
    // last, with the one it left still on that page.
    QList<int> stops{keys().selectedIndex()};
    while (stops.size() < 20) {
        const QLabel* from = keys().selectedEntry();
        EXPECT_TRUE(press(Qt::Key_PageDown));
        const QLabel* to = keys().selectedEntry();
        if (keys().selectedIndex() == stops.last())
            break;
        EXPECT_TRUE(shownWhole(menu().entryCommand(to)));
        EXPECT_TRUE(shownWhole(menu().entryCommand(from))) << menu().entryCommand(from).toStdString();
        stops << keys().selectedIndex();
    }
    ASSERT_GE(stops.size(), 3) << "the short menu takes more than one page";
    EXPECT_GE(stops.at(1) - stops.at(0), 3);
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize")) << "Page Down ends on the last, no wrap";
    // Page Up retraces to the first and stays there.
    for (int i = 0; i < 20 && keys().selectedIndex() > 0; ++i)
        press(Qt::Key_PageUp);
    EXPECT_EQ(selected(), QStringLiteral("open"));
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
    press(Qt::Key_PageUp);
    EXPECT_EQ(selected(), QStringLiteral("open"));
}

TEST_F(ShortMenuTest, TheWheelBringsTheLastEntryToTheMouse)
{
    open();
    wheel(-30);
    ASSERT_TRUE(shownWhole(QStringLiteral("interfaceSize")));
    // A click there chooses the smaller size.
    QLabel* entry = menu().entry(QStringLiteral("interfaceSize"));
    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, QPoint(10, entry->height() / 2));
    EXPECT_TRUE(window->zoom().windowOpen());
    EXPECT_FALSE(menu().isVisible());
    // Opened again, it starts at its first entry.
    window->zoom().closeClicked();
    open();
    EXPECT_TRUE(shownWhole(QStringLiteral("open")));
}

TEST_F(ShortMenuTest, InARoomyWindowNothingScrolls)
{
    window->setGeometry(0, 0, 1920, 1440);
    QApplication::processEvents();
    open();
    EXPECT_FALSE(menu().scrolls());
    EXPECT_TRUE(shownWhole(QStringLiteral("interfaceSize")));
    // A page is the whole menu.
    press(Qt::Key_PageDown);
    EXPECT_EQ(selected(), QStringLiteral("interfaceSize"));
    press(Qt::Key_PageUp);
    EXPECT_EQ(selected(), QStringLiteral("open"));
}

} // namespace
