// pq-render's batch under a limit on threads, run in this process: it goes
// through wherever one picture does. An effect's picture needs no thread
// of its own; a script's needs one, and the next picture's run starts only
// once the last one's thread is gone.
#include "engine/repository/image_repository.h"
#include "gfx/codec.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "refused_thread_starts.h"
#include "tools/pq_render/render_batch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

class PqRenderBatchThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pq::Repository().create();
        bridge = std::make_shared<platform::ManualUiBridge>();
        platform::SetUiBridge(bridge);
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
            files << dir.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(40, 30, 5), files.last(), gfx::ImageFormat::Png, 90));
        }
    }
    void TearDown() override
    {
        platform::SetUiBridge(nullptr);
        bridge.reset();
    }

    // What the batch printed, one entry a line.
    static QStringList Lines(FILE* file)
    {
        std::rewind(file);
        QByteArray text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, qsizetype(n));
        return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    }

    int writtenOutputs() const
    {
        int count = 0;
        for (const char* name : {"a_PQ.png", "b_PQ.png", "c_PQ.png", "d_PQ.png"})
            count += QFile::exists(dir.filePath(QString::fromLatin1(name))) ? 1 : 0;
        return count;
    }

    QTemporaryDir dir;
    QStringList files;
    std::shared_ptr<platform::ManualUiBridge> bridge;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TemporaryFile = std::unique_ptr<FILE, FileCloser>;

} // namespace

TEST_F(PqRenderBatchThreads, AnEffectBatchGoesThroughWhereNoThreadCanStart)
{
    const TemporaryFile out(std::tmpfile());
    ASSERT_TRUE(out);
    int rc = -1;
    {
        const pqtest::RefusedThreadStarts none(pqtest::EveryStart);
        const int values[5] = {50, 50, 50, 50, 50};
        rc = RenderBatchEffect(305, values, files, out.get());
    }
    const QStringList lines = Lines(out.get());
    EXPECT_EQ(rc, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("Batch complete: 4 of 4 images processed."));
    EXPECT_EQ(writtenOutputs(), 4);
}

TEST_F(PqRenderBatchThreads, AScriptBatchGoesThroughWithRoomForOneRunsThread)
{
    const TemporaryFile out(std::tmpfile());
    const TemporaryFile err(std::tmpfile());
    ASSERT_TRUE(out && err);
    int rc = -1;
    {
        pqtest::RefusedThreadStarts limit(pqtest::EveryStart);
        limit.limitTo(1);
        rc = RenderBatchScript(QStringLiteral("builtin:Pseudo_HDR"), files, out.get(), err.get());
    }
    const QStringList lines = Lines(out.get());
    EXPECT_EQ(rc, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("Batch complete: 4 of 4 images processed."));
    EXPECT_EQ(writtenOutputs(), 4);
}

// A run's worker slow to leave after its hand-back: the next picture's run
// starts only once it has gone, and every picture goes through.
TEST_F(PqRenderBatchThreads, TheNextScriptRunWaitsForAWorkerSlowToLeave)
{
    const TemporaryFile out(std::tmpfile());
    const TemporaryFile err(std::tmpfile());
    ASSERT_TRUE(out && err);
    int rc = -1;
    int startsMeanwhile = -1;
    {
        const pqtest::ScriptWorkersSlowToLeave slow;
        rc = RenderBatchScript(QStringLiteral("builtin:Pseudo_HDR"), files, out.get(), err.get());
        startsMeanwhile = slow.startsMeanwhile();
    }
    const QStringList lines = Lines(out.get());
    EXPECT_EQ(startsMeanwhile, 0);
    EXPECT_EQ(rc, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("Batch complete: 4 of 4 images processed."));
    EXPECT_EQ(writtenOutputs(), 4);
}
