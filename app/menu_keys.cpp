/*
 * Drives the main menu and its language popup from the keyboard. selIndex_ indexes items_, the
 * labels found for the fixed entry names. langIndex_ indexes langItems_, the popup's labels sorted
 * top to bottom. highlight marks one label of either list by colour. menuToggled must be called
 * each time the menu shows or hides. Hiding stores the selection in lastSel_, so the next open
 * restores it. handleKey returns false while the menu is hidden or for a key it does not handle;
 * otherwise it returns true, meaning the key was consumed.
 */
#include "app/menu_keys.h"

#include "app/main_menu.h"
#include "ui/theme_style.h"

#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cstdlib>

namespace pq {

MenuKeys::MenuKeys(MainMenu& menu, QStringList entries) : menu_(menu), entries_(std::move(entries)) {}

QLabel* MenuKeys::selectedEntry() const
{
    // Null when nothing is selected or the index has gone out of range.
    return selIndex_ >= 0 && selIndex_ < items_.size() ? items_[selIndex_].data() : nullptr;
}

bool MenuKeys::popupVisible() const
{
    const QWidget* popup = menu_.languagePopup ? menu_.languagePopup() : nullptr;
    return popup && popup->isVisible();
}

void MenuKeys::buildItems()
{
    // The fixed list of entries: one whose caption scrolls stays reachable.
    items_.clear();
    // Names with no label in the menu are skipped, and the selection starts empty.
    for (const QString& name : entries_)
        if (QLabel* label = menu_.entry(name))
            items_ << label;
    selIndex_ = -1;
}

void MenuKeys::buildLanguageItems()
{
    langItems_.clear();
    QWidget* popup = menu_.languagePopup ? menu_.languagePopup() : nullptr;
    if (!popup)
        return;
    QList<QLabel*> labels = popup->findChildren<QLabel*>();
    // Sorted by position inside the popup; stable_sort keeps the findChildren order for labels at
    // the same height.
    std::stable_sort(labels.begin(), labels.end(), [popup](const QLabel* a, const QLabel* b) {
        return a->mapTo(popup, QPoint()).y() < b->mapTo(popup, QPoint()).y();
    });
    for (QLabel* label : labels)
        langItems_ << label;
}

void MenuKeys::highlight(const QList<QPointer<QLabel>>& items, int index)
{
    // Highlighted: the hover colour of the mode; the others go back to the
    // style's text colour.
    const QColor strong = CurrentPalette().labelHover;
    for (int i = 0; i < items.size(); ++i) {
        QLabel* label = items[i];
        if (!label)
            continue;
        const bool on = i == index;
        label->setProperty("keyboardHighlight", on);
        // The highlighted label gets an inline colour; every other label loses its inline style.
        // Labels that no longer exist are skipped.
        label->setStyleSheet(on ? QStringLiteral("color: %1;").arg(CssColor(strong)) : QString());
    }
}

void MenuKeys::selectItem(int index)
{
    if (items_.isEmpty())
        return;
    // Wraps around: with five entries, Up from 0 asks for -1 and lands on 4, and Down from 4 lands
    // on 0.
    if (index < 0)
        index = int(items_.size()) - 1;
    else if (index >= items_.size())
        index = 0;
    selIndex_ = index;
    highlight(items_, index);
    menu_.showEntry(items_[index]);
}

int MenuKeys::pageFrom(int index, int direction) const
{
    // From no highlight, Page Down starts at the top and Page Up at the end.
    const int last = int(items_.size()) - 1;
    if (index < 0 || index > last)
        index = direction > 0 ? 0 : last;
    const auto top = [this](int i) { return items_[i] ? items_[i]->y() : 0; };
    // One page is the shown height minus the current entry's height. With a height of 300, entries
    // 30 high and 30 apart give a page of 270, so Page Down from entry 0 moves to entry 9.
    const int page = menu_.shownHeight() - (items_[index] ? items_[index]->height() : 0);
    int target = index;
    while (target + direction >= 0 && target + direction <= last
           && std::abs(top(target + direction) - top(index)) <= page)
        target += direction;
    // At least one entry on, unless at the end already.
    if (target == index)
        target = std::clamp(index + direction, 0, last);
    return target;
}

void MenuKeys::selectLanguage(int index)
{
    if (langItems_.isEmpty())
        return;
    if (index < 0)
        index = int(langItems_.size()) - 1;
    else if (index >= langItems_.size())
        index = 0;
    langIndex_ = index;
    highlight(langItems_, index);
}

void MenuKeys::menuToggled(bool visible)
{
    // Hiding also closes the popup, stores the selection for the next open, and clears both
    // highlights.
    if (!visible) {
        if (QWidget* popup = menu_.languagePopup ? menu_.languagePopup() : nullptr)
            popup->hide();
        if (selIndex_ >= 0)
            lastSel_ = selIndex_;
        highlight(items_, -1);
        selIndex_ = -1;
        langIndex_ = -1;
        return;
    }
    buildItems();
    highlight(items_, -1);
    // Restores the earlier selection only if it still fits the rebuilt list.
    if (lastSel_ >= 0 && lastSel_ < items_.size())
        selectItem(lastSel_);
}

int MenuKeys::closeMenu()
{
    const int previous = selIndex_;
    if (QWidget* popup = menu_.languagePopup ? menu_.languagePopup() : nullptr)
        popup->hide();
    // Closing goes through the window's toggle when that hook exists, so the marquees and the menu
    // position are handled there too. The state is still cleared here; previous is returned, the
    // selection before closing.
    if (menu_.isVisible() && toggleMenu)
        toggleMenu(); // reports back through menuToggled
    else
        menu_.hide();
    if (selIndex_ >= 0)
        lastSel_ = selIndex_;
    highlight(items_, -1);
    selIndex_ = -1;
    langIndex_ = -1;
    return previous;
}

void MenuKeys::openLanguageSubmenu()
{
    if (!menu_.isVisible() && toggleMenu)
        toggleMenu();
    // The entry first: the popup opens beside it, scrolled into view.
    const int language = int(entries_.indexOf(QStringLiteral("language")));
    if (language >= 0 && language < items_.size())
        selectItem(language);
    if (!popupVisible() && menu_.languageMIClick)
        menu_.languageMIClick();
    // Read after the popup has opened, since its labels are collected from the visible popup; then
    // the first language is highlighted.
    buildLanguageItems();
    selectLanguage(0);
}

void MenuKeys::languageShortcut()
{
    if (popupVisible())
        closeMenu();
    else
        openLanguageSubmenu();
}

bool MenuKeys::handleKey(const QKeyEvent& event)
{
    return handleKey(event.key());
}

bool MenuKeys::handleKey(int key)
{
    if (!menu_.isVisible())
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (popupVisible()) {
        if (enter) {
            if (langIndex_ >= 0 && langIndex_ < langItems_.size()) {
                // Held in a QPointer and checked after closeMenu, so a label destroyed during
                // closing is not handed on.
                QPointer<QLabel> picked = langItems_[langIndex_];
                closeMenu();
                if (picked && menu_.langOptionClick)
                    menu_.langOptionClick(picked);
            }
        } else if (key == Qt::Key_Escape || key == Qt::Key_Left) {
            // Esc or Left closes only the popup and moves the highlight back to the menu entry.
            menu_.languagePopup()->hide();
            highlight(langItems_, -1);
            langIndex_ = -1;
            selectItem(selIndex_);
        } else if (key == Qt::Key_Up) {
            selectLanguage(langIndex_ - 1);
        } else if (key == Qt::Key_Down) {
            selectLanguage(langIndex_ + 1);
        } else {
            return false;
        }
        return true;
    }
    // Right opens only the language entry. On any other entry it is still consumed and does
    // nothing, while Enter closes the menu before running the command.
    if (enter || key == Qt::Key_Right) {
        if (selIndex_ >= 0 && selIndex_ < items_.size()) {
            const QString command = menu_.entryCommand(items_[selIndex_]);
            if (command == QStringLiteral("language"))
                openLanguageSubmenu();
            else if (enter) {
                closeMenu();
                if (runEntry)
                    runEntry(command);
            }
        }
    } else if (key == Qt::Key_Escape) {
        closeMenu();
    } else if (key == Qt::Key_Up) {
        selectItem(selIndex_ - 1);
    } else if (key == Qt::Key_Down) {
        selectItem(selIndex_ + 1);
    } else if (key == Qt::Key_Home) {
        selectItem(0);
    } else if (key == Qt::Key_End) {
        selectItem(int(items_.size()) - 1);
    } else if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && !items_.isEmpty()) {
        selectItem(pageFrom(selIndex_, key == Qt::Key_PageDown ? 1 : -1));
    } else {
        return false;
    }
    return true;
}

} // namespace pq
