/*
 * Builds the floating "Add text" window and the sliding shadow switch it uses. The constructor
 * lays every control out at fixed positions in a fixed-size frame and turns user actions into the
 * window's signals. Setters such as setTextColor and setSize update the controls with signals
 * blocked, while takePanelColor and takeSize emit only when a value really differs, so the text
 * tool can push settings in without hearing them echoed back. Two timers drive state shared with
 * the rest of the window: the colour timer polls the cursor to keep or close the colour popup, and
 * the pulse timer fades the bar under the colour button in and out. Dragging the frame's
 * background with the left button moves the whole window, faded while it moves.
 */
#include "workspace/text_window.h"

#include "gfx/text_image.h"
#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/translate.h"
#include "ui/widgets/color_panel.h"
#include "ui/widgets/panel_close_button.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>

namespace pq {
namespace {

// ARGB colours that paintEvent uses for the switch's track when on, its track when off, and its
// thumb when off; the thumb is white when on.
constexpr QRgb kTrackOn = 0xFF61B9D2;
constexpr QRgb kTrackOff = 0x2EFFFFFF;
constexpr QRgb kThumbOff = 0xFF808080;

// A caption in the interface font, so that it follows the interface size;
// the window sizes it to its text each time it shows.
QLabel* Caption(const char* text, QWidget* parent, int x, int y, int pixelSize = 15,
                QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(Translate(QString::fromUtf8(text)), parent);
    // showEvent finds captions by this object name among the window's direct children to resize
    // them, so a caption without it would keep its first size.
    label->setObjectName(QStringLiteral("textWindowCaption"));
    label->move(x, y);
    label->setFont(InterfaceFont(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->adjustSize();
    return label;
}

// A 28 by 28 square button at (x, y) in window coordinates, used for the size steps, bold, italic
// and colour buttons.
QToolButton* IconButton(const QString& text, QWidget* parent, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setGeometry(x, y, 28, 28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The window's controls in the designed colours; the theme walk maps them
// for the light theme.
const char* const kWindowStyle =
    "#textWindow { background: #2D3B51; border-radius: 15px; }"
    "QToolButton { background: #374151; color: #F3F4F6; border: 1px solid #4B5563; border-radius: 6px; }"
    "QToolButton:hover { background: #4B5563; }"
    "QToolButton:checked { background: #2563EB; color: #FFFFFF; border-color: #2563EB; }"
    "QDoubleSpinBox { background: #1F2937; color: #F3F4F6; border: 1px solid #4B5563; border-radius: 6px;"
    " padding: 2px 6px; selection-background-color: #2563EB; selection-color: #FFFFFF; }"
    "QPushButton { background: #374151; color: #F3F4F6; border: none; border-radius: 8px; }"
    "QPushButton:hover { background: #4B5563; }"
    "QListWidget#fontListBox { color: #FFFFFF; }";

// The text field keeps a dark well in both themes, so that the text shows
// in the colour it will have.
constexpr QRgb kFieldFill = 0xFF1F2937;
constexpr QRgb kPromptColor = 0xFF9CA3AF;

// The colour goes in as rgba with an alpha of 0 to 255, so a translucent text colour stays
// translucent in the field; 0xBFFFFFFF becomes rgba(255, 255, 255, 191).
QString FieldStyle(QRgb textColor)
{
    const QColor c = QColor::fromRgba(textColor);
    return QStringLiteral("QLineEdit#textToolEdit { background: %1; color: rgba(%2, %3, %4, %5);"
                          " border: 1px solid #4B5563; border-radius: 8px; selection-background-color: #2563EB;"
                          " selection-color: #FFFFFF; }")
        .arg(QColor::fromRgba(kFieldFill).name())
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// A centred line edit hides its prompt while it has the focus, and the
// text field has it from the moment the window opens: this one shows it.
// The prompt keeps its own grey: the style sheet would derive a faint one
// from the translucent text colour each time it is applied.
class PromptField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void changeEvent(QEvent* event) override
    {
        QLineEdit::changeEvent(event);
        const QColor prompt = QColor::fromRgba(kPromptColor);
        // setPalette raises another PaletteChange, and the inequality check stops that second
        // pass, so it never recurses.
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            && palette().color(QPalette::PlaceholderText) != prompt) {
            QPalette own = palette();
            own.setColor(QPalette::PlaceholderText, prompt);
            setPalette(own);
        }
    }

    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        // The base class already paints the prompt when the field lacks focus, so this draws it
        // only in the case it hides: empty text, a prompt set, and focus.
        if (!text().isEmpty() || placeholderText().isEmpty() || !hasFocus())
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.setFont(font());
        // Insets the prompt by 8 pixels on each side and elides it at the right when it is too
        // long for the field.
        const QRect area = rect().adjusted(8, 0, -8, 0);
        p.drawText(area, Qt::AlignCenter, fontMetrics().elidedText(placeholderText(), Qt::ElideRight, area.width()));
    }
};

// The shadow switch in design units: it is drawn scaled to the size the
// interface gives it.
constexpr double kSwitchWidth = 40;
constexpr double kSwitchHeight = 20;
// An 18-unit thumb in a 20-unit track leaves a 1-unit margin, so thumbX_ runs from 1 when off to
// 40 - 18 - 1 = 21 when on.
constexpr double kThumbSize = 18;
// Where the switch stands after a short caption, and its least distance
// from a long one.
constexpr int kShadowSwitchX = 140;
constexpr double kSwitchGap = 12;

} // namespace

// Each animation step stores the new thumb position and repaints, so paintEvent always draws
// thumbX_ as it currently stands.
ShadowSwitch::ShadowSwitch(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shadowCheckBox"));
    setFixedSize(int(kSwitchWidth), int(kSwitchHeight));
    setCursor(Qt::PointingHandCursor);
    slide_->setDuration(50);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        thumbX_ = value.toDouble();
        update();
    });
}

void ShadowSwitch::setOn(bool on, bool animate)
{
    on_ = on;
    const double target = on ? kSwitchWidth - kThumbSize - 1 : 1;
    // Stopping first lets a click in the middle of a slide restart the slide from wherever the
    // thumb currently is, rather than from an end.
    slide_->stop();
    if (animate) {
        slide_->setStartValue(thumbX_);
        slide_->setEndValue(target);
        slide_->start();
    } else {
        thumbX_ = target;
    }
    update();
}

void ShadowSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the design units up to the widget's real size; a 60 by 30 widget gives a factor of
    // 1.5 both ways.
    p.scale(width() / kSwitchWidth, height() / kSwitchHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(on_ ? kTrackOn : kTrackOff));
    p.drawRoundedRect(QRectF(0, 0, kSwitchWidth, kSwitchHeight), 10, 10);
    p.setBrush(on_ ? QColor(Qt::white) : QColor::fromRgba(kThumbOff));
    p.drawEllipse(QRectF(thumbX_, 1, kThumbSize, kThumbSize));
}

void ShadowSwitch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The state flips at once and is reported with its new value, while the thumb is still
    // sliding.
    setOn(!on_);
    emit toggled(on_);
}

TextWindow::TextWindow(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("textWindow"));
    setFixedSize(386, 436);
    setCursor(Qt::SizeAllCursor);
    // Child positions below are absolute within this 386 by 436 frame.
    setStyleSheet(QString::fromLatin1(kWindowStyle) + SpinBoxArrowsStyle());

    Caption("Add text", this, 20, 14, 17, QFont::DemiBold);
    close_ = new PanelCloseButton(this);
    close_->setObjectName(QStringLiteral("textCloseButton"));
    close_->move(width() - 26 - 12, 12);
    connect(close_, &QAbstractButton::clicked, this, &TextWindow::cancelClicked);

    text_ = new PromptField(this);
    text_->setObjectName(QStringLiteral("textToolEdit"));
    text_->setGeometry(20, 44, 346, 48);
    text_->setAlignment(Qt::AlignCenter);
    text_->setPlaceholderText(Translate(QStringLiteral("Enter your text here")));
    text_->setCursor(Qt::IBeamCursor);
    MarkStyleBook(text_);
    // colorPanel_ is still null at this point, so only the field style is set; buildColorPopup
    // later seeds the panel from textColor_.
    setTextColor(0xBFFFFFFF);
    // Lets eventFilter take Enter and Escape before the line edit sees them.
    text_->installEventFilter(this);
    // textChanged fires for programmatic setText as well as typing, and both are reported as
    // textEdited.
    connect(text_, &QLineEdit::textChanged, this, &TextWindow::textEdited);

    Caption("Font family", this, 20, 100);
    fonts_ = new QListWidget(this);
    fonts_->setObjectName(QStringLiteral("fontListBox"));
    fonts_->setGeometry(20, 120, 346, 126);
    fonts_->setCursor(Qt::ArrowCursor);
    connect(fonts_, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        // An empty family means no current item, which is not reported.
        if (!family.isEmpty())
            emit fontChosen(family);
    });

    Caption("Font size", this, 20, 256);
    auto* smaller = IconButton(QStringLiteral("-"), this, 20, 278);
    size_ = new TextSizeBox(this);
    size_->setObjectName(QStringLiteral("fontSizeBox"));
    size_->setGeometry(52, 278, 86, 28);
    size_->setRange(4, 400);
    size_->setDecimals(2);
    size_->setValue(24);
    size_->setCursor(Qt::IBeamCursor);
    // setValue above runs before valueChanged is connected, so the field takes the starting size
    // directly, with no sizeChanged.
    setFieldSize(size_->value());
    auto* larger = IconButton(QStringLiteral("+"), this, 142, 278);
    connect(smaller, &QToolButton::clicked, size_, [this] { size_->stepDown(); });
    connect(larger, &QToolButton::clicked, size_, [this] { size_->stepUp(); });
    // takeSize ignores a value equal to fieldSize_, so a step that only repeats a typed number is
    // not reported twice.
    connect(size_, &QDoubleSpinBox::valueChanged, this, &TextWindow::takeSize);
    // A number typed outside the box's range is taken as it is, up to the
    // largest size text is drawn at, until typing ends and the box keeps
    // its range.
    connect(size_->editor(), &QLineEdit::textEdited, this, [this] {
        // Text that is not a number yields nothing and is ignored. Typing 600 against the 400
        // maximum reports min(600, gfx::kMaxTextSize) right away.
        if (const std::optional<double> typed = size_->typedNumber())
            takeSize(std::min(*typed, double(gfx::kMaxTextSize)));
    });
    // When typing ends, the box's own value, now held to its range, replaces any out-of-range
    // typed size, and it is reported only if it differs.
    connect(size_, &QAbstractSpinBox::editingFinished, this, [this] { takeSize(size_->value()); });

    Caption("Font style", this, 200, 256);
    bold_ = IconButton(QStringLiteral("B"), this, 200, 278);
    italic_ = IconButton(QStringLiteral("I"), this, 232, 278);
    bold_->setObjectName(QStringLiteral("boldButton"));
    italic_->setObjectName(QStringLiteral("italicButton"));
    QFont boldFont = bold_->font();
    boldFont.setBold(true);
    bold_->setFont(boldFont);
    QFont italicFont = italic_->font();
    italicFont.setItalic(true);
    italic_->setFont(italicFont);
    bold_->setCheckable(true);
    italic_->setCheckable(true);
    // Either toggle reports both flags together, so the receiver always gets the full style.
    const auto style = [this] { emit styleChanged(bold_->isChecked(), italic_->isChecked()); };
    connect(bold_, &QToolButton::toggled, this, style);
    connect(italic_, &QToolButton::toggled, this, style);
    color_ = IconButton(QStringLiteral("\u25A0"), this, 264, 278);
    color_->setObjectName(QStringLiteral("fontColorButton"));
    pulseBar_ = new QWidget(this);
    pulseBar_->setGeometry(266, 308, 24, 3);
    pulseBar_->setStyleSheet(QStringLiteral("background: white;"));
    // The bar starts invisible. pulseTick casts the bar's graphics effect to this type, so this
    // must stay its effect.
    auto* pulseEffect = new QGraphicsOpacityEffect(pulseBar_);
    pulseEffect->setOpacity(0);
    pulseBar_->setGraphicsEffect(pulseEffect);

    shadowCaption_ = Caption("Drop shadow", this, 20, 326);
    shadow_ = new ShadowSwitch(this);
    shadow_->move(kShadowSwitchX, 326);
    connect(shadow_, &ShadowSwitch::toggled, this, &TextWindow::shadowToggled);

    auto* cancel = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    cancel->setObjectName(QStringLiteral("cancelTextButton"));
    cancel->setGeometry(20, 376, 166, 40);
    auto* apply = new QPushButton(Translate(QStringLiteral("Apply text")), this);
    apply->setObjectName(QStringLiteral("applyTextButton"));
    apply->setGeometry(200, 376, 166, 40);
    SetAccentFill(apply, 8);
    for (QPushButton* button : {cancel, apply})
        button->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &TextWindow::cancelClicked);
    connect(apply, &QPushButton::clicked, this, &TextWindow::applyClicked);

    // Built after the text colour is set, so the panel opens on textColor_.
    colorPopup_ = buildColorPopup();
    // The first check comes 3 seconds after the popup opens; colorTimerTick then shortens the
    // interval.
    colorTimer_.setInterval(3000);
    connect(color_, &QToolButton::clicked, this, [this] {
        colorPopup_->show();
        // The popup overlaps the font list and other controls, so it is raised above them.
        colorPopup_->raise();
        colorTimer_.start();
    });
    connect(&colorTimer_, &QTimer::timeout, this, &TextWindow::colorTimerTick);
    pulseTimer_.setInterval(50);
    connect(&pulseTimer_, &QTimer::timeout, this, &TextWindow::pulseTick);
    // Tests can replace this to feed colorTimerTick chosen positions.
    cursorPos = [] { return QCursor::pos(); };
    hide();
}

QWidget* TextWindow::buildColorPopup()
{
    auto* popup = new QFrame(this);
    popup->setObjectName(QStringLiteral("fontColorPopup"));
    popup->setGeometry(180, 100, 185, 171);
    popup->setStyleSheet(QStringLiteral("#fontColorPopup { background: #111827; border-radius: 15px; }"));
    popup->setCursor(Qt::ArrowCursor);
    colorPanel_ = new ColorPanel(popup);
    colorPanel_->setObjectName(QStringLiteral("fontColorPanel"));
    // Centres the panel in the popup.
    colorPanel_->move((popup->width() - colorPanel_->width()) / 2, (popup->height() - colorPanel_->height()) / 2);
    colorPanel_->setColor(QColor::fromRgba(textColor_));
    connect(colorPanel_, &ColorPanel::colorChanged, this, [this] { takePanelColor(); });
    popup->hide();
    return popup;
}

void TextWindow::takePanelColor()
{
    const QRgb color = colorPanel_->color().rgba();
    // The timer calls this every 300 ms while the cursor is in the popup, so equal colours are
    // dropped to avoid repeated colorChanged signals.
    if (color == textColor_)
        return;
    setTextColor(color);
    emit colorChanged(color);
}

void TextWindow::colorTimerTick()
{
    // When the popup is already hidden, the timer stops and returns to 3 seconds for the next
    // opening.
    if (!colorPopup_->isVisible()) {
        colorTimer_.stop();
        colorTimer_.setInterval(3000);
        return;
    }
    colorTimer_.setInterval(300);
    const QPoint local = colorPopup_->mapFromGlobal(cursorPos());
    // The bounds are half-open, so a point at x equal to the width counts as outside and closes
    // the popup.
    const bool inside = local.x() >= 0 && local.y() >= 0 && local.x() < colorPopup_->width() &&
                        local.y() < colorPopup_->height();
    if (inside) {
        takePanelColor();
    } else {
        colorPopup_->hide();
        colorTimer_.stop();
        colorTimer_.setInterval(3000);
    }
}

void TextWindow::showEvent(QShowEvent* event)
{
    // Captions follow the language and the interface size chosen since.
    for (QLabel* caption : findChildren<QLabel*>(QStringLiteral("textWindowCaption"), Qt::FindDirectChildrenOnly))
        caption->adjustSize();
    // The shadow switch stands right of its caption, however long the
    // language makes it.
    const double scale = WidgetScale(this);
    // With scale 1, a caption at x 20 that is 100 wide gives 20 + 100 + 12 = 132, and the switch
    // stays at 140. A 150-wide caption pushes it to 182.
    const int afterCaption = shadowCaption_->x() + shadowCaption_->width() + platform::Round(kSwitchGap * scale);
    shadow_->move(std::max(platform::Round(kShadowSwitchX * scale), afterCaption), shadow_->y());
    QFrame::showEvent(event);
}

void TextWindow::fillFontList(const QStringList& families, const QString& current)
{
    // The list fills only once: later calls, even with other families, return here without
    // selecting current.
    if (fonts_->count() > 0)
        return;
    // Blocking signals keeps the filling and the selection from emitting fontChosen.
    const QSignalBlocker quiet(fonts_);
    for (const QString& family : families) {
        auto* item = new QListWidgetItem(family, fonts_);
        item->setFont(QFont(family));
    }
    sizeFontEntries();
    selectFont(current);
}

// The argument is unused; sizeFontEntries reads the scale from the widget itself.
void TextWindow::setInterfaceScale(double)
{
    sizeFontEntries();
}

void TextWindow::sizeFontEntries()
{
    const double scale = WidgetScale(this);
    // Never below one pixel; at scale 0.05, 14 × 0.05 = 0.7 rounds to 1. At scale 1.5 a row is 26
    // × 1.5 = 39 high.
    const int pixels = std::max(1, platform::Round(kFontEntrySize * scale));
    const QSize row(0, platform::Round(kFontEntryHeight * scale));
    for (int i = 0; i < fonts_->count(); ++i) {
        QListWidgetItem* item = fonts_->item(i);
        QFont font = item->font();
        font.setPixelSize(pixels);
        item->setFont(font);
        item->setSizeHint(row);
    }
}

void TextWindow::selectFont(const QString& family)
{
    const QSignalBlocker quiet(fonts_);
    // MatchFixedString compares whole names case-insensitively. An unlisted family leaves the
    // current selection as it was, and no fontChosen is emitted either way.
    const QList<QListWidgetItem*> found = fonts_->findItems(family, Qt::MatchFixedString);
    if (!found.isEmpty())
        fonts_->setCurrentItem(found.first());
}

void TextWindow::setTextColor(QRgb color)
{
    textColor_ = color;
    // Does not emit colorChanged; the panel is updated with its signals blocked, so takePanelColor
    // does not run in response.
    text_->setStyleSheet(FieldStyle(color));
    if (colorPanel_ && colorPanel_->color().rgba() != color) {
        const QSignalBlocker quiet(colorPanel_);
        colorPanel_->setColor(QColor::fromRgba(color));
    }
}

void TextWindow::setSize(double size)
{
    {
        const QSignalBlocker quiet(size_);
        size_->setValue(size);
    }
    // fieldSize_ takes the new size here too, so a later takeSize of the same value is ignored.
    setFieldSize(size);
}

void TextWindow::takeSize(double size)
{
    // An exact comparison, enough to drop the repeat when a typed number and the box's value
    // agree.
    if (size == fieldSize_)
        return;
    setFieldSize(size);
    emit sizeChanged(size);
}

void TextWindow::setFieldSize(double size)
{
    fieldSize_ = size;
    SetDesignFontSize(text_, size);
}

void TextWindow::setDragFade(bool faded)
{
    if (!faded) {
        // Installing a null effect deletes the fade effect; each drag installs a new one in its
        // place.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(kDragOpacity);
    setGraphicsEffect(fade);
}

void TextWindow::startPulse()
{
    pulseTarget_ = 1;
    pulseOpacity_ = 0;
    pulseTimer_.start();
}

void TextWindow::pulseTick()
{
    // The constructor installed an opacity effect on the bar, which this cast relies on.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(pulseBar_->graphicsEffect());
    // The pulse ends itself once the window is hidden, leaving the bar invisible for the next
    // startPulse.
    if (!isVisible()) {
        pulseTimer_.stop();
        pulseOpacity_ = 0;
        effect->setOpacity(0);
        return;
    }
    // At 0.02 per 50 ms tick, the bar takes 2.5 s to brighten and 2.5 s to fade, a 5 s cycle.
    pulseOpacity_ = std::clamp(pulseOpacity_ + (pulseTarget_ > pulseOpacity_ ? 0.02 : -0.02), 0.0, 1.0);
    // The tolerances catch sums that drift just short of 1 or 0, so the direction still turns.
    if (pulseOpacity_ >= 1 - 1e-9)
        pulseTarget_ = 0;
    else if (pulseOpacity_ <= 1e-9)
        pulseTarget_ = 1;
    effect->setOpacity(pulseOpacity_);
}

bool TextWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Esc in the text field belong to the window.
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Consuming Enter and Escape keeps them from the line edit, and Escape is reported as
        // cancelClicked, the same as the Cancel button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit enterPressed();
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit cancelClicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TextWindow::mousePressEvent(QMouseEvent* event)
{
    // Only presses on the frame itself arrive here; the child controls take their own. The colour
    // popup closes when a drag starts.
    if (event->button() != Qt::LeftButton)
        return;
    colorPopup_->hide();
    movingWindow_ = true;
    lastMouse_ = event->globalPosition().toPoint();
    // Grabbing the mouse keeps move events coming even when the cursor leaves the window during a
    // fast drag.
    grabMouse();
    setDragFade(true);
}

void TextWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!movingWindow_)
        return;
    const QPoint now = event->globalPosition().toPoint();
    // Global positions are used because local ones shift as the window moves. A press at (500,
    // 300) followed by a move to (510, 295) moves the window by (10, -5).
    move(pos() + now - lastMouse_);
    lastMouse_ = now;
}

void TextWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release ends the drag, and only when a drag is under way.
    if (event->button() != Qt::LeftButton || !movingWindow_)
        return;
    movingWindow_ = false;
    releaseMouse();
    setDragFade(false);
}

} // namespace pq
