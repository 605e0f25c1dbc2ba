/*
 * Runs a batch over image files the user picks for one window. The start panel picks an effect or
 * a script, the overlay shows progress, and BatchController drives each file through the ports
 * built in makePorts: load, startStep, save, progress and finish. Loading and saving run on
 * detached worker threads that post their result back to the UI thread. Each worker holds a weak
 * copy of self_, so a result that arrives after the BatchMode is destroyed is dropped. Each step's
 * end reaches the controller through endStepLater, from the event loop.
 */
#include "app/batch_mode.h"

#include "app/batch_panels.h"
#include "app/document_scripts.h"
#include "engine/runtime/effect_runtime.h"
#include "ui/widgets/panel_close_button.h"
#include "gfx/codec.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "scripting/script_runner.h"
#include "scripting/script_text.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/later_siblings_above.h"
#include "ui/theme.h"
#include "ui/theme_walk.h"
#include "ui/toolkit_dialogs.h"
#include "workspace/document.h"
#include "workspace/document_actions.h"
#include "workspace/effect_panel.h"
#include "workspace/image_files.h"
#include "workspace/preview_panel.h"
#include "workspace/user_dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <new>
#include <thread>

namespace pq {
namespace {

// Maps the script runner's error text to a step end. Empty text is success, the exact text
// "Cancelled by user" is a cancel with no message, and any other text is a failure carrying that
// text.
BatchStepEnd ScriptStepEnd(const QString& error)
{
    if (error.isEmpty())
        return {};
    if (error == QLatin1String("Cancelled by user"))
        return {BatchStepEnd::Outcome::Cancelled, {}};
    return {BatchStepEnd::Outcome::Failed, error};
}

// Done and Cancelled carry no message. Failed breaks out to the shared return, which also catches
// any value outside the three outcomes and passes the engine's message on.
BatchStepEnd EffectStepEnd(const EffectRunEnd& end)
{
    switch (end.outcome) {
    case EffectRunEnd::Outcome::Done: return {};
    case EffectRunEnd::Outcome::Cancelled: return {BatchStepEnd::Outcome::Cancelled, {}};
    case EffectRunEnd::Outcome::Failed: break;
    }
    return {BatchStepEnd::Outcome::Failed, end.message};
}

// A panel made now is built in design units, in English and in the designed
// colours: it takes the window's interface size, language and theme.
void FitToWindow(QWidget* panel)
{
    // Polished first: its layout has asked the style about it already, and
    // a new style sheet reaches the style's answers only once polished.
    panel->ensurePolished();
    ScaleWidgetTree(panel, InterfaceScale());
    if (GetCurrentLanguage() != QLatin1String("en"))
        TranslateComponent(panel);
    if (gThemeMode == ThemeMode::Light)
        WalkThemeColors(panel, true);
}

} // namespace

// self_ points at this object; workers keep only weak copies of it, so once this object is
// destroyed their locks fail.
BatchMode::BatchMode(Parts parts)
    : parts_(parts), controller_(makePorts()), self_(std::make_shared<BatchMode*>(this))
{
    // No editor script starts beside a batch; the batch's own steps do.
    parts_.scripts.batchRunning = [this] { return running() && !startingStep_; };
    // No live preview during a batch.
    previewGate_ = parts_.preview.brushApplying;
    // The earlier gate is captured by value and chained: the preview counts as busy while the
    // batch runs or whenever the earlier gate says so. The destructor puts previewGate_ back.
    parts_.preview.brushApplying = [this, gate = previewGate_] { return running() || (gate && gate()); };
    // Both filters only watch for Resize, to refit the overlay and re-place the start panel; see
    // eventFilter.
    parts_.window.installEventFilter(this);
    parts_.canvas.installEventFilter(this);
}

BatchMode::~BatchMode()
{
    // Cleared rather than restored, so nothing calls back into a destroyed BatchMode.
    parts_.scripts.batchRunning = nullptr;
    parts_.preview.brushApplying = previewGate_;
}

// Every port captures this, so each is valid only while this BatchMode lives; it owns the
// controller that calls them.
BatchPorts BatchMode::makePorts()
{
    BatchPorts ports;
    ports.load = [this](const QString& file, std::function<void(const QString&)> done) { load(file, std::move(done)); };
    ports.startStep = [this] { startStep(); };
    ports.save = [this](const QString& output, std::function<void(const QString&)> done) {
        save(output, std::move(done));
    };
    // overlay_ is a QPointer, so it reads null before createControls or once the widget is
    // deleted.
    ports.showProgress = [this](const QString& text) {
        if (overlay_)
            overlay_->progressLabel->setText(text);
    };
    ports.showNotice = [this](const QString& text) {
        if (overlay_)
            overlay_->showNotice(text);
    };
    ports.showMessage = [this](const QString& text) { parts_.dialogs.tell(text); };
    // Clearing files_ makes the next batch start only after a fresh open.
    ports.finished = [this] {
        if (overlay_)
            overlay_->hide();
        files_.clear();
        if (runningChanged)
            runningChanged(false);
    };
    ports.translate = [](const QString& key) { return Translate(key); };
    return ports;
}

void BatchMode::later(std::function<void()> fn)
{
    // With this as the context, Qt drops the call if the BatchMode is destroyed before the event
    // loop reaches it.
    QTimer::singleShot(0, this, std::move(fn));
}

bool BatchMode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &parts_.window && event->type() == QEvent::Resize && overlay_ && overlay_->isVisible())
        overlay_->fitToParent();
    // The side panels' width changes with the window and the interface
    // size; the start panel is placed anew once the window is laid out.
    if ((watched == &parts_.window || watched == &parts_.canvas) && event->type() == QEvent::Resize && startPanel_
        && startPanel_->isVisible())
        QTimer::singleShot(0, startPanel_, [this] { placeStartPanel(); });
    // Returns the base result, so the resize still reaches its widget.
    return QObject::eventFilter(watched, event);
}

void BatchMode::placeStartPanel()
{
    if (!startPanel_)
        return;
    // Between the side panels, so that the effect and its parameters the
    // panel asks for stay in view.
    const int margin = Units(10);
    // The room is in the frame's coordinates. Example: a 800x600 canvas at (200,50) with a
    // 10-pixel margin gives a room at (210,60), 780x580.
    QRect room(parts_.canvas.mapTo(&parts_.frame, QPoint(0, 0)), parts_.canvas.size());
    room.adjust(margin, margin, -margin, -margin);
    // A canvas narrower or shorter than two margins leaves an empty rectangle, so the whole frame
    // is used instead.
    if (room.isEmpty())
        room = parts_.frame.rect();
    startPanel_->placeIn(room);
}

void BatchMode::createControls()
{
    // Each widget is built once and built again only if its QPointer has gone null, so calling
    // this before each use is harmless.
    if (!startPanel_) {
        startPanel_ = new BatchStartPanel(&parts_.frame);
        new LaterSiblingsAbove(startPanel_);
        connect(startPanel_->startButton, &QPushButton::clicked, this, [this] { startBatch(); });
        connect(startPanel_->cancelButton, &QPushButton::clicked, this, [this] { closeStartPanel(); });
        connect(startPanel_->closeButton, &QAbstractButton::clicked, this, [this] { closeStartPanel(); });
        connect(startPanel_->loadScriptButton, &QPushButton::clicked, this, [this] { loadScriptFile(); });
        // activated is sent only for a user's pick, not for the setCurrentIndex calls made in
        // code.
        connect(startPanel_->scriptCombo, &QComboBox::activated, this, [this](int index) { chooseBuiltInScript(index); });
        fillScriptCombo();
        FitToWindow(startPanel_);
    }
    if (!overlay_) {
        overlay_ = new BatchOverlay(&parts_.window);
        connect(overlay_->cancelButton, &QPushButton::clicked, this, [this] { cancelBatch(); });
        FitToWindow(overlay_);
    }
}

void BatchMode::fillScriptCombo()
{
    // The blocker keeps clear and addItem from sending signals. The index -1 leaves no entry
    // chosen, so picking the first entry still sends activated.
    const QSignalBlocker quiet(startPanel_->scriptCombo);
    startPanel_->scriptCombo->clear();
    // The combo's rows follow builtIn_'s order, which chooseBuiltInScript relies on when it
    // indexes builtIn_.
    builtIn_ = LoadBuiltInScripts();
    for (const ScriptEntry& entry : builtIn_)
        startPanel_->scriptCombo->addItem(entry.name);
    startPanel_->scriptCombo->setCurrentIndex(-1);
}

void BatchMode::open()
{
    if (running())
        return;
    const Document& document = parts_.document;
    if (document.isBackgroundWorkRunning()) {
        parts_.dialogs.tell(Translate(QStringLiteral("Please wait for the current effect to finish.")));
        return;
    }
    // Without an open-files dialog the command does nothing.
    if (!parts_.dialogs.openFiles)
        return;
    const QStringList files = parts_.dialogs.openFiles(Translate(QStringLiteral("Select images for batch processing")),
                                                       BatchDialogFilter());
    if (files.isEmpty())
        return;
    files_ = files;
    // The first photo, so that the preview works while the user chooses.
    parts_.actions.openImageFile(files_.first());
    createControls();
    // A previous script choice does not carry over: with an empty choice, the batch runs the
    // selected effect.
    choice_ = {};
    {
        const QSignalBlocker quiet(startPanel_->scriptCombo);
        startPanel_->scriptCombo->setCurrentIndex(-1);
    }
    startPanel_->messageLabel->setText(
        Translate(QStringLiteral("To start batch processing, choose the desired effect and parameters and when ready "
                                 "press the 'Start batch' button")));
    placeStartPanel();
    startPanel_->show();
    startPanel_->raise();
}

void BatchMode::closeStartPanel()
{
    if (startPanel_)
        startPanel_->hide();
    files_.clear();
}

void BatchMode::startBatch()
{
    // The panel hides even when the batch does not start.
    if (startPanel_)
        startPanel_->hide();
    if (files_.isEmpty() || running())
        return;
    if (parts_.document.isBackgroundWorkRunning()) {
        parts_.dialogs.tell(Translate(QStringLiteral("Please wait for the current effect to finish.")));
        return;
    }
    createControls();
    overlay_->showNotice({});
    overlay_->fitToParent();
    overlay_->show();
    overlay_->raise();
    // The preview running for the start panel goes.
    parts_.preview.supersede();
    // Listeners learn of the run before the controller starts, since the first step may begin from
    // inside start.
    if (runningChanged)
        runningChanged(true);
    controller_.start(files_);
}

void BatchMode::cancelBatch()
{
    controller_.cancel();
}

void BatchMode::applyChoice(const BatchScriptChoice& choice)
{
    // A refused choice clears choice_, so the batch falls back to the current effect, and the
    // reason is shown in a dialog.
    if (!choice.chosen) {
        choice_ = {};
        parts_.dialogs.tell(choice.message);
        return;
    }
    choice_ = choice;
    if (startPanel_) {
        startPanel_->messageLabel->setText(choice.message);
        // A new message may wrap onto a different number of lines, so the panel is placed again.
        placeStartPanel();
    }
}

void BatchMode::loadScriptFile()
{
    // The chooseScriptFile hook, when set, replaces the file dialog.
    const QString path =
        chooseScriptFile ? chooseScriptFile()
                         : ChooseFileToOpen(&parts_.window, Translate(QStringLiteral("Select script for batch processing")),
                                                        ScriptFolder(),
                                                        QStringLiteral("Pastelloquin Script (*.pqs);;All files (*)"));
    if (path.isEmpty())
        return;
    QString text, error;
    if (!ReadScriptFile(path, text, &error)) {
        parts_.dialogs.tell(error);
        return;
    }
    applyChoice(ChooseBatchScript(QFileInfo(path).fileName(), text, [](const QString& key) { return Translate(key); }));
}

void BatchMode::chooseBuiltInScript(int index)
{
    // An index of -1 or one past builtIn_ is ignored, as is a call after the panel has gone.
    if (index < 0 || size_t(index) >= builtIn_.size() || !startPanel_)
        return;
    applyChoice(ChooseBatchScript(startPanel_->scriptCombo->itemText(index), builtIn_[size_t(index)].text,
                                  [](const QString& key) { return Translate(key); }));
}

void BatchMode::load(const QString& file, std::function<void(const QString&)> done)
{
    Document& document = parts_.document;
    // Every path must count this worker off exactly once: through the hand-back, after a failed
    // post, or in the catch when the thread cannot start.
    document.beginBackgroundWorker();
    const std::weak_ptr<BatchMode*> weak = self_;
    // `cause`: why the decode gave no picture.
    const auto handBack = [weak, file, done, &document](const gfx::Image& image, const QString& cause, bool noMemory) {
        const auto self = weak.lock();
        // Once the batch has gone, the counter is ended here and done is never called.
        if (!self) {
            document.endBackgroundWorker();
            return;
        }
        BatchMode& batch = **self;
        QString error;
        // A null image becomes an error built from the decoder's cause, or from the out-of-memory
        // flag.
        if (image.isNull())
            error = LoadFailureText(file, cause, noMemory);
        if (error.isEmpty()) {
            const QString previousName = document.sourceFileName;
            // The name is set before the document is shown and restored if showAsNewDocument
            // refuses, so a refused file leaves the old name in place.
            document.sourceFileName = file;
            if (!batch.parts_.actions.showAsNewDocument(image, 100)) {
                document.sourceFileName = previousName;
                error = Translate(QStringLiteral("Please wait for the current effect to finish."));
            }
        }
        // A close asked for meanwhile ends the batch after this file.
        if (document.closeRequested)
            batch.controller_.cancel();
        // Counted off first, so that the step may start; a deferred close
        // waits for the step.
        document.backgroundWorkers.fetch_sub(1);
        done(error);
        // This runs after done, so a close asked for meanwhile happens only once the controller
        // has taken the result.
        document.honorDeferredClose();
    };
    try {
        platform::StartThread([file, handBack, &document] {
            gfx::Image image;
            QString cause;
            bool noMemory = false;
            try {
                image = gfx::DecodeFile(file, &cause);
            } catch (const std::bad_alloc&) {
                // Only bad_alloc is caught; it becomes the noMemory flag rather than a cause text.
                noMemory = true;
            }
            // If the post fails, the hand-back never runs, so the worker is counted off here.
            if (!platform::CurrentUiBridge().post(
                    [handBack, image, cause, noMemory] { handBack(image, cause, noMemory); }))
                document.backgroundWorkers.fetch_sub(1);
        }).detach();
    } catch (...) {
        document.endBackgroundWorker();
        done(QString::fromLatin1(platform::kCannotStartWorker) + QStringLiteral(": ") + file);
    }
}

void BatchMode::save(const QString& output, std::function<void(const QString&)> done)
{
    Document& document = parts_.document;
    const gfx::Image image = document.resultImage;
    // A missing result fails at once, with no worker started.
    if (image.isNull()) {
        done(QStringLiteral("No image loaded"));
        return;
    }
    document.beginBackgroundWorker();
    const std::weak_ptr<BatchMode*> weak = self_;
    const auto handBack = [weak, done, &document](const QString& error) {
        // Unlike load, the count drops before done, and done is skipped once the batch has gone;
        // the deferred close is honoured either way.
        document.backgroundWorkers.fetch_sub(1);
        if (weak.lock())
            done(error);
        document.honorDeferredClose();
    };
    try {
        platform::StartThread([image, output, handBack, &document] {
            QString error;
            try {
                // A failed save that gives no reason still reports a generic one.
                if (!SaveImageTo(image, output, &error) && error.isEmpty())
                    error = QStringLiteral("cannot write the file");
            } catch (const std::bad_alloc&) {
                error = QStringLiteral("Not enough memory");
            }
            if (!platform::CurrentUiBridge().post([handBack, error] { handBack(error); }))
                document.backgroundWorkers.fetch_sub(1);
        }).detach();
    } catch (...) {
        document.endBackgroundWorker();
        done(QString::fromLatin1(platform::kCannotStartWorker));
    }
}

void BatchMode::endStepLater(const BatchStepEnd& end)
{
    const std::weak_ptr<BatchMode*> weak = self_;
    // A script's worker still leaving holds a thread the save needs under
    // a limit on threads: the step ends once it has gone.
    later([weak, end] {
        ScriptRunner::whenWorkersGone([weak, end] {
            if (const auto alive = weak.lock())
                (*alive)->controller_.stepFinished(end);
        });
    });
}

void BatchMode::startStep()
{
    const std::weak_ptr<BatchMode*> weak = self_;
    // The end reaches the controller from the event loop, never from
    // inside the engine's or the runner's hand-back.
    const auto tell = [weak](const BatchStepEnd& end) {
        if (const auto self = weak.lock())
            (*self)->endStepLater(end);
    };
    // A chosen script takes the place of the effect. startingStep_ spans only the synchronous
    // request.
    if (choice_.runsScript) {
        startingStep_ = true;
        ScriptRunReport report;
        report.finish = [tell](const QString& error) { tell(ScriptStepEnd(error)); };
        parts_.scripts.runner().request(choice_.text, report);
        startingStep_ = false;
        return;
    }
    const int number = parts_.document.selectedEffect;
    // A negative selectedEffect means no effect is chosen, and the step fails with that message.
    if (number < 0) {
        tell({BatchStepEnd::Outcome::Failed, Translate(QStringLiteral("No effect selected"))});
        return;
    }
    // The five slider values go to ProcessEffect in order, read when the step starts, so each file
    // may take different values if the sliders move during a batch.
    const std::array<int, 5> v = parts_.effects.sliderValues();
    ProcessEffect(number, v[0], v[1], v[2], v[3], v[4], [tell](const EffectRunEnd& end) { tell(EffectStepEnd(end)); });
}

} // namespace pq
