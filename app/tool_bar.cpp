/*
 * Builds the main tool bar as one row of IconButtons, each recorded in buttons_ under its command
 * name and, on click, run through CommandTable::run inside GuardedCall. The zoom-out and zoom-in
 * buttons run their command on press and then repeat from a timer while held; the 100 % button is
 * driven from eventFilter by which mouse button pressed it. The logo also goes through eventFilter
 * and emits logoClicked on a left release. zoomText_ and splitOn_ record the view's state so that
 * showViewState can put it back after other code has reset the controls' texts.
 */
#include "app/tool_bar.h"

#include "app/commands.h"
#include "app/logo.h"
#include "app/logo_label.h"
#include "app/startup.h"
#include "ui/interface_scale.h"
#include "ui/debug_log.h"
#include "ui/theme_style.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace pq {
namespace {

// A one-second hold runs about 14 steps: one on press, one at 400 ms, then one every 50 ms up to
// 1000 ms.
constexpr int kZoomRepeatDelayMs = 400;
constexpr int kZoomRepeatMs = 50;

QFrame* SeparatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 24);
    // The line colour comes from the dark palette whatever the current mode.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(DarkPalette().line.name()));
    return line;
}

} // namespace

ToolBar::ToolBar(const CommandTable& commands, QWidget* parent) : QWidget(parent), commands_(commands)
{
    setObjectName(QStringLiteral("toolBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 8, 7);
    row->setSpacing(4);
    // The lambda captures the layout by reference and is only used while the constructor runs.
    const auto separate = [&] {
        row->addSpacing(6);
        row->addWidget(SeparatorLine(this));
        row->addSpacing(6);
    };

    menuButton_ = addButton("menu", "menu", TranslateHint(QStringLiteral("Menu")));
    row->addWidget(menuButton_);
    row->addSpacing(6);
    logo_ = new LogoLabel(this);
    logo_->setObjectName(QStringLiteral("logoLabel"));
    logo_->setCursor(Qt::PointingHandCursor);
    logo_->setToolTip(TranslateHint(QString::fromLatin1(kProductTitle)));
    // The filter turns a left-button release on the logo into logoClicked and consumes it.
    logo_->installEventFilter(this);
    updateLogo();
    row->addWidget(logo_);
    row->addSpacing(18);
    row->addWidget(SeparatorLine(this));
    row->addSpacing(10);

    row->addWidget(addButton("open", "open", TranslateHint(QStringLiteral("Open image"))));
    row->addWidget(addButton("save", "save", TranslateHint(QStringLiteral("Save image"))));
    separate();
    row->addWidget(addButton("undo", "undo", TranslateHint(QStringLiteral("Undo"))));
    row->addWidget(addButton("redo", "redo", TranslateHint(QStringLiteral("Redo"))));
    separate();
    row->addWidget(addButton("copy", "copy", TranslateHint(QStringLiteral("Copy to clipboard"))));
    row->addWidget(addButton("paste", "paste", TranslateHint(QStringLiteral("Paste from clipboard"))));
    row->addWidget(addButton("print", "print", TranslateHint(QStringLiteral("Print"))));
    separate();
    IconButton* split = addButton("splitView", "split", TranslateHint(QStringLiteral("Split view on")));
    row->addWidget(split);
    // The split view's on-mark: a small white bar inside its button.
    splitMark_ = new QWidget(split);
    splitMark_->setObjectName(QStringLiteral("splitViewMark"));
    // The mark sits at x 32 of the 38-unit button, near its right edge; it lets mouse events
    // through to the button beneath.
    splitMark_->setGeometry(32, 11, 3, 17);
    splitMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    splitMark_->hide();

    row->addStretch(1);
    // The label starts from zoomText_'s initial "100%", before any setZoomText.
    zoomLabel_ = new QLabel(zoomText_, this);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel_->setFont(InterfaceFont(14, QFont::Medium));
    zoomLabel_->setFixedWidth(56);
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(zoomLabel_);
    row->addSpacing(6);
    IconButton* zoomOut = addButton("zoomOut", "zoomout", TranslateHint(QStringLiteral("Zoom out")));
    IconButton* actualSize = addButton("actualSize", "zoom100", TranslateHint(QStringLiteral("100% zoom")));
    IconButton* zoomIn = addButton("zoomIn", "zoomin", TranslateHint(QStringLiteral("Zoom in")));
    for (IconButton* b : {zoomOut, actualSize, zoomIn})
        row->addWidget(b);
    separate();
    row->addWidget(addButton("help", "help", TranslateHint(QStringLiteral("Help"))));
    row->addWidget(addButton("donate", "coffee", TranslateHint(QStringLiteral("A cup of coffee?"))));
    IconButton* quit = addButton("quit", "power", TranslateHint(QStringLiteral("Close Pastelloquin")));
    quit->setHoverColor(QColor(0xFF, 0x00, 0x00));
    row->addWidget(quit);

    // Zoom steps once when pressed and repeats while held, after a pause;
    // the 100 % button fits the picture to the view with the right button.
    repeatWhileHeld(zoomOut, zoomOutRepeat_, "zoomOut");
    repeatWhileHeld(zoomIn, zoomInRepeat_, "zoomIn");
    // The 100 % button gets no click connection in the loop below; its press is handled in
    // eventFilter instead.
    actualSize->installEventFilter(this);
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        const QString name = it.key();
        // The zoom buttons are skipped because their commands already run from the press and timer
        // connections or the filter; a click connection as well would run them twice.
        if (it.value() == zoomOut || it.value() == zoomIn || it.value() == actualSize)
            continue;
        // The menu button is in the map too, so its click runs the "menu" command; the name is
        // copied into the lambda so that it outlives the loop.
        connect(it.value(), &QAbstractButton::clicked, this,
                [this, name] { GuardedCall("toolbar", [&] { commands_.run(name); }); });
    }
    // A right-button release on quit runs "fullReset", while a normal click runs "quit" through
    // the loop above.
    connect(quit, &IconButton::rightReleased, this,
            [this] { GuardedCall("fullReset", [this] { commands_.run(QStringLiteral("fullReset")); }); });
}

IconButton* ToolBar::addButton(const char* command, const char* icon, const QString& hint)
{
    auto* button = new IconButton(QString::fromLatin1(icon), this);
    button->setObjectName(QString::fromLatin1(command) + QStringLiteral("Button"));
    button->setFixedSize(38, 38);
    button->setIconPixelSize(20);
    button->setRadius(10);
    button->setToolTip(hint);
    // The map key is the command name; a second button with the same command would replace the
    // first in the map.
    buttons_.insert(QString::fromLatin1(command), button);
    return button;
}

void ToolBar::repeatWhileHeld(IconButton* button, QTimer& timer, const char* command)
{
    const QString name = QString::fromLatin1(command);
    const auto step = [this, name] { GuardedCall("zoom", [&] { commands_.run(name); }); };
    connect(button, &QAbstractButton::pressed, this, [&timer, step] {
        step();
        // start with an interval resets the timer to the 400 ms pause, so each new hold waits
        // again even though the last one left it at 50 ms.
        timer.start(kZoomRepeatDelayMs);
    });
    // Release only stops the timer; the press already ran one step, so a short click zooms exactly
    // once.
    connect(button, &QAbstractButton::released, &timer, &QTimer::stop);
    connect(&timer, &QTimer::timeout, this, [&timer, step] {
        // The first timeout switches the running timer to 50 ms for the rest of the hold.
        timer.setInterval(kZoomRepeatMs);
        step();
    });
}

IconButton* ToolBar::button(const QString& command) const
{
    // An unknown command gives nullptr; showSplitView relies on "splitView" having been added in
    // the constructor.
    return buttons_.value(command);
}

void ToolBar::setZoomText(const QString& text)
{
    // The text is kept so that showViewState can show it again.
    zoomText_ = text;
    zoomLabel_->setText(text);
}

void ToolBar::showSplitView(bool on)
{
    splitOn_ = on;
    IconButton* split = button(QStringLiteral("splitView"));
    // The hint names what a click will do next, so it reads "off" while the split is on.
    split->setToolTip(TranslateHint(on ? QStringLiteral("Split view off") : QStringLiteral("Split view on")));
    splitMark_->setVisible(on);
    split->update();
}

void ToolBar::showViewState()
{
    zoomLabel_->setText(zoomText_);
    showSplitView(splitOn_);
}

void ToolBar::updateLogo()
{
    const QColor color = CurrentPalette().textStrong;
    logo_->setLogos(LogoWithName(devicePixelRatioF(), InterfaceScale(), color),
                    LogoWithName(devicePixelRatioF(), InterfaceScale(), color, false));
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == logo_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit logoClicked();
        return true;
    }
    if (watched == button(QStringLiteral("actualSize")) && event->type() == QEvent::MouseButtonPress) {
        // Right button: fit to the view; any other: 100 %, centred.
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        GuardedCall("actualSize",
                    [&] { commands_.run(right ? QStringLiteral("fitToView") : QStringLiteral("actualSize")); });
        // Returning false lets the button still receive the press and show it; because the button
        // has no click connection, the command runs only once.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pq
