#include "ui/toolkit_dialogs.h"

#include "ui/event_failures.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/widgets/button_room.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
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
// Part of the screen's work area a dialog may take.
constexpr double kScreenShare = 0.9;

// The side list of places no wider than a quarter of the dialog.
constexpr int kSidebarShare = 4;

const QScreen* ScreenOf(const QDialog& dialog)
{
    if (const QWidget* parent = dialog.parentWidget())
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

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

// The side list of places as wide as its entries, within its share.
void FitSidebar(QFileDialog& dialog)
{
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!splitter || !sidebar || splitter->count() != 2 || splitter->widget(0) != sidebar)
        return;
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int entries = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + Units(8);
    const int width = std::min(entries, total / kSidebarShare);
    if (width > 0)
        splitter->setSizes({width, total - width});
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
    WidenButtonsToCaptions(&dialog);
    if (designSize.isEmpty()) {
        new FitAtShow(dialog, [&dialog] { // owned by the dialog
            WidenButtonsToCaptions(&dialog);
            WidenCombosToEntries(dialog);
        });
        return;
    }
    QSize size(Units(designSize.width()), Units(designSize.height()));
    if (const QScreen* screen = ScreenOf(dialog)) {
        const QSize room = screen->availableGeometry().size();
        size = size.boundedTo(QSize(int(room.width() * kScreenShare), int(room.height() * kScreenShare)));
    }
    dialog.resize(size);
}

void FitFileDialog(QFileDialog& dialog)
{
    FitToolkitDialog(dialog, kFileDialogSize);
    // A dialog the platform draws has no list of ours to fit.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    new FitAtShow(dialog, [&dialog, list] { // owned by the dialog
        FitSidebar(dialog);
        FitFileColumns(*list);
    });
    // The model reads each folder on a thread of its own and says when it
    // has listed it.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] { FitFileColumns(*list); });
}

void FitFileColumns(QTreeView& view)
{
    QHeaderView* header = view.header();
    // The tree's own measure, public through its base.
    const QAbstractItemView& items = view;
    const int count = header->count();
    if (count == 0)
        return;
    int others = 0;
    for (int column = 1; column < count; ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int width = std::max(items.sizeHintForColumn(column), header->sectionSizeHint(column));
        header->resizeSection(column, width);
        others += width;
    }
    const int names = std::max(items.sizeHintForColumn(0), header->sectionSizeHint(0));
    const int room = view.viewport()->width();
    if (room <= 0) {
        header->resizeSection(0, names);
        return;
    }
    // The size sits beside the name.
    const int beside = count > 1 && !header->isSectionHidden(1) ? header->sectionSize(1) : 0;
    header->resizeSection(0, std::max({room - others, std::min(names, room - beside), 1}));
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
