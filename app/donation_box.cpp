/*
 * Builds and runs the donation box: a fixed 488×486 card with a shadow, an icon and title, a
 * plain-text letter, a buy button, a cancel button and a close button, all placed by absolute
 * geometry. It starts hidden. open fills the letter, caption and colours from the language and
 * theme in force, then shows the box and emits opened. buy and cancel hide it and emit closed; buy
 * emits buyClicked before that. Each button's click reaches them through GuardedCall.
 */
#include "app/donation_box.h"

#include "ui/debug_log.h"
#include "ui/off_list_texts.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pq {
namespace {

constexpr int kWidth = 488;
constexpr int kHeight = 486;

// The button's caption, without the blanks that once made room for its icon.
QString BuyCaption()
{
    // Leading ordinary and no-break spaces are both skipped, so a translation that keeps the
    // blanks in either form still gives a bare caption; with two blanks before the first word, i
    // stops at 2 and mid(2) is returned.
    QString caption = Translate(QStringLiteral("         Buy me a coffee"));
    qsizetype i = 0;
    while (i < caption.size() && (caption.at(i) == QLatin1Char(' ') || caption.at(i) == QChar(0x00A0)))
        ++i;
    return caption.mid(i);
}

} // namespace

DonationBox::DonationBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("donationBox"));
    setFixedSize(kWidth, kHeight);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 130));
    setGraphicsEffect(shadow);

    icon_ = new QLabel(this);
    icon_->setGeometry(32, 30, 28, 28);
    title_ = new QLabel(Translate(QStringLiteral("How about a coffee?")), this);
    title_->setObjectName(QStringLiteral("donationTitle"));
    title_->setFont(InterfaceFont(20, QFont::DemiBold));
    // Widths follow from the fixed size. The title runs from x 72 to 64 short of the right edge
    // (width 352), and the close button sits 16 from the top right (x 438).
    title_->setGeometry(72, 28, kWidth - 72 - 64, 32);
    closeButton_ = new IconButton(QStringLiteral("winclose"), this);
    closeButton_->setObjectName(QStringLiteral("donationCloseButton"));
    closeButton_->setGeometry(kWidth - 16 - 34, 16, 34, 34);
    closeButton_->setIconPixelSize(16);
    closeButton_->setToolTip(TranslateHint(QStringLiteral("Close")));
    // White on red under the mouse in both themes.
    const QColor red(0xFF, 0x00, 0x00);
    closeButton_->setIconColor(QColor(0xFF, 0xFF, 0xFF));
    closeButton_->setHoverFill(ModeColor{red, red});
    closeButton_->setHoverColor(ModeColor{Qt::white, Qt::white});

    letter_ = new QLabel(this);
    letter_->setObjectName(QStringLiteral("donationLetter"));
    // The letter fills the card between 32-pixel margins (width 424) and leaves the bottom row
    // free for the buttons.
    letter_->setGeometry(32, 80, kWidth - 64, 300);
    letter_->setFont(InterfaceFont(14));
    letter_->setWordWrap(true);
    // Plain text, so characters in the letter or its translation are never read as markup.
    letter_->setTextFormat(Qt::PlainText);
    letter_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    buyButton_ = new IconButton(QStringLiteral("coffee"), this);
    buyButton_->setObjectName(QStringLiteral("buyCoffeeButton"));
    buyButton_->setText(BuyCaption());
    buyButton_->setCaptionFont(InterfaceFont(16, QFont::DemiBold));
    buyButton_->setIconPixelSize(20);
    buyButton_->setRadius(12);
    // Buy and Cancel share one row 32 above the bottom edge (y 408); Cancel is right-aligned at x
    // 316 and takes its y from the buy button.
    buyButton_->setGeometry(32, kHeight - 32 - 46, 230, 46);
    buyButton_->setFocusPolicy(Qt::StrongFocus);
    cancelButton_ = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    cancelButton_->setObjectName(QStringLiteral("cancelCoffeeButton"));
    cancelButton_->setProperty("role", "ghost");
    cancelButton_->setFont(InterfaceFont(14, QFont::Medium));
    cancelButton_->setCursor(Qt::PointingHandCursor);
    cancelButton_->setGeometry(kWidth - 32 - 140, buyButton_->y(), 140, 46);

    // Wraps a member handler so that a click runs it inside GuardedCall under the given context
    // name; all three buttons are connected this way.
    const auto guarded = [this](const char* context, void (DonationBox::*handler)()) {
        return [this, context, handler] { GuardedCall(context, [this, handler] { (this->*handler)(); }); };
    };
    connect(buyButton_, &QAbstractButton::clicked, this, guarded("buyCoffee", &DonationBox::buy));
    connect(cancelButton_, &QPushButton::clicked, this, guarded("cancelCoffee", &DonationBox::cancel));
    connect(closeButton_, &QAbstractButton::clicked, this, guarded("closeCoffee", &DonationBox::cancel));
    // Hidden until open is called.
    hide();
}

QString DonationBox::Letter()
{
    return QString::fromUtf8(kDonationLetter);
}

// Letter, caption and colours are set on every open rather than once, so the box shows the
// language and theme in force at the moment it opens.
void DonationBox::open()
{
    const UiPalette& palette = CurrentPalette();
    letter_->setText(Translate(Letter()));
    // The caption is kept without the blanks of its key, so the language
    // switch's walk finds no translation for it: it is set here, in the
    // language of the moment.
    buyButton_->setText(BuyCaption());
    letter_->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(palette.text)));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(palette.textStrong)));
    SetIconLabel(icon_, QStringLiteral("coffee"), QColor(0xFD, 0xBA, 0x74), 28);
    // White on the accent blue in both themes.
    buyButton_->setThemed(false);
    buyButton_->setRestFill(DarkPalette().accentFill);
    buyButton_->setHoverFill(DarkPalette().accentFillHover);
    buyButton_->setIconColor(QColor(0xFF, 0xFF, 0xFF));
    buyButton_->setHoverColor(QColor(0xFF, 0xFF, 0xFF));
    show();
    raise();
    buyButton_->setFocus();
    emit opened();
}

void DonationBox::buy()
{
    // The box is hidden before the signals, so their receivers already see it closed; buyClicked
    // always comes before closed.
    hide();
    emit buyClicked();
    emit closed();
}

void DonationBox::cancel()
{
    hide();
    emit closed();
}

void DonationBox::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = CurrentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.border, 1));
    p.setBrush(palette.card);
    // The half-pixel inset puts the one-pixel border on pixel centres, so it is not clipped at the
    // frame's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

} // namespace pq
