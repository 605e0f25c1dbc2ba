#include "caption_fit_checks.h"

#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/shown_caption.h"
#include "ui/widgets/wrapped_caption.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace fitcheck {
namespace {

using pq::Expander;
using pq::IconButton;
using pq::ShownCaptionText;

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

// A measured text may be a pixel wider than its room before it shows cut.
constexpr double kSlack = 1.0;

// A label with a buddy shows "&x" as an underlined x.
QString WithoutMnemonic(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString PlainText(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return label->buddy() ? WithoutMnemonic(text) : text;
}

double WidestLine(const QFontMetricsF& metrics, const QString& text)
{
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

CaptionFit LabelFit(const QLabel* label)
{
    CaptionFit fit;
    if (!label->pixmap().isNull() || label->text().isEmpty())
        return fit;
    fit.text = PlainText(label);
    if (fit.text.trimmed().isEmpty())
        return fit;
    fit.hasCaption = true;
    const QFontMetricsF metrics(label->font());
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    if (label->indent() > 0)
        room.adjust(label->indent(), 0, 0, 0);
    fit.room = room.width();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRectF laid = metrics.boundingRect(QRectF(room), flags, fit.text);
    if (label->wordWrap()) {
        // Wrapped text is cut when its lines need more height than there
        // is, or one word alone is wider than the label.
        fit.width = laid.width();
        fit.fits = laid.height() <= room.height() + metrics.descent() + kSlack
                   && laid.width() <= room.width() + kSlack;
    } else {
        fit.width = WidestLine(metrics, fit.text);
        fit.fits = fit.width <= fit.room + kSlack;
    }
    fit.textArea = laid.toAlignedRect().intersected(room);
    // A marquee keeps the label as wide as its text inside a clipping
    // rectangle as wide as the label was.
    const QWidget* parent = label->parentWidget();
    if (parent && parent->objectName() == QLatin1String("marqueeClip")) {
        fit.scrolls = true;
        fit.room = parent->width();
        fit.textArea = fit.textArea.intersected(QRect(-label->x(), 0, parent->width(), label->height()));
    }
    return fit;
}

// A caption broken into centred lines in `room`: cut when a line is wider
// than the room or the lines need more height than it has.
CaptionFit WrappedFit(const QString& text, const QFont& font, const QRectF& room, qreal wrapWidth)
{
    CaptionFit fit;
    fit.text = text;
    fit.hasCaption = true;
    const QFontMetricsF metrics(font);
    const QStringList lines = pq::WrappedLines(text, font, wrapWidth);
    fit.room = room.width();
    fit.width = WidestLine(metrics, lines.join(QLatin1Char('\n')));
    const double height = lines.size() * metrics.height();
    fit.fits = fit.width <= fit.room + kSlack && height <= room.height() + kSlack;
    const double shown = std::min(fit.width, fit.room);
    fit.textArea = QRectF(room.center().x() - shown / 2, room.center().y() - height / 2, shown, height)
                       .toAlignedRect()
                       .intersected(room.toAlignedRect());
    return fit;
}

CaptionFit DrawnCaptionFit(const QString& caption, const QFont& font, const QRectF& room,
                           std::optional<qreal> offset, bool wrapped = false)
{
    CaptionFit fit;
    fit.text = ShownCaptionText(caption);
    if (fit.text.trimmed().isEmpty())
        return fit;
    if (wrapped && !offset)
        return WrappedFit(fit.text, font, room, room.width());
    fit.hasCaption = true;
    const QFontMetricsF metrics(font);
    fit.room = room.width();
    fit.width = metrics.horizontalAdvance(fit.text);
    fit.fits = fit.width <= fit.room + kSlack;
    fit.scrolls = offset.has_value();
    const double shown = std::min(fit.width, fit.room);
    fit.textArea = QRectF(room.left(), room.center().y() - metrics.height() / 2, shown, metrics.height())
                       .toAlignedRect()
                       .intersected(room.toAlignedRect());
    return fit;
}

// The rectangle the style draws a button's caption (and icon) in: inside
// its border and padding, as a style sheet sets them, and beside a check
// box's mark.
QRect StyledContents(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    return button->style()->subElementRect(element, &option, button) & button->contentsRect();
}

// Push buttons and check boxes: the style's room for the caption.
CaptionFit StyledButtonFit(const QAbstractButton* button)
{
    CaptionFit fit;
    fit.text = ShownCaptionText(button->text());
    if (fit.text.trimmed().isEmpty())
        return fit;
    fit.hasCaption = true;
    if (pq::IsCaptionWrapped(button)) {
        const QRect room = pq::WrappedCaptionRoom(button);
        return WrappedFit(fit.text, button->font(), room, room.width());
    }
    QRect room = StyledContents(button);
    if (!button->icon().isNull())
        room.adjust(button->iconSize().width() + 4, 0, 0, 0);
    const QFontMetricsF metrics(button->font());
    fit.room = room.width();
    fit.width = WidestLine(metrics, fit.text);
    fit.fits = fit.width <= fit.room + kSlack;
    const double shown = std::min(fit.width, fit.room);
    const double left = qobject_cast<const QPushButton*>(button) ? room.center().x() - shown / 2 : room.left();
    fit.textArea = QRectF(left, room.center().y() - metrics.height() / 2, shown, metrics.height())
                       .toAlignedRect()
                       .intersected(room);
    return fit;
}

CaptionFit ComboFit(const QComboBox* combo)
{
    CaptionFit fit;
    fit.text = combo->currentText();
    if (fit.text.trimmed().isEmpty() || combo->isEditable())
        return fit;
    fit.hasCaption = true;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetricsF metrics(combo->font());
    fit.room = room.width();
    fit.width = metrics.horizontalAdvance(fit.text);
    fit.fits = fit.width <= fit.room + kSlack;
    fit.textArea = QRectF(room.left(), room.center().y() - metrics.height() / 2, std::min(fit.width, fit.room),
                          metrics.height())
                       .toAlignedRect()
                       .intersected(room);
    return fit;
}

QString NameOf(const QWidget* w)
{
    QStringList chain;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name = p->objectName();
        chain.prepend(name.isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : name);
        if (p->isWindow())
            break;
    }
    // The last three steps say enough.
    while (chain.size() > 3)
        chain.removeFirst();
    return chain.join(QLatin1Char('/'));
}

// The control a user sees at a point of its window: false when something
// else lies over it there.
bool ShownAt(const QWidget* control, const QPoint& atControl)
{
    QWidget* window = control->window();
    QWidget* hit = window->childAt(control->mapTo(window, atControl));
    if (!hit)
        return control == window;
    return hit == control || control->isAncestorOf(hit) || hit->isAncestorOf(control);
}

// The part of a control's rectangle its ancestors let show, in its own
// coordinates.
QRect VisiblePart(const QWidget* control)
{
    QRect visible = control->rect();
    QPoint offset;
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (parent)
            visible &= parent->rect().translated(-offset);
    }
    return visible;
}

// Inside a scrolling view: what is cut there is read once scrolled to.
bool InScrollingView(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

bool ShownWhole(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (!p->isVisible())
            return false;
        // Faded out entirely (the preview's zoom box until it is hovered):
        // nothing of it shows.
        if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(p->graphicsEffect());
            fade && fade->isEnabled() && fade->opacity() <= 0)
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

// Gives access to how a view's delegate fills an item's style option.
class ItemOptionFiller : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

// An item's option as the view paints it in `row`.
QStyleOptionViewItem ItemOption(const QAbstractItemView* view, const QModelIndex& index, const QRect& row)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = row;
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    ItemOptionFiller().initStyleOption(&option, index);
    return option;
}

// A view that scrolls brings every row into sight (its scroll bar counts
// pixels or rows); one that does not shows what fits. A combo box's list
// shows its entries whole, up to the most it shows at once.
bool ScrollsToEveryRow(const QAbstractItemView* view)
{
    const QScrollBar* bar = view->verticalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false;
    const QWidget* popup = view->window();
    const auto* combo = popup ? qobject_cast<const QComboBox*>(popup->parentWidget()) : nullptr;
    return !combo || combo->count() > combo->maxVisibleItems();
}

// One item of a view: its caption whole in the room its cell leaves for
// text, and standing out.
template <typename ContrastAt>
void CheckItem(QAbstractItemView* view, const QModelIndex& index, QStringList& findings, const ContrastAt& contrastAt)
{
    QWidget* port = view->viewport();
    const QAbstractItemModel* model = view->model();
    const QString text = ShownCaptionText(index.data(Qt::DisplayRole).toString());
    const QRect rowRect = view->visualRect(index);
    // A header view lists its model's rows with no room of their own.
    if (text.trimmed().isEmpty() || rowRect.height() <= 0)
        return;
    // A row whose line of text the view neither shows whole nor can
    // scroll to is cut off (a popup list too short for its entries).
    // The band of its line's glyphs: the line less a pixel each side.
    const int line = std::min(QFontMetrics(view->font()).height(), rowRect.height()) - 2;
    const QRect textBand(port->rect().left(), rowRect.top() + (rowRect.height() - line) / 2, port->rect().width(),
                         line);
    if (!port->rect().contains(textBand) && !ScrollsToEveryRow(view))
        findings << QStringLiteral("%1 item \"%2\": its line %3 px high, %4 px of it shown")
                        .arg(NameOf(view), text)
                        .arg(line)
                        .arg((textBand & port->rect()).height());
    if (!rowRect.intersects(port->rect()))
        return;
    const QStyleOptionViewItem option = ItemOption(view, index, rowRect);
    QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // A row wider than a list that never scrolls sideways is cut at
    // the list's edge.
    if (view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        room = room.intersected(port->rect());
    const QFontMetricsF metrics(option.font);
    const double width = metrics.horizontalAdvance(text);
    if (width > room.width() + kSlack)
        findings << QStringLiteral("%1 item \"%2\": text %3 px in %4 px")
                        .arg(NameOf(view), text)
                        .arg(width, 0, 'f', 1)
                        .arg(room.width());
    if (!model->flags(index).testFlag(Qt::ItemIsEnabled))
        return;
    const double height = std::min<double>(metrics.height(), room.height());
    const QRect textArea =
        QRectF(room.left(), room.center().y() - height / 2, std::min<double>(width + 2, room.width()), height)
            .toAlignedRect();
    contrastAt(port, textArea, text);
}

// The columns of a view that hold text: every shown column of a tree (a
// file list's names, sizes, types and dates), the one column of a list.
QList<int> TextColumns(const QAbstractItemView* view)
{
    if (const auto* list = qobject_cast<const QListView*>(view))
        return {list->modelColumn()};
    const auto* tree = qobject_cast<const QTreeView*>(view);
    if (!tree)
        return {0};
    QList<int> columns;
    for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
        if (!tree->isColumnHidden(column))
            columns << column;
    return columns;
}

// The rows of a list (an effect list, a combo box's popup, a file list):
// each caption must fit the room its row leaves for text and stand out
// from the row. `contrastAt` measures an area of the viewport.
template <typename ContrastAt>
void CheckItems(QAbstractItemView* view, QStringList& findings, const ContrastAt& contrastAt)
{
    const QAbstractItemModel* model = view->model();
    const auto* list = qobject_cast<const QListView*>(view);
    const QList<int> columns = TextColumns(view);
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        if (list && list->isRowHidden(row))
            continue;
        for (const int column : columns)
            CheckItem(view, model->index(row, column, view->rootIndex()), findings, contrastAt);
    }
}

// What a user reads or works: a caption, a field, a list, a slider.
bool IsControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return FitOf(w).hasCaption;
}

bool InMarquee(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return parent && parent->objectName() == QLatin1String("marqueeClip");
}

QString Describe(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QRect InWindow(const QWidget* w, const QRect& r)
{
    return r.translated(w->mapTo(w->window(), QPoint(0, 0)));
}

// What a caption may run into: a control, or a widget that shows the hand
// cursor (a switch the program draws).
bool IsWorked(const QWidget* w)
{
    return IsControl(w) || (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
}

// Where a control shows, in its window: a label its text (its box is
// see-through), any other control its box.
QRect Footprint(const QWidget* w)
{
    QRect area = w->rect();
    if (qobject_cast<const QLabel*>(w))
        if (const CaptionFit fit = FitOf(w); fit.hasCaption)
            area = fit.textArea;
    return InWindow(w, area & VisiblePart(w));
}

// A caption's text over a control beside it: it runs under or over it.
void CheckBesides(const QList<QWidget*>& shown, QStringList& findings)
{
    std::set<std::pair<const QWidget*, const QWidget*>> told;
    for (const QWidget* w : shown) {
        const CaptionFit fit = FitOf(w);
        if (!fit.hasCaption || !w->parentWidget())
            continue;
        const QRect text = InWindow(w, fit.textArea & VisiblePart(w));
        for (const QWidget* other : shown) {
            if (other == w || other->parentWidget() != w->parentWidget() || !IsWorked(other) || told.count({other, w}))
                continue;
            // A line's box reaching a pixel or two over a control below
            // or above it is no text run into it.
            const QRect common = text & Footprint(other);
            if (common.width() < 2 || common.height() * 3 < text.height())
                continue;
            told.insert({w, other});
            findings << QStringLiteral("%1 \"%2\": its text runs %3 px into %4")
                            .arg(NameOf(w), fit.text)
                            .arg(common.width())
                            .arg(NameOf(other));
        }
    }
}

// A view that does not scroll sideways shows nothing beyond its right
// edge: a control lying there has widened what the view holds past the
// view's width.
void CheckViewWidths(const QList<QWidget*>& shown, QStringList& findings)
{
    for (const QWidget* w : shown) {
        if (!IsWorked(w))
            continue;
        // The view that holds it, when the part looked at lies inside one.
        const QScrollArea* view = nullptr;
        for (const QWidget* p = w->parentWidget(); p && !view; p = p->isWindow() ? nullptr : p->parentWidget())
            view = qobject_cast<const QScrollArea*>(p);
        if (!view || !view->viewport()->isAncestorOf(w))
            continue;
        const QScrollBar* bar = view->horizontalScrollBar();
        if (view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum())
            continue;
        const QWidget* port = view->viewport();
        const int beyond = w->mapTo(port, QPoint(w->width(), 0)).x() - port->width();
        if (beyond > 0)
            findings << QStringLiteral("%1: %2 px of it beyond the right edge of %3, %4 px wide")
                            .arg(NameOf(w))
                            .arg(beyond)
                            .arg(NameOf(view))
                            .arg(port->width());
    }
}

// A picture larger than the label that shows it is cut.
void CheckPictures(const QList<QWidget*>& shown, QStringList& findings)
{
    for (const QWidget* w : shown) {
        const auto* label = qobject_cast<const QLabel*>(w);
        if (!label || label->pixmap().isNull() || label->hasScaledContents())
            continue;
        const QSizeF picture = label->pixmap().deviceIndependentSize();
        const QRect room = label->contentsRect();
        if (picture.width() > room.width() + kSlack || picture.height() > room.height() + kSlack)
            findings << QStringLiteral("%1: picture %2x%3 in %4x%5")
                            .arg(NameOf(label))
                            .arg(picture.width(), 0, 'f', 1)
                            .arg(picture.height(), 0, 'f', 1)
                            .arg(room.width())
                            .arg(room.height());
    }
}

double FontPixels(const QWidget* w, const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * w->logicalDpiY() / 72.0;
}

// The size the caption fitting started from, 0 for a control never fitted.
double FittingBase(const QWidget* w)
{
    return w->property("TagFloat").toReal() * pq::WidgetScale(w);
}

bool IsButtonFitted(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QCheckBox*>(w)
           && !qobject_cast<const QRadioButton*>(w);
}

// Whether a caption fits at `size` the room the fitting measures it in: a
// label's width less 2, a button's less 8 (and its icon), another
// control's less 26, and 4 less than the height; a push or icon button
// may break it into lines.
bool FitsAt(const QWidget* w, double size)
{
    QFont font = w->font();
    if (size == std::floor(size))
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size * 72.0 / w->logicalDpiY());
    double width = w->width() - 26;
    if (qobject_cast<const QLabel*>(w))
        width = w->width() - 2;
    else if (const auto* icon = qobject_cast<const IconButton*>(w))
        width = w->width() - 8 - icon->iconPixelSize() - 7;
    else if (IsButtonFitted(w))
        width = w->width() - 8;
    const QString text = FitOf(w).text;
    const double height = w->height() - 4;
    const bool wraps = qobject_cast<const QPushButton*>(w) || qobject_cast<const IconButton*>(w);
    return pq::TextFits(text, font, width, height, false) || (wraps && pq::TextFits(text, font, width, height, true));
}

// A caption the fitting shrank by a pixel or more must need it: at its own
// size it does not fit its control, or a button beside it that shares its
// font does not. A fit made against room the control had not yet (a page
// not laid out) shrinks a caption that fits.
void CheckShrunk(const QList<QWidget*>& shown, QStringList& findings)
{
    const auto needsItsSize = [](const QWidget* w, double size) {
        const double base = FittingBase(w);
        return base > 0 && std::abs(FontPixels(w, w->font()) - size) < 0.01 && !FitsAt(w, base);
    };
    for (const QWidget* w : shown) {
        const double base = FittingBase(w);
        const double size = FontPixels(w, w->font());
        // A font rounded to whole pixels at an interface size is not
        // shrunk.
        if (base <= 0 || size > base - 1 || !FitsAt(w, base))
            continue;
        const bool shared = std::any_of(shown.begin(), shown.end(), [&](const QWidget* other) {
            return other != w && other->parentWidget() == w->parentWidget() && needsItsSize(other, size);
        });
        if (!shared)
            findings << QStringLiteral("%1 \"%2\": shrunk to %3 px though it fits at %4 px")
                            .arg(NameOf(w), FitOf(w).text)
                            .arg(size, 0, 'f', 1)
                            .arg(base, 0, 'f', 1);
    }
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

AreaContrast MeasureContrast(const QImage& shot, const QRect& area)
{
    AreaContrast result;
    const QRect r = area.intersected(shot.rect());
    if (r.isEmpty())
        return result;
    const QImage image = shot.format() == QImage::Format_RGB32 ? shot : shot.convertToFormat(QImage::Format_RGB32);
    // The background is the most common colour, told apart in steps of 8
    // per channel so that a gradient or the grain of artwork counts as one
    // colour; it is the mean of the pixels of that step.
    struct Bin {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    std::unordered_map<QRgb, Bin> bins;
    std::unordered_map<QRgb, int> colours;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb rgb = row[x] | 0xFF000000u;
            ++colours[rgb];
            Bin& bin = bins[rgb & 0xFFF8F8F8u];
            ++bin.count;
            bin.red += qRed(rgb);
            bin.green += qGreen(rgb);
            bin.blue += qBlue(rgb);
        }
    }
    const auto mode = std::max_element(bins.begin(), bins.end(),
                                       [](const auto& a, const auto& b) { return a.second.count < b.second.count; });
    const Bin& bin = mode->second;
    const auto mean = [&bin](qint64 sum) { return int((sum + bin.count / 2) / bin.count); };
    result.background = QColor(mean(bin.red), mean(bin.green), mean(bin.blue));
    result.ratio = 1;
    result.text = result.background;
    for (const auto& [rgb, count] : colours) {
        const double ratio = ContrastRatio(result.background, QColor::fromRgb(rgb));
        if (ratio > result.ratio) {
            result.ratio = ratio;
            result.text = QColor::fromRgb(rgb);
        }
    }
    return result;
}

CaptionFit FitOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return LabelFit(label);
    if (const auto* icon = qobject_cast<const IconButton*>(control))
        return DrawnCaptionFit(icon->text(), icon->font(), icon->captionRect(), icon->captionOffset(),
                               pq::IsCaptionWrapped(icon));
    if (const auto* expander = qobject_cast<const Expander*>(control))
        return DrawnCaptionFit(expander->caption(), expander->font(), expander->captionRect(),
                               expander->captionOffset());
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return StyledButtonFit(button);
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return StyledButtonFit(box);
    if (const auto* radio = qobject_cast<const QRadioButton*>(control))
        return StyledButtonFit(radio);
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return ComboFit(combo);
    return {};
}

QStringList CheckTree(QWidget* top, const QImage& shot)
{
    QStringList findings;
    const double dpr = shot.devicePixelRatio();
    const auto contrastAt = [&](QWidget* w, const QRect& area, const QString& text) {
        // A control switched off may look faint: it is no text to read.
        if (!w->isEnabled() || shot.isNull())
            return;
        const QRect shown = area.intersected(VisiblePart(w));
        if (shown.width() < 2 || shown.height() < 2)
            return;
        // A caption partly scrolled out of its view shows a slice of its
        // line, or none of its strokes.
        if (shown.height() < area.height() && InScrollingView(w))
            return;
        if (!ShownAt(w, shown.center()))
            return;
        const QPoint origin = w->mapTo(top, QPoint(0, 0));
        const QRect inShot = QRectF(QRectF(shown.translated(origin)).topLeft() * dpr,
                                    QRectF(shown.translated(origin)).size() * dpr)
                                 .toAlignedRect();
        const AreaContrast c = MeasureContrast(shot, inShot);
        if (c.ratio < kLeastContrast)
            findings << QStringLiteral("%1 \"%2\": contrast %3:1 (%4 on %5)")
                            .arg(NameOf(w), text)
                            .arg(c.ratio, 0, 'f', 2)
                            .arg(c.text.name(), c.background.name());
    };
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    QList<QWidget*> shown;
    for (QWidget* w : widgets) {
        if (!ShownWhole(w) || (w != top && !top->isAncestorOf(w)) || w->window() != top->window())
            continue;
        shown << w;
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            // A menu makes itself as wide as its entries; each must stand
            // out from its row, the one under the mouse too.
            const int line = menu->fontMetrics().height();
            for (QAction* action : menu->actions()) {
                if (!action->isVisible() || action->isSeparator() || !action->isEnabled())
                    continue;
                // The band the text takes, clear of the row's edges.
                const QRect row = menu->actionGeometry(action);
                const int height = std::min(line, row.height() - 2);
                contrastAt(menu, QRect(row.left() + 2, row.center().y() - height / 2, row.width() - 4, height),
                           action->text());
            }
            continue;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            CheckItems(view, findings, contrastAt);
            continue;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            // Text selected whole (a save dialog's proposed name) is drawn
            // in the selection's colours.
            if (!shown.isEmpty() && edit->selectedText() == shown) {
                const QPalette& colours = edit->palette();
                const QColor text = colours.color(QPalette::HighlightedText);
                const QColor fill = colours.color(QPalette::Highlight);
                if (const double ratio = ContrastRatio(text, fill); ratio < kLeastContrast)
                    findings << QStringLiteral("%1 \"%2\": selected, contrast %3:1 (%4 on %5)")
                                    .arg(NameOf(w), shown)
                                    .arg(ratio, 0, 'f', 2)
                                    .arg(text.name(), fill.name());
            } else if (!shown.isEmpty()) {
                contrastAt(w, edit->contentsRect().adjusted(2, 2, -2, -2), shown);
            }
            continue;
        }
        const CaptionFit fit = FitOf(w);
        if (!fit.hasCaption)
            continue;
        if (!fit.fits && !fit.scrolls)
            findings << QStringLiteral("%1 \"%2\": text %3 px in %4 px")
                            .arg(NameOf(w), fit.text)
                            .arg(fit.width, 0, 'f', 1)
                            .arg(fit.room, 0, 'f', 1);
        contrastAt(w, fit.textArea, fit.text);
    }
    CheckBesides(shown, findings);
    CheckViewWidths(shown, findings);
    CheckPictures(shown, findings);
    CheckShrunk(shown, findings);
    return findings;
}

QStringList CheckPlacement(QWidget* top, const QList<QRect>& screens)
{
    QStringList findings;
    QWidget* window = top->window();
    const QRect frame = window->frameGeometry();
    QRect holding;
    qint64 most = -1;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        if (const qint64 area = qint64(common.width()) * common.height(); area > most) {
            most = area;
            holding = screen;
        }
    }
    if (!holding.contains(frame))
        findings << QStringLiteral("%1: window %2 not inside the screen's %3")
                        .arg(NameOf(window), Describe(frame), Describe(holding));
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        if (w->isWindow() || w->window() != window || !ShownWhole(w) || !IsControl(w) || InScrollingView(w)
            || InMarquee(w))
            continue;
        const QRect shown = VisiblePart(w);
        if (shown != w->rect())
            findings << QStringLiteral("%1: %2 of its %3 shown")
                            .arg(NameOf(w), Describe(shown.translated(w->mapTo(window, QPoint(0, 0)))),
                                 Describe(QRect(w->mapTo(window, QPoint(0, 0)), w->size())));
    }
    return findings;
}

QList<const QWidget*> ShownControls(const QWidget* root)
{
    QList<const QWidget*> shown;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(root));
    for (const QWidget* w : std::as_const(widgets))
        if (!w->isWindow() && ShownWhole(w) && IsControl(w) && !VisiblePart(w).isEmpty())
            shown << w;
    return shown;
}

QStringList CheckFloating(const QWidget* part, const QList<const QWidget*>& leftInView)
{
    QStringList findings;
    const QWidget* window = part->window();
    const QRect place(part->mapTo(window, QPoint(0, 0)), part->size());
    if (!window->rect().contains(place))
        findings << QStringLiteral("%1: %2 not inside the window's %3")
                        .arg(NameOf(part), Describe(place), Describe(window->rect()));
    for (const QWidget* w : leftInView) {
        const QRect shown = VisiblePart(w).translated(w->mapTo(window, QPoint(0, 0)));
        if (!shown.isEmpty() && shown.intersects(place))
            findings << QStringLiteral("%1: %2 covers %3 of %4")
                            .arg(NameOf(part), Describe(place), Describe(shown.intersected(place)), NameOf(w));
    }
    return findings;
}

} // namespace fitcheck
