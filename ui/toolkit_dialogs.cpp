#include "ui/toolkit_dialogs.h"

#include "ui/dialog_room.h"
#include "ui/event_failures.h"
#include "ui/file_dialog_fit.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/widgets/button_room.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <new>
#include <utility>

namespace pq {
namespace {

// The toolkit's small icons at the interface scale.
constexpr int kIconSize = 16;
// A combo box of a dialog sized to its contents as wide as its longest
// entry: the toolkit sizes it by whole-pixel text widths, which a scaled
// style's padding can leave a pixel or two short.
void WidenCombosToEntries(QDialog& dialog)
{
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        if (box->isEditable() || box->count() == 0)
            continue;
        box->ensurePolished();
        // What the style keeps around the text, at an ample width.
        constexpr int kProbe = 1000;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = QRect(0, 0, kProbe, box->sizeHint().height());
        const int frame =
            kProbe - box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        const QFontMetricsF metrics(box->font());
        double widest = 0;
        for (int i = 0; i < box->count(); ++i) {
            const int icon = box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4;
            widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)) + icon);
        }
        const int need = int(std::ceil(widest)) + frame + 2;
        if (box->sizeHint().width() < need)
            box->setMinimumWidth(need);
    }
}

// A completer's list is a window of its own, outside the dialog's style
// sheet: it takes the theme's colours and the dialog's font and icons. It
// is made here, before the first key asks for it, and its rows are all of
// one height (one line, one icon), so a long folder lays out in one pass.
void FitCompleterLists(QDialog& dialog, QSize icon)
{
    const UiPalette& theme = CurrentPalette();
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        const QCompleter* completer = edit->completer();
        if (!completer || completer->completionMode() == QCompleter::InlineCompletion)
            continue;
        QAbstractItemView* list = completer->popup();
        QPalette colours = list->palette();
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            colours.setColor(role, theme.raised);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            colours.setColor(role, theme.text);
        colours.setColor(QPalette::Highlight, theme.accentFill);
        colours.setColor(QPalette::HighlightedText, QColor(Qt::white));
        list->setPalette(colours);
        list->setFont(dialog.font());
        list->setIconSize(icon);
        if (auto* rows = qobject_cast<QListView*>(list))
            rows->setUniformItemSizes(true);
    }
}

// Runs a fit each time a dialog shows: some dialogs fill their lists only
// then (the print dialog its printers).
class FitAtShow : public QObject {
public:
    FitAtShow(QDialog& dialog, std::function<void()> fit) : QObject(&dialog), fit_(std::move(fit))
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show)
            fit_();
        return false;
    }

private:
    std::function<void()> fit_;
};

} // namespace

void FitToolkitDialog(QDialog& dialog, QSize designSize)
{
    dialog.setFont(InterfaceFont(Units(kInterfaceFontSize)));
    const QSize icon(Units(kIconSize), Units(kIconSize));
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
        view->setIconSize(icon);
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        button->setIconSize(icon);
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        box->setIconSize(icon);
    FitCompleterLists(dialog, icon);
    WidenButtonsToCaptions(&dialog);
    if (designSize.isEmpty()) {
        new FitAtShow(dialog, [&dialog] { // owned by the dialog
            WidenButtonsToCaptions(&dialog);
            WidenCombosToEntries(dialog);
        });
        return;
    }
    QSize size(Units(designSize.width()), Units(designSize.height()));
    if (const QRect room = DialogRoom(dialog); !room.isEmpty())
        size = size.boundedTo(room.size());
    dialog.resize(size);
}

void FitFileDialog(QFileDialog& dialog)
{
    FitToolkitDialog(dialog, kFileDialogSize);
    // A dialog the platform draws has no list of ours to fit.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        KeepFileListFitted(dialog, *list);
}

namespace {

// Owns a file dialog while it is made and shown. A failure that unwinds
// through it leaves the dialog to its parent instead: going then, it would
// write its settings without memory, or end a loop the unwinding has left.
class HeldDialog {
public:
    HeldDialog(QWidget* parent, const QString& title, const QString& folder)
        : dialog_(std::make_unique<QFileDialog>(parent, title, folder))
    {
    }
    ~HeldDialog()
    {
        if (std::uncaught_exceptions() > exceptions_ || left_)
            (void)dialog_.release();
    }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    QFileDialog& operator*() const { return *dialog_; }
    void leave() { left_ = true; }

private:
    std::unique_ptr<QFileDialog> dialog_;
    const int exceptions_ = std::uncaught_exceptions();
    bool left_ = false;
};

} // namespace

QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& folder,
                          const std::function<void(QFileDialog& dialog)>& setup)
{
    std::optional<HeldDialog> dialog;
    try {
        dialog.emplace(parent, title, folder);
        if (setup)
            setup(**dialog);
        FitFileDialog(**dialog);
    } catch (const std::bad_alloc&) {
        // The program's own set-up ran short: told, and taken as a cancel.
        if (dialog)
            dialog->leave();
        ShortOfMemory("file dialog");
        return {};
    }
    // A failure from here on is the toolkit's own, and ends the event.
    if ((**dialog).exec() != QDialog::Accepted)
        return {};
    return (**dialog).selectedFiles();
}

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return RunFileDialog(parent, title, folder, [&](QFileDialog& dialog) {
               if (!filter.isEmpty())
                   dialog.setNameFilter(filter);
               dialog.setFileMode(QFileDialog::ExistingFile);
           })
        .value(0);
}

} // namespace pq
