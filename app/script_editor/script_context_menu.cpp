/*
 * Draws its own context menu over a QPlainTextEdit: four rows, each a widget that paints a rounded
 * ground that lights up under the mouse and runs its edit on a left release. The menu watches the
 * text's viewport and both scroll bars through its event filter. A right press there pops it up,
 * clamped inside the parent; any other press hides it. A row hides the menu before doing its edit.
 * applyTheme hands the colours down to the rows, and the menu paints its own rounded, stroked
 * frame.
 */
#include "app/script_editor/script_context_menu.h"

#include "platform/numeric.h"
#include "ui/interface_scale.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace pq {

// One row: its caption on a rounded ground that lights up under the mouse;
// a left click on it runs its action.
class ScriptContextMenuRow : public QWidget {
public:
    ScriptContextMenuRow(const QString& caption, std::function<void()> action, QWidget* parent)
        : QWidget(parent), action_(std::move(action)), caption_(new QLabel(caption, this))
    {
        setCursor(Qt::PointingHandCursor);
        caption_->setGeometry(12, 0, 148, 28);
        caption_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // The caption lets the mouse through, so hover, press and release reach the row itself.
        caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetDesignFontSize(caption_, 13);
    }

    void setColors(const QColor& normal, const QColor& hover, const QColor& text)
    {
        normal_ = normal;
        hover_ = hover;
        caption_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
        update();
    }
    void setHovered(bool hovered)
    {
        hovered_ = hovered;
        update();
    }

protected:
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release still inside the row runs the action, so dragging off a row does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            action_();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered_ ? hover_ : normal_);
        // The radius grows with the widget's scale: 4 units at scale 1.5 is 6 pixels.
        const double radius = 4 * WidgetScale(this);
        p.drawRoundedRect(rect(), radius, radius);
    }

private:
    std::function<void()> action_;
    QLabel* caption_;
    QColor normal_;
    QColor hover_;
    bool hovered_ = false;
};

ScriptContextMenu::ScriptContextMenu(QPlainTextEdit* memo, QWidget* parent) : QWidget(parent), memo_(memo)
{
    setObjectName(QStringLiteral("scriptContextMenu"));
    setGeometry(QRect(QPoint(0, 0), kDesignSize));
    hide();
    struct Entry {
        const char* name;
        const char* caption;
        void (*edit)(QPlainTextEdit*);
    };
    // Capture-less lambdas turn into plain function pointers, which lets the table be constexpr;
    // each row's lambda copies its entry.
    static constexpr Entry kEntries[kRowCount] = {
        {"cutRow", "Cut", [](QPlainTextEdit* text) { text->cut(); }},
        {"copyRow", "Copy", [](QPlainTextEdit* text) { text->copy(); }},
        {"pasteRow", "Paste", [](QPlainTextEdit* text) { text->paste(); }},
        {"selectAllRow", "Select all", [](QPlainTextEdit* text) { text->selectAll(); }},
    };
    for (int i = 0; i < kRowCount; ++i) {
        const Entry entry = kEntries[i];
        auto* row = new ScriptContextMenuRow(QString::fromLatin1(entry.caption),
                                             [this, entry] {
                                                 // Hidden first, so the menu is gone before the edit
                                                 // runs.
                                                 hide();
                                                 entry.edit(memo_);
                                             },
                                             this);
        row->setObjectName(QString::fromLatin1(entry.name));
        // Rows are 28 high from a margin of 6. The fourth ends at 6 + 3 × 28 + 28 = 118, leaving 6
        // below it within the design height of 124. The width of 160 plus 6 on each side gives the
        // design width of 172.
        row->setGeometry(6, 6 + 28 * i, 160, 28);
        rows_[i] = row;
    }
    // Presses anywhere in the text, its scroll bars included, open or hide
    // this menu; the toolkit's menus never show there.
    memo_->setContextMenuPolicy(Qt::PreventContextMenu);
    memo_->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {memo_->horizontalScrollBar(), memo_->verticalScrollBar()}) {
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        bar->installEventFilter(this);
    }
    applyTheme(false);
}

QWidget* ScriptContextMenu::row(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < kRowCount ? rows_[index] : nullptr;
}

void ScriptContextMenu::popUp(QPoint at)
{
    const QSize room = parentWidget()->size();
    const int margin = platform::Round(2 * WidgetScale(this));
    int x = at.x();
    int y = at.y();
    // For example, a parent 400 wide, a menu 172 wide, a margin of 2 and a press at x 300: 472 >
    // 398, so x becomes 226.
    if (x + width() > room.width() - margin)
        x = room.width() - width() - margin;
    if (y + height() > room.height() - margin)
        y = room.height() - height() - margin;
    // A parent smaller than the menu pins the menu to the parent's top-left corner.
    move(std::max(0, x), std::max(0, y));
    // A row that was lit when the menu last hid would otherwise open lit.
    for (ScriptContextMenuRow* row : rows_)
        row->setHovered(false);
    raise();
    show();
}

void ScriptContextMenu::applyTheme(bool light)
{
    fill_ = QColor::fromRgba(light ? 0xFFFFFFFF : 0xFF314158);
    stroke_ = QColor::fromRgba(light ? 0xFFC8CDD6 : 0xFF42526A);
    const QColor hover = QColor::fromRgba(light ? 0xFFE9EEF6 : 0xFF3D506B);
    const QColor text = QColor::fromRgba(light ? 0xFF1E2A38 : 0xFFE6E8EC);
    for (ScriptContextMenuRow* row : rows_)
        row->setColors(fill_, hover, text);
    update();
}

void ScriptContextMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = WidgetScale(this);
    // The pen is at least one pixel and follows the rounded scale.
    const double pen = std::max(1, platform::Round(scale));
    p.setPen(QPen(stroke_, pen));
    p.setBrush(fill_);
    // Inset by half the pen, so that the whole stroke falls inside the widget.
    const double inset = pen / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6 * scale, 6 * scale);
}

bool ScriptContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press point is mapped from the watched viewport or scroll bar into the parent's
        // coordinates, where the menu lives.
        if (mouse->button() == Qt::RightButton)
            popUp(static_cast<QWidget*>(watched)->mapTo(parentWidget(), mouse->position().toPoint()));
        else
            hide();
    }
    // The event always passes on, so the text and the scroll bars still get their presses.
    return QWidget::eventFilter(watched, event);
}

} // namespace pq
