/*
 * Shows a floating card that offers a newer version: showVersions fills in a translated message,
 * colours the text from the current palette, then shows and raises the card. Cancel only hides it,
 * while Visit hides it and emits visitClicked for the caller to act on. The card hides itself at
 * construction, and paintEvent draws its rounded background under a drop shadow.
 */
#include "app/update_box.h"

#include "ui/debug_log.h"
#include "ui/language_lists.h"
#include "ui/theme_style.h"
#include "ui/translate.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pq {
namespace {

QString FillIn(const char* key, const QString& value)
{
    QString text = Translate(QString::fromLatin1(key));
    // Every "%s" in the translated text is replaced, not just the first.
    text.replace(QStringLiteral("%s"), value);
    return text;
}

} // namespace

UpdateBox::UpdateBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("updateBox"));
    setFixedSize(369, 210);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 120));
    setGraphicsEffect(shadow);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("updateText"));
    text_->setGeometry(24, 22, 321, 129);
    text_->setFont(InterfaceFont(14));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cancelButton_ = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    cancelButton_->setObjectName(QStringLiteral("cancelUpdateButton"));
    cancelButton_->setProperty("role", "ghost");
    // The button names the host without its first four characters.
    visitButton_ = new QPushButton(QStringLiteral("Visit ") + QString::fromLatin1(kWebHostName).mid(4), this);
    visitButton_->setObjectName(QStringLiteral("visitWebsiteButton"));
    visitButton_->setProperty("role", "primary");
    // The 190 x 36 Visit button sits 24 from the right and 18 from the bottom: x 155, y 156;
    // Cancel sits 10 units to its left at x 35.
    visitButton_->setGeometry(369 - 24 - 190, 210 - 18 - 36, 190, 36);
    cancelButton_->setGeometry(visitButton_->x() - 10 - 110, visitButton_->y(), 110, 36);
    for (QPushButton* b : {cancelButton_, visitButton_}) {
        b->setFont(InterfaceFont(13, QFont::Medium));
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(cancelButton_, &QPushButton::clicked, this, &QWidget::hide);
    connect(visitButton_, &QPushButton::clicked, this, [this] {
        hide();
        emit visitClicked();
    });
    hide();
}

QString UpdateBox::Message(const QString& remote, const QString& local)
{
    // The label is plain text, so the \r\n pairs are its line breaks; a blank line sets the
    // question apart.
    return FillIn("Version %s is available.", remote) + QStringLiteral("\r\n")
           + FillIn("You are currently using %s.", local) + QStringLiteral("\r\n\r\n")
           + Translate(QStringLiteral("Would you like to visit ") + QString::fromLatin1(kWebHostName)
                       + QStringLiteral(" to download it?"));
}

void UpdateBox::showVersions(const QString& remote, const QString& local)
{
    text_->setText(Message(remote, local));
    // The colour is set on every show so that a theme change since the last show is picked up.
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(CurrentPalette().textStrong)));
    show();
    raise();
}

void UpdateBox::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = CurrentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.border, 1));
    p.setBrush(palette.card);
    // The half-unit inset puts the 1-unit border on pixel centres so that it is not clipped at the
    // card's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace pq
