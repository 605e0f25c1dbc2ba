#include "ui/file_dialog_fit.h"

#include "ui/interface_scale.h"
#include "ui/dialog_room.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace pq {
namespace {

// The side list of places no wider than a quarter of the dialog.
constexpr int kSidebarShare = 4;

QSplitter* PlacesSplitter(QFileDialog& dialog)
{
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!splitter || !sidebar || splitter->count() != 2 || splitter->widget(0) != sidebar)
        return nullptr;
    return splitter;
}

// The side list of places as wide as its entries, within its share.
void FitSidebar(QFileDialog& dialog)
{
    QSplitter* splitter = PlacesSplitter(dialog);
    if (!splitter)
        return;
    const auto* sidebar = static_cast<QAbstractItemView*>(splitter->widget(0));
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int entries = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + Units(8);
    const int width = std::min(entries, total / kSidebarShare);
    if (width > 0)
        splitter->setSizes({width, total - width});
}

// Space after a column's longest entry, so that the next column's text
// does not run on from it.
constexpr int kColumnGap = 8;

// A column as wide as its widest entry and its heading.
int ColumnNeed(const QTreeView& view, int column)
{
    // The tree's own measure, public through its base.
    const QAbstractItemView& items = view;
    return std::max(items.sizeHintForColumn(column) + Units(kColumnGap), view.header()->sectionSizeHint(column));
}

// What the columns ask for together.
int ColumnsNeed(const QTreeView& view)
{
    int need = 0;
    for (int column = 0; column < view.header()->count(); ++column)
        if (!view.header()->isSectionHidden(column))
            need += ColumnNeed(view, column);
    return need;
}

// Widens a shown dialog by what its columns lack, within the room it may
// take, keeping its middle where it was; the list takes the growth.
void WidenForColumns(QFileDialog& dialog, const QTreeView& list)
{
    if (!dialog.isVisible() || list.header()->count() == 0)
        return;
    // Room for a scroll bar too, should the folder fill the list.
    const int bar = list.verticalScrollBar()->isVisible()
                        ? 0
                        : list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    const int lacking = ColumnsNeed(list) + bar - list.viewport()->width();
    const QRect room = DialogRoom(dialog);
    const int width = std::min(dialog.width() + lacking, room.width());
    const int growth = width - dialog.width();
    if (lacking <= 0 || growth <= 0)
        return;
    QSplitter* splitter = PlacesSplitter(dialog);
    const int places = splitter ? splitter->sizes().value(0) : 0;
    QRect place = dialog.geometry();
    place.setWidth(width);
    place.moveLeft(std::clamp(place.left() - growth / 2, room.left(), room.right() + 1 - width));
    dialog.setGeometry(place);
    if (splitter) {
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({places, sizes[0] + sizes[1] - places});
    }
}

// Refits the list after the event that asked for it, once however many
// asked: a folder's listing, a return to a folder, a change of width.
class FileListKeeper : public QObject {
public:
    FileListKeeper(QFileDialog& dialog, QTreeView& list)
        : QObject(&dialog), dialog_(dialog), list_(list), viewport_(list.viewport())
    {
        refit_.setSingleShot(true);
        refit_.setInterval(0);
        connect(&refit_, &QTimer::timeout, this, [this] { fit(std::exchange(widen_, false)); });
        dialog.installEventFilter(this);
        list.viewport()->installEventFilter(this);
        // The model reads each folder on a thread of its own and says when
        // it has listed it; a folder listed before is only entered.
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            connect(model, &QFileSystemModel::directoryLoaded, this, [this] { refitSoon(true); });
        connect(&dialog, &QFileDialog::directoryEntered, this, [this] { refitSoon(true); });
        // Rows that come after either refit the columns, but do not widen
        // the dialog. Nothing here touches the list, which may be going.
        if (QAbstractItemModel* rows = list.model())
            connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { refitSoon(false); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            FitSidebar(dialog_);
            FitFileColumns(list_);
            refitSoon(true);
        } else if (watched == viewport_ && event->type() == QEvent::Resize) {
            refitSoon(false);
        }
        return false;
    }

private:
    void refitSoon(bool widen)
    {
        widen_ = widen_ || widen;
        refit_.start();
    }

    void fit(bool widen)
    {
        // Only a listing widens: a list the user narrowed stays narrow.
        if (widen)
            WidenForColumns(dialog_, list_);
        FitFileColumns(list_);
    }

    QFileDialog& dialog_;
    QTreeView& list_;
    // Compared only: the dialog's events come while its list is going.
    const QObject* const viewport_;
    QTimer refit_;
    bool widen_ = false;
};

} // namespace

void FitFileColumns(QTreeView& view)
{
    QHeaderView* header = view.header();
    const int count = header->count();
    if (count == 0)
        return;
    int others = 0;
    for (int column = 1; column < count; ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int width = ColumnNeed(view, column);
        header->resizeSection(column, width);
        others += width;
    }
    const int names = ColumnNeed(view, 0);
    const int room = view.viewport()->width();
    if (room <= 0) {
        header->resizeSection(0, names);
        return;
    }
    // The size sits beside the name.
    const int beside = count > 1 && !header->isSectionHidden(1) ? header->sectionSize(1) : 0;
    header->resizeSection(0, std::max({room - others, std::min(names, room - beside), 1}));
}

void KeepFileListFitted(QFileDialog& dialog, QTreeView& list)
{
    new FileListKeeper(dialog, list); // owned by the dialog
}

} // namespace pq
