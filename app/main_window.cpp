// The main window: its parts, how they are wired together, the theme and
// the window's own geometry.
#include "app/main_window.h"

#include "app/batch_mode.h"
#include "app/document_panels.h"
#include "app/editing_tools.h"
#include "app/document_scripts.h"
#include "app/left_panel.h"
#include "app/main_menu.h"
#include "app/manual_brush.h"
#include "app/menu_keys.h"
#include "app/panel_host.h"
#include "app/right_panel.h"
#include "app/selector_panels.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "app/window_edges.h"
#include "panels/full_screen_view.h"
#include "panels/overlay_host.h"
#include "ui/debug_log.h"
#include "ui/interface_scale.h"
#include "ui/paint_memory_guard.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/auto_enhance_command.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/document_actions.h"
#include "workspace/effect_lists.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_part.h"
#include "workspace/print_window.h"
#include "workspace/preview_panel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

namespace pq {

// Members are built in declaration order, so document_ and dialogs_ exist before host_ takes them.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint),
      dialogs_(UserDialogs::ForWindow(this)),
      host_(document_, dialogs_)
{
    setObjectName(QStringLiteral("mainWindow"));
    // The window is built in its designed dark colours; the saved mode is
    // applied below.
    gThemeMode = ThemeMode::Dark;
    commandLine = QCoreApplication::arguments();
    DebugLog(QStringLiteral(">>> MainWindow begin"));

    // The command table is built first because the tool bar, left panel and menu take it, and the
    // menu reads its commands once in its constructor; the wiring steps then need every part from
    // buildParts.
    buildCommands();
    buildParts();
    wireParts();
    wireShell();
    wireChrome();

    setWindowTitle(QString::fromLatin1(kWindowCaption));
    setWindowState(Qt::WindowNoState);
    // Window size 98 % of the screen, centred in the work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = InitialWindowRect(screen->geometry(), screen->availableGeometry());
        // The minimum is 1080 by 768 clamped to the work area: a 1366 by 728 work area gives 1080
        // by 728.
        setMinimumSize(std::min(1080, screen->availableGeometry().width()),
                       std::min(768, screen->availableGeometry().height()));
        setGeometry(area);
    }
    // Set after the geometry so the divider starts at the middle of the real window width.
    canvas_->dividerX() = width() / 2.0;
    document_.onDeferredClose = [this] { close(); };
    effectPanel().showSelectedEffect();

    if (gSplash)
        SplashScreen::applyInterfaceFont();
    // The theme: the designed dark colours are in place, a saved light mode
    // switches fully.
    GuardedCall("theme", [this] {
        LoadTheme();
        if (gThemeMode == ThemeMode::Light)
            applyTheme(ThemeMode::Light);
        else
            SetDesignStyleSheet(this, ThemeStyleSheet(ThemeStyleResourceName()));
    });
    MarkStyleBook(this);
    // The engine gets its host only after every host_ callback has been set in wireParts.
    SetEngineHost(&host_);
    DebugLog(QStringLiteral("<<< MainWindow done"));
}

MainWindow::~MainWindow()
{
    GuardedCall("shutDown", [this] {
        // The destroyed_ flag keeps shutDown from running twice.
        if (!destroyed_)
            shutDown();
        // Hiding moves the focus out of the controls, which may report an
        // edit: that must happen while the parts are still whole.
        hide();
    });
}

EffectLists& MainWindow::effectLists() const
{
    return *leftPanel_->effectLists();
}

EffectPanel& MainWindow::effectPanel() const
{
    return rightPanel_->effects();
}

PreviewPanel& MainWindow::previewPanel() const
{
    return rightPanel_->preview();
}

// The frame stacks the title bar above a padded column holding the tool bar and the body row; in
// that row only the canvas stretches, between the two side panels.
void MainWindow::buildParts()
{
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("windowFrame"));
    frame_->setAttribute(Qt::WA_StyledBackground);
    setCentralWidget(frame_);
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    titleBar_ = new TitleBar(frame_);
    column->addWidget(titleBar_);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 2, 8, 8);
    content->setSpacing(8);
    column->addLayout(content, 1);
    toolBar_ = new ToolBar(commands_, frame_);
    content->addWidget(toolBar_);

    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    body->setContentsMargins(0, 0, 0, 0);
    content->addLayout(body, 1);
    leftPanel_ = new LeftPanel(commands_, frame_);
    canvas_ = new CanvasArea(document_, frame_);
    rightPanel_ = new RightPanel(document_, dialogs_, frame_);
    body->addWidget(leftPanel_);
    body->addWidget(canvas_, 1);
    body->addWidget(rightPanel_);

    // The menu is a child of frame_ outside every layout, so it floats over the panels where
    // toggle places it.
    menu_ = new MainMenu(commands_, frame_);
    edges_ = new WindowEdges(frame_);
    // Order matters: rightPanel_ must exist for previewPanel(), and actions_ and panels_ must
    // exist before the parts that take them by reference.
    actions_ = new DocumentActions(document_, dialogs_, *canvas_, previewPanel(), this);
    panels_ = new PanelHost(document_, previewPanel(), frame_);
    documentPanels_ = new DocumentPanels(document_, dialogs_, *panels_, *canvas_, this);
    selectorPanels_ = new SelectorPanels(document_, dialogs_, *panels_, *canvas_, this);
    gallery_ = new GalleryPart(document_, *canvas_, *actions_, dialogs_, frame_, this);
    printWindow_ = new PrintWindow(document_, dialogs_, frame_);
    manualBrush_ = new ManualBrush(document_, host_, *panels_, *canvas_, effectPanel(), *actions_, frame_);
    editingTools_ = new EditingTools(document_, *canvas_, previewPanel(), *panels_, frame_, this);
    // Each true pushes a wait cursor onto the application's override stack and each false pops
    // one, so busy reports must come in pairs; the auto-enhance tool is disabled meanwhile.
    autoEnhancer_ = std::make_shared<AutoEnhanceCommand>([this](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        leftPanel_->tool(QStringLiteral("autoEnhance"))->setEnabled(!busy);
    });
    toolBar_->button(QStringLiteral("donate"))->setToolTip(TranslateHint(QStringLiteral("A cup of coffee?")));
}

void MainWindow::wireParts()
{
    // Turns a handler into a no-argument slot that runs it inside GuardedCall under the given
    // context; the handler is copied into the slot, so it lives as long as the connection.
    const auto guarded = [this](const char* context, auto handler) {
        return [this, context, handler] { GuardedCall(context, [this, &handler] { handler(); }); };
    };
    EffectPanel& effects = effectPanel();
    PreviewPanel& preview = previewPanel();

    // The engine reaches the window's parts through its host.
    host_.previewPane = preview.pane();
    host_.redraw = [this] { canvas_->canvasView()->update(); };
    host_.close = [this] { close(); };
    host_.brushPanelOpen = [this] { return !panels_->manualBrushPanel.isNull(); };
    host_.progress = [this](int value) { titleBar_->updateProgressBar(value); };
    // Progress reports are ignored while a script runs.
    titleBar_->ignoreProgress = [this] { return document_.scriptRunning.load(); };
    preview.brushApplying = [this] { return panels_->manualBrushPanel && panels_->manualBrushApplying; };
    panels_->applyLightTheme = [](QWidget* panel) { WalkThemeColors(panel, true); };
    commands_.panelOpen = [this] { return panels_->backdropPanelOpen(); };
    editingTools_->wire(commands_, boxKeys);
    actions_->blendDroppedImage = [this](const gfx::Image& image) { documentPanels_->showCombinePanel(image); };
    gallery_->previewWanted = [&preview] { preview.startNow(); };
    // Busy while background work runs, while the manual brush applies, or while auto-enhance runs
    // are pending; the selector panels and the manual brush get copies of this same check.
    documentPanels_->busy = [this] {
        return document_.isBackgroundWorkRunning() || (panels_->manualBrushPanel && panels_->manualBrushApplying)
               || autoEnhancer_->pending() > 0;
    };
    selectorPanels_->busy = documentPanels_->busy;
    connect(selectorPanels_, &SelectorPanels::brushstrokeFrameRequested, this,
            [this](QRgb color, int width, int brushSize) {
                GuardedCall("addBrushstrokesFrame", [&] { actions_->addBrushstrokesFrame(color, width, brushSize); });
            });
    manualBrush_->busy = documentPanels_->busy;

    wireScripts();

    // The list number packs family and index as 100 times family plus index: 305 becomes family 3,
    // index 5.
    connect(&effectLists(), &EffectLists::effectClicked, this, [this](int number) {
        GuardedCall("selectListedEffect", [&] { selectListedEffect(number / 100, number % 100); });
    });
    connect(&effects, &EffectPanel::previewWanted, &preview, &PreviewPanel::schedule);
    connect(&effects, &EffectPanel::previewRequested, &preview, &PreviewPanel::request);
    connect(&effects, &EffectPanel::lutChooserRequested, this, guarded("chooseLUT", [this] { panels_->chooseLUT(); }));
    effects.setContourWindowHost(frame_, rightPanel_);
    effects.addTextureCaption = [this] { return leftPanel_->tool(QStringLiteral("addTexture"))->text(); };

    connect(canvas_, &CanvasArea::zoomTextChanged, toolBar_, &ToolBar::setZoomText);
    connect(canvas_, &CanvasArea::splitViewChanged, toolBar_, &ToolBar::showSplitView);
    connect(canvas_, &CanvasArea::fullScreenRequested, this,
            guarded("fullScreenView", [this] { commands_.run(QStringLiteral("fullScreenView")); }));
    connect(canvas_, &CanvasArea::browseClicked, this, guarded("openImage", [this] { openImage(); }));

    connect(titleBar_, &TitleBar::minimizeClicked, this, &QWidget::showMinimized);
    connect(titleBar_, &TitleBar::maximizeClicked, this, guarded("toggleMaximized", [this] { toggleMaximized(); }));
    connect(titleBar_, &TitleBar::closeClicked, this, &QWidget::close);
    connect(titleBar_, &TitleBar::resetRequested, this, guarded("fullReset", [this] { fullReset(); }));
    connect(titleBar_, &TitleBar::themeToggleClicked, this, guarded("toggleTheme", [this] { toggleTheme(); }));

    // Installed on the application, so the shortcut filter sees key events for every widget.
    shortcuts_ = new ShortcutFilter(*this, commands_);
    qApp->installEventFilter(shortcuts_);

    // A single 10 ms tick for initialize; the clean-up tick repeats every 2 seconds from here on.
    initializationTimer_.setInterval(10);
    initializationTimer_.setSingleShot(true);
    connect(&initializationTimer_, &QTimer::timeout, this, guarded("initialize", [this] { initialize(); }));
    cleanUpTimer_.setInterval(2000);
    connect(&cleanUpTimer_, &QTimer::timeout, this, guarded("cleanUpTick", [this] { cleanUpTick(); }));
    cleanUpTimer_.start();
}

void MainWindow::selectListedEffect(int family, int index)
{
    const QListWidget* list = effectLists().list(family);
    // An index outside the family's list is ignored: family 2 with five entries rejects index 7,
    // while index 4 selects number 204.
    if (!list || index < 0 || index >= list->count())
        return;
    const int number = 100 * family + index;
    effectLists().select(number);
    effectPanel().selectEffect(number);
}

void MainWindow::openImage()
{
    // The script editor steps aside for the dialog and comes back with the
    // new image.
    const bool editorVisible = panels_->scriptEditor && panels_->scriptEditor->isVisible();
    // While an effect runs nothing happens, and the editor stays open.
    if (document_.isEffectRunning())
        return;
    if (panels_->scriptEditor)
        panels_->scriptEditor->close();
    if (actions_->openImage() && editorVisible)
        panels_->showScriptEditor();
}

void MainWindow::autoEnhance()
{
    autoEnhancer_->run();
}

void MainWindow::showFullScreenViewer()
{
    const gfx::Image image = document_.resultImage;
    // The QPointer becomes null when a viewer is destroyed, so only one viewer is open at a time;
    // a null result image opens none.
    if (image.isNull() || fullScreenViewer)
        return;
    // On the display that holds the main window.
    auto* view = new FullScreenViewer(this, image);
    if (const QScreen* display = screen())
        view->setGeometry(display->geometry());
    fullScreenViewer = view;
    // The keys come back to the window when the viewer closes, also where
    // no window manager hands the focus back.
    connect(view, &QObject::destroyed, this, [this] { activateWindow(); });
    view->show();
    view->raise();
    view->activateWindow();
    view->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::toggleMaximized()
{
    // The window's own maximise fills the screen's work area with setGeometry instead of the
    // system state, and hides the resize edges.
    const QScreen* display = screen();
    if (!display)
        return;
    const QRect work = display->availableGeometry();
    if (maximized_) {
        maximized_ = false;
        edgesShown_ = true;
        // Saved bounds are used only when both sides exceed 100; otherwise the window is inset 50
        // on each side, so a 1920 by 1040 work area gives 1820 by 940 at (50, 50).
        if (restoreBounds_.width() > 100 && restoreBounds_.height() > 100)
            setGeometry(restoreBounds_);
        else
            setGeometry(work.adjusted(50, 50, -50, -50));
    } else {
        restoreBounds_ = geometry();
        maximized_ = true;
        edgesShown_ = false;
        setGeometry(work);
    }
    titleBar_->setMaximized(maximized_);
    placeEdges();
}

void MainWindow::placeEdges()
{
    // The edges show only when edgesShown_ allows it and the system has neither maximised the
    // window nor made it full screen.
    edges_->place(edgesShown_ && !isMaximized() && !isFullScreen());
}

void MainWindow::toggleTheme()
{
    applyTheme(gThemeMode == ThemeMode::Light ? ThemeMode::Dark : ThemeMode::Light);
}

void MainWindow::applyTheme(ThemeMode mode)
{
    DebugLog(mode == ThemeMode::Light ? QStringLiteral(">>> applyTheme light") : QStringLiteral(">>> applyTheme dark"));
    // The mode is stored first, since applyThemeColors reads it.
    gThemeMode = mode;
    MarkStyleBook(this);
    SetDesignStyleSheet(this, ThemeStyleSheet(ThemeStyleResourceName()));
    applyThemeColors();
    SaveTheme();
    update();
    canvas_->canvasView()->update();
}

void MainWindow::applyThemeColors()
{
    const bool toLight = gThemeMode == ThemeMode::Light;
    // The switches keep their own look; the theme icons are set by the
    // title bar.
    const auto skip = [this](const QObject* o) {
        return o == titleBar_->lightThemeButton() || o == titleBar_->darkThemeButton()
               || o == titleBar_->progressBar() || o == titleBar_->progressLabel()
               || qobject_cast<const ToggleSwitch*>(o) != nullptr;
    };
    WalkThemeColors(this, toLight, skip);
    // The script editor and the manual brush panel, when they exist, get the same walk;
    // applyEditorTheme is invoked only when the editor declares that method.
    if (QWidget* editor = panels_->scriptEditor) {
        WalkThemeColors(editor, toLight, skip);
        if (editor->metaObject()->indexOfMethod("applyEditorTheme()") >= 0)
            QMetaObject::invokeMethod(editor, "applyEditorTheme");
    }
    if (QWidget* brush = panels_->manualBrushPanel)
        WalkThemeColors(brush, toLight, skip);
    toolBar_->updateLogo();
    titleBar_->updateThemeIcons();
    titleBar_->updateProgressColors();
    previewPanel().showEmpty();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The edges and overlay follow the new size before the canvas is told of it.
    GuardedCall("resize", [this] {
        placeEdges();
        placeFloatingControls();
        titleBar_->setMaximized(maximized_);
        canvas_->followWindowSize(size());
    });
}

void MainWindow::placeFloatingControls()
{
    panels_->overlay()->setGeometry(frame_->rect());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Losing activation ends any pan, so a pan whose button release went to another window does
    // not stay on.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        canvas_->canvasView()->panning = false;
}

void MainWindow::cleanUpTick()
{
    // A bar left over by a run that ended without its final report.
    if (document_.runningEffect.load() == -1 && !panels_->manualBrushPanel)
        titleBar_->updateProgressBar(101);
    effectPanel().cleanUpTick();
}

} // namespace pq
