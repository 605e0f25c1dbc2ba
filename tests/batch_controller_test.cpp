// The batch's sequence with fake ports: output names and their collisions,
// the progress and end texts, cancelling after the current file, and files
// whose loading, step or saving fails writing nothing and being listed.
#include "scripting/batch_controller.h"
#include "scripting/batch_naming.h"
#include "scripting/batch_script_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pq;

namespace {

using Outcome = BatchStepEnd::Outcome;

// Ports that answer at once, or hold the step until the test ends it.
struct FakeWorld {
    QStringList log;     // every port call, in order
    QStringList written; // outputs saved
    QStringList messages;
    QStringList notices;
    QStringList progress;
    std::map<QString, QString> loadErrors;
    std::map<QString, QString> saveErrors;
    // The step's end per file (file name → outcome); Done by default.
    std::map<QString, BatchStepEnd> stepEnds;
    // When set, startStep only logs, and the test ends the step itself through
    // controller->stepFinished.
    bool holdSteps = false;
    // The last file loaded without error; startStep names and looks up this file, so a failed load
    // leaves the previous file here.
    QString current;
    bool finished = false;
    // Set by the fixture once the controller exists, since an immediate step must call back into
    // it.
    BatchController* controller = nullptr;

    BatchPorts ports()
    {
        BatchPorts p;
        // Every port answers synchronously, so with steps not held the whole batch runs inside
        // start.
        p.load = [this](const QString& file, std::function<void(const QString&)> done) {
            log << QStringLiteral("load ") + file;
            const auto error = loadErrors.find(file);
            if (error == loadErrors.end())
                current = file;
            done(error == loadErrors.end() ? QString() : error->second);
        };
        p.startStep = [this] {
            log << QStringLiteral("step ") + current;
            if (holdSteps)
                return;
            const auto end = stepEnds.find(current);
            // stepFinished is called from inside startStep, re-entering the controller while it is
            // still starting the step.
            controller->stepFinished(end == stepEnds.end() ? BatchStepEnd{} : end->second);
        };
        p.save = [this](const QString& output, std::function<void(const QString&)> done) {
            log << QStringLiteral("save ") + output;
            const auto error = saveErrors.find(output);
            // Only a save without an error counts as written, but done is called either way.
            if (error == saveErrors.end())
                written << output;
            done(error == saveErrors.end() ? QString() : error->second);
        };
        p.showProgress = [this](const QString& text) { progress << text; };
        p.showNotice = [this](const QString& text) { notices << text; };
        p.showMessage = [this](const QString& text) { messages << text; };
        p.finished = [this] { finished = true; };
        return p;
    }
};

class BatchControllerTest : public ::testing::Test {
protected:
    // world is declared before controller, so it is built first and its ports exist when the
    // controller is made from them.
    BatchControllerTest() : controller(world.ports()) { world.controller = &controller; }
    FakeWorld world;
    BatchController controller;
};

} // namespace

TEST(BatchNaming, FollowsTheInputsNameAndLowerCaseExtension)
{
    // A bmp output becomes png, while jpg, jpeg, webp and gif keep their lower-cased extension; a
    // name without one just gains the suffix.
    EXPECT_EQ(BatchOutputFileName("/p/photo.JPG"), "/p/photo_PQ.jpg");
    EXPECT_EQ(BatchOutputFileName("/p/scan.bmp"), "/p/scan_PQ.png");
    EXPECT_EQ(BatchOutputFileName("/p/X.JPEG"), "/p/X_PQ.jpeg");
    EXPECT_EQ(BatchOutputFileName("/p/a.webp"), "/p/a_PQ.webp");
    EXPECT_EQ(BatchOutputFileName("/p/none"), "/p/none_PQ");
    EXPECT_EQ(BatchOutputFileName("/p/anim.GIF"), "/p/anim_PQ.gif");
}

TEST(BatchNaming, NeverReplacesAnInputOrAnEarlierOutput)
{
    EXPECT_EQ(BatchOutputFileNames({"/p/a.png", "/p/a.bmp"}), QStringList({"/p/a_PQ.png", "/p/a_PQ_2.png"}));
    // a_PQ.jpg is itself an input, so a.jpg falls back to a_PQ_2.jpg while the input a_PQ.jpg gets
    // a_PQ_PQ.jpg.
    EXPECT_EQ(BatchOutputFileNames({"/p/a.jpg", "/p/a_PQ.jpg"}), QStringList({"/p/a_PQ_2.jpg", "/p/a_PQ_PQ.jpg"}));
    // Upper and lower case name one file where the file system says so.
    EXPECT_EQ(BatchOutputFileNames({"/p/A.PNG", "/p/a.bmp", "/p/a.png"}),
              QStringList({"/p/A_PQ.png", "/p/a_PQ_2.png", "/p/a_PQ_3.png"}));
    // The same rule holds without extensions: n_PQ is an input, so n takes n_PQ_2.
    EXPECT_EQ(BatchOutputFileNames({"/p/n", "/p/n_PQ"}), QStringList({"/p/n_PQ_2", "/p/n_PQ_PQ"}));
    // Other folders do not collide.
    EXPECT_EQ(BatchOutputFileNames({"/p/a.png", "/q/a.bmp"}), QStringList({"/p/a_PQ.png", "/q/a_PQ.png"}));
}

// Fill replaces each %d or %s in order with the next value. Extra values are dropped, places left
// without a value stay as written, and any other % sequence is kept.
TEST(BatchTexts, FillsNumbersAndNamesInOrder)
{
    const struct {
        const char* text;
        QStringList values;
        const char* filled;
    } kTexts[] = {
        {"Processing image %d of %d...", {"2", "3"}, "Processing image 2 of 3..."},
        // A value's own "%s" is not filled again.
        {"Error saving image \"%s\": %s", {"a%s.jpg", "x"}, "Error saving image \"a%s.jpg\": x"},
        {"no place", {"1"}, "no place"},
        // Places at the very start and the very end; a lone "%" at the end.
        {"%d", {"7"}, "7"},
        {"%d%s", {"1", "2"}, "12"},
        {"50%", {"1"}, "50%"},
        {"%", {"1"}, "%"},
        {"", {"1"}, ""},
        {"%d and %d", {"1"}, "1 and %d"},
        {"%d", {"1", "2"}, "1"},
        {"%x %d", {"5"}, "%x 5"},
    };
    // Printing row.text names the row that failed.
    for (const auto& row : kTexts)
        EXPECT_EQ(BatchController::Fill(QString::fromUtf8(row.text), row.values), QString::fromUtf8(row.filled))
            << row.text;
}

TEST_F(BatchControllerTest, ProcessesEveryFileInOrderAndCountsThem)
{
    // Every port answers at once, so start has run the whole batch by the time it returns.
    ASSERT_TRUE(controller.start({"/p/1.jpg", "/p/2.JPG", "/p/3.bmp"}));
    EXPECT_EQ(world.progress, QStringList({"Processing image 1 of 3...", "Processing image 2 of 3...",
                                           "Processing image 3 of 3..."}));
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.jpg", "/p/2_PQ.jpg", "/p/3_PQ.png"}));
    EXPECT_EQ(world.log.first(), "load /p/1.jpg");
    // A file is loaded before its step runs.
    EXPECT_EQ(world.log[1], "step /p/1.jpg");
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 3 of 3 images processed."}));
    EXPECT_TRUE(world.finished);
    EXPECT_FALSE(controller.running());
}

TEST_F(BatchControllerTest, CancelDuringTheSecondOfFiveSavesItAndEnds)
{
    world.holdSteps = true;
    ASSERT_TRUE(controller.start({"/p/1.png", "/p/2.png", "/p/3.png", "/p/4.png", "/p/5.png"}));
    controller.stepFinished({});
    ASSERT_EQ(world.log.last(), "step /p/2.png");
    // Cancelling while file 2's step runs still lets that step end and file 2 be saved; no later
    // file is loaded.
    controller.cancel();
    controller.stepFinished({});
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.png", "/p/2_PQ.png"}));
    EXPECT_FALSE(world.log.contains("load /p/3.png"));
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 2 of 5 images processed."}));
    EXPECT_FALSE(controller.running());
}

TEST_F(BatchControllerTest, ABatchAfterACancelledOneProcessesEveryFile)
{
    world.holdSteps = true;
    ASSERT_TRUE(controller.start({"/p/1.png", "/p/2.png", "/p/3.png"}));
    // Cancelled during the first file; the second batch shows that the cancel does not carry over.
    controller.cancel();
    controller.stepFinished({});
    ASSERT_FALSE(controller.running());
    world.holdSteps = false;
    world.written.clear();
    world.messages.clear();
    ASSERT_TRUE(controller.start({"/q/a.png", "/q/b.png", "/q/c.png"}));
    EXPECT_EQ(world.written, QStringList({"/q/a_PQ.png", "/q/b_PQ.png", "/q/c_PQ.png"}));
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 3 of 3 images processed."}));
}

TEST_F(BatchControllerTest, AFileThatFailsToLoadIsSkippedAndListed)
{
    // Only bad.jpg fails, between two files that load.
    world.loadErrors["/p/bad.jpg"] = "Failed to load image: /p/bad.jpg";
    ASSERT_TRUE(controller.start({"/p/1.png", "/p/bad.jpg", "/p/3.png"}));
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.png", "/p/3_PQ.png"}));
    // No step on the image loaded before.
    EXPECT_EQ(world.log.count("step /p/1.png"), 1);
    // A notice, not a message box that would hold an unattended batch.
    EXPECT_EQ(world.notices, QStringList({"Failed to load image: /p/bad.jpg"}));
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 2 of 3 images processed.\n"
                                           "bad.jpg: Failed to load image: /p/bad.jpg"}));
}

TEST_F(BatchControllerTest, FailedAndCancelledStepsWriteNothingAndTheBatchGoesOn)
{
    // Failed brings its own text into the summary, while Cancelled with no text is listed as
    // "Cancelled by user".
    world.stepEnds["/p/2.png"] = {Outcome::Failed, "Line 3: Texture #9 not found"};
    world.stepEnds["/p/3.png"] = {Outcome::Cancelled, {}};
    ASSERT_TRUE(controller.start({"/p/1.png", "/p/2.png", "/p/3.png", "/p/4.png"}));
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.png", "/p/4_PQ.png"}));
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 2 of 4 images processed.\n"
                                           "2.png: Line 3: Texture #9 not found\n"
                                           "3.png: Cancelled by user"}));
}

TEST_F(BatchControllerTest, AFailedSaveIsToldAndNotCounted)
{
    // The gif input keeps a gif output name, and the fake refuses to save it. The notice names the
    // input, and the summary counts only the png.
    world.saveErrors["/p/anim_PQ.gif"] = "Invalid extension";
    ASSERT_TRUE(controller.start({"/p/anim.gif", "/p/1.png"}));
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.png"}));
    EXPECT_EQ(world.notices, QStringList({"Error saving image \"anim.gif\": Invalid extension"}));
    EXPECT_EQ(world.messages, QStringList({"Batch complete: 1 of 2 images processed.\n"
                                           "anim.gif: Invalid extension"}));
}

TEST_F(BatchControllerTest, StepEndsOutsideAStepAreIgnored)
{
    world.holdSteps = true;
    // A step end before any batch has started is ignored.
    controller.stepFinished({});
    ASSERT_TRUE(controller.start({"/p/1.png"}));
    // A second start during a running batch is refused.
    EXPECT_FALSE(controller.start({"/p/2.png"}));
    controller.stepFinished({});
    // A second end of the same step saves nothing more.
    controller.stepFinished({});
    EXPECT_EQ(world.written, QStringList({"/p/1_PQ.png"}));
    EXPECT_EQ(world.messages.size(), 1);
}

TEST_F(BatchControllerTest, ManyFilesThatFailAtOnceDoNotNest)
{
    QStringList files;
    // Every load fails inside its own call, so the controller must move on to the next file
    // without nesting one call per file; 20000 files would otherwise run deep into the stack.
    for (int i = 0; i < 20000; ++i) {
        files << QStringLiteral("/p/%1.png").arg(i);
        world.loadErrors[files.last()] = "Failed to load image: " + files.last();
    }
    // Reserved ahead so collecting 20000 notices does not reallocate as the list grows.
    world.notices.reserve(20000);
    ASSERT_TRUE(controller.start(files));
    EXPECT_EQ(world.messages.size(), 1);
    EXPECT_TRUE(world.messages.last().startsWith("Batch complete: 0 of 20000 images processed."));
}

TEST(BatchScriptChoice, AScriptOfCommentsOnlyLeavesTheEffectToRun)
{
    // A script with only comments and blank lines is chosen but runs no script, so the batch runs
    // the effect.
    const BatchScriptChoice choice = ChooseBatchScript("notes.pqs", "# nothing here\n\n# nor here\n");
    EXPECT_TRUE(choice.chosen);
    EXPECT_FALSE(choice.runsScript);
    EXPECT_EQ(choice.message, "Batch will run script: notes.pqs");
}

TEST(BatchScriptChoice, AnErrorOnLineTwoIsShownAndNothingIsChosen)
{
    // The second line is refused by the parser, so nothing is chosen and the message begins with
    // that line's number.
    const BatchScriptChoice choice = ChooseBatchScript("bad.pqs", "EFFECT 100 50 50 50 50 50\nFROB 1\n");
    EXPECT_FALSE(choice.chosen);
    EXPECT_FALSE(choice.runsScript);
    EXPECT_TRUE(choice.message.startsWith("Script has errors:\nLine 2: ")) << choice.message.toStdString();
}

TEST(BatchScriptChoice, TranslatesItsTexts)
{
    // The translator maps just the one key, and the script's name then fills the translated %s.
    const auto german = [](const QString& key) {
        return key == "Batch will run script: %s" ? QStringLiteral("Stapel mit Skript: %s") : key;
    };
    EXPECT_EQ(ChooseBatchScript("Comic book", "EFFECT 201 50 50 50 50 50\n", german).message,
              "Stapel mit Skript: Comic book");
}
