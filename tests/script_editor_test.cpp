// The script editor window on its own, with the window's side faked: Run
// and the run's end, mini mode, closing during a run, the insert palette,
// import and Save as, and the reference panel's index and scrolling.
#include "app/script_editor/script_editor.h"
#include "app/script_editor/script_reference_panel.h"
#include "app/work_area.h"
#include "scripting/script_text.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/language_lists.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/widgets/neon_cube.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThreadPool>
#include <QToolTip>
#include <gtest/gtest.h>

#include "caption_fit_checks.h"
#include "event_loop.h"
#include "stored_zip.h"

using namespace pq;

namespace {

// Fixture for every TEST_F here: it builds a fresh editor per test and swaps each hook that would
// reach the window or the user for a lambda that only records what it was given, so tests read
// back `requests`, `cancels`, `messages` and `questions`, and steer every yes/no question through
// `answer`.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No parent widget, and the second argument answers false, so the editor is not told to
        // draw in software and the cube may show; the ScriptEditorCube test passes true to see the
        // other case.
        editor = std::make_unique<ScriptEditor>(nullptr, [] { return false; });
        // Run hands its text here instead of starting a run, so `requests.size()` counts how many
        // runs were really handed over.
        editor->runScript = [this](const QString& text) { requests << text; };
        editor->cancelRun = [this] { ++cancels; };
        editor->showMessage = [this](const QString& text) { messages << text; };
        // Every question is recorded and then answered with `answer`, which starts false, so any
        // replace-your-edits question is refused unless a test sets `answer = true` first.
        editor->askYesNo = [this](const QString& question) {
            questions << question;
            return answer;
        };
    }
    // What picking entry `index` in the list does.
    void pick(int index)
    {
        // setCurrentIndex alone does not emit activated(), since Qt emits that signal only for
        // user interaction; the emit that follows is what makes the editor react as to a real
        // pick.
        editor->scriptList()->setCurrentIndex(index);
        emit editor->scriptList()->activated(index);
    }
    void setScript(const QString& text) { editor->memo()->setPlainText(text); }
    void putCaretOnLine(int line)
    {
        QTextCursor cursor(editor->memo()->document()->findBlockByNumber(line));
        editor->memo()->setTextCursor(cursor);
    }
    // A trailing newline in the memo shows up as an empty last entry, because split keeps empty
    // parts.
    QStringList lines() const { return editor->memo()->toPlainText().split(u'\n'); }
    // Import reads on a worker and answers through the event loop.
    void importAndWait()
    {
        // The import returns at once with the reading still in flight; only the event loop brings
        // its answer back to the editor.
        editor->importScripts();
        // An ASSERT inside a void helper returns only from the helper, so a timed-out import is
        // reported as a failure while the calling test still runs on.
        ASSERT_TRUE(testloop::ProcessUntil([this] { return !editor->isImporting(); }));
    }

    // Destroyed after each test, or earlier by AnImportOutlivesTheEditor, which resets it while a
    // read is still in flight.
    std::unique_ptr<ScriptEditor> editor;
    QStringList requests;
    QStringList messages;
    QStringList questions;
    // The answer every askYesNo call gets; false means the user keeps their text.
    bool answer = false;
    int cancels = 0;
};

} // namespace

TEST_F(Editor, OpensWithTripleWatercolorAndTheLibrary)
{
    EXPECT_TRUE(editor->memo()->toPlainText().contains(QStringLiteral("###     Triple Watercolor Script   ###")));
    // Thirteen built-in scripts; the tests below pick them by index, so indices 13 and up are
    // always imported ones.
    ASSERT_EQ(editor->scripts().size(), 13u);
    EXPECT_EQ(editor->scriptList()->count(), 13);
    // -1 because the opening text is the example, which is not an entry of the list.
    EXPECT_EQ(editor->scriptList()->currentIndex(), -1);
    EXPECT_EQ(editor->scriptList()->itemText(1), QStringLiteral("Comic book"));
}

TEST_F(Editor, ParseErrorsStayInTheEditor)
{
    QStringList bad;
    // Seven bad lines, two more than the message lists, so the "... and N more" tail can be
    // checked.
    for (int i = 0; i < 7; ++i)
        bad << QStringLiteral("BOGUS %1").arg(i);
    setScript(bad.join(u'\n'));
    editor->run();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(editor->isRunning());
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Parse errors found"));
    ASSERT_EQ(messages.size(), 1);
    const QStringList shown = messages[0].split(u'\n');
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown[0], QStringLiteral("Script errors:"));
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("Line 1: ")));
    EXPECT_TRUE(shown[6].startsWith(QStringLiteral("Line 5: ")));
    EXPECT_EQ(shown[7], QStringLiteral("... and 2 more errors"));
}

TEST_F(Editor, CommentOnlyScriptIsHandedOverAndEmptyIsNot)
{
    // No text at all is refused before any request is made, with its own status.
    setScript(QString());
    editor->run();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Script is empty"));
    // Only comments and blank lines still count as a script, so it is handed over and a run
    // starts.
    setScript(QStringLiteral("# nothing\n\n"));
    editor->run();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_TRUE(editor->isRunning());
}

TEST_F(Editor, RunShrinksToMiniModeAndFinishRestores)
{
    // A full size set beforehand, so the restore after mini mode can be checked against exactly
    // these numbers.
    editor->resize(829, 768);
    setScript(QStringLiteral("RESET\nEFFECT 300 1 2 3 4 5"));
    editor->run();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(editor->isRunning());
    EXPECT_TRUE(editor->miniMode());
    // The mini panel's size at interface scale 1.0; TheMiniPanelFollowsTheInterfaceSize expects it
    // times 1.5.
    EXPECT_EQ(editor->size(), QSize(344, 136));
    EXPECT_TRUE(editor->memo()->isReadOnly());
    EXPECT_FALSE(editor->cube()->animating());

    // A second Run while one is going must hand nothing more over, so the request count stays at
    // 1.
    editor->run(); // F5 during a run
    EXPECT_EQ(requests.size(), 1);
    // Step 1 of 2 gives 1 * 100 / 2 = 50 on the mini bar, and the mini status reads "step/total:
    // command".
    editor->updateProgress(1, 2, QStringLiteral("RESET"));
    EXPECT_EQ(editor->miniProgress()->value(), 50);
    EXPECT_EQ(editor->miniStatus()->text(), QStringLiteral("1/2: RESET"));

    // Restoring mid-run gives back the full size while the run goes on, with Cancel shown in the
    // full layout.
    editor->leaveMiniMode(); // Restore
    EXPECT_EQ(editor->size(), QSize(829, 768));
    EXPECT_TRUE(editor->button(QStringLiteral("btnCancel"))->isVisibleTo(editor.get()));
    editor->enterMiniMode(); // Minimize
    // Cancel only calls the cancelRun hook; the run itself ends later, when finishRun arrives.
    editor->cancel();
    EXPECT_EQ(cancels, 1);

    // The run's end restores the full size even though mini mode was entered again by hand, and
    // the message given becomes the status.
    editor->finishRun(QStringLiteral("Cancelled by user"));
    EXPECT_FALSE(editor->isRunning());
    EXPECT_FALSE(editor->miniMode());
    EXPECT_EQ(editor->size(), QSize(829, 768));
    EXPECT_FALSE(editor->memo()->isReadOnly());
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Cancelled by user"));
    EXPECT_TRUE(editor->button(QStringLiteral("BtnRun"))->isEnabled());
}

TEST_F(Editor, ClosingIsRefusedWhileRunningAlsoWhenHidden)
{
    editor->show();
    editor->run();
    ASSERT_TRUE(editor->isRunning());
    // While running, close() returns false and the window stays shown.
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    // Hiding during a run must neither end the run nor stop the later finishRun from reaching the
    // editor.
    editor->hide(); // the window hides it for a panel
    editor->finishRun(QString());
    EXPECT_FALSE(editor->isRunning());
    // An empty end message stands for success and gives this fixed status.
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Script completed successfully"));
    editor->show();
    // Once the run has ended, closing is allowed again.
    EXPECT_TRUE(editor->close());
}

TEST_F(Editor, WithoutAWindowARunEndsAtOnce)
{
    // With no runScript hook the run has nothing to hand the text to, so it ends in the same call
    // instead of waiting for a finishRun.
    editor->runScript = nullptr;
    editor->run();
    EXPECT_FALSE(editor->isRunning());
}

TEST_F(Editor, InsertButtonsWriteAfterTheCaretLine)
{
    setScript(QStringLiteral("RESET\nSWAP"));
    putCaretOnLine(0);
    editor->button(QStringLiteral("BtnInsSave"))->click();
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("RESET"), QStringLiteral("SAVE myslot"), QStringLiteral("SWAP")}));
    // The caret moves onto the inserted line, so each later insert lands below the one before.
    EXPECT_EQ(editor->memo()->textCursor().blockNumber(), 1);

    InsertChoices choices;
    choices.effectNumber = 404;
    choices.p[0] = 80;
    // The effect insert reads its number and parameters through this hook; p[0] is 80 and the four
    // parameters left unset come out as 50 in the written line.
    editor->currentChoices = [&choices] { return choices; };
    editor->button(QStringLiteral("BtnInsEffect"))->click();
    EXPECT_EQ(lines().mid(2, 2), (QStringList{QStringLiteral("LUT_FILE C:\\path\\to\\your.cube"),
                                               QStringLiteral("EFFECT 404 80 50 50 50 50")}));

    // The blend insert writes nothing at first; it opens a list of blend modes, and the pick from
    // that list below writes the line.
    editor->button(QStringLiteral("BtnInsBlend"))->click();
    editor->blendModeList()->setCurrentIndex(1);
    emit editor->blendModeList()->activated(1);
    EXPECT_EQ(lines().value(4), QStringLiteral("BLEND myslot 50 multiply"));
    // The mode list closes once a mode is picked.
    EXPECT_FALSE(editor->blendModeList()->isVisible());
    EXPECT_FALSE(editor->button(QStringLiteral("BtnInsContour"))->isVisibleTo(editor.get()));
}

TEST_F(Editor, ImportWithoutScriptsKeepsTheText)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("empty.zip"));
    {
        QFile file(zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An empty archive: only the end-of-central-directory record.
        file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    }
    setScript(QStringLiteral("RESET"));
    // Stands in for the file dialog and returns the one prepared path.
    editor->chooseScriptFiles = [&] { return QStringList{zip}; };
    importAndWait();
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("No scripts found"));
    // With no scripts found the memo is left as it was and no question is asked.
    EXPECT_EQ(editor->memo()->toPlainText().trimmed(), QStringLiteral("RESET"));
    EXPECT_EQ(editor->scripts().size(), 13u);
}

TEST_F(Editor, SaveAsThenImportLoadsTheSavedScript)
{
    QTemporaryDir dir;
    // A non-Latin file name, so saving and then importing are checked with more than ASCII names
    // and text.
    const QString path = dir.filePath(QStringLiteral("Мой_скрипт.pqs"));
    setScript(QStringLiteral("TEXT 50% 50% 'Привет 世界'"));
    QString proposed = QStringLiteral("unset");
    // Records the name Save as proposes; empty means the memo had no file of its own yet.
    editor->chooseSaveFile = [&](const QString& p) {
        proposed = p;
        return path;
    };
    editor->saveAs();
    EXPECT_TRUE(proposed.isEmpty());
    // After saving, the chosen path becomes the editor's current file and the status names its
    // file name only.
    EXPECT_EQ(editor->currentFilePath(), path);
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Saved: Мой_скрипт.pqs"));

    editor->chooseScriptFiles = [&] { return QStringList{path}; };
    setScript(QString());
    // The emptied memo still asks before being replaced; this answer lets the import load its
    // first script.
    answer = true; // the emptied text may go
    importAndWait();
    EXPECT_EQ(questions.size(), 1);
    ASSERT_EQ(editor->scripts().size(), 14u);
    // The list name comes from the file name without the .pqs extension and with the underscore
    // turned into a space.
    EXPECT_EQ(editor->scripts().back().name, QStringLiteral("Мой скрипт"));
    EXPECT_EQ(editor->memo()->toPlainText().trimmed(), QStringLiteral("TEXT 50% 50% 'Привет 世界'"));
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Imported 1 script(s)"));
    EXPECT_TRUE(editor->currentFilePath().isEmpty()) << "a loaded script has no file";
}

TEST_F(Editor, ImportReadsOnAWorkerAndNamesWhatItLeftOut)
{
    QTemporaryDir dir;
    std::vector<std::pair<QString, QByteArray>> members;
    // The loop runs from 0 to kMaxImportScripts inclusive, so the archive holds one script more
    // than the limit and exactly one must be left out.
    for (int i = 0; i <= kMaxImportScripts; ++i)
        members.emplace_back(QStringLiteral("s%1.pqs").arg(i), "RESET");
    const QString zip = dir.filePath(QStringLiteral("many.zip"));
    {
        QFile file(zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testzip::StoredZip(members));
    }
    // The second path was never written, so it must come back as a file that was not read.
    editor->chooseScriptFiles = [&] { return QStringList{zip, dir.filePath(QStringLiteral("gone.pqs"))}; };
    editor->importScripts();
    // Nothing arrives before the event loop runs; Open waits meanwhile.
    EXPECT_TRUE(editor->isImporting());
    EXPECT_FALSE(editor->button(QStringLiteral("BtnOpen"))->isEnabled());
    // A second import while the first is read must start nothing; the single message at the end
    // shows only one import finished.
    editor->importScripts(); // refused while the first is read
    ASSERT_TRUE(testloop::ProcessUntil([this] { return !editor->isImporting(); }));
    EXPECT_TRUE(editor->button(QStringLiteral("BtnOpen"))->isEnabled());
    // Thirteen built-in scripts plus the limit's worth of imported ones; the extra member is
    // dropped.
    EXPECT_EQ(editor->scripts().size(), 13u + size_t(kMaxImportScripts));
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Imported 1000 script(s)"));
    ASSERT_EQ(messages.size(), 1);
    const QStringList lines = messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // One message line per file with a problem, in the order the files were chosen.
    EXPECT_EQ(lines[0], QStringLiteral("many.zip: 1 script(s) skipped: the chosen files hold more than 1000 scripts"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("gone.pqs: not read: "))) << lines[1].toStdString();
}

TEST_F(Editor, TheImportMessageShowsTenFilesAtMost)
{
    QTemporaryDir dir;
    QStringList files;
    editor->chooseScriptFiles = [&] { return files; };
    // Ten missing files, each of which is listed, so the message has ten lines and nine line
    // breaks.
    for (int i = 0; i < 10; ++i)
        files << dir.filePath(QStringLiteral("gone%1.pqs").arg(i));
    importAndWait();
    // An eleventh file: the message keeps the first ten and ends with a count of the rest, 11 - 10
    // = 1.
    files << dir.filePath(QStringLiteral("gone10.pqs"));
    importAndWait();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].count(u'\n'), 9);
    const QStringList lines = messages[1].split(u'\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("gone9.pqs: not read: "))) << lines[9].toStdString();
    EXPECT_EQ(lines[10], QStringLiteral("... and 1 more file(s)"));
    // Only missing files means nothing was imported at all.
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("No scripts found"));
}

TEST_F(Editor, AScriptTooLargeForTheMemoryLeftIsRefusedWithOneLine)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.pqs"));
    const QString large = dir.filePath(QStringLiteral("large.pqs"));
    ASSERT_TRUE(WriteScriptFile(small, QStringLiteral("RESET")));
    // 2000 lines of "RESET\n", 12000 characters, against five characters for the small one.
    ASSERT_TRUE(WriteScriptFile(large, QStringLiteral("RESET\n").repeated(2000)));
    // Memory for the small script's document, not for the large one's.
    editor->memoryRoomFor = [](qint64 bytes) { return bytes < 100000; };
    setScript(QStringLiteral("SWAP"));
    answer = true;
    // The large file is listed first, so it becomes the first imported script, index 13, and small
    // becomes 14.
    editor->chooseScriptFiles = [&] { return QStringList{large, small}; };
    importAndWait();
    // Both scripts still join the list even though one cannot be shown: 13 + 2 = 15.
    ASSERT_EQ(editor->scripts().size(), 15u);
    // The first imported script is refused: the memo keeps its text.
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("SWAP"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Not enough memory to show the script: large"));
    EXPECT_TRUE(messages.isEmpty());
    // The memo still shows typed text, so the list names no script.
    EXPECT_EQ(editor->scriptList()->currentIndex(), -1);
    // The editor goes on: the small one shows, the large one is refused
    // again and the list keeps naming what the memo shows.
    pick(14);
    EXPECT_EQ(editor->memo()->toPlainText().trimmed(), QStringLiteral("RESET"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Loaded: small"));
    // Index 13 is large, refused again: the memo keeps small's text, so the list goes back to 14.
    pick(13);
    EXPECT_EQ(editor->memo()->toPlainText().trimmed(), QStringLiteral("RESET"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Not enough memory to show the script: large"));
    EXPECT_EQ(editor->scriptList()->currentIndex(), 14);
}

TEST_F(Editor, TheMemoRefusesLinesNoScriptHasWithOneLine)
{
    // What the reading would refuse reaches the list here all the same.
    const QString most = QStringLiteral("R\n").repeated(kMaxScriptLines);
    // A line exactly kMaxScriptLineLength long; "longer" adds one character to it.
    const QString longest = QStringLiteral("RESET\n") + QString(kMaxScriptLineLength, u'R');
    // Replaces the file reading, so these scripts reach the list unchecked by the reader and only
    // the memo's own limits decide what shows.
    editor->readScriptFiles = [&](const QStringList&) {
        ScriptImport taken;
        // Appended in this order as indices 13 to 16: more, most, longer, longest.
        taken.scripts = {{"more", most + u'R'}, {"most", most}, {"longer", longest + u'R'}, {"longest", longest}};
        return taken;
    };
    editor->chooseScriptFiles = [] { return QStringList{QStringLiteral("chosen")}; };
    setScript(QStringLiteral("SWAP"));
    answer = true;
    importAndWait();
    ASSERT_EQ(editor->scripts().size(), 17u);
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("SWAP"));
    // The first imported script, "more", is over the line limit, so the memo keeps SWAP.
    EXPECT_EQ(editor->statusText(), QStringLiteral("Too many lines to show the script: more"));
    EXPECT_EQ(editor->scriptList()->currentIndex(), -1);
    pick(14);
    EXPECT_EQ(editor->memo()->blockCount(), kMaxScriptLines + 1);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Loaded: most"));
    pick(15);
    EXPECT_EQ(editor->memo()->blockCount(), kMaxScriptLines + 1);
    EXPECT_EQ(editor->statusText(), QStringLiteral("A line is too long to show the script: longer"));
    // After refusing "longer", the list goes back to naming "most", which the memo still shows.
    EXPECT_EQ(editor->scriptList()->currentIndex(), 14);
    pick(16);
    EXPECT_EQ(editor->memo()->toPlainText(), longest);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Loaded: longest"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Editor, AnImportOutlivesTheEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.pqs"));
    ASSERT_TRUE(WriteScriptFile(path, QStringLiteral("RESET")));
    editor->chooseScriptFiles = [&] { return QStringList{path}; };
    // The import starts reading on the worker and the editor is then destroyed before any event
    // loop runs.
    editor->importScripts();
    editor.reset();
    // Lets the worker finish its read so that its answer is posted.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers the posted answer with no editor left; the test has no expectation and passes as
    // long as this delivery does not crash.
    QCoreApplication::processEvents(); // the answer finds no editor
}

TEST_F(Editor, SaveErrorKeepsPathAndStatus)
{
    // A path under /proc, where the save fails.
    editor->chooseSaveFile = [](const QString&) { return QStringLiteral("/proc/no/such/dir/x.pqs"); };
    editor->saveAs();
    // A failed save leaves the current file unset, shows one message and sets no status.
    EXPECT_TRUE(editor->currentFilePath().isEmpty());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(editor->statusLabel()->text().isEmpty());
}

TEST_F(Editor, ResetRestoresTheExampleButNotDuringARun)
{
    setScript(QStringLiteral("RESET"));
    editor->resetToDefaultScript();
    EXPECT_EQ(lines().value(0), QStringLiteral("# Pastelloquin Example Script"));
    // The restored example script is 20 lines long.
    EXPECT_EQ(lines().size(), 20);
    setScript(QStringLiteral("RESET"));
    editor->run();
    // During a run the reset does nothing, so the memo keeps RESET.
    editor->resetToDefaultScript();
    EXPECT_EQ(editor->memo()->toPlainText().trimmed(), QStringLiteral("RESET"));
}

TEST_F(Editor, ReferenceIndexJumpsAndScrollsBack)
{
    editor->show();
    editor->button(QStringLiteral("BtnScriptHelp"))->click();
    ScriptReferencePanel* panel = editor->reference();
    ASSERT_TRUE(panel->isVisible());
    // Waits until the reference text is laid out higher than 100 pixels, so that jumping can bring
    // a line to the top.
    ASSERT_TRUE(testloop::ProcessUntil([&] { return panel->text()->viewport()->height() > 100; }));
    const HelpText& help = panel->help();
    ASSERT_TRUE(panel->clickIndexEntry(QStringLiteral("TEXTURE")));
    // topLine() is an index into help.lines, so the line at the top must be the entry itself.
    EXPECT_EQ(help.lines.value(panel->topLine()), QStringLiteral("TEXTURE"));
    EXPECT_TRUE(panel->scrollTopButton()->isVisible());
    ASSERT_TRUE(panel->clickIndexEntry(QStringLiteral("LUT_FILE")));
    EXPECT_TRUE(help.lines.value(panel->topLine()).startsWith(QStringLiteral("LUT_FILE ")));

    // A click on the index name itself.
    panel->scrollTopButton()->click();
    EXPECT_EQ(panel->topLine(), 0);
    EXPECT_FALSE(panel->scrollTopButton()->isVisible());
    const HelpIndexHotspot* resize = nullptr;
    for (const HelpIndexHotspot& spot : help.hotspots)
        if (spot.name == QLatin1String("RESIZE"))
            resize = &spot;
    ASSERT_NE(resize, nullptr);
    QTextCursor at(panel->text()->document()->findBlockByNumber(resize->lineIndex));
    // Two characters into the RESIZE name, so the point is inside the name and not at its first
    // edge.
    at.setPosition(at.position() + resize->startCol + 2);
    // The middle of the caret box at that position, shifted 2 pixels right, in the text view's
    // viewport coordinates.
    const QPoint point = panel->text()->cursorRect(at).center() + QPoint(2, 0);
    const HelpIndexHotspot* hit = panel->hotspotAt(point);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, QStringLiteral("RESIZE"));

    // The help button toggles, so a second click hides the panel.
    editor->button(QStringLiteral("BtnScriptHelp"))->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Editor, TheReferenceIsLaidOutAtTheInterfaceSizeWithItsTextInside)
{
    // Runs once at the design size and once at 150 %, the two scales the layout must hold at.
    for (const double scale : {1.0, 1.5}) {
        // As a zoom lays the editor out.
        SetInterfaceScale(scale);
        // Rescales the already built widgets; SetInterfaceScale alone sets the scale for what
        // comes next.
        ScaleWidgetTree(editor.get(), scale);
        editor->show();
        editor->button(QStringLiteral("BtnScriptHelp"))->click();
        ScriptReferencePanel* panel = editor->reference();
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(testloop::ProcessUntil([&] { return panel->text()->viewport()->height() > 100; }));
        // Its design width, or what the editor leaves it.
        const QWidget* ground = panel->parentWidget();
        // The panel takes the smaller of its design width and what the parent leaves after
        // Units(195) of the editor.
        EXPECT_EQ(panel->width(), std::min(Units(614), ground->width() - Units(195))) << scale;
        EXPECT_TRUE(ground->rect().contains(panel->geometry())) << scale;
        // A horizontal scroll maximum of 0 means every reference line fits the panel's width.
        EXPECT_EQ(panel->text()->horizontalScrollBar()->maximum(), 0) << "no line runs past the edge at " << scale;
        const QPushButton* close = panel->findChild<QPushButton*>(QStringLiteral("BtnCloseScriptHelp"));
        const fitcheck::CaptionFit fit = fitcheck::FitOf(close);
        EXPECT_TRUE(fit.fits) << fit.width << " in " << fit.room << " at " << scale;
        EXPECT_TRUE(panel->rect().contains(close->geometry())) << scale;
        // Closes the panel and hides the editor, so the next scale starts from a closed reference.
        editor->button(QStringLiteral("BtnScriptHelp"))->click();
        editor->hide();
    }
    // Scale is global, so it is put back to 1.0 for every later test.
    ScaleWidgetTree(editor.get(), 1.0);
    SetInterfaceScale(1.0);
}

// The script list follows the theme: the window's own style sheet dresses
// combo boxes in dialogs only, which left it white with pale text.
TEST_F(Editor, TheScriptListFollowsTheTheme)
{
    // gThemeMode is global; it is saved here and put back at the end so later tests keep their
    // theme.
    const ThemeMode saved = gThemeMode;
    // Index 1 gives the list a visible entry to draw, not just an empty field.
    editor->scriptList()->setCurrentIndex(1);
    const auto meanGrey = [&](ThemeMode mode) {
        gThemeMode = mode;
        editor->applyEditorTheme();
        const QImage shot = editor->scriptList()->grab().toImage();
        long sum = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                sum += qGray(shot.pixel(x, y));
        // The mean of qGray over all pixels, from 0 for black to 255 for white; std::max keeps a
        // zero-sized grab from dividing by zero.
        return sum / std::max(1LL, qint64(shot.width()) * shot.height());
    };
    EXPECT_LT(meanGrey(ThemeMode::Dark), 100);
    EXPECT_GT(meanGrey(ThemeMode::Light), 180);
    gThemeMode = saved;
    editor->applyEditorTheme();
}

// Each status reads at 4.5:1 on the editor's ground in both themes, also
// one set before the theme changed.
TEST_F(Editor, TheStatusReadsOnBothGroundsAndFollowsTheTheme)
{
    const ThemeMode saved = gThemeMode;
    const auto ratio = [&](ThemeMode mode) {
        gThemeMode = mode;
        editor->applyEditorTheme();
        // The editor's ground colours for each theme, against which the status text colour's
        // contrast is measured.
        const QColor ground = mode == ThemeMode::Light ? QColor(0xF4, 0xF6, 0xFA) : QColor(0x11, 0x18, 0x27);
        return fitcheck::ContrastRatio(editor->statusLabel()->palette().color(QPalette::WindowText), ground);
    };
    const auto readsInBoth = [&](const char* status) {
        SCOPED_TRACE(status);
        // kLeastContrast is the 4.5:1 floor named above; both themes are checked for the status as
        // it stands, including one set under the other theme.
        EXPECT_GE(ratio(ThemeMode::Dark), fitcheck::kLeastContrast);
        EXPECT_GE(ratio(ThemeMode::Light), fitcheck::kLeastContrast);
    };
    setScript(QStringLiteral("NO SUCH COMMAND"));
    editor->run();
    ASSERT_EQ(editor->statusLabel()->text(), QStringLiteral("Parse errors found"));
    // Each status kind is checked in turn: error, a loaded script, and a run's success.
    readsInBoth("error");
    pick(1);
    readsInBoth("loaded");
    editor->run();
    editor->finishRun(QString());
    readsInBoth("success");
    gThemeMode = saved;
    editor->applyEditorTheme();
}

// The mini panel is laid out in interface units like the rest.
TEST_F(Editor, TheMiniPanelFollowsTheInterfaceSize)
{
    SetInterfaceScale(1.5);
    editor->run();
    ASSERT_TRUE(editor->miniMode());
    // The mini size 344 x 136 from scale 1.0 times 1.5.
    EXPECT_EQ(editor->size(), QSize(516, 204));
    editor->finishRun(QString());
    SetInterfaceScale(1.0);
}

// The editor's captions are fitted as it shows, while the run panel's page
// is not laid out: once the panel shows, its buttons have their captions
// whole at their own size.
TEST_F(Editor, TheRunPanelFitsItsCaptionsToTheRoomItShowsThem)
{
    auto* restore = editor->findChild<QPushButton*>(QStringLiteral("MiniRestore"));
    ASSERT_NE(restore, nullptr);
    // A long caption set by hand, so that fitting actually has work to do when the mini panel
    // shows.
    restore->setText(QStringLiteral("Wiederherstellen"));
    editor->show();
    QApplication::processEvents();
    // Fits the captions of the editor as shown; the mini panel is not shown yet at this point.
    AutoFitTexts(editor.get());
    editor->run();
    ASSERT_TRUE(editor->miniMode());
    QApplication::processEvents();
    // Checks every widget of the editor once the mini panel is up; an empty list means no caption
    // is cut.
    const QStringList found = fitcheck::CheckTree(editor.get(), QImage());
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    // TagFloat is set once the caption has been fitted, so a value above 0 shows the fitting
    // reached this button.
    EXPECT_GT(restore->property("TagFloat").toReal(), 0) << "fitted";
    editor->finishRun(QString());
    editor->hide();
}

// A status longer than the lines of its row ends in an ellipsis and says
// all in its tip; one a little wider than the row wraps and shows whole:
// the editor comes back from a run at its width. In a window wide enough
// it shows whole on one line.
TEST_F(Editor, ALongStatusEndsShortInItsRowAndTheEditorKeepsItsWidth)
{
    SetInterfaceScale(1.5);
    ScaleWidgetTree(editor.get(), 1.5);
    // Ends the run that opens with the example, so that the later run() calls start a run of their
    // own.
    editor->finishRun(QString()); // the example's run as it opens
    // Shown as the window shows it.
    editor->show();
    // Fits the editor into the screen's work area as the window does, then takes that size as the
    // width to keep.
    FitIntoWorkArea(*editor);
    QApplication::processEvents();
    const QSize before = editor->size();
    const QString longStatus =
        QStringLiteral("Cannot read \"") + QString(40, u'x') + QStringLiteral(".png\": the file is damaged");
    setScript(QStringLiteral("RESET"));
    editor->run();
    ASSERT_TRUE(editor->miniMode());
    // The run's end restores the editor from mini mode; its width must come back as before even
    // with a status wider than its row.
    editor->finishRun(longStatus);
    QApplication::processEvents();
    EXPECT_EQ(editor->width(), before.width());
    const QLabel* status = editor->statusLabel();
    EXPECT_TRUE(fitcheck::FitOf(status).fits) << status->text().toStdString();
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
    // statusText() keeps the whole status while the label shows it cut short, and the tip shows
    // all of it.
    EXPECT_EQ(editor->statusText(), longStatus);
    EXPECT_EQ(status->toolTip(), longStatus);

    // Widened by the whole status's advance, so it fits on one line and needs neither ellipsis nor
    // tip.
    editor->resize(before.width() + status->fontMetrics().horizontalAdvance(longStatus), before.height());
    QApplication::processEvents();
    EXPECT_EQ(status->text(), longStatus) << "room for all of it";
    EXPECT_TRUE(status->toolTip().isEmpty());
    EXPECT_TRUE(fitcheck::FitOf(status).fits);
    // Back to the kept size, then a run so the success status is set anew at that width.
    editor->resize(before);
    editor->run();
    editor->finishRun(QString());
    QApplication::processEvents();
    EXPECT_EQ(editor->width(), before.width());
    EXPECT_EQ(editor->statusText(), QStringLiteral("Script completed successfully"));
    EXPECT_TRUE(fitcheck::FitOf(status).fits);
    // A status as long as the German one for that, wider than its row at
    // this size, wraps and shows whole.
    const QString german = QStringLiteral("Skript erfolgreich abgeschlossen");
    // Guards the premise: this text must be wider than the row, or the wrap case would not be
    // tested.
    ASSERT_GT(status->fontMetrics().horizontalAdvance(german), status->contentsRect().width());
    editor->run();
    editor->finishRun(german);
    QApplication::processEvents();
    EXPECT_EQ(status->text(), german);
    EXPECT_TRUE(status->toolTip().isEmpty());
    EXPECT_EQ(editor->width(), before.width());

    editor->hide();
    ScaleWidgetTree(editor.get(), 1.0);
    SetInterfaceScale(1.0);
}

// The editor at its full width at 150 %, as on a 1366 x 768 and a
// 1920 x 1080 screen: a status whose lines are too tall for the row (the
// Japanese one for a run's success) shows whole in a smaller font; down to
// the smallest caption size, and cut short past it.
TEST_F(Editor, AStatusOfTallerGlyphsShowsWholeInASmallerFont)
{
    SetInterfaceScale(1.5);
    ScaleWidgetTree(editor.get(), 1.5);
    editor->finishRun(QString());
    editor->show();
    // The design full size at 150 %, as the comment above describes.
    editor->resize(Units(829), Units(768));
    QApplication::processEvents();
    QLabel* status = editor->statusLabel();
    // The full pixel size, against which shrinking and the return to full size are checked.
    const int fullSize = status->font().pixelSize();
    const auto finishWith = [&](const QString& error) {
        editor->run();
        editor->finishRun(error);
        QApplication::processEvents();
    };

    const LanguageLists& lists = InterfaceLanguageLists();
    ASSERT_TRUE(lists.listOf(QStringLiteral("ja")));
    SetCurrentLanguage(QStringLiteral("ja"));
    // Switches the translations to Japanese, so the success status comes in taller glyphs.
    BuildTranslations(lists.english, *lists.listOf(QStringLiteral("ja")));
    finishWith(QString());
    const QString japanese = Translate(QStringLiteral("Script completed successfully"));
    // Guards the premise that a translation exists, so the test does not pass on the English text.
    ASSERT_NE(japanese, QStringLiteral("Script completed successfully"));
    EXPECT_EQ(status->text(), japanese);
    EXPECT_TRUE(status->toolTip().isEmpty());
    // Shown whole by shrinking the font, not by cutting the text or moving it to a tip.
    EXPECT_LT(status->font().pixelSize(), fullSize);
    EXPECT_TRUE(fitcheck::FitOf(status).fits) << status->font().pixelSize();
    // Back to English so the statuses below and later tests read in English.
    ClearTranslations();
    SetCurrentLanguage(QStringLiteral("en"));

    // The next status starts again from the full size.
    finishWith(QStringLiteral("Skript erfolgreich abgeschlossen"));
    EXPECT_EQ(status->font().pixelSize(), fullSize);

    // One word: the longest that fits the row at the smallest size, then
    // one letter more.
    QFont smallest = status->font();
    smallest.setPixelSize(Units(kSmallestFontSize));
    QString word;
    // Adds 'x' while one more still fits the row at the smallest size; for example, a 300-pixel
    // row and a 6-pixel 'x' give 50 letters, and 51 would not fit.
    while (QFontMetrics(smallest).horizontalAdvance(word + u'x') <= status->contentsRect().width())
        word += u'x';
    finishWith(word);
    EXPECT_EQ(status->text(), word);
    // The longest word that fits shows whole at exactly the smallest size.
    EXPECT_EQ(status->font().pixelSize(), Units(kSmallestFontSize));
    // One letter more cannot fit even at the smallest size, so the status is cut short with an
    // ellipsis, the whole text goes to the tip, and the font goes back to full size.
    finishWith(word + u'x');
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
    EXPECT_EQ(status->toolTip(), word + u'x');
    EXPECT_EQ(status->font().pixelSize(), fullSize);

    editor->hide();
    ScaleWidgetTree(editor.get(), 1.0);
    SetInterfaceScale(1.0);
}

namespace {

// How a tip shown for `owner` looks: its size for `text` and its colours.
struct TipLook {
    // The tip label's sizeHint for the text; an invalid size means no tip was found.
    QSize size;
    QColor text;
    QColor ground;
    // Compared member by member, so a different size or either colour differing fails the
    // comparison.
    bool operator==(const TipLook&) const = default;
};

// Shows `text` as a tip over `owner` and reads the visible tip label's size and colours; the
// default TipLook comes back when no tip label is visible.
TipLook LookOfTip(QWidget* owner, const QString& text)
{
    // A tip still showing would be reused as it is.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            top->hide();
    // The point (2, 2) inside `owner`, mapped to screen coordinates as showText needs.
    QToolTip::showText(owner->mapToGlobal(QPoint(2, 2)), text, owner);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible()) {
            const TipLook look{top->sizeHint(), top->palette().color(QPalette::WindowText),
                               top->palette().color(QPalette::Window)};
            // Hidden again so the next call shows a fresh tip.
            top->hide();
            return look;
        }
    return {};
}

} // namespace

// Every hint of the editor is drawn as every other: the top bar's, the
// insert buttons' and the status line's tips keep the tips' padding and
// colours, whatever the controls' own style sheets say.
TEST_F(Editor, EveryHintLooksLikeEveryOther)
{
    // The main window's style sheet, which the editor takes as its child.
    const QString theme = ThemeStyleSheet(ThemeStyleResourceName());
    // Applies the main window's sheet to the editor, as the editor gets it when shown as the
    // window's child.
    SetDesignStyleSheet(editor.get(), theme);
    editor->show();
    // A status too long for its row, so the status line also has a tip to compare.
    editor->finishRun(QStringLiteral("Cannot read \"") + QString(60, u'x') + QStringLiteral(".png\""));
    QApplication::processEvents();
    // A bare widget under the same sheet sets how a tip should look when no control style applies.
    QWidget plain;
    SetDesignStyleSheet(&plain, theme);
    int hinted = 0;
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        if (w->toolTip().isEmpty())
            continue;
        ++hinted;
        // The expected look is taken fresh for each text, since the size depends on the text.
        const TipLook expected = LookOfTip(&plain, w->toolTip());
        ASSERT_TRUE(expected.size.isValid());
        EXPECT_EQ(LookOfTip(w, w->toolTip()), expected) << w->objectName().toStdString();
    }
    // At least 3 + 15 widgets with tips, so the loop cannot pass by checking almost none.
    EXPECT_GE(hinted, 3 + 15) << "the top bar, the status and the insert buttons";
    editor->finishRun(QString());
    editor->hide();
}

TEST_F(Editor, PickingTheShownScriptAgainReloadsItsText)
{
    // The example is unedited, so picking index 1 loads its text with no question.
    pick(1);
    const QString comic = editor->scripts()[1].text;
    EXPECT_EQ(editor->memo()->toPlainText(), comic);
    EXPECT_TRUE(questions.isEmpty()) << "the example was not edited";
    editor->memo()->appendPlainText(QStringLiteral("SWAP"));
    // Refused: the edits stay and the list still names their script.
    pick(1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("\"Comic book\"")));
    EXPECT_EQ(editor->memo()->toPlainText(), comic + QStringLiteral("\nSWAP"));
    EXPECT_EQ(editor->scriptList()->currentIndex(), 1);
    // Agreed: the script's own text is back, and Run hands over that.
    answer = true;
    // Agreed, the script's own text replaces the edits, and the next Run hands over exactly that
    // text.
    pick(1);
    EXPECT_EQ(editor->memo()->toPlainText(), comic);
    editor->run();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], comic);
}

TEST_F(Editor, AnotherScriptReplacesEditedTextOnlyWhenTheUserAgrees)
{
    editor->memo()->appendPlainText(QStringLiteral("# my own line"));
    const QString typed = editor->memo()->toPlainText();
    // Edited text with a refused answer: the text stays and the list goes back to -1, since typed
    // text is no script.
    pick(3);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(editor->memo()->toPlainText(), typed);
    EXPECT_EQ(editor->scriptList()->currentIndex(), -1) << "the list names no script for typed text";
    answer = true;
    pick(3);
    EXPECT_EQ(editor->memo()->toPlainText(), editor->scripts()[3].text);
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Loaded: ") + editor->scripts()[3].name);
    // Unedited text goes without a question, also after undoing an edit.
    editor->memo()->appendPlainText(QStringLiteral("X"));
    // The undo brings the memo back to the loaded text, so it counts as unedited and pick(4) asks
    // nothing: questions stays at 2, from the two picks of index 3.
    editor->memo()->undo();
    pick(4);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(editor->memo()->toPlainText(), editor->scripts()[4].text);
}

TEST_F(Editor, SavedOrResetTextCountsAsUnedited)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("mine.pqs"));
    editor->chooseSaveFile = [&](const QString&) { return file; };
    editor->memo()->appendPlainText(QStringLiteral("SWAP"));
    // Saving marks the text as unedited, so the next pick asks nothing.
    editor->saveAs();
    pick(2);
    EXPECT_TRUE(questions.isEmpty()) << "saved edits are not lost";
    editor->memo()->appendPlainText(QStringLiteral("SWAP"));
    // A reset also leaves the text unedited, so index 2 loads without a question.
    editor->resetToDefaultScript();
    pick(2);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(editor->memo()->toPlainText(), editor->scripts()[2].text);
}

TEST_F(Editor, NoPickLoadsDuringARun)
{
    setScript(QStringLiteral("SWAP"));
    editor->run();
    ASSERT_TRUE(editor->isRunning());
    answer = true;
    // During a run a pick neither asks nor loads, and the list goes back to naming no script.
    pick(2);
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("SWAP"));
    EXPECT_EQ(editor->scriptList()->currentIndex(), -1);
    EXPECT_TRUE(questions.isEmpty());
}

TEST(ScriptEditorCube, StaysOffOnASoftwareDisplay)
{
    for (const bool software : {true, false}) {
        // The second argument decides the display kind: with true the cube is never shown or
        // animated, with false it is both.
        ScriptEditor editor(nullptr, [software] { return software; });
        editor.show();
        editor.startCubeAnimation();
        EXPECT_EQ(editor.cube()->cubeShown(), !software) << software;
        EXPECT_EQ(editor.cube()->animating(), !software) << software;
        editor.stopCubeAnimation();
        // Stopping and starting again still follows the same answer.
        editor.startCubeAnimation();
        EXPECT_EQ(editor.cube()->cubeShown(), !software) << "after a batch, " << software;
    }
}

// The cards as the kernel lists them: cardN/device/vendor, a PCI vendor
// id, for a card of its own; none for a firmware framebuffer.
TEST(SoftwareRenderer, IsToldByTheGraphicsCardsWithoutADrawingContext)
{
    // Builds a fake card tree in a temporary folder: a cardN/device folder for each card and a
    // vendor file only where a vendor is given.
    const auto drawsInSoftware = [](const std::vector<std::pair<QString, QByteArray>>& cards) {
        QTemporaryDir sys;
        for (const auto& [name, vendor] : cards) {
            QDir(sys.path()).mkpath(name + QStringLiteral("/device"));
            if (!vendor.isNull()) {
                QFile file(sys.filePath(name + QStringLiteral("/device/vendor")));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(vendor + '\n');
            }
        }
        return GraphicsCardsDrawInSoftware(sys.path());
    };
    // No cards at all counts as drawing in software.
    EXPECT_TRUE(drawsInSoftware({}));
    EXPECT_TRUE(drawsInSoftware({{QStringLiteral("card0"), QByteArray()}})) << "a firmware framebuffer";
    EXPECT_TRUE(drawsInSoftware({{QStringLiteral("card0"), QByteArrayLiteral("0x1414")}})) << "basic render driver";
    EXPECT_FALSE(drawsInSoftware({{QStringLiteral("card0"), QByteArrayLiteral("0x8086")}}));
    // One card without a vendor next to one with a vendor is enough to draw with hardware.
    EXPECT_FALSE(drawsInSoftware({{QStringLiteral("card0"), QByteArray()}, {QStringLiteral("card1"), QByteArrayLiteral("0x10de")}}));
    // A connector of a card is no card.
    EXPECT_TRUE(drawsInSoftware({{QStringLiteral("card0-HDMI-A-1"), QByteArrayLiteral("0x8086")}}));
    // A folder that cannot be read counts as software.
    EXPECT_TRUE(GraphicsCardsDrawInSoftware(QStringLiteral("/nonexistent-folder")));
}

TEST(SoftwareRenderer, TheSystemsSwitchForcesSoftware)
{
    // Saved so the variable is put back, or removed if it was unset, once the check is done.
    const QByteArray before = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    EXPECT_TRUE(SoftwareDisplayInUse());
    if (before.isNull())
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
    else
        qputenv("LIBGL_ALWAYS_SOFTWARE", before);
}

