// The program's entry: the splash first, then the main window (created
// hidden), the image repository and the language lists, then the event
// loop; at its end the orderly shut-down. Only what fails before the event
// loop is a start-up error; an event that fails later is handled by the
// application (GuardedApplication).
#include "ui/debug_log.h"
#include "ui/language_lists.h"
#include "app/main_window.h"
#include "catalogue/effect_catalogue.h"
#include "app/splash.h"
#include "app/splash_hand_over.h"
#include "app/startup.h"
#include "app/guarded_application.h"
#include "engine/runtime/effect_runtime.h"
#include "engine/repository/image_repository.h"
#include "platform/qt_thread_pool.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"

#include "platform/simd_state.h"

#include "app/picture_rescue.h"
#include "platform/memory_reserve.h"
#include "ui/event_failures.h"
#include "ui/memory_watch.h"
#include "ui/paint_memory_guard.h"
#include "ui/program_style.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

bool DisplayAvailable()
{
#if defined(Q_OS_LINUX)
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// No threads: a message box would wait for ever on one that cannot start.
[[noreturn]] void EndForWantOfThreads()
{
    std::fprintf(stderr, "%s\n",
                 pq::StartupErrorText(QString::fromLatin1(platform::kCannotStartWorker)).toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

void ReportStartupError(const QString& message)
{
    const QString text = pq::StartupErrorText(message);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (qApp && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Pastelloquin"), text);
}

// The event loop until the program quits. Each event is guarded by the
// application; what the loop itself throws came out of the toolkit's own
// frames, which it cannot go on from: the program ends as after a widget's
// failed event, the picture kept.
int RunEventLoop(pq::GuardedApplication& app)
{
    bool outOfMemory = false;
    QString what;
    try {
        return QApplication::exec();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("unknown exception");
    }
    platform::ReleaseMemoryReserve();
    if (app.endProgram)
        app.endProgram(outOfMemory, what);
    pq::EndProgramNow(pq::EndOfProgramLine(outOfMemory, what, QString()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "%s\n",
                     pq::StartupErrorText(QStringLiteral("no display found; start it with xvfb-run"))
                         .toLocal8Bit()
                         .constData());
        return 1;
    }

    pq::GuardedApplication app(argc, argv);
    // Room to say so when memory runs out, taken back when it has passed;
    // windows short of memory for their picture paint on.
    platform::HoldMemoryReserve(platform::kProgramMemoryReserve);
    platform::TakeMemoryReserveForThisThread();
    platform::SetShortOfMemoryHook(&pq::ShortOfMemory);
    pq::MemoryWatch memoryWatch;
    new pq::PaintMemoryGuard(app);
    // The pool's thread: drawing waits on it.
    if (!platform::SettleQtThreadPool())
        EndForWantOfThreads();
    // Threads made from here on inherit clean vector registers.
    platform::ClearUpperSimdState();
    QApplication::setApplicationName(QStringLiteral("Pastelloquin"));
    QApplication::setApplicationVersion(QString::fromLatin1(pq::kVersionText));
    QApplication::setStyle(new pq::ProgramStyle(QStringLiteral("Fusion"))); // owned by the application
    platform::SetUiBridge(platform::MakeQtUiBridge());
    pq::InstallEffectCatalogue();
    pq::InitializeEngine();

    int rc = 1;
    bool started = false;
    std::unique_ptr<pq::SplashScreen> splash;
    std::unique_ptr<pq::SplashHandOver> handOver;
    std::unique_ptr<pq::MainWindow> mainWindow;
    std::unique_ptr<pq::LanguageLists> languages;
    // The toolkit's own threads of the first show.
    if (!pq::RoomForToolkitThreads())
        EndForWantOfThreads();
    try {
        splash = std::make_unique<pq::SplashScreen>();
        handOver = std::make_unique<pq::SplashHandOver>(*splash);
        splash->show();
        splash->raise();
        QApplication::processEvents();

        mainWindow = std::make_unique<pq::MainWindow>();
        (void)pq::Repository();
        languages = std::make_unique<pq::LanguageLists>();
        pq::gLanguageLists = languages.get();
        handOver->attach([window = mainWindow.get()] {
            pq::GuardedCall("takeOver", [window] { window->takeOver(); });
        });
        // The built-in images decode in the background once the event loop
        // runs, so that the splash is not held up.
        QTimer::singleShot(0, mainWindow.get(), [window = QPointer<pq::MainWindow>(mainWindow.get())] {
            pq::Repository().createInBackground(platform::CurrentUiBridge(), [window] {
                if (window)
                    pq::GuardedCall("repositoryLoaded", [&] { window->repositoryLoaded(); });
            });
        });
        pq::SetFailureBox([window = QPointer<pq::MainWindow>(mainWindow.get())](const QString& text) {
            if (window)
                window->dialogs().tell(text);
        });
        memoryWatch.workToSave = [window = QPointer<pq::MainWindow>(mainWindow.get())] {
            return window && window->document().hasUnsavedChanges();
        };
        // Where the toolkit cannot go on, the unsaved picture is kept in a
        // file before the program ends.
        app.endProgram = [window = QPointer<pq::MainWindow>(mainWindow.get())](bool outOfMemory, const QString& what) {
            const QString note = window ? pq::KeepUnsavedPicture(window->document(), pq::RescueFolder()) : QString();
            pq::EndProgramNow(pq::EndOfProgramLine(outOfMemory, what, note));
        };
        started = true;
    } catch (const std::exception& e) {
        ReportStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportStartupError(QStringLiteral("unknown error"));
    }
    if (started)
        rc = RunEventLoop(app);

    bool workersDone = true;
    if (mainWindow)
        pq::GuardedCall("shutDown", [&] { workersDone = mainWindow->shutDown(); });
    platform::CurrentUiBridge().shutdown();
    pq::Repository().waitForBackground();
    if (!workersDone) {
        // Workers still run after the wait: end the process without
        // freeing what they use.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(rc);
    }
    handOver.reset();
    mainWindow.reset();
    splash.reset();
    pq::gLanguageLists = nullptr;
    languages.reset();
    pq::FinalizeEngine();
    return rc;
}
