/*
 * Builds a fixed drop-down of the command table's entries grouped by section, laid out once in
 * design units on a page inside a scroll area, and runs entries through an event filter installed
 * on the frame itself and on every entry and shortcut label. The constructor fills entries_
 * (command name to entry label) and shortcutCaptions_ (shortcut label to command name), and
 * eventFilter reads both maps to find the command to run. toggle rescales the frame and page with
 * Units and limits the height to the room below, so the page scrolls in short windows. The
 * language popup reached through languagePopup is hidden whenever the menu hides, scrolls or is
 * left.
 */
#include "app/main_menu.h"

#include "app/commands.h"
#include "ui/debug_log.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/translate.h"

#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pq {
namespace {

// The menu's width in design units; toggle converts it with Units, while the constructor uses it
// unscaled.
constexpr int kWidth = 353;
// Distance from one entry's top to the next within a section.
constexpr int kEntryStep = 28;
// The entries scroll inside the frame's border.
constexpr int kBorder = 2;
// A highlighted entry is scrolled to with this much room beside it.
constexpr int kEntryMargin = 8;

// Gives the untranslated title the constructor passes to Translate; None has no title.
const char* SectionTitle(MenuSection section)
{
    switch (section) {
    case MenuSection::File: return "FILE";
    case MenuSection::Edit: return "EDIT";
    case MenuSection::Help: return "HELP";
    case MenuSection::None: break;
    }
    return "";
}

} // namespace

MainMenu::MainMenu(const CommandTable& commands, QWidget* parent) : QFrame(parent), commands_(commands)
{
    setObjectName(QStringLiteral("mainMenu"));
    // The frame filters its own events so that eventFilter sees the mouse leaving the menu.
    installEventFilter(this);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(3.5, 3.5);
    shadow->setColor(QColor(0, 0, 0, 110));
    setGraphicsEffect(shadow);

    // The entries lie on a page that scrolls when the window is too short
    // for all of them; its coordinates are the menu's, less the border.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("menuScroll"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->viewport()->setAutoFillBackground(false);
    page_ = new QWidget(scroller_);
    page_->setObjectName(QStringLiteral("menuPage"));
    // The language popup stands beside its entry: it goes when that moves.
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (QWidget* popup = languagePopup ? languagePopup() : nullptr)
            popup->hide();
    });
    // Takes menu coordinates and subtracts kBorder to get page coordinates: place(title, 20, 20,
    // ...) puts the title at (18, 18) on the page.
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x - kBorder, y - kBorder, width, height);
    };

    const UiPalette& palette = DarkPalette();
    // Trace: a FILE title at 20 moves y to 46; three FILE entries sit at 46, 74 and 102; then y
    // becomes 142, where the EDIT separator goes, and its title lands at 162.
    int y = 20;
    for (const MenuSection section : {MenuSection::File, MenuSection::Edit, MenuSection::Help}) {
        if (section != MenuSection::File) {
            auto* line = new QFrame(page_);
            line->setObjectName(QStringLiteral("menuSeparator"));
            place(line, 20, y, kWidth - 40, 2);
            y += 20;
        }
        auto* title = new QLabel(Translate(QString::fromLatin1(SectionTitle(section))), page_);
        title->setObjectName(QStringLiteral("menuSection"));
        title->setFont(InterfaceFont(13, QFont::DemiBold));
        place(title, 20, y, 300, 20);
        y += 26;
        // Starts at the title's next row so a section with no commands still leaves 40 units below
        // its title.
        int last = y;
        for (const Command& command : commands_.commands()) {
            if (command.section != section)
                continue;
            auto* picture = new QLabel(page_);
            SetIconLabel(picture, command.icon, palette.text, 20);
            place(picture, 20, y + 1, 20, 20);
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* label = new QLabel(Translate(command.caption), page_);
            label->setObjectName(command.name + QStringLiteral("Entry"));
            label->setProperty("role", "menuEntry");
            label->setAttribute(Qt::WA_Hover);
            label->setFont(InterfaceFont(16));
            label->setCursor(Qt::PointingHandCursor);
            place(label, 62, y, 200, 22);
            label->installEventFilter(this);
            entries_.insert(command.name, label);
            if (!command.shortcutText.isEmpty()) {
                auto* keys = new QLabel(command.shortcutText, page_);
                keys->setProperty("role", "menuShortcut");
                // Semi-bold: at small interface sizes the secondary grey of
                // medium strokes reads below 4.5:1.
                keys->setFont(InterfaceFont(12, QFont::DemiBold));
                keys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                keys->setCursor(Qt::PointingHandCursor);
                place(keys, kWidth - 20 - 110, y, 110, 22);
                // The caption runs the entry too.
                keys->installEventFilter(this);
                shortcutCaptions_.insert(keys, command.name);
            }
            last = y;
            y += kEntryStep;
        }
        // Restarts 40 below the last entry's top, not below the last step, so the section gap does
        // not include kEntryStep.
        y = last + 40;
    }
    // Drops the final 40 and adds 43 for the last 22-unit entry and the bottom margin: a last
    // entry at 400 leaves y at 440 and fullHeight_ at 443.
    fullHeight_ = y - 40 + 43;
    page_->resize(kWidth - 2 * kBorder, fullHeight_ - 2 * kBorder);
    scroller_->setWidget(page_);
    // The page shows the menu's own ground (the scroll area fills it).
    page_->setAutoFillBackground(false);
    setFixedSize(kWidth, fullHeight_);
    scroller_->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    hide();
}

void MainMenu::toggle(int x, int y, int roomBottom)
{
    move(x, y);
    setVisible(!isVisible());
    if (!isVisible()) {
        if (QWidget* popup = languagePopup ? languagePopup() : nullptr)
            popup->hide();
        return;
    }
    // As tall as its entries, or as the room below: then they scroll.
    // Never under 200 units, however short the window.
    const int room = std::max(Units(200), roomBottom - y - Units(10));
    const int border = Units(kBorder);
    setFixedSize(Units(kWidth), std::min(Units(fullHeight_), room));
    scroller_->setGeometry(rect().adjusted(border, border, -border, -border));
    // The page keeps the full height, so the scroll range is the page height less the viewport
    // height.
    page_->setGeometry(0, 0, Units(kWidth) - 2 * border, Units(fullHeight_) - 2 * border);
    // Returning to the top also fires valueChanged, which hides the language popup.
    scroller_->verticalScrollBar()->setValue(0);
    raise();
}

bool MainMenu::scrolls() const
{
    // The maximum is above zero only while the page is taller than the viewport.
    return scroller_->verticalScrollBar()->maximum() > 0;
}

void MainMenu::showEntry(QLabel* label)
{
    // Labels that are not on the page, such as the popup's, and null are ignored; the margin
    // applies vertically only.
    if (label && page_->isAncestorOf(label))
        scroller_->ensureWidgetVisible(label, 0, Units(kEntryMargin));
}

int MainMenu::shownHeight() const
{
    return scroller_->viewport()->height();
}

QString MainMenu::entryCommand(const QLabel* label) const
{
    // QMap::key searches the values one by one and returns an empty string when the label is not
    // an entry; the cast is needed because the map holds non-const pointers.
    return entries_.key(const_cast<QLabel*>(label));
}

void MainMenu::setCaption(const QString& command, const QString& text)
{
    // An unknown command gives a null label, so nothing changes.
    if (QLabel* label = entries_.value(command))
        label->setText(text);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The cursor is checked against the frame rather than trusting the event, so a Leave with the
    // pointer still over the menu or over a shown popup keeps both open.
    if (watched == this && event->type() == QEvent::Leave) {
        // Into the language popup the menu stays.
        QWidget* popup = languagePopup ? languagePopup() : nullptr;
        const QPoint mouse = QCursor::pos();
        if (rect().contains(mapFromGlobal(mouse)))
            return false;
        if (popup && popup->isVisible() && popup->rect().contains(popup->mapFromGlobal(mouse)))
            return false;
        hide();
        if (popup)
            popup->hide();
        return false;
    }
    // Only left-button releases run entries; all other events go on to the base filter.
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QFrame::eventFilter(watched, event);
    auto* label = qobject_cast<QLabel*>(watched);
    // A shortcut label names its command directly; any other watched object is looked up among the
    // entries, and the frame itself casts to null, which matches neither map.
    const QString name = shortcutCaptions_.contains(label) ? shortcutCaptions_.value(label) : entries_.key(label);
    const Command* command = name.isEmpty() ? nullptr : commands_.find(name);
    // Unknown names and commands without a run function leave the release unconsumed.
    if (!command || !command->run)
        return false;
    // The menu hides before the command runs unless the command keeps it open.
    if (!command->keepsMenuOpen)
        hide();
    // The run goes through GuardedCall under the "menu entry" context; returning true consumes the
    // release.
    GuardedCall("menu entry", [&] { commands_.run(name); });
    return true;
}

} // namespace pq
