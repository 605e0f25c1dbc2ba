#include "ui/widgets/wrapped_caption.h"

#include "ui/widgets/icon_button.h"
#include "ui/widgets/shown_caption.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace pq {
namespace {

constexpr char kWrappedProperty[] = "captionWrapped";

// Reaches the push button's own filling of its style option.
struct PushButtonOption : QPushButton {
    using QPushButton::initStyleOption;
};

// Draws a push button as its style does, its caption in lines in the room
// it was fitted to: the style centres each line, in the colours of the
// button's state.
class WrappedButtonPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || event->type() != QEvent::Paint)
            return false;
        QStyleOptionButton option;
        (button->*(&PushButtonOption::initStyleOption))(&option);
        const QString caption = option.text;
        QStylePainter painter(button);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect room = WrappedCaptionRoom(button);
        QStringList lines = WrappedLines(ShownCaptionText(caption), button->font(), room.width());
        // The style reads "&" as a mnemonic; the caption shows it as it is.
        for (QString& line : lines)
            line.replace(QLatin1Char('&'), QStringLiteral("&&"));
        option.text = lines.join(QLatin1Char('\n'));
        option.icon = QIcon();
        option.rect = room;
        painter.drawControl(QStyle::CE_PushButtonLabel, option);
        return true;
    }
};

} // namespace

bool SetCaptionWrapped(QAbstractButton* button)
{
    if (!button || IsCaptionWrapped(button))
        return button != nullptr;
    if (qobject_cast<QPushButton*>(button))
        button->installEventFilter(new WrappedButtonPainter(button));
    else if (!qobject_cast<IconButton*>(button))
        return false;
    button->setProperty(kWrappedProperty, true);
    button->update();
    return true;
}

bool IsCaptionWrapped(const QWidget* button)
{
    return button && button->property(kWrappedProperty).toBool();
}

QStringList WrappedLines(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // A line keeps the space it broke at; centred, it would lean left.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

QRect WrappedCaptionRoom(const QAbstractButton* button)
{
    return button->rect().adjusted(4, 2, -4, -2);
}

} // namespace pq
