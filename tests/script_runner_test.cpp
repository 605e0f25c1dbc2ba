// Running a script on the current image with a fake document: every
// request ends with exactly one finish, refused requests start nothing,
// results and history reach the document only after success, and Cancel
// stops a run without touching the next one.
#include "engine/runtime/effect_api.h"
#include "engine/runtime/effect_table.h"
#include "image_compare.h"
#include "refused_thread_starts.h"
#include "script_engine_support.h"
#include "scripting/script_runner.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace pq;
using namespace pqtest;
using testimg::MakeSolid;

namespace {

// kGreen is the pixel that GreenEffect's clear leaves behind, so a result equal to it shows that a
// script step ran; the red source and blue result set up in SetUp tell the two images apart.
constexpr gfx::Pixel kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Installed as effect 300 by the fixture; it ignores the source, the five numbers and the flag,
// and fills the whole destination with green, so one fast step has a result a test can check.
void GreenEffect(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool)
{
    dest.clear(Qt::green);
}

// Works until its run is cancelled.
std::atomic<bool> gWaiting{false};
// Installed as effect 301; it raises gWaiting so a test can wait until the worker is inside the
// effect, then polls IsEffectCancelled every millisecond and returns, painted green, only once a
// cancel arrives.
void EndlessEffect(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool)
{
    gWaiting = true;
    while (!IsEffectCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gWaiting = false;
    dest.clear(Qt::green);
}

// Serves images straight from the HeadlessHost and counts every callback the runner makes, so
// tests can show that refused requests build no context and neither start nor end a run.
class FakeDocument : public ScriptDocument {
public:
    explicit FakeDocument(HeadlessHost& host) : host_(host) {}
    gfx::Image sourceImage() const override { return host_.source; }
    gfx::Image resultImage() const override { return host_.result; }
    QString busyReason() const override { return busy; }
    // contexts is mutable because this override is const; the count lets a refused request be
    // shown to have built none.
    ScriptContext buildContext() const override
    {
        ++contexts;
        return {};
    }
    void runStarting() override { ++starts; }
    // A null source leaves the host's source as it was, while a non-null one replaces it, as the
    // SWAP test relies on; each accepted run counts as one history entry.
    void acceptRun(const gfx::Image& result, const gfx::Image& source) override
    {
        host_.result = result;
        if (!source.isNull())
            host_.source = source;
        ++historyEntries;
    }
    void runEnded() override { ++ends; }

    // A non-empty busy text makes busyReason refuse the request, and the single finish carries
    // exactly this text.
    QString busy;
    mutable int contexts = 0;
    int starts = 0;
    int historyEntries = 0;
    int ends = 0;

private:
    HeadlessHost& host_;
};

class ScriptRunnerTest : public ScriptTest {
protected:
    // A 4x2 red source and blue result give the runner a loaded image; the result stays blue
    // unless a run is accepted.
    void SetUp() override
    {
        ScriptTest::SetUp();
        document.source = MakeSolid(4, 2, kRed);
        document.result = MakeSolid(4, 2, kBlue);
    }
    void TearDown() override
    {
        // No worker may outlive the fixture's hosts.
        const auto start = std::chrono::steady_clock::now();
        while (ScriptRunner::workerCount() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            // Pumping lets the worker's posted calls arrive on this thread; after ten seconds the
            // loop gives up instead of hanging the test run.
            bridge->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ScriptTest::TearDown();
    }

    // Collects progress as "step/count label" and every finish message, empty on success, then
    // returns whether the runner accepted the request.
    bool request(const QString& text)
    {
        ScriptRunReport report;
        report.progress = [this](int step, int count, const QString& label) {
            progress << QStringLiteral("%1/%2 %3").arg(step).arg(count).arg(label);
        };
        report.finish = [this](const QString& error) { finishes << error; };
        return runner.request(text, report);
    }
    // Pumps until the first finish arrives or the 10000 limit runs out.
    bool waitForFinish() { return bridge->pumpUntil([this] { return !finishes.isEmpty(); }, 10000); }

    // Declared before the runner, so effects 300 and 301 are overridden before it exists and stay
    // so until after it is destroyed.
    ScopedEffectOverride green{300, GreenEffect};
    ScopedEffectOverride endless{301, EndlessEffect};
    // doc and scriptRunning come before runner because members are built in declaration order and
    // the runner holds both.
    FakeDocument doc{document};
    std::atomic<bool> scriptRunning{false};
    ScriptRunner runner{doc, host, scriptRunning};
    QStringList finishes;
    QStringList progress;
};

} // namespace

TEST_F(ScriptRunnerTest, RefusedRequestsFinishOnceAndStartNothing)
{
    // A null result makes the request fail at once with "No image loaded".
    document.result = {};
    EXPECT_FALSE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    EXPECT_EQ(finishes, QStringList{QStringLiteral("No image loaded")});

    document.result = MakeSolid(4, 2, kBlue);
    finishes.clear();
    doc.busy = QStringLiteral("Please wait for \"Cartoon\" to finish processing.");
    EXPECT_FALSE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    EXPECT_EQ(finishes, QStringList{doc.busy});

    doc.busy.clear();
    finishes.clear();
    // With the flag already set the request is refused, and the flag is not cleared by the
    // refusal.
    scriptRunning = true; // a batch step's script
    EXPECT_FALSE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    ASSERT_EQ(finishes.size(), 1);
    EXPECT_FALSE(finishes[0].isEmpty());
    EXPECT_TRUE(scriptRunning.load()) << "the other run's flag stays";

    // None of the three refusals reached runStarting, buildContext or runEnded, or left a worker.
    scriptRunning = false;
    EXPECT_EQ(doc.starts, 0);
    EXPECT_EQ(doc.contexts, 0);
    EXPECT_EQ(doc.ends, 0);
    EXPECT_EQ(ScriptRunner::workerCount(), 0);
}

// A run that fails before its first line still ends: the window hears of
// it once, and calls waiting for the workers to go are made.
TEST_F(ScriptRunnerTest, ARunThatRunsShortBeforeItsLinesStillEnds)
{
    // The run is accepted, then fails on memory before its first line.
    host.shortOfMemory = true;
    bool gone = false;
    ASSERT_TRUE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    // Registered while the worker still lives, so the callback waits until it is gone.
    ScriptRunner::whenWorkersGone([&] { gone = true; });
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QStringLiteral("Not enough memory")});
    EXPECT_EQ(doc.ends, 1);
    EXPECT_EQ(doc.historyEntries, 0);
    EXPECT_TRUE(bridge->pumpUntil([&] { return gone; }, 10000));
    EXPECT_EQ(ScriptRunner::workerCount(), 0);
    // None left: at once.
    bool atOnce = false;
    ScriptRunner::whenWorkersGone([&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
}

TEST_F(ScriptRunnerTest, ParseErrorsReportOnlyTheFirstLine)
{
    EXPECT_FALSE(request(QStringLiteral("RESET\nSAVE a\n# note\nEFFECT nosuch 1 2 3 4 5\n\n\n\n\nBLEND\n")));
    ASSERT_EQ(finishes.size(), 1);
    EXPECT_TRUE(finishes[0].startsWith(QStringLiteral("Line 4: "))) << finishes[0].toStdString();
    EXPECT_EQ(doc.starts, 0);
}

TEST_F(ScriptRunnerTest, ScriptWithoutCommandsIsEmpty)
{
    // Only comment and blank lines: nothing to run, and the running flag is never raised.
    EXPECT_FALSE(request(QStringLiteral("# only a comment\n\n")));
    EXPECT_EQ(finishes, QStringList{QStringLiteral("Script is empty")});
    EXPECT_FALSE(scriptRunning.load());
}

TEST_F(ScriptRunnerTest, SuccessReplacesResultAndSavesOneEntry)
{
    const gfx::Image source = document.source;
    // The flag rises as soon as the request is accepted and falls before the finish is seen; two
    // commands give two progress steps, "1/2" and "2/2".
    ASSERT_TRUE(request(QStringLiteral("RESET\nEFFECT 300 1 1 1 1 1\n")));
    EXPECT_TRUE(scriptRunning.load());
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QString()});
    EXPECT_FALSE(scriptRunning.load());
    EXPECT_EQ(doc.historyEntries, 1);
    EXPECT_EQ(doc.ends, 1);
    EXPECT_EQ(document.result.pixel(0, 0), kGreen);
    EXPECT_EQ(document.source.pixel(0, 0), source.pixel(0, 0));
    ASSERT_EQ(progress.size(), 2);
    EXPECT_TRUE(progress[0].startsWith(QStringLiteral("1/2 ")));
    EXPECT_TRUE(progress[1].startsWith(QStringLiteral("2/2 ")));
}

TEST_F(ScriptRunnerTest, SwapReplacesTheSourcePhoto)
{
    // After SWAP the green result becomes the source photo.
    ASSERT_TRUE(request(QStringLiteral("EFFECT 300 1 1 1 1 1\nSWAP\n")));
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QString()});
    EXPECT_EQ(doc.historyEntries, 1);
    EXPECT_EQ(document.source.pixel(0, 0), kGreen);
}

TEST_F(ScriptRunnerTest, FailureLeavesDocumentAndHistory)
{
    const gfx::Image before = document.result;
    ASSERT_TRUE(request(QStringLiteral("EFFECT 300 1 1 1 1 1\nLOAD missing\n")));
    ASSERT_TRUE(waitForFinish());
    ASSERT_EQ(finishes.size(), 1);
    EXPECT_TRUE(finishes[0].startsWith(QStringLiteral("Line 2: "))) << finishes[0].toStdString();
    EXPECT_EQ(doc.historyEntries, 0);
    EXPECT_EQ(doc.ends, 1);
    EXPECT_FALSE(scriptRunning.load());
    EXPECT_EQ(document.result.pixel(0, 0), before.pixel(0, 0));
}

TEST_F(ScriptRunnerTest, CancelStopsTheRunAndKeepsThePhoto)
{
    const gfx::Image before = document.result;
    ASSERT_TRUE(request(QStringLiteral("EFFECT 301 1 1 1 1 1\nEFFECT 300 1 1 1 1 1\n")));
    // Waiting until effect 301 is running makes the cancel land mid-run rather than before the
    // request.
    ASSERT_TRUE(bridge->pumpUntil([] { return gWaiting.load(); }, 10000));
    document.shared->cancel.request();
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QStringLiteral("Cancelled by user")});
    EXPECT_EQ(doc.historyEntries, 0);
    EXPECT_EQ(document.result.pixel(0, 0), before.pixel(0, 0));
    EXPECT_FALSE(scriptRunning.load());
}

TEST_F(ScriptRunnerTest, CancelBeforeTheRequestDoesNotStopIt)
{
    // A cancel requested before the run began does not reach it: the run succeeds and is saved.
    document.shared->cancel.request();
    ASSERT_TRUE(request(QStringLiteral("EFFECT 300 1 1 1 1 1\n")));
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QString()});
    EXPECT_EQ(doc.historyEntries, 1);
}

TEST_F(ScriptRunnerTest, SecondRequestWhileRunningIsRefused)
{
    ASSERT_TRUE(request(QStringLiteral("EFFECT 301 1 1 1 1 1\n")));
    ASSERT_TRUE(bridge->pumpUntil([] { return gWaiting.load(); }, 10000));
    // The second request gets its own finish at once while the first keeps running.
    EXPECT_FALSE(request(QStringLiteral("EFFECT 300 1 1 1 1 1\n")));
    ASSERT_EQ(finishes.size(), 1);
    EXPECT_FALSE(finishes[0].isEmpty());
    document.shared->cancel.request();
    // The cancelled first run adds the second finish; only one run ever started.
    ASSERT_TRUE(bridge->pumpUntil([this] { return finishes.size() == 2; }, 10000));
    EXPECT_EQ(finishes[1], QStringLiteral("Cancelled by user"));
    EXPECT_EQ(doc.starts, 1);
}

TEST_F(ScriptRunnerTest, ARunWhoseThreadCannotStartFinishesOnceWithTheReason)
{
    {
        // While this guard lives, each thread start is refused; the request then returns false.
        RefusedThreadStarts all(EveryStart);
        EXPECT_FALSE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    }
    // Even though no thread ran, runStarting and runEnded were both called once, and the flag was
    // cleared.
    EXPECT_EQ(finishes, QStringList{QString::fromLatin1(platform::kCannotStartWorker)});
    EXPECT_FALSE(scriptRunning.load());
    EXPECT_EQ(doc.starts, 1);
    EXPECT_EQ(doc.ends, 1);
    EXPECT_EQ(doc.historyEntries, 0);
    EXPECT_EQ(ScriptRunner::workerCount(), 0);

    finishes.clear();
    // Once the guard is gone, a new request runs normally, so the failed start left no state
    // behind.
    ASSERT_TRUE(request(QStringLiteral("EFFECT 300 1 1 1 1 1")));
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(finishes, QStringList{QString()});
}
