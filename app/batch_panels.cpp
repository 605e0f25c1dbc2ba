#include "app/batch_panels.h"

#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/translate.h"
#include "ui/widgets/panel_close_button.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pq {
namespace {

constexpr QRgb kPanelColor = 0xFF314158;
// A step lighter than 9CA3AF, which gave 4.1:1 on the panel; the light
// theme maps it to its secondary text.
constexpr QRgb kHintColor = 0xFFBCC2CB;

QString ColorName(QRgb color)
{
    return QColor::fromRgba(color).name(qAlpha(color) == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// A sharp shadow on an outlined button would copy its caption 3 units
// off; only the plates have one.
void AddShadow(QWidget* widget, double blur)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(blur);
    shadow->setColor(QColor(0, 0, 0, 128));
    widget->setGraphicsEffect(shadow);
}

// The panel plate both batch panels stand on, in the designed (dark)
// colours: the light theme's walk recolours it. The lengths of the
// window's buttons and combo boxes are repeated here: a panel laid out
// smaller than the window scales its own sheet, not the window's. The
// buttons are of fixed height and centre their captions: padding above
// and below would only cut a small caption's descenders.
void StylePlate(QWidget* plate, const char* name)
{
    plate->setObjectName(QString::fromLatin1(name));
    plate->setAttribute(Qt::WA_StyledBackground);
    plate->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 15px; }"
                                        "QLabel { background: transparent; }"
                                        "QPushButton { padding: 0px 14px; border-radius: 10px; }")
                             .arg(QString::fromLatin1(name), ColorName(kPanelColor))
                         + ComboBoxArrowStyle());
    AddShadow(plate, 8);
}

// A button at least `width` wide and `height` high that grows with a longer
// caption. Its font is its own, so that it follows the panel's scale where
// the panel is laid out smaller than the window.
QPushButton* MakeButton(const QString& text, const char* role, QWidget* parent, int width, int height)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(InterfaceFont(kInterfaceFontSize));
    button->setProperty("role", QString::fromLatin1(role));
    button->setMinimumWidth(width);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* MakeLabel(const QString& text, int size, QRgb color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(InterfaceFont(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ColorName(color)));
    return label;
}

// A row holding `widgets` side by side, centred.
QHBoxLayout* CentredRow(std::initializer_list<QWidget*> widgets, int spacing = 0)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addStretch(1);
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

} // namespace

BatchStartPanel::BatchStartPanel(QWidget* parent) : QWidget(parent)
{
    StylePlate(this, "batchStartPanel");
    resize(kDesignWidth, kDesignHeight);
    closeButton = new PanelCloseButton(this);
    closeButton->setObjectName(QStringLiteral("batchCloseButton"));
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setHoverFill(QColor(0xE8, 0x11, 0x23));
    // Kept at the top right however wide the panel is.
    SetPlacedByParent(closeButton);

    // The texts wrap where the panel is narrower than designed.
    messageLabel = MakeLabel({}, 14, 0xFFFFFFFF, this);
    messageLabel->setObjectName(QStringLiteral("batchMessageLabel"));
    messageLabel->setWordWrap(true);
    // Room above and below its lines: a message wrapped onto more lines
    // than the designed height holds keeps clear of the buttons.
    messageLabel->setStyleSheet(messageLabel->styleSheet() + QStringLiteral(" padding: 6px 0px;"));
    messageLabel->setMinimumHeight(50);
    cancelButton = MakeButton(QStringLiteral("Cancel batch"), "ghost", this, 200, 33);
    cancelButton->setObjectName(QStringLiteral("batchCancelPreButton"));
    startButton = MakeButton(QStringLiteral("Start batch"), "primary", this, 200, 33);
    startButton->setObjectName(QStringLiteral("batchStartButton"));
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #40FFFFFF;"));
    auto* scriptHint = MakeLabel(QStringLiteral("Advanced: run a script instead of the current effect"), 11, kHintColor, this);
    scriptHint->setAlignment(Qt::AlignCenter);
    scriptHint->setWordWrap(true);
    scriptHint->setMinimumHeight(18);
    loadScriptButton = MakeButton(QStringLiteral("Load script..."), "ghost", this, 200, 28);
    loadScriptButton->setObjectName(QStringLiteral("batchLoadScriptButton"));
    auto* comboHint = MakeLabel(QStringLiteral("...or pick an embedded script:"), 11, kHintColor, this);
    comboHint->setAlignment(Qt::AlignCenter);
    comboHint->setWordWrap(true);
    comboHint->setMinimumHeight(16);
    scriptCombo = new QComboBox(this);
    scriptCombo->setObjectName(QStringLiteral("batchScriptCombo"));
    scriptCombo->setFixedSize(300, 26);
    scriptCombo->setFont(InterfaceFont(kInterfaceFontSize));
    scriptCombo->setCursor(Qt::PointingHandCursor);
    // The list's entries in the panel's colours, readable in both themes.
    scriptCombo->setStyleSheet(QStringLiteral("QComboBox, QComboBox QAbstractItemView { background: %1; color: %2; }"
                                              "QComboBox { border: 1px solid #545F72; border-radius: 6px;"
                                              " padding: 0px 6px; }"
                                              "QComboBox QAbstractItemView { selection-background-color: #2563EB; }")
                                   .arg(ColorName(0xFF1F2937), ColorName(0xFFFFFFFF)));

    // Rows from the top; a longer caption widens its button, up to the
    // panel's width.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 26, 20, 20);
    column->setSpacing(0);
    auto* message = new QHBoxLayout;
    message->setContentsMargins(25, 0, 25, 0);
    message->addWidget(messageLabel);
    column->addLayout(message);
    column->addSpacing(4);
    column->addLayout(CentredRow({cancelButton, startButton}, 20));
    column->addSpacing(22);
    auto* rule = new QHBoxLayout;
    rule->setContentsMargins(20, 0, 20, 0);
    rule->addWidget(line);
    column->addLayout(rule);
    column->addSpacing(12);
    column->addWidget(scriptHint);
    column->addSpacing(7);
    column->addLayout(CentredRow({loadScriptButton}));
    column->addSpacing(8);
    column->addWidget(comboHint);
    column->addSpacing(5);
    column->addLayout(CentredRow({scriptCombo}));
    column->addStretch(1);
    hide();
}

void BatchStartPanel::placeIn(const QRect& room)
{
    // At the interface size first; smaller only while its least size does
    // not fit the room, and never below three quarters of the designed
    // size, where it would no longer be read: a room narrower than that
    // is overlapped.
    const double least = std::min(InterfaceScale(), kLeastScale);
    double scale = InterfaceScale();
    QSize size;
    for (int attempt = 0; attempt < 4; ++attempt) {
        ScaleWidgetTree(this, scale);
        size = sizeIn(room.width());
        if ((size.width() <= room.width() && size.height() <= room.height()) || scale <= least)
            break;
        const double ratio = std::min(double(room.width()) / size.width(), double(room.height()) / size.height());
        scale = std::max(least, scale * ratio * 0.99);
    }
    setGeometry(room.x() + (room.width() - size.width()) / 2, room.y() + std::max(0, (room.height() - size.height()) / 2),
                size.width(), size.height());
}

QSize BatchStartPanel::sizeIn(int roomWidth) const
{
    const double scale = WidgetScale(this);
    const QSize least = layout()->totalMinimumSize();
    const int width = std::max(least.width(), std::min(platform::Round(kDesignWidth * scale), roomWidth));
    const int height = std::max({platform::Round(kDesignHeight * scale), least.height(),
                                 layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : 0});
    return QSize(width, height);
}

void BatchStartPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double scale = WidgetScale(this);
    const int side = platform::Round(PanelCloseButton::kDesignSide * scale);
    const int inset = platform::Round(10 * scale);
    closeButton->setGeometry(width() - side - inset, inset, side, side);
}

BatchOverlay::BatchOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("batchOverlay"));
    panel = new QWidget(this);
    StylePlate(panel, "batchOverlayPanel");
    panel->setFixedSize(500, 130);
    progressLabel = MakeLabel({}, 16, 0xFFFFFFFF, panel);
    progressLabel->setObjectName(QStringLiteral("batchProgressLabel"));
    progressLabel->setAlignment(Qt::AlignCenter);
    progressLabel->setFixedHeight(30);
    noticeLabel = MakeLabel({}, 11, 0xFFFCA5A5, panel);
    noticeLabel->setObjectName(QStringLiteral("batchNoticeLabel"));
    noticeLabel->setAlignment(Qt::AlignCenter);
    noticeLabel->setFixedHeight(18);
    // The notice is shortened to the room it has; it never widens the panel.
    noticeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    cancelButton = MakeButton(QStringLiteral("Cancel batch"), "ghost", panel, 200, 33);
    cancelButton->setObjectName(QStringLiteral("batchCancelButton"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 25, 10, 22);
    column->setSpacing(0);
    column->addWidget(progressLabel);
    column->addWidget(noticeLabel);
    column->addSpacing(2);
    column->addLayout(CentredRow({cancelButton}));
    column->addStretch(1);
    hide();
}

void BatchOverlay::showNotice(const QString& text)
{
    noticeText_ = text;
    SetLiteralHint(noticeLabel, text);
    noticeLabel->setText(noticeLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, noticeLabel->width()));
}

void BatchOverlay::fitToParent()
{
    if (QWidget* owner = parentWidget())
        setGeometry(owner->rect());
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
}

void BatchOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

// Clicks outside the panel stop here.
void BatchOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void BatchOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BatchOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void BatchOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace pq
