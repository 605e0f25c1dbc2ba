// The main window's side of scripting: the editor, made on first use, and
// its run requests handed to the document's script runner.
#include "app/main_window.h"

#include "app/batch_mode.h"
#include "app/document_scripts.h"
#include "app/panel_host.h"
#include "app/script_editor/script_editor.h"
#include "catalogue/parameter_table.h"
#include "platform/numeric.h"
#include "scripting/script_library.h"
#include "ui/debug_log.h"
#include "ui/dictionary.h"
#include "ui/message_box.h"
#include "ui/toolkit_dialogs.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/effect_panel.h"

#include <QFileDialog>
#include <QPointer>

namespace pq {
namespace {

// Opens the translated "Load script(s)" dialog in the script folder with several existing files
// allowed; the filters list scripts first, then ZIP archives, text files and all files.
QStringList ChooseScriptFiles(QWidget* parent)
{
    return RunFileDialog(parent, Translate(QStringLiteral("Load script(s)")), ScriptFolder(), [](QFileDialog& dialog) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters({QStringLiteral("Pastelloquin scripts (*.pqs)"), QStringLiteral("ZIP archives (*.zip)"),
                               QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    });
}

// Takes the first path of the dialog's answer through value(0), so an empty answer yields an empty
// QString instead of an out-of-range read.
QString ChooseSaveFile(QWidget* parent, const QString& proposed)
{
    return RunFileDialog(parent, Translate(QStringLiteral("Save Script")), ScriptFolder(), [&](QFileDialog& dialog) {
               dialog.setAcceptMode(QFileDialog::AcceptSave);
               dialog.setFileMode(QFileDialog::AnyFile);
               // The dialog does not ask about overwriting; the editor asks separately through its
               // confirmOverwrite hook, which the window routes to dialogs_.
               dialog.setOption(QFileDialog::DontConfirmOverwrite);
               dialog.setNameFilters(
                   {QStringLiteral("Pastelloquin Script (*.pqs)"), QStringLiteral("Text files (*.txt)")});
               // A name typed without an extension is saved with ".pqs" appended.
               dialog.setDefaultSuffix(QStringLiteral("pqs"));
               if (!proposed.isEmpty())
                   dialog.selectFile(proposed);
           })
        .value(0);
}

} // namespace

// Builds scripts_ before batch_, because BatchMode's parts take *scripts_ by reference. The editor
// itself is not built here: the panel host calls createScriptEditor when it first needs one.
void MainWindow::wireScripts()
{
    scripts_ = std::make_unique<DocumentScripts>(document_, *canvas_, effectPanel());
    batch_ = std::make_unique<BatchMode>(
        BatchMode::Parts{*this, *frame_, *canvas_, document_, dialogs_, *actions_, *scripts_, effectPanel(), previewPanel()});
    // While a batch runs the editor's cube animation is stopped; when the batch ends it restarts
    // only if the editor is shown. With no editor built yet, nothing happens.
    batch_->runningChanged = [this](bool running) {
        auto* editor = qobject_cast<ScriptEditor*>(panels_->scriptEditor);
        if (!editor)
            return;
        if (running)
            editor->stopCubeAnimation();
        else if (editor->isVisible())
            editor->startCubeAnimation();
    };
    panels_->createScriptEditor = [this]() -> QWidget* { return makeScriptEditor(); };
}

DocumentScripts& MainWindow::scripts() const
{
    return *scripts_;
}

QWidget* MainWindow::makeScriptEditor()
{
    auto* editor = new ScriptEditor(this);
    // guard goes null once the editor is destroyed, so every hook below that can outlive it (run
    // reports, dialogs) turns into a no-op instead of touching a deleted widget.
    const QPointer<ScriptEditor> guard(editor);
    editor->runScript = [this, guard](const QString& text) {
        ScriptRunReport report;
        report.progress = [guard](int step, int count, const QString& label) {
            if (guard)
                guard->updateProgress(step, count, label);
        };
        // Also when the editor was hidden meanwhile: it leaves its running
        // state only here.
        report.finish = [guard](const QString& error) {
            if (guard)
                guard->finishRun(error);
        };
        // The runner receives the text and the report; progress and the end of the run come back
        // only through the report's callbacks.
        scripts_->runner().request(text, report);
    };
    // Sets the same document-wide cancel flag that Esc sets.
    editor->cancelRun = [this] { document_.shared->cancel.request(); };
    editor->currentChoices = [this] {
        InsertChoices choices;
        choices.effectNumber = document_.selectedEffect;
        // Parameters 1 to 5 of the selected effect fill p[0] to p[4]; if the effect has no entry,
        // p keeps its defaults.
        if (const EffectParameters* entry = ParamsEntry(document_.params, document_.selectedEffect))
            for (int k = 1; k <= 5; ++k)
                choices.p[k - 1] = entry->value(k);
        choices.lutFilePath = document_.lut.filePath;
        choices.textureNumber = document_.texture.number;
        choices.textureStrength = platform::Round(document_.texture.strength);
        choices.textureScale = document_.texture.scale;
        choices.frameNumber = document_.frame.number;
        choices.frameSize = platform::Round(document_.frame.size);
        choices.frameColor = document_.frame.color;
        choices.contourColor = document_.contourColor.load();
        return choices;
    };
    editor->recentreImage = [this] {
        canvas_->centreImage();
        canvas_->canvasView()->update();
    };
    editor->closed = [this] { panels_->unlinkScriptEditor(); };
    editor->chooseScriptFiles = [guard] { return guard ? ChooseScriptFiles(guard) : QStringList(); };
    editor->chooseSaveFile = [guard](const QString& proposed) {
        return guard ? ChooseSaveFile(guard, proposed) : QString();
    };
    editor->confirmOverwrite = [this](const QString& path) { return dialogs_.confirmOverwrite(path); };
    editor->showMessage = [this](const QString& text) { dialogs_.tell(text); };
    // Over the editor, which stays above the main window.
    editor->askYesNo = [guard](const QString& question) { return guard && AskYesNoBox(guard, question); };
    // Translation runs only for a language other than "en", and inside GuardedCall.
    GuardedCall("TranslateComponent", [editor] {
        if (GetCurrentLanguage() != QLatin1String("en"))
            TranslateComponent(editor);
    });
    return editor;
}

} // namespace pq
