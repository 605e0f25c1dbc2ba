// The editor window: layout, Run and the run's end, mini mode, keys,
// closing, theme.
#include "app/script_editor/script_editor.h"

#include "app/script_editor/script_context_menu.h"
#include "app/script_editor/script_reference_panel.h"
#include "app/work_area.h"
#include "platform/numeric.h"
#include "scripting/script_example.h"
#include "scripting/script_parser.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"
#include "ui/widgets/neon_cube.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedLayout>
#include <QFontMetrics>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace pq {
namespace {

QSize ScaledSize(const QSize& design, double scale)
{
    return QSize(platform::Round(design.width() * scale), platform::Round(design.height() * scale));
}

// The status line's colours on the editor's dark and light grounds, each
// at 4.5:1 or more.
QString StatusColor(ScriptEditor::StatusTone tone, bool light)
{
    switch (tone) {
    case ScriptEditor::StatusTone::Error:
        return light ? QStringLiteral("#B91C1C") : QStringLiteral("#FF6666");
    case ScriptEditor::StatusTone::Success:
        return light ? QStringLiteral("#1E2A38") : QStringLiteral("#66FF66");
    case ScriptEditor::StatusTone::Quiet:
        break;
    }
    return light ? QStringLiteral("#566275") : QStringLiteral("#AAAAAA");
}

QPushButton* MakeButton(const QString& name, const QString& caption, const char* role, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setProperty("role", QString::fromLatin1(role));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void InvalidateLayouts(QLayout* layout)
{
    if (!layout)
        return;
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        InvalidateLayouts(layout->itemAt(i)->layout());
}

QGraphicsDropShadowEffect* Shadow(QObject* parent)
{
    auto* shadow = new QGraphicsDropShadowEffect(parent);
    shadow->setBlurRadius(12);
    shadow->setOffset(3.5, 3.5);
    shadow->setColor(QColor(0, 0, 0, 178));
    return shadow;
}

} // namespace

ScriptEditor::ScriptEditor(QWidget* owner, const std::function<bool()>& softwareDisplay)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormScriptEditor"));
    setWindowTitle(Translate(QStringLiteral("Script Editor")));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kDesignSize);
    current_.effectNumber = -1;

    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);

    auto* page = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(10, 10, 15, 15);
    background_ = new QFrame(page);
    background_->setObjectName(QStringLiteral("BackgroundRect"));
    pageLayout->addWidget(background_);
    auto* column = new QVBoxLayout(background_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(12, 0, 0, 0);
    memoArea_ = new QWidget(background_);
    cube_ = new NeonCube(memoArea_);
    // The animation would burden a display that draws in software.
    if (softwareDisplay && softwareDisplay())
        cube_->keepOff();
    memo_ = new QPlainTextEdit(memoArea_);
    memo_->setObjectName(QStringLiteral("MemoScript"));
    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(14);
    memo_->setFont(mono);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->viewport()->setAutoFillBackground(false);
    memo_->viewport()->installEventFilter(this);
    // The cube lies behind the text.
    auto* layers = new QStackedLayout(memoArea_);
    layers->setStackingMode(QStackedLayout::StackAll);
    layers->addWidget(cube_);
    layers->addWidget(memo_);
    layers->setCurrentWidget(memo_);
    middle->addWidget(memoArea_, 1);
    middle->addWidget(buildPalette());
    column->addLayout(middle, 1);
    column->addWidget(buildBottomBar());
    stack->addWidget(page);
    stack->addWidget(buildMiniPanel());

    reference_ = new ScriptReferencePanel(background_);
    reference_->setGraphicsEffect(Shadow(reference_));
    contextMenu_ = new ScriptContextMenu(memo_, background_);

    // Creation order of the content: the example, the library.
    memo_->setPlainText(StartupScriptText());
    memo_->moveCursor(QTextCursor::End);
    markUnedited();
    scripts_ = LoadBuiltInScripts();
    refreshScriptList();
    setIdleControls();
    applyEditorTheme();
}

ScriptEditor::~ScriptEditor() = default;

QWidget* ScriptEditor::buildTopBar()
{
    auto* bar = new QWidget(background_);
    bar->setObjectName(QStringLiteral("TopBar"));
    bar->setFixedHeight(45);
    bar->setCursor(Qt::SizeAllCursor);
    bar->installEventFilter(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(15, 0, 10, 0);
    title_ = new QLabel(QStringLiteral("Script Editor"), bar);
    title_->setObjectName(QStringLiteral("LblTitle"));
    QFont font = title_->font();
    font.setPixelSize(16);
    title_->setFont(font);
    row->addWidget(title_);
    row->addStretch(1);
    auto* help = MakeButton(QStringLiteral("BtnScriptHelp"), QStringLiteral("?"), "ghost", bar);
    help->setToolTip(QStringLiteral("Show Script Help"));
    help->setFixedSize(30, 30);
    // The button's own padding only: its tip keeps the padding of every tip.
    help->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    connect(help, &QPushButton::clicked, this, &ScriptEditor::toggleReference);
    auto* cross = MakeButton(QStringLiteral("BtnCloseEditor"), QStringLiteral("\u2715"), "ghost", bar);
    cross->setToolTip(QStringLiteral("Close"));
    cross->setFixedSize(30, 30);
    cross->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    connect(cross, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(help);
    row->addWidget(cross);
    return bar;
}

QWidget* ScriptEditor::buildBottomBar()
{
    auto* bar = new QWidget(background_);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(90);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(15, 10, 15, 10);

    auto* first = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Script"), bar);
    label->setObjectName(QStringLiteral("LblScripts"));
    scriptsLabel_ = label;
    // Its colour follows the theme (applyEditorTheme); its own font keeps it at the interface size through a change of the
    // theme's style sheets; a longer translation widens it.
    label->setFont(InterfaceFont(13));
    label->setMinimumWidth(87);
    scriptList_ = new QComboBox(bar);
    scriptList_->setObjectName(QStringLiteral("CboScripts"));
    scriptList_->setCursor(Qt::PointingHandCursor);
    scriptList_->setFixedWidth(477);
    // Every pick, also of the entry already shown, loads it.
    connect(scriptList_, &QComboBox::activated, this, [this](int index) { loadScript(index); });
    first->addWidget(label);
    first->addWidget(scriptList_);
    first->addStretch(1);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    auto* open = MakeButton(QStringLiteral("BtnOpen"), QStringLiteral("Open..."), "ghost", bar);
    open->setFixedWidth(120);
    connect(open, &QPushButton::clicked, this, &ScriptEditor::importScripts);
    auto* save = MakeButton(QStringLiteral("BtnSave"), QStringLiteral("Save as..."), "ghost", bar);
    save->setFixedWidth(158);
    connect(save, &QPushButton::clicked, this, &ScriptEditor::saveAs);

    auto* statusBox = new QWidget(bar);
    auto* statusStack = new QStackedLayout(statusBox);
    statusStack->setStackingMode(QStackedLayout::StackAll);
    status_ = new QLabel(statusBox);
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setAlignment(Qt::AlignCenter);
    // The row gives it its width: a long status wraps, and ends in an
    // ellipsis only past the lines it has (showStatusText), rather than
    // widening the editor.
    status_->setWordWrap(true);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    status_->installEventFilter(this);
    progress_ = new QProgressBar(statusBox);
    progress_->setObjectName(QStringLiteral("ScriptProgress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    statusStack->addWidget(status_);
    statusStack->addWidget(progress_);
    statusBox->setMinimumWidth(178);

    auto* close = MakeButton(QStringLiteral("BtnClose"), QStringLiteral("Close"), "ghost", bar);
    close->setFixedWidth(120);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* minimize = MakeButton(QStringLiteral("BtnMinimize"), QStringLiteral("Minimize"), "ghost", bar);
    minimize->setFixedWidth(130);
    connect(minimize, &QPushButton::clicked, this, &ScriptEditor::enterMiniMode);
    auto* runButton = MakeButton(QStringLiteral("BtnRun"), QStringLiteral("Run"), "primary", bar);
    runButton->setFixedWidth(150);
    connect(runButton, &QPushButton::clicked, this, &ScriptEditor::run);
    auto* cancelButton = MakeButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), "ghost", bar);
    cancelButton->setFixedWidth(150);
    connect(cancelButton, &QPushButton::clicked, this, &ScriptEditor::cancel);
    for (QWidget* w : {static_cast<QWidget*>(open), static_cast<QWidget*>(save), statusBox,
                       static_cast<QWidget*>(close), static_cast<QWidget*>(minimize),
                       static_cast<QWidget*>(runButton), static_cast<QWidget*>(cancelButton)})
        second->addWidget(w, w == statusBox ? 1 : 0);
    rows->addLayout(second);
    return bar;
}

QWidget* ScriptEditor::buildMiniPanel()
{
    auto* page = new QWidget(this);
    auto* margin = new QVBoxLayout(page);
    margin->setContentsMargins(12, 12, 12, 12);
    miniPanel_ = new QFrame(page);
    miniPanel_->setObjectName(QStringLiteral("MiniPanel"));
    miniPanel_->installEventFilter(this);
    margin->addWidget(miniPanel_);
    auto* rows = new QVBoxLayout(miniPanel_);
    rows->setContentsMargins(16, 10, 16, 10);
    miniStatus_ = new QLabel(QStringLiteral("Running..."), miniPanel_);
    miniStatus_->setObjectName(QStringLiteral("MiniStatus"));
    miniStatus_->setAttribute(Qt::WA_TransparentForMouseEvents);
    miniProgress_ = new QProgressBar(miniPanel_);
    miniProgress_->setObjectName(QStringLiteral("MiniProgress"));
    miniProgress_->setRange(0, 100);
    miniProgress_->setTextVisible(false);
    miniProgress_->setFixedHeight(16);
    auto* buttons = new QHBoxLayout;
    auto* miniCancel = MakeButton(QStringLiteral("MiniCancel"), QStringLiteral("Cancel"), "ghost", miniPanel_);
    connect(miniCancel, &QPushButton::clicked, this, &ScriptEditor::cancel);
    auto* restore = MakeButton(QStringLiteral("MiniRestore"), QStringLiteral("Restore"), "primary", miniPanel_);
    connect(restore, &QPushButton::clicked, this, &ScriptEditor::leaveMiniMode);
    buttons->addWidget(miniCancel);
    buttons->addWidget(restore);
    rows->addWidget(miniStatus_);
    rows->addWidget(miniProgress_);
    rows->addLayout(buttons);
    return page;
}

QPushButton* ScriptEditor::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

ScriptEditor::StatusWords ScriptEditor::Words(const QString& english, const QString& tail)
{
    return [english, tail] { return Translate(english) + tail; };
}

void ScriptEditor::setStatus(StatusWords words, StatusTone tone)
{
    statusTone_ = tone;
    statusWords_ = std::move(words);
    sayStatus();
    colorStatus();
}

void ScriptEditor::sayStatus()
{
    statusText_ = statusWords_ ? statusWords_() : QString();
    showStatusText();
    miniStatus_->setText(statusText_);
}

void ScriptEditor::relabel()
{
    setWindowTitle(Translate(QStringLiteral("Script Editor")));
    // A status not yet said leaves the panel's "Running..." as translated.
    if (statusWords_)
        sayStatus();
}

void ScriptEditor::showStatusText()
{
    // The font set here comes back as a font change.
    if (fittingStatus_)
        return;
    const QScopedValueRollback<bool> fitting(fittingStatus_, true);
    // Every fit starts from the font the line inherits.
    status_->setFont(QFont());
    // Hidden, it has no room of its own yet: it is fitted as it shows. A
    // status wraps onto the lines its row holds; one whose lines are too
    // tall for the row (a script of taller glyphs) takes a smaller font,
    // down to the smallest caption size; only what still does not fit ends
    // in an ellipsis.
    const QRect room = status_->contentsRect();
    const auto fits = [&](const QString& text, const QFont& font) {
        const QFontMetrics metrics(font);
        const QRect laid = metrics.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text);
        // A row lower than a line holds one line all the same.
        const int height = std::max(room.height(), metrics.lineSpacing());
        return laid.height() <= height && laid.width() <= room.width(); // a word wider than the row too
    };
    QString shown = statusText_;
    const bool placed = status_->isVisible() && room.width() > 0;
    if (placed && !fits(shown, status_->font())) {
        QFont smaller = status_->font();
        const int smallest = Units(kSmallestFontSize);
        for (int size = smaller.pixelSize() - 1; size >= smallest && size > 0; --size) {
            smaller.setPixelSize(size);
            if (fits(shown, smaller)) {
                status_->setFont(smaller);
                break;
            }
        }
    }
    if (placed && !fits(shown, status_->font())) {
        const QFontMetrics metrics = status_->fontMetrics();
        const int lines = std::max(1, room.height() / std::max(1, metrics.lineSpacing()));
        int width = room.width() * lines;
        do {
            shown = metrics.elidedText(statusText_, Qt::ElideRight, width);
            width -= std::max(1, room.width() / 8);
        } while (width > 0 && !fits(shown, status_->font()));
    }
    status_->setText(shown);
    SetLiteralHint(status_, shown == statusText_ ? QString() : statusText_);
}

void ScriptEditor::colorStatus()
{
    // The line's colour, not its tip's.
    status_->setStyleSheet(
        QStringLiteral("#statusLine { color: %1; }").arg(StatusColor(statusTone_, gThemeMode == ThemeMode::Light)));
}

void ScriptEditor::setIdleControls()
{
    button(QStringLiteral("BtnRun"))->setEnabled(!running_);
    button(QStringLiteral("BtnOpen"))->setEnabled(!running_ && !importing_);
    button(QStringLiteral("BtnSave"))->setEnabled(!running_);
    button(QStringLiteral("BtnClose"))->setEnabled(!running_);
    memo_->setReadOnly(running_);
    // The controls that go are hidden before those that come are shown: a
    // row holding both for a moment widens the window, which stays wide.
    const std::array<QWidget*, 3> idle{button(QStringLiteral("BtnRun")), button(QStringLiteral("BtnClose")), status_};
    const std::array<QWidget*, 3> running{button(QStringLiteral("btnCancel")), button(QStringLiteral("BtnMinimize")),
                                          progress_};
    for (QWidget* w : running_ ? idle : running)
        w->hide();
    for (QWidget* w : running_ ? running : idle)
        w->show();
    // Before the editor first shows, the bar's rows would keep the room of
    // what they held: the window would open as wide as all its buttons.
    InvalidateLayouts(button(QStringLiteral("BtnRun"))->parentWidget()->layout());
}

void ScriptEditor::run()
{
    if (running_)
        return;
    const QString text = memo_->toPlainText();
    if (text.isEmpty()) {
        setStatus(Words(QStringLiteral("Script is empty")), StatusTone::Quiet);
        return;
    }
    // Only the errors are kept: the run parses the text anew, and a long
    // script's commands are not held twice meanwhile.
    const QStringList errors = ParseScriptText(text).errors;
    if (!errors.isEmpty()) {
        setStatus(Words(QStringLiteral("Parse errors found")), StatusTone::Error);
        QString message = Translate(QStringLiteral("Script errors:")) + QStringLiteral("\n\n") +
                          errors.mid(0, 5).join(u'\n');
        if (errors.size() > 5)
            message += u'\n' + Translate(QStringLiteral("... and %d more errors"))
                                   .replace(QStringLiteral("%d"), QString::number(errors.size() - 5));
        if (showMessage)
            showMessage(message);
        return;
    }
    running_ = true;
    stopCubeAnimation();
    setIdleControls();
    progress_->setValue(0);
    setStatus(Words(QStringLiteral("Running...")), StatusTone::Quiet);
    enterMiniMode();
    if (runScript)
        runScript(text);
    else
        finishRun(QStringLiteral("No image loaded"));
}

void ScriptEditor::cancel()
{
    if (running_ && cancelRun)
        cancelRun();
}

void ScriptEditor::updateProgress(int step, int total, const QString& stepName)
{
    if (total > 0)
        progress_->setValue(int(double(step) / total * 100.0));
    setStatus(Words({}, QStringLiteral("%1/%2: %3").arg(step).arg(total).arg(stepName)), StatusTone::Quiet);
    miniProgress_->setValue(progress_->value());
}

void ScriptEditor::finishRun(const QString& error)
{
    running_ = false;
    // The idle controls first: the editor comes back at their width.
    setIdleControls();
    leaveMiniMode();
    startCubeAnimation();
    if (!error.isEmpty())
        setStatus(Words(error), StatusTone::Error);
    else
        setStatus(Words(QStringLiteral("Script completed successfully")), StatusTone::Success);
    if (recentreImage)
        recentreImage();
}

void ScriptEditor::enterMiniMode()
{
    if (miniMode_ || !running_)
        return;
    miniMode_ = true;
    savedSize_ = size();
    miniProgress_->setValue(progress_->value());
    miniStatus_->setText(status_->text());
    static_cast<QStackedLayout*>(layout())->setCurrentIndex(1);
    setFixedSize(Units(kMiniDesignSize.width()), Units(kMiniDesignSize.height()));
    if (isVisible())
        FitIntoWorkArea(*this);
}

void ScriptEditor::leaveMiniMode()
{
    if (!miniMode_)
        return;
    miniMode_ = false;
    static_cast<QStackedLayout*>(layout())->setCurrentIndex(0);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(savedSize_);
    // The small panel may have been dragged near an edge.
    if (isVisible())
        FitIntoWorkArea(*this);
}

void ScriptEditor::setInterfaceScale(double scale)
{
    // The window keeps its top-left corner and takes its size at the new
    // scale, as far as the work area of its display lets it.
    if (miniMode_) {
        savedSize_ = ScaledSize(kDesignSize, scale);
        setFixedSize(ScaledSize(kMiniDesignSize, scale));
    } else {
        // The least size the layout set is the old scale's until the
        // layout runs again.
        setMinimumSize(0, 0);
        resize(ScaledSize(kDesignSize, scale));
    }
    // A hidden editor is fitted as it is shown.
    if (isVisible())
        FitIntoWorkArea(*this);
}

void ScriptEditor::startCubeAnimation()
{
    cube_->startAnimation();
}

void ScriptEditor::stopCubeAnimation()
{
    cube_->stopAnimation();
}

void ScriptEditor::toggleReference()
{
    if (reference_->isVisible()) {
        reference_->hide();
        return;
    }
    reference_->prepare();
    // Over the script, inside the editor however small it was made, and
    // clear of the bar below it with the script list, Run and Close.
    const int left = Units(195);
    const int top = Units(40);
    const QWidget* bar = background_->findChild<QWidget*>(QStringLiteral("BottomBar"));
    const int bottom = bar ? bar->y() : background_->height();
    reference_->setGeometry(left, top, std::min(Units(614), background_->width() - left),
                            std::min(Units(672), bottom - top - Units(4)));
    reference_->show();
    reference_->raise();
}

void ScriptEditor::applyEditorTheme()
{
    const bool light = gThemeMode == ThemeMode::Light;
    // Sheets with lengths are in design units, shown at the editor's scale.
    SetDesignStyleSheet(background_, QStringLiteral("QFrame#BackgroundRect { background: %1; border-radius: 15px; }")
                                         .arg(light ? "#F4F6FA" : "#111827"));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(light ? "#1E2A38" : "#FFFFFF"));
    SetDesignStyleSheet(memo_,
                        QStringLiteral("QPlainTextEdit#MemoScript { background: transparent; color: %1; border: %2; }")
                            .arg(light ? "#1E2A38" : "#AAFFAA", light ? "1px solid #B9C4D2; border-radius: 4px" : "none"));
    cube_->setBackground(QColor::fromRgba(light ? 0xFFE8ECF2 : 0xFF111827));
    SetDesignStyleSheet(miniPanel_, QStringLiteral("QFrame#MiniPanel { background: %1; border-radius: 8px; }")
                                        .arg(light ? "#E8ECF2" : "#1F2937"));
    miniStatus_->setStyleSheet(QStringLiteral("color: %1;").arg(light ? "#1E2A38" : "#FFFFFF"));
    scriptsLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(light ? "#4A5568" : "#AAAAAA"));
    colorStatus();
    // At 50 % the captions are 6 pixels high: a darker grey keeps them
    // readable on the light ground.
    for (QLabel* caption : groupCaptions_)
        SetDesignStyleSheet(caption, QStringLiteral("color: %1; font-size: 11px;").arg(light ? "#4A5568" : "#8A94A6"));
    // The window's style sheet dresses combo boxes in dialogs only; it gives
    // every one its arrow.
    const QString comboSheet =
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: 3px 8px; }"
                       "QComboBox:hover { border-color: #2F80ED; }"
                       "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                       " selection-background-color: #2563EB; selection-color: #FFFFFF; }")
            .arg(light ? "#FFFFFF" : "#1F2937", light ? "#1E2A38" : "#E5E7EB", light ? "#B9C4D2" : "#374151");
    SetDesignStyleSheet(scriptList_, comboSheet);
    SetDesignStyleSheet(blendModes_, comboSheet);
    reference_->applyTheme();
    contextMenu_->applyTheme(light);
}

void ScriptEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setCurrentState();
    applyEditorTheme();
    // Once the window has its final size.
    QTimer::singleShot(0, this, [this] {
        if (!running_)
            startCubeAnimation();
        applyEditorTheme();
    });
}

void ScriptEditor::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    stopCubeAnimation();
    contextMenu_->hide();
    if (closed)
        closed();
    event->accept();
}

void ScriptEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!running_)
            close();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        run();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        saveAs();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ScriptEditor::eventFilter(QObject* watched, QEvent* event)
{
    const bool dragArea = watched == miniPanel_ || (watched && watched->objectName() == QLatin1String("TopBar"));
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                            || event->type() == QEvent::MouseButtonRelease;
    if (dragArea && mouseEvent) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove && dragging_) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            dragging_ = false;
    }
    // The run panel is a page laid out only once it shows: its captions are
    // fitted to the room they have then.
    if (watched == miniPanel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        AutoFitTexts(miniPanel_);
    if (watched == status_
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange))
        showStatusText();
    // A press in the script hides the reference.
    if (memo_ && watched == memo_->viewport() && event->type() == QEvent::MouseButtonPress && reference_->isVisible())
        reference_->hide();
    return QWidget::eventFilter(watched, event);
}

} // namespace pq
