/*
 * Builds the combine panel: a title, a BlendView, a strip with an amount slider and a mode combo,
 * and Cancel and Apply buttons. The slider and combo set amount_ and mode_, and refreshView pushes
 * both to the view and the percentage label; slider changes reach it through a single-shot timer.
 * apply composites through the view and emits applied; cancel emits cancelled. The finished_ latch
 * lets only the first of them through. An event filter on the panel and its children turns
 * Return/Enter and Escape into apply and cancel.
 */
#include "panels/combine_panel.h"

#include "gfx/filters.h"
#include "panels/blend_view.h"
#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace pq {
namespace {

// The padding around the view's rectangle in the shadow image, and the offset by which paintEvent
// draws it up and left.
constexpr int kShadowReach = 24;

// A soft shadow of a rounded rectangle of the given size, kShadowReach
// pixels wider on every side.
QImage ViewShadow(QSize size)
{
    // A view of 800x600 gives an 848x648 mask. If it cannot be allocated, the shadow is empty and
    // paintEvent skips it.
    QImage mask(size + QSize(2 * kShadowReach, 2 * kShadowReach), gfx::kPixelFormat);
    if (mask.isNull())
        return {};
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Radius 15 matches the panel's own rounded background.
        p.drawRoundedRect(QRectF(QPointF(kShadowReach, kShadowReach), QSizeF(size)), 15, 15);
    }
    const gfx::Image shadow =
        gfx::DropShadow(gfx::Image::adopt(std::move(mask)), 0, 4, 8, 8, QColor(0, 0, 0, 140), true);
    return shadow.isNull() ? QImage() : shadow.toQImage();
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(InterfaceFont(14));
    return label;
}

} // namespace

QSize CombinePanel::sizeHint() const
{
    return {Units(1200), Units(816)};
}

QSize CombinePanel::minimumSizeHint() const
{
    return {Units(640), Units(480)};
}

CombinePanel::CombinePanel(QWidget* parent) : QWidget(parent), amountTimer(this)
{
    setObjectName(QStringLiteral("combinePanel"));
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QString::fromLatin1(
        "QLabel { color: #FFFFFF; background: transparent; }"
        "#controlArea { background: #314158; border-radius: 15px; }"
        "QComboBox { background: #1F2937; color: #FFFFFF; border: 1px solid #545F72; border-radius: 6px;"
        " padding: 3px 10px; combobox-popup: 0; }"
        "QComboBox QAbstractItemView { background: #1F2937; color: #FFFFFF; border: 1px solid #545F72;"
        " selection-background-color: #1D4ED8; selection-color: #FFFFFF; outline: none; }")
        // The slider's unfilled groove shows on the control area.
        + QStringLiteral("QSlider::add-page:horizontal { background: %1; border-radius: 2px; }")
              .arg(gThemeMode == ThemeMode::Light ? QStringLiteral("#CBD3DE") : QStringLiteral("#5A6780"))
        // Laid out smaller than the window where the room is short.
        + ComboBoxArrowStyle());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 6, 30, 20);
    column->setSpacing(0);
    titleLabel = MakeLabel(QStringLiteral("Combine images"), this, "titleLabel");
    titleLabel->setFont(InterfaceFont(18, QFont::DemiBold));
    titleLabel->setFixedHeight(34);
    column->addWidget(titleLabel);
    view = new BlendView(this);
    column->addWidget(view, 1);
    column->addSpacing(16);

    controlArea = new QFrame(this);
    controlArea->setObjectName(QStringLiteral("controlArea"));
    controlArea->setFixedHeight(72);
    auto* controls = new QHBoxLayout(controlArea);
    controls->setContentsMargins(24, 0, 24, 0);
    controls->setSpacing(14);
    blendAmountLabel = MakeLabel(QStringLiteral("Blend amount"), controlArea, "blendAmountLabel");
    blendAmountSlider = new QSlider(Qt::Horizontal, controlArea);
    blendAmountSlider->setObjectName(QStringLiteral("blendAmountSlider"));
    blendAmountSlider->setRange(0, 100);
    // 50 matches amount_'s start of 0.5 and the "50%" label.
    blendAmountSlider->setValue(50);
    blendAmountSlider->setCursor(Qt::PointingHandCursor);
    amountLabel = MakeLabel(QStringLiteral("50%"), controlArea, "amountLabel");
    // A fixed width keeps the slider from shifting as the text grows from "5%" to "100%".
    amountLabel->setFixedWidth(48);
    amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    blendModeLabel = MakeLabel(QStringLiteral("Blend mode"), controlArea, "blendModeLabel");
    blendModeBox = new QComboBox(controlArea);
    blendModeBox->setObjectName(QStringLiteral("blendModeBox"));
    blendModeBox->setFont(InterfaceFont(14));
    blendModeBox->setMinimumWidth(170);
    blendModeBox->setCursor(Qt::PointingHandCursor);
    controls->addWidget(blendAmountLabel);
    controls->addWidget(blendAmountSlider, 1);
    controls->addWidget(amountLabel);
    controls->addSpacing(30);
    controls->addWidget(blendModeLabel);
    controls->addWidget(blendModeBox);
    column->addWidget(controlArea);
    column->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setProperty("role", "ghost");
    applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setProperty("role", "primary");
    for (QPushButton* button : {cancelButton, applyButton}) {
        button->setFont(InterfaceFont(14, QFont::Medium));
        button->setFixedSize(130, 40);
        button->setCursor(Qt::PointingHandCursor);
        // Off so that Enter reaches the event filter rather than a default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    amountTimer.setSingleShot(true);
    // The first change waits 1000 ms. After any drag, the interval is 250 ms for the changes that
    // follow.
    amountTimer.setInterval(kFirstAmountDelayMs);
    connect(blendAmountSlider, &QSlider::sliderMoved, this, [this](int value) {
        amountTimer.setInterval(kDraggedAmountDelayMs);
        // While dragging, the label follows at once; the view waits for the timer.
        amountLabel->setText(QStringLiteral("%1%").arg(value));
    });
    // Each change restarts the timer, so a burst of changes gives one refresh after the last one.
    connect(blendAmountSlider, &QSlider::valueChanged, this, [this] { amountTimer.start(); });
    connect(&amountTimer, &QTimer::timeout, this, [this] {
        // Slider 0..100 maps to 0..1: 73 gives 0.73.
        amount_ = float(blendAmountSlider->value()) / 100.0f;
        refreshView();
    });
    connect(blendModeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The table's order must match the items added in setImages. An index outside 0..3 keeps
        // the current mode but still refreshes.
        static constexpr gfx::CombineMode kModes[] = {gfx::CombineMode::Normal, gfx::CombineMode::Multiply,
                                                     gfx::CombineMode::Darken, gfx::CombineMode::Lighten};
        if (index >= 0 && index < 4)
            mode_ = kModes[index];
        refreshView();
    });
    connect(applyButton, &QPushButton::clicked, this, &CombinePanel::apply);
    connect(cancelButton, &QPushButton::clicked, this, &CombinePanel::cancel);

    // Enter and Esc are the panel's before the focused control's.
    installEventFilter(this);
    // Only children that exist at this point are filtered.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CombinePanel::setImages(const gfx::Image& base, const gfx::Image& blend)
{
    // The state is reset first. The blockers keep the slider's timer and the mode handler from
    // firing during the refill, so a single refreshView follows.
    amount_ = 0.5f;
    mode_ = gfx::CombineMode::Normal;
    view->setImages(base, blend);
    {
        const QSignalBlocker sliderBlocker(blendAmountSlider);
        const QSignalBlocker modeBlocker(blendModeBox);
        blendAmountSlider->setValue(50);
        // The items are re-added at each call, translated anew.
        blendModeBox->clear();
        for (const char* mode : {"Normal", "Multiply", "Darken", "Lighten"})
            blendModeBox->addItem(Translate(QString::fromLatin1(mode)));
        blendModeBox->setCurrentIndex(0);
    }
    refreshView();
}

void CombinePanel::refreshView()
{
    view->setBlend(mode_, amount_);
    // The label comes from amount_, rounded: 0.5 shows "50%". This also replaces the text set
    // while dragging once the timer fires.
    amountLabel->setText(QStringLiteral("%1%").arg(platform::Round(double(amount_) * 100.0)));
}

void CombinePanel::apply()
{
    if (finished_)
        return;
    const gfx::Image result = view->composite();
    // A null composite leaves the panel open and unfinished, so Apply can be tried again.
    if (result.isNull())
        return;
    finished_ = true;
    emit applied(result);
}

void CombinePanel::cancel()
{
    if (finished_)
        return;
    finished_ = true;
    emit cancelled();
}

bool CombinePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            apply();
            // The key is consumed, so the focused control does not also act on it.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CombinePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ThemedColor(0xFF111827)));
    p.drawRoundedRect(QRectF(rect()), 15, 15);
    // The shadow is rebuilt only when the view's size changes. viewShadowSize_ starts invalid, so
    // the first paint builds it.
    if (viewShadowSize_ != view->size()) {
        viewShadowSize_ = view->size();
        viewShadow_ = ViewShadow(viewShadowSize_);
    }
    if (!viewShadow_.isNull())
        p.drawImage(view->pos() - QPoint(kShadowReach, kShadowReach), viewShadow_);
}

} // namespace pq
