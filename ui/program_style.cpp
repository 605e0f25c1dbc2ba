/*
 * A proxy style that hands every request to its base style, except the stock pictures of dialog
 * buttons and message boxes, which it holds back. styleHint tells button boxes to show no icons,
 * and standardIcon and standardPixmap return empty results for each picture IsStockDialogIcon
 * lists.
 */
#include "ui/program_style.h"

#include <QIcon>
#include <QPixmap>

namespace pq {

namespace {

// True for the four message-box pictures and the dialog-button pictures below; every other value,
// such as a tool-button or file icon, is false and reaches the base style.
bool IsStockDialogIcon(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_MessageBoxInformation:
    case QStyle::SP_MessageBoxWarning:
    case QStyle::SP_MessageBoxCritical:
    case QStyle::SP_MessageBoxQuestion:
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogCancelButton:
    case QStyle::SP_DialogHelpButton:
    case QStyle::SP_DialogOpenButton:
    case QStyle::SP_DialogSaveButton:
    case QStyle::SP_DialogCloseButton:
    case QStyle::SP_DialogApplyButton:
    case QStyle::SP_DialogResetButton:
    case QStyle::SP_DialogDiscardButton:
    case QStyle::SP_DialogYesButton:
    case QStyle::SP_DialogNoButton:
    case QStyle::SP_DialogSaveAllButton:
    case QStyle::SP_DialogAbortButton:
    case QStyle::SP_DialogRetryButton:
    case QStyle::SP_DialogIgnoreButton:
    case QStyle::SP_RestoreDefaultsButton:
        return true;
    default:
        return false;
    }
}

} // namespace

ProgramStyle::ProgramStyle(QStyle* base) : QProxyStyle(base) {}

ProgramStyle::ProgramStyle(const QString& key) : QProxyStyle(key) {}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* answer) const
{
    // Zero turns the hint off, so a button box lays out its buttons as text only.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
}

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An empty icon, so a widget that asks for one anyway draws nothing.
    if (IsStockDialogIcon(icon))
        return {};
    return QProxyStyle::standardIcon(icon, option, widget);
}

QPixmap ProgramStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (IsStockDialogIcon(icon))
        return {};
    return QProxyStyle::standardPixmap(icon, option, widget);
}

} // namespace pq
