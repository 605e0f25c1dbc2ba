// The update check against a small HTTP server on 127.0.0.1: what each
// answer shows, what shows nothing, one check at a time, and answers that
// come while the window closes.
#include "app/info_boxes.h"
#include "app/main_window.h"
#include "app/update_box.h"
#include "app/update_check.h"
#include "platform/ui_bridge.h"
#include "ui/widgets/fading_notice.h"
#include "workspace/workspace_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include "event_loop.h"
#include "refused_thread_starts.h"

#include <memory>

namespace {

using testloop::ProcessUntil;

QByteArray Http(int status, const QByteArray& body)
{
    // Raw HTTP/1.1 answer: the reason phrase is OK for 200 and Not Found for any other status;
    // Content-Length counts the body's bytes, so Http(200, "4.41\n") sends 5; Connection: close
    // ends the answer with the socket.
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
           + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// Answers every request with `response` once its headers are in; with
// `silent` it reads and never answers, and counts the held connections the
// client closes.
class VersionServer : public QObject {
public:
    // Written to each request whose headers are complete, unless silent is set.
    QByteArray response;
    bool silent = false;
    int requests = 0;
    int hungUp = 0;
    // Sockets whose request came in and got no answer; answerHeld writes to them and empties the
    // list.
    QList<QTcpSocket*> held;

    bool listen()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection each time the signal comes, as several can queue
            // between signals.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A single buffer serves all connections; a request counts once its blank line
                    // after the headers has come, and then the buffer is cleared.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    request_.clear();
                    ++requests;
                    if (silent) {
                        held << socket;
                        // A disconnect counts as a hang-up only while the socket is still held, so
                        // the close that follows answerHeld, which empties the list first, is not
                        // counted.
                        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                            if (held.contains(socket))
                                ++hungUp;
                        });
                        return;
                    }
                    socket->write(response);
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port; url() reads it back.
        return server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/atelio_version.txt").arg(server_.serverPort()));
    }
    void answerHeld(const QByteArray& answer)
    {
        // Answers each held request and closes its socket; clearing the list keeps those closes
        // out of hungUp.
        for (QTcpSocket* socket : held) {
            socket->write(answer);
            socket->disconnectFromHost();
        }
        held.clear();
    }

private:
    QTcpServer server_;
    QByteArray request_;
};

// The boxes over a bare workspace, on a clock the test steps.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        workspace.resize(900, 700);
        workspace.show();
        // The boxes write to the test's status label and read time from the test's clock, so
        // fading can be stepped by hand.
        boxes = std::make_unique<pq::InfoBoxes>(workspace, statusLine, clock, nullptr);
        // Sends the check to the local server instead of the default address.
        boxes->updateChecker().url = server.url();
        // Far longer than any answer takes on a busy machine: only the test
        // of a silent server waits for the time-out.
        boxes->updateChecker().transferTimeoutMs = 60000;
        boxes->updateChecker().abortAfterMs = 120000;
        // Counts each finished signal, which check() and the tests wait on.
        connect();
    }

    void connect()
    {
        QObject::connect(&boxes->updateChecker(), &pq::UpdateChecker::finished, [this] { ++finished; });
    }

    // Serves events until `done` holds; the checker gives up by itself
    // within abortAfterMs, so the test waits longer than that.
    bool serve(const std::function<bool()>& done)
    {
        // Waits 20 seconds longer than abortAfterMs: 140000 ms with the values set in SetUp.
        return ProcessUntil(done, boxes->updateChecker().abortAfterMs + 20000);
    }

    // Serves one check to its end.
    void check(const QByteArray& response)
    {
        server.response = response;
        // The count is noted first, so only the finish of this check ends the wait.
        const int before = finished;
        boxes->checkForUpdate();
        ASSERT_TRUE(serve([&] { return finished > before; }));
    }

    // Nothing shows when the update box is hidden and the status line holds no text.
    bool showsNothing() const { return !boxes->updateBox()->isVisible() && statusLine.text().isEmpty(); }

    VersionServer server;
    pq::WorkspaceLayout workspace;
    QLabel statusLine;
    qint64 now = 1000;
    // The clock returns the test's now, which tests set before each tick.
    pq::MillisecondClock clock = [this] { return now; };
    std::unique_ptr<pq::InfoBoxes> boxes;
    int finished = 0;
};

TEST(VersionText, ParsesMajorAndMinorStrictly)
{
    pq::Version v;
    // A plain major and minor, with a minor of two digits.
    ASSERT_TRUE(pq::ParseVersion(QStringLiteral("4.40"), v));
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 40);
    // Spaces around, a leading V and a suffix after the minor are allowed; three parts, spaces
    // inside, a comma or markup around the number are refused.
    ASSERT_TRUE(pq::ParseVersion(QStringLiteral(" V4.41_beta\n"), v));
    EXPECT_EQ(v.minor, 41);
    for (const char* bad : {"4.40.1", "4 .40", "4. 40", "abc", "", "4.", ".40", "v", "4,40", "<html>4.41</html>"})
        EXPECT_FALSE(pq::ParseVersion(QString::fromLatin1(bad), v)) << bad;
    // The cleaned text keeps the letter and drops the suffix and spaces.
    EXPECT_EQ(pq::CleanVersion(QStringLiteral(" V4.41_beta ")), QStringLiteral("V4.41"));
}

TEST(VersionText, MinorNumbersCompareAsIntegers)
{
    EXPECT_TRUE(pq::IsNewerVersion({4, 41}, {4, 40}));
    EXPECT_TRUE(pq::IsNewerVersion({5, 0}, {4, 40}));
    // 5 is below 40 as a number, so 4.5 is older than 4.40 even though it sorts higher as text.
    EXPECT_FALSE(pq::IsNewerVersion({4, 5}, {4, 40}));
    EXPECT_FALSE(pq::IsNewerVersion({4, 40}, {4, 40}));
}

TEST(VersionText, OnlyThisMachineMayReplaceTheAddress)
{
    const QString maker = QStringLiteral("https://www.pastelloquin.com/atelio_version.txt");
    // An empty setting gives the default address; only http to this machine may replace it, while
    // other hosts or schemes also fall back to the default.
    EXPECT_EQ(pq::UpdateCheckUrl(QString()).toString(), maker);
    EXPECT_EQ(pq::UpdateCheckUrl(QStringLiteral("http://127.0.0.1:8123/v.txt")).port(), 8123);
    // The host comes back in lower case.
    EXPECT_EQ(pq::UpdateCheckUrl(QStringLiteral("http://LOCALHOST/v.txt")).host(), QStringLiteral("localhost"));
    EXPECT_EQ(pq::UpdateCheckUrl(QStringLiteral("http://example.com/v.txt")).toString(), maker);
    EXPECT_EQ(pq::UpdateCheckUrl(QStringLiteral("ftp://127.0.0.1/v.txt")).toString(), maker);
}

TEST_F(UpdateCheck, ANewerVersionOpensTheBoxWithBothVersions)
{
    check(Http(200, "4.41\n"));
    ASSERT_TRUE(boxes->updateBox()->isVisible());
    EXPECT_EQ(boxes->updateBox()->text()->text(),
              QStringLiteral("Version 4.41 is available.\r\nYou are currently using 4.40.\r\n\r\n"
                             "Would you like to visit www.pastelloquin.com to download it?"));
    // The shown version keeps its letter; the comparison drops it.
    check(Http(200, "V4.41_beta"));
    // The comparison drops the letter; the shown version keeps it.
    EXPECT_TRUE(boxes->updateBox()->text()->text().startsWith(QStringLiteral("Version V4.41 is available.\r\n")));

    QList<QUrl> opened;
    // Records the address instead of opening it, so the test can check where the button leads.
    boxes->links.open = [&](const QUrl& url) { opened << url; };
    boxes->updateBox()->visitButton()->click();
    EXPECT_FALSE(boxes->updateBox()->isVisible());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("www.pastelloquin.com"));
}

TEST_F(UpdateCheck, TheUpToDateLineHoldsFadesAndClears)
{
    for (const char* body : {"4.40", "4.5"}) {
        // Reset each round, since the clock's time is the test's own.
        now = 1000;
        // 4.40 equals the running version and 4.5 is older, so both give the up-to-date line and
        // no box.
        check(Http(200, body));
        EXPECT_FALSE(boxes->updateBox()->isVisible()) << body;
        pq::FadingNotice& notice = boxes->upToDateNotice();
        EXPECT_EQ(statusLine.text(), QStringLiteral("Pastelloquin Atelio is up to date")) << body;
        // At 2990 ms after the check the line is still fully shown, at 4000 ms half faded, and by
        // 5000 ms cleared and stopped.
        now = 1000 + 2990;
        notice.tick();
        EXPECT_DOUBLE_EQ(notice.opacity(), 1.0);
        now = 1000 + 4000;
        notice.tick();
        EXPECT_DOUBLE_EQ(notice.opacity(), 0.5);
        now = 1000 + 5000;
        notice.tick();
        EXPECT_TRUE(statusLine.text().isEmpty());
        EXPECT_FALSE(notice.running());
    }
}

TEST_F(UpdateCheck, BadAnswersShowNothing)
{
    // Three parts, words, an empty body, a web page, a 404 holding a good version, text that is
    // not HTTP, and a body of 100000 digits.
    for (const QByteArray& response :
         {Http(200, "4.40.1"), Http(200, "abc"), Http(200, ""),
          Http(200, "<!DOCTYPE html><html><body>Version 4.41</body></html>"), Http(404, "4.41"),
          QByteArray("this is not http\r\n\r\n"), Http(200, QByteArray(100000, '4'))}) {
        check(response);
        EXPECT_TRUE(showsNothing()) << response.left(60).constData();
    }
}

TEST_F(UpdateCheck, AClosedPortShowsNothing)
{
    // Listening and then closing leaves a port on which nothing answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = closed.serverPort();
    closed.close();
    boxes->updateChecker().url = QUrl(QStringLiteral("http://127.0.0.1:%1/atelio_version.txt").arg(port));
    check(Http(200, "4.41"));
    EXPECT_TRUE(showsNothing());
}

TEST_F(UpdateCheck, ASilentServerEndsAtTheTimeOutWhileTheWindowRunsOn)
{
    // The server takes the request and never answers; the short limits make the check end within a
    // second.
    server.silent = true;
    boxes->updateChecker().transferTimeoutMs = 300;
    boxes->updateChecker().abortAfterMs = 600;
    bool timerFired = false;
    // The timer can fire only if the event loop keeps running while the check waits.
    QTimer::singleShot(20, [&] { timerFired = true; });
    check(QByteArray());
    EXPECT_TRUE(timerFired) << "the event loop ran during the check";
    EXPECT_TRUE(showsNothing());
    EXPECT_FALSE(boxes->updateChecker().running());
}

TEST_F(UpdateCheck, NoRoomForItsThreadsMeansNoCheck)
{
    server.response = Http(200, "4.41");
    {
        // Room for three threads, not four.
        pqtest::RefusedThreadStarts refused([](int n) { return n >= 3; });
        // start reports false and no request reaches the server.
        EXPECT_FALSE(boxes->updateChecker().start());
    }
    EXPECT_FALSE(boxes->updateChecker().running());
    EXPECT_EQ(server.requests, 0);
    // With room, the next one runs.
    check(Http(200, "4.41"));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(boxes->updateBox()->isVisible());
}

TEST_F(UpdateCheck, OneCheckAtATime)
{
    server.silent = true;
    boxes->checkForUpdate();
    ASSERT_TRUE(serve([&] { return server.requests == 1; }));
    // Two more checks while one runs: both are ignored, so the server still sees a single request.
    boxes->checkForUpdate();
    boxes->checkForUpdate();
    EXPECT_TRUE(boxes->updateChecker().running());
    server.answerHeld(Http(200, "4.41"));
    // One finished signal for the three calls.
    ASSERT_TRUE(serve([&] { return finished == 1; }));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(boxes->updateBox()->isVisible());
}

TEST_F(UpdateCheck, AnAnswerAfterTheWindowClosesIsDropped)
{
    server.silent = true;
    boxes->updateChecker().transferTimeoutMs = 5000;
    boxes->checkForUpdate();
    ASSERT_TRUE(serve([&] { return server.requests == 1; }));
    // Closing while the request is held must close the connection.
    boxes->closing();
    // The check's connection is closed: no answer can reach it any more.
    ASSERT_TRUE(ProcessUntil([&] { return server.hungUp == 1; }));
    // This answer comes after the hang-up and must show nothing.
    server.answerHeld(Http(200, "4.41"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsNothing());
    EXPECT_FALSE(boxes->updateChecker().running());
    EXPECT_FALSE(boxes->updateChecker().start()) << "no check after closing";
}

TEST(UpdateCheckWindow, UStartsTheCheckAndClosingTheWindowDropsItsAnswer)
{
    // The main window needs the Qt bridge; it is removed again at the end.
    platform::SetUiBridge(platform::MakeQtUiBridge());
    VersionServer server;
    ASSERT_TRUE(server.listen());
    server.silent = true;
    {
        pq::MainWindow window;
        window.commandLine = {QStringLiteral("pastelloquin")};
        window.show();
        ASSERT_TRUE(ProcessUntil([&] { return window.initialized; }));
        // One start in ten checks at once; that check ends first.
        ASSERT_TRUE(ProcessUntil([&] { return !window.infoBoxes().updateChecker().running(); }));
        window.infoBoxes().updateChecker().url = server.url();
        // Only closing the window may end this check.
        window.infoBoxes().updateChecker().transferTimeoutMs = 60000;
        window.infoBoxes().updateChecker().abortAfterMs = 120000;
        // U starts a check; the second press below comes while it runs and sends no second
        // request.
        ASSERT_TRUE(window.commands().handleKey(Qt::Key_U, QStringLiteral("u"), Qt::NoModifier, false));
        ASSERT_TRUE(ProcessUntil([&] { return server.requests == 1; }, 60000));
        window.commands().handleKey(Qt::Key_U, QStringLiteral("u"), Qt::NoModifier, false);
        // close must accept, and closing must end the held check.
        EXPECT_TRUE(window.close());
        ASSERT_TRUE(ProcessUntil([&] { return server.hungUp == 1; })) << "closing the window ends the check";
        server.answerHeld(Http(200, "4.41"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.infoBoxes().updateBox()->isVisible());
        EXPECT_EQ(server.requests, 1);
        // The window is shut down before it is destroyed at the closing brace.
        window.shutDown();
    }
    platform::SetUiBridge(nullptr);
}

} // namespace
