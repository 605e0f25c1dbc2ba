// Scripts run from the editor over the main window: the editor opens only
// with an image and above the window, a run gives one history entry and
// can be undone, busy work refuses a run with one finish, Apply waits for
// a script, a photo opened meanwhile stays, and the switches follow what
// the script set.
#include "app/document_scripts.h"
#include "app/interface_languages.h"
#include "app/main_window.h"
#include "app/panel_host.h"
#include "app/script_editor/script_editor.h"
#include "engine/runtime/effect_runtime.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "scripting/script_runner.h"
#include "ui/translate.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/document_actions.h"
#include "workspace/effect_panel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include "event_loop.h"
#include "main_window_fixture.h"

namespace {

using testimg::MakeSolid;
using testloop::ProcessUntil;

// Fixture for script runs from the editor. The window is enlarged before it starts, and any script
// worker is stopped before the window goes.
class WindowScripts : public testwindow::MainWindowTest {
protected:
    void prepare() override { window->resize(1400, 900); }
    void TearDown() override
    {
        // Cancelling and then waiting for the worker count to reach zero ensures no script thread
        // still uses the document when the window is destroyed.
        window->document().shared->cancel.request();
        EXPECT_TRUE(ProcessUntil([] { return pq::ScriptRunner::workerCount() == 0; }));
        MainWindowTest::TearDown();
    }
    pq::ScriptEditor* openEditor()
    {
        window->commands().run(QStringLiteral("scriptEditor"));
        // The result is null when the command made no editor, as happens without an image.
        return qobject_cast<pq::ScriptEditor*>(window->panels().scriptEditor);
    }
    void openPhoto() { ASSERT_TRUE(window->documentActions().showAsNewDocument(MakeSolid(64, 48, 0xFF336699), 100)); }
    bool runToEnd(pq::ScriptEditor* editor, const QString& script)
    {
        editor->memo()->setPlainText(script);
        editor->run();
        // Returns false if the run has not ended by the time ProcessUntil stops waiting, so a
        // script that hangs fails the assertion.
        return ProcessUntil([&] { return !editor->isRunning(); });
    }
};

} // namespace

TEST_F(WindowScripts, EditorOpensOnlyWithAnImageAboveTheWindow)
{
    // Without an image, the command makes no editor.
    EXPECT_EQ(openEditor(), nullptr);
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->parentWidget(), window.get());
    ASSERT_NE(editor->windowHandle(), nullptr);
    // The editor's window names the main window as its transient parent, which keeps it above that
    // window.
    EXPECT_EQ(editor->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(editor->close());
    EXPECT_FALSE(editor->isVisible());
    // The editor is made once and shown again on later runs of the command.
    EXPECT_EQ(openEditor(), editor) << "made once, then shown again";
}

// The editor made in German says its title and status again in each
// language switched to, also while it is closed.
TEST_F(WindowScripts, TheEditorSaysItsStatusAgainAfterALanguageSwitch)
{
    // German is set before the editor is made, so it is created speaking German.
    window->languages().switchLanguage(QStringLiteral("de"));
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runToEnd(editor, QStringLiteral("RESET\n")));
    const QString done = QStringLiteral("Script completed successfully");
    // The status is the German translation, not the English text.
    EXPECT_NE(editor->statusText(), done);
    EXPECT_EQ(editor->statusText(), pq::Translate(done));
    editor->close();
    for (const char* code : {"en", "pl", "en"}) {
        SCOPED_TRACE(code);
        window->languages().switchLanguage(QString::fromLatin1(code));
        EXPECT_EQ(editor->statusText(), pq::Translate(done));
        EXPECT_EQ(editor->miniStatus()->text(), pq::Translate(done));
        EXPECT_EQ(editor->windowTitle(), pq::Translate(QStringLiteral("Script Editor")));
    }
    // After the switches end in English, the status is the English text again.
    EXPECT_EQ(editor->statusText(), done);
}

TEST_F(WindowScripts, RunGivesOneHistoryEntryThatUndoes)
{
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const int entries = doc().history->count();
    const gfx::Image before = doc().resultImage;
    // RESIZE 50% turns the 64-wide photo into one 32 wide.
    ASSERT_TRUE(runToEnd(editor, QStringLiteral("RESET\nRESIZE 50% 50%\n")));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Script completed successfully"));
    EXPECT_EQ(doc().resultImage.width(), 32);
    // The whole script adds exactly one history entry, however many commands it runs.
    EXPECT_EQ(doc().history->count(), entries + 1);
    EXPECT_FALSE(doc().scriptRunning.load());
    window->commands().run(QStringLiteral("undo"));
    EXPECT_EQ(doc().resultImage.width(), before.width());
}

TEST_F(WindowScripts, BusyWorkRefusesARunWithOneFinish)
{
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // A running effect makes the document busy, so the run is refused at once and no script
    // starts.
    doc().runningEffect = 501;
    editor->memo()->setPlainText(QStringLiteral("RESET"));
    editor->run();
    EXPECT_FALSE(editor->isRunning());
    EXPECT_EQ(editor->statusText(), QStringLiteral("Please wait for \"Cartoon\" to finish processing."));
    EXPECT_FALSE(doc().scriptRunning.load());
    // The document is made idle again for the cleanup in TearDown.
    doc().runningEffect = -1;
}

TEST_F(WindowScripts, ApplyAndDocumentChangesWaitForAScript)
{
    openPhoto();
    // A running script blocks Apply: a message is shown and no effect index is set.
    doc().scriptRunning = true;
    window->effectPanel().applyEffect();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please wait for the current effect to finish.")});
    EXPECT_EQ(doc().runningEffect.load(), -1);
    doc().scriptRunning = false;
}

TEST_F(WindowScripts, APhotoOpenedDuringARunKeepsItsPlace)
{
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->memo()->setPlainText(QStringLiteral("RESET\nRESIZE 50% 50%\n"));
    // The run is not awaited; a new photo is shown while it runs, and the history count is taken
    // after that photo.
    editor->run();
    const gfx::Image other = MakeSolid(20, 10, 0xFF00FF00);
    ASSERT_TRUE(window->documentActions().showAsNewDocument(other, 100));
    const int entries = doc().history->count();
    ASSERT_TRUE(ProcessUntil([&] { return !editor->isRunning(); }));
    // When the script ends, the photo shown meanwhile is still the result and no entry is added.
    EXPECT_TRUE(doc().resultImage.sameAs(other));
    EXPECT_EQ(doc().history->count(), entries);
}

TEST_F(WindowScripts, SwitchesFollowTheScriptAndTheRestore)
{
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    bool eraseSeenOff = false;
    pq::ToggleSwitch* erase = window->effectPanel().eraseBackgroundSwitch();
    // The handler records whether the erase switch was ever turned off during the run.
    QObject::connect(erase, &QAbstractButton::toggled, [&](bool on) { eraseSeenOff |= !on; });
    ASSERT_TRUE(runToEnd(editor, QStringLiteral("NOCLEAR\nCONTOUR ON #FF112233\nRESIZE 50% 50%\n")));
    EXPECT_TRUE(eraseSeenOff);
    // NOCLEAR turned erase off during the run; afterwards it is back on, while the contour and its
    // colour stay as the script set them.
    EXPECT_TRUE(erase->isChecked());
    EXPECT_TRUE(doc().eraseBackground.load());
    EXPECT_TRUE(window->effectPanel().contourSwitch()->isChecked());
    EXPECT_EQ(doc().contourColor.load(), 0xFF112233u);
}

TEST_F(WindowScripts, CancelKeepsThePhotoAndSaysSo)
{
    openPhoto();
    pq::ScriptEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const int entries = doc().history->count();
    const gfx::Image before = doc().resultImage;
    editor->memo()->setPlainText(QStringLiteral("RESET\nRESIZE 200% 200%\nRESIZE 50% 50%\n"));
    // Cancelled before the worker reaches its first command.
    editor->run();
    editor->cancel();
    ASSERT_TRUE(ProcessUntil([&] { return !editor->isRunning(); }));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Cancelled by user"));
    EXPECT_TRUE(doc().resultImage.sameAs(before));
    EXPECT_EQ(doc().history->count(), entries);
}
