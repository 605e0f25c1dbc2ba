#include "ui/message_box.h"

#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pq {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text, bool question)
{
    // No picture beside the text, a question's "?" neither.
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Pastelloquin"), text,
                                             question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setFont(InterfaceFont(Units(14)));
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(InterfaceFont(Units(15)));
        // Room for the longest line up to a width the box does not pass;
        // only a longer line wraps.
        const QFontMetricsF metrics(label->font());
        double widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        label->setMinimumWidth(std::clamp(int(std::ceil(widest)) + 2, Units(kMessageBoxWidth), Units(kMessageBoxMaxWidth)));
        label->setWordWrap(true);
    }
    const QMessageBox::StandardButton primary = question ? QMessageBox::Yes : QMessageBox::Ok;
    // The toolkit's own captions are English; the interface language's are used.
    for (const auto& [which, caption] : {std::pair{QMessageBox::Yes, "Yes"}, std::pair{QMessageBox::No, "No"},
                                         std::pair{QMessageBox::Ok, "OK"}})
        if (QAbstractButton* button = box->button(which))
            button->setText(Translate(QString::fromLatin1(caption)));
    for (QAbstractButton* button : box->buttons()) {
        const bool isPrimary = box->standardButton(button) == primary;
        button->setProperty("role", isPrimary ? "primary" : "ghost");
        button->setMinimumSize(Units(96), Units(32));
        button->setFont(InterfaceFont(Units(14)));
        button->setCursor(Qt::PointingHandCursor);
        // The style's stock icons (a tick, a cross) are not the program's:
        // its buttons are captions alone.
        button->setIcon(QIcon());
    }
    if (QLayout* layout = box->layout())
        layout->setContentsMargins(Units(24), Units(20), Units(24), Units(18));
    // Its own sheet: a box without a parent, or over a window whose sheet
    // is older than the theme, still shows the current theme.
    SetDesignStyleSheet(box.get(), ThemeStyleSheet(ThemeStyleResourceName()) +
                                       QStringLiteral("QMessageBox { background: %1; }")
                                           .arg(CssColor(CurrentPalette().raised)));
    // A question defaults to No, so that Enter never discards by accident.
    box->setDefaultButton(question ? QMessageBox::No : QMessageBox::Ok);
    return box;
}

bool AskYesNoBox(QWidget* parent, const QString& text)
{
    return MakeMessageBox(parent, text, true)->exec() == QMessageBox::Yes;
}

void ShowMessageBox(QWidget* parent, const QString& text)
{
    MakeMessageBox(parent, text, false)->exec();
}

} // namespace pq
