// The editor's content: the library list, import, Save as, the example
// script and the insert palette.
#include "app/script_editor/script_editor.h"

#include "scripting/script_example.h"
#include "scripting/script_text.h"
#include "ui/debug_log.h"
#include "ui/event_failures.h"
#include "ui/interface_scale.h"
#include "ui/translate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <new>

namespace pq {
QWidget* ScriptEditor::buildPalette()
{
    // Builds the right-hand insert palette: a fixed-width column with a heading over a scroll area
    // of command buttons grouped under captions, and the hidden blend-mode chooser. Captions are
    // built in English, and button() later finds each button by its object name.
    auto* panel = new QWidget(background_);
    panel->setObjectName(QStringLiteral("RightPanel"));
    // Wide enough for the longest command caption ("Frame (brushstrokes)"
    // in Japanese and Polish) at every interface size.
    panel->setFixedWidth(230);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(5, 0, 5, 0);
    auto* heading = new QLabel(QStringLiteral("Insert command"), panel);
    heading->setObjectName(QStringLiteral("LblInsert"));
    column->addWidget(heading);
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("InsertScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#InsertScroll { background: transparent; }"));
    // The buttons live on this content widget, which the scroll area resizes to its width, so only
    // vertical scrolling is needed.
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("InsertContent"));
    auto* buttons = new QVBoxLayout(content);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    scroll->setWidget(content);
    // With the viewport unfilled and the content transparent, the panel's own background shows
    // behind the buttons.
    scroll->viewport()->setAutoFillBackground(false);
    content->setStyleSheet(QStringLiteral("QWidget#InsertContent { background: transparent; }"));
    column->addWidget(scroll, 1);

    // Each group caption is preceded by 6 pixels of space and recorded in groupCaptions_ in the
    // order the groups are built.
    const auto group = [&](const char* caption) {
        auto* label = new QLabel(QString::fromLatin1(caption), content);
        groupCaptions_.push_back(label);
        buttons->addSpacing(6);
        buttons->addWidget(label);
    };
    const auto add = [&](const char* name, const char* caption, const char* hint, std::function<void()> action) {
        addInsertButton(buttons, QString::fromLatin1(name), QString::fromLatin1(caption),
                        QString::fromLatin1(hint), std::move(action));
    };
    // The line is computed once, when the palette is built, and captured by value, so
    // InsertSaveLine() and similar helpers are not called again on each click.
    const auto fixed = [this](QString line) { return [this, line] { insertLine(line); }; };
    // Unlike fixed, the line is made at click time, after current_ is refreshed from the window,
    // so it reflects the window's texture, frame or contour settings at that moment.
    const auto withState = [this](QString (*make)(const InsertChoices&)) {
        return [this, make] {
            setCurrentState();
            insertLine(make(current_));
        };
    };

    group("EFFECT");
    // The effect can produce several lines; each insertLine leaves the caret on the line it just
    // added, so the next one goes below it and the lines keep their order.
    add("BtnInsEffect", "Effect (current)", "EFFECT <id> <P1> <P2> <P3> <P4> <P5>", [this] {
        setCurrentState();
        for (const QString& line : InsertEffectLines(current_))
            insertLine(line);
    });
    // Blend does not insert directly: it opens the mode chooser under its button, and the line is
    // inserted only when a mode is activated.
    add("BtnInsBlend", "Blend", "BLEND <slot> <opacity> [<mode>]",
        [this] { showBlendModes(button(QStringLiteral("BtnInsBlend"))); });
    group("SLOTS");
    add("BtnInsSave", "Save", "SAVE <slot>", fixed(InsertSaveLine()));
    add("BtnInsLoad", "Load", "LOAD <slot>", fixed(InsertLoadLine()));
    add("BtnInsSwap", "Swap", "SWAP", fixed(QStringLiteral("SWAP")));
    group("CANVAS");
    add("BtnInsReset", "Reset", "RESET", fixed(QStringLiteral("RESET")));
    add("BtnInsClear", "Clear", "CLEAR", fixed(QStringLiteral("CLEAR")));
    add("BtnInsNoClear", "Do not clear", "NOCLEAR", fixed(QStringLiteral("NOCLEAR")));
    add("BtnInsResize", "Resize", "RESIZE <width> <height>", fixed(InsertResizeLine()));
    group("FINALIZE");
    add("BtnInsTexture", "Texture", "TEXTURE [#N] [<strength> <scale>]", withState(InsertTextureLine));
    add("BtnInsFrame", "Frame", "FRAME [#N] [<margin> [<color>]]", withState(InsertFrameLine));
    add("BtnInsBrushFrame", "Frame (brushstrokes)", "FRAME brushstrokes <width> [<color>] [brush=<N>]",
        withState(InsertBrushstrokesFrameLine));
    add("BtnInsText", "Text", "TEXT <x> <y> '<string>' [options]", fixed(InsertTextLine()));
    add("BtnInsFont", "Font", "FONT <name> <size> [<style>] [<color>]", fixed(InsertFontLine()));
    // The contour lines stay hidden, as in the palette's layout.
    add("BtnInsContour", "Contour on", "CONTOUR ON <#RRGGBB | #AARRGGBB>", withState(InsertContourOnLine));
    add("BtnInsNoContour", "Contour off", "CONTOUR OFF", fixed(QStringLiteral("CONTOUR OFF")));
    // These lookups work only because both buttons were added just above; button() searches by
    // object name.
    button(QStringLiteral("BtnInsContour"))->hide();
    button(QStringLiteral("BtnInsNoContour"))->hide();
    buttons->addStretch(1);

    // The chooser is a child of the panel; showBlendModes positions it in panel coordinates each
    // time it opens.
    blendModes_ = new QComboBox(panel);
    blendModes_->setObjectName(QStringLiteral("CboBlendMode"));
    blendModes_->addItems({QStringLiteral("normal"), QStringLiteral("multiply"), QStringLiteral("darken"),
                           QStringLiteral("lighten")});
    // The fourth mode stays in the combo but its row is hidden in the popup, and only when the
    // view is a QListView.
    if (auto* view = qobject_cast<QListView*>(blendModes_->view()))
        view->setRowHidden(3, true);
    blendModes_->hide();
    // activated fires on each user choice, even a repeat of the same mode; the chooser is then
    // hidden again until the next Blend click.
    connect(blendModes_, &QComboBox::activated, this, [this](int index) {
        insertLine(InsertBlendLine(blendModes_->itemText(index)));
        blendModes_->hide();
    });
    return panel;
}

void ScriptEditor::addInsertButton(QVBoxLayout* layout, const QString& name, const QString& caption,
                                   const QString& hint, std::function<void()> action)
{
    // The button is parented to the widget that owns the layout, which is the palette's scrolling
    // content.
    auto* button = new QPushButton(caption, layout->parentWidget());
    button->setObjectName(name);
    button->setProperty("role", QStringLiteral("ghost"));
    button->setCursor(Qt::PointingHandCursor);
    SetLiteralHint(button, hint);
    button->setFixedSize(210, 28);
    // Captions are centred: a narrower padding leaves the longest its room.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 6px; }"));
    // The action is moved into the slot; clicked's checked argument is ignored.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    layout->addWidget(button);
}

void ScriptEditor::showBlendModes(QPushButton* anchor)
{
    // A null anchor means the button was not found, and nothing opens.
    if (!anchor)
        return;
    // Just below the button, "normal" chosen.
    const QPoint at = anchor->mapTo(blendModes_->parentWidget(), QPoint(0, anchor->height() + 2));
    blendModes_->setGeometry(at.x(), at.y(), anchor->width(), Units(28));
    // Each opening starts from "normal", whatever mode was chosen last time.
    blendModes_->setCurrentIndex(0);
    blendModes_->show();
    blendModes_->raise();
    blendModes_->showPopup();
}

void ScriptEditor::setCurrentState()
{
    // Without a currentChoices callback, current_ keeps its previous value.
    if (currentChoices)
        current_ = currentChoices();
}

void ScriptEditor::insertLine(const QString& line)
{
    // Splitting an empty text yields one empty string. Clearing the list for an empty document
    // makes inserting into an empty memo give just the command, not a blank line followed by it.
    QStringList lines = memo_->toPlainText().split(u'\n');
    if (memo_->document()->isEmpty())
        lines.clear();
    // Since the lines come from splitting on newlines, the caret's block number is also its index
    // in lines.
    const int caretLine = memo_->textCursor().blockNumber();
    const int index = InsertLineAfter(lines, caretLine, line);
    // The whole text is replaced; QPlainTextEdit::setPlainText also clears the undo history.
    memo_->setPlainText(lines.join(u'\n'));
    // The caret goes to the end of the inserted line, so the next insertion follows it.
    QTextCursor cursor(memo_->document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock);
    memo_->setTextCursor(cursor);
    memo_->setFocus();
}

void ScriptEditor::refreshScriptList()
{
    // Blocking signals keeps the rebuild from triggering a script load through the list's index
    // change.
    const QSignalBlocker quiet(scriptList_);
    scriptList_->clear();
    for (const ScriptEntry& entry : scripts_)
        scriptList_->addItem(entry.name);
    // No entry is selected afterwards, and shownScript_ is reset because the old index may now
    // name a different script.
    scriptList_->setCurrentIndex(-1);
    shownScript_ = -1;
}

void ScriptEditor::markUnedited()
{
    // edited() compares whole texts, so edits that return the memo to this snapshot count as
    // unedited.
    uneditedText_ = memo_->toPlainText();
}

bool ScriptEditor::edited() const
{
    return memo_->toPlainText() != uneditedText_;
}

namespace {

// The memory a script takes in the memo, with room to spare: its text held
// twice (the document and the unedited copy) and laid out, and a block of
// the document for each line and one more.
qint64 MemoBytesToShow(const QString& text, const ScriptLineShape& shape)
{
    // For example, a 1000-character script of 20 lines asks for 8*1000 + 512*21 = 18752 bytes.
    constexpr qint64 kBytesPerChar = 8;
    constexpr qint64 kBytesPerBlock = 512;
    return kBytesPerChar * text.size() + kBytesPerBlock * (shape.lines + 1);
}

} // namespace

QString ScriptEditor::showScriptText(const QString& text)
{
    // The memo takes seconds and much memory for lines past a script's:
    // such a text is refused before it goes in.
    const ScriptLineShape shape = MeasureScriptLines(text);
    // The line count is checked before the line length, so a text failing both reports too many
    // lines.
    if (shape.lines > kMaxScriptLines)
        return QStringLiteral("Too many lines to show the script:");
    if (shape.longest > kMaxScriptLineLength)
        return QStringLiteral("A line is too long to show the script:");
    const QString noMemory = QStringLiteral("Not enough memory to show the script:");
    // The toolkit's text document does not survive running short while it
    // is filled: the room is asked for first, and only an error past that
    // is caught.
    if (memoryRoomFor && !memoryRoomFor(MemoBytesToShow(text, shape)))
        return noMemory;
    // On success the caret is put at the start and the new text becomes the unedited snapshot.
    try {
        memo_->setPlainText(text);
        memo_->moveCursor(QTextCursor::Start);
        markUnedited();
        return {};
    } catch (const std::bad_alloc&) {
    }
    // After a failed fill the memo is emptied and that empty text is marked unedited, so no
    // half-filled document is left and edited() reads false.
    GuardedCall("emptying the script memo", [this] {
        memo_->clear();
        markUnedited();
    });
    return noMemory;
}

bool ScriptEditor::loadScript(int index)
{
    // Reselects the list entry the memo came from, with signals blocked so the change does not
    // call loadScript again.
    const auto showLoaded = [this] {
        const QSignalBlocker quiet(scriptList_);
        scriptList_->setCurrentIndex(shownScript_);
    };
    // Nothing loads during a run or for an out-of-range index, including -1 from a cleared list;
    // these cases return true, and only a refused text returns false.
    if (running_ || index < 0 || index >= int(scripts_.size())) {
        showLoaded();
        return true;
    }
    const ScriptEntry& entry = scripts_[size_t(index)];
    // The question is asked only when the text was edited and an askYesNo callback exists; without
    // one the script loads without asking.
    if (edited() && askYesNo &&
        !askYesNo(Translate(QStringLiteral("There are unsaved changes.")) + u'\n' +
                  Translate(QStringLiteral("Load \"%1\" and discard them?")).arg(entry.name))) {
        // The list keeps naming the script the text came from.
        showLoaded();
        return true;
    }
    if (const QString refusal = showScriptText(entry.text); !refusal.isEmpty()) {
        // An empty memo after a refusal means the fill failed and cleared it, so no script is
        // shown; otherwise the memo keeps its earlier text and shownScript_ stays.
        if (memo_->document()->isEmpty())
            shownScript_ = -1;
        showLoaded();
        setStatus(Words(refusal, u' ' + entry.name), StatusTone::Error);
        return false;
    }
    shownScript_ = index;
    showLoaded();
    // A library script has no file, so Save as proposes no path afterwards.
    currentFilePath_.clear();
    setStatus(Words(QStringLiteral("Loaded:"), u' ' + entry.name), StatusTone::Quiet);
    return true;
}

namespace {

// How often the editor looks for an import whose telling was lost.
constexpr int kImportWatchMs = 1000;

} // namespace

// The worker writes taken and then sets done; the editor reads taken only after seeing done, and
// the atomic's default sequentially consistent ordering makes that write visible.
struct ScriptEditor::ImportOnItsWay {
    std::atomic<bool> done{false};
    std::shared_ptr<const ScriptImport> taken; // set before done
};

void ScriptEditor::importScripts()
{
    // Only one import runs at a time, and none starts during a run.
    if (running_ || importing_ || !chooseScriptFiles || !readScriptFiles)
        return;
    const QStringList files = chooseScriptFiles();
    if (files.isEmpty())
        return;
    // Archives may be large: the files are read on a worker and the scripts
    // are added back here.
    const bool started = CatchShortOfMemory("script import", [&] {
        // The watch timer is created on the first import and reused after that.
        if (!importWatch_) {
            importWatch_ = new QTimer(this);
            importWatch_->setInterval(kImportWatchMs);
            connect(importWatch_, &QTimer::timeout, this, &ScriptEditor::takeImport);
        }
        auto import = std::make_shared<ImportOnItsWay>();
        QPointer<ScriptEditor> self(this);
        // The worker takes a copy of readScriptFiles, so replacing the callback later does not
        // affect a read in progress; the QPointer lets the queued call skip an editor that has
        // been destroyed.
        QThreadPool::globalInstance()->start([self, import, files, read = readScriptFiles] {
            // Nothing leaves the worker: an import that fails as a whole
            // comes back empty. A telling that finds no memory is made up
            // for by the editor's watch.
            GuardedCall("script import", [&] { import->taken = std::make_shared<const ScriptImport>(read(files)); });
            import->done = true;
            GuardedCall("script import", [&] {
                // The call is queued to the application object, so takeImport runs on the GUI
                // thread. If posting fails, the one-second watch picks the import up instead.
                QMetaObject::invokeMethod(
                    qApp,
                    [self] {
                        if (self)
                            self->takeImport();
                    },
                    Qt::QueuedConnection);
            });
        });
        // The queued takeImport cannot run before this assignment, because it needs the GUI
        // thread, which is still inside this function.
        import_ = std::move(import);
        importWatch_->start();
    });
    if (started) {
        importing_ = true;
        setIdleControls();
    }
}

void ScriptEditor::takeImport()
{
    // Both the queued call and the watch may arrive: whichever comes first after done takes the
    // import, and the later one finds import_ empty.
    if (!import_ || !import_->done)
        return;
    // Moving import_ out is what makes a second call return early.
    const std::shared_ptr<ImportOnItsWay> import = std::move(import_);
    importWatch_->stop();
    importing_ = false;
    // A null result, from a read that failed, is shown as an empty import, which gives "No scripts
    // found".
    static const ScriptImport kNothing;
    // If adding the scripts ran short of memory, the controls are still restored to their idle
    // state.
    if (!CatchShortOfMemory("script import", [&] { addImported(import->taken ? *import->taken : kNothing); }))
        GuardedCall("script import", [this] { setIdleControls(); });
}

void ScriptEditor::addImported(const ScriptImport& taken)
{
    importing_ = false;
    setIdleControls();
    // first is the index of the first new script; for example, 3 scripts plus 2 imported gives
    // first = 3.
    const int first = int(scripts_.size());
    scripts_.insert(scripts_.end(), taken.scripts.begin(), taken.scripts.end());
    refreshScriptList();
    if (taken.scripts.empty()) {
        setStatus(Words(QStringLiteral("No scripts found")), StatusTone::Error);
    } else if (loadScript(first)) {
        const QString count = QString::number(taken.scripts.size());
        // The status is kept as a lambda, so a language change translates the text anew; the count
        // is put in with replace rather than arg.
        setStatus([count] { return Translate(QStringLiteral("Imported %d script(s)")).replace(QStringLiteral("%d"), count); },
                  StatusTone::Quiet);
    }
    // A box of many files' lines would outgrow the screen.
    constexpr int kShownLines = 10;
    // Only the first 10 skipped files are listed; for 13 skipped, the message shows 10 lines and
    // then "... and 3 more file(s)".
    if (!taken.skipped.isEmpty() && showMessage) {
        QString message = taken.skipped.mid(0, kShownLines).join(u'\n');
        if (taken.skipped.size() > kShownLines)
            message += QStringLiteral("\n... and %1 more file(s)").arg(taken.skipped.size() - kShownLines);
        showMessage(message);
    }
}

void ScriptEditor::saveAs()
{
    if (!chooseSaveFile)
        return;
    // The script folder is created before the dialog opens, and the dialog proposes the current
    // file path, which is empty after a library load.
    QDir().mkpath(ScriptFolder());
    const QString path = chooseSaveFile(currentFilePath_);
    if (path.isEmpty())
        return;
    // Confirmation is asked only for an existing file, and only when a callback is set.
    if (QFileInfo::exists(path) && confirmOverwrite && !confirmOverwrite(path))
        return;
    QString error;
    if (!WriteScriptFile(path, memo_->toPlainText(), &error)) {
        // The path and the status stay as they were.
        if (showMessage)
            showMessage(error);
        return;
    }
    // After a successful write the path is remembered and the saved text becomes the unedited
    // snapshot.
    currentFilePath_ = path;
    markUnedited();
    // In the tone of the status before.
    statusWords_ = Words(QStringLiteral("Saved:"), u' ' + QFileInfo(path).fileName());
    sayStatus();
}

void ScriptEditor::resetToDefaultScript()
{
    // A run in progress keeps its text: the reset is ignored.
    if (running_)
        return;
    currentFilePath_.clear();
    // The status is set with no words and a quiet tone.
    setStatus(nullptr, StatusTone::Quiet);
    // The example script becomes the new text with the caret at its end, is marked unedited, and
    // no library entry counts as its source.
    memo_->setPlainText(ExampleScriptLines().join(u'\n'));
    memo_->moveCursor(QTextCursor::End);
    markUnedited();
    shownScript_ = -1;
    const QSignalBlocker quiet(scriptList_);
    // The list is deselected with signals blocked, so no load is triggered.
    scriptList_->setCurrentIndex(-1);
}

} // namespace pq
