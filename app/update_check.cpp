/*
 * Asks a web host for the latest version text and compares it with the local one. start checks for
 * thread room, sends one GET with a transfer timeout and an overall abort timer, and aborts any
 * body that grows too long. When the reply finishes, answered judges status and body through
 * JudgeUpdateReply and emits newerVersion or upToDate, then finished. stop and the destructor set
 * stopped_ and drop the reply, so no signal follows them. A reply in flight blocks a second start.
 */
#include "app/update_check.h"

#include "platform/thread_start.h"
#include "ui/debug_log.h"
#include "ui/language_lists.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <limits>

namespace pq {
namespace {

// A version text is a few bytes; anything much longer is not one.
constexpr qint64 kLongestBody = 4096;
// The threads a check may start (the network's, its proxy look-up's and
// its name look-up's), and one left for the next effect run.
constexpr int kThreadsNeeded = 4;

// A whole decimal integer, optionally signed, nothing else.
bool StrictInteger(const QString& text, int& value)
{
    // "+" or "-" alone fails, and so does any space or other character; magnitudes above INT_MAX
    // fail even with a minus sign, so the accepted range is -2147483647..2147483647.
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
        // Checking after each digit keeps n far below the long long limit.
        if (n > std::numeric_limits<int>::max())
            return false;
    }
    value = int(negative ? -n : n);
    return true;
}

} // namespace

QString CleanVersion(const QString& text)
{
    QString version = text.trimmed();
    // Everything from the first underscore on is dropped: " 4.41_beta " becomes "4.41".
    const qsizetype underscore = version.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        version.truncate(underscore);
    return version;
}

bool ParseVersion(const QString& text, Version& version)
{
    QString s = CleanVersion(text);
    // One leading "v" or "V" is allowed: "v4.40" parses as 4 and 40.
    if (!s.isEmpty() && (s.at(0) == QLatin1Char('v') || s.at(0) == QLatin1Char('V')))
        s.remove(0, 1);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point < 0)
        return false;
    Version parsed;
    // The split is at the first point and each side must be a whole integer: "4.4.1" fails, and
    // "4.04" gives minor 4, equal to "4.4". Minors compare as numbers, so "4.40" is newer than
    // "4.5".
    if (!StrictInteger(s.left(point), parsed.major) || !StrictInteger(s.mid(point + 1), parsed.minor))
        return false;
    // On failure the caller's version is left untouched.
    version = parsed;
    return true;
}

bool IsNewerVersion(const Version& remote, const Version& local)
{
    return remote.major > local.major || (remote.major == local.major && remote.minor > local.minor);
}

UpdateAnswer JudgeUpdateReply(int status, const QByteArray& body, const QString& local, QString* remoteShown)
{
    // Any status but 200, or a body over 4096 bytes, gives Nothing.
    if (status != 200 || body.size() > kLongestBody)
        return UpdateAnswer::Nothing;
    const QString remote = QString::fromUtf8(body).trimmed();
    Version localVersion;
    Version remoteVersion;
    if (!ParseVersion(local, localVersion) || !ParseVersion(remote, remoteVersion))
        return UpdateAnswer::Nothing;
    // The shown remote text is written only when both versions parsed.
    if (remoteShown)
        *remoteShown = CleanVersion(remote);
    return IsNewerVersion(remoteVersion, localVersion) ? UpdateAnswer::Newer : UpdateAnswer::UpToDate;
}

QUrl UpdateCheckUrl()
{
    return UpdateCheckUrl(qEnvironmentVariable(kUpdateUrlVariable));
}

QUrl UpdateCheckUrl(const QString& override)
{
    // An override is used only when it is a valid http or https URL on the loopback host; an empty
    // or any other value falls back to the fixed https address on kWebHostName.
    const QUrl local(override.trimmed(), QUrl::StrictMode);
    const QString host = local.host().toLower();
    const QString scheme = local.scheme().toLower();
    if (local.isValid() && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return local;
    return QUrl(QStringLiteral("https://") + QString::fromLatin1(kWebHostName) + QStringLiteral("/atelio_version.txt"));
}

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent)
{
    abortTimer_.setSingleShot(true);
    connect(&abortTimer_, &QTimer::timeout, this, [this] {
        GuardedCall("updateCheckAbort", [this] {
            // Aborting makes the reply finish with an error, so answered runs and judges it as
            // Nothing.
            if (reply_)
                reply_->abort();
        });
    });
}

UpdateChecker::~UpdateChecker()
{
    stopped_ = true;
    drop();
}

bool UpdateChecker::start()
{
    // A stopped checker never starts again, and a second start while a reply is pending returns
    // false.
    if (stopped_ || reply_)
        return false;
    // Qt's network code fails inside (or crashes) when a thread of its own
    // cannot start: with no room for those and one more, no check.
    if (!platform::RoomForThreads(kThreadsNeeded))
        return false;
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    // A version text on this machine is asked for directly.
    const QString host = url.host().toLower();
    network_->setProxy(host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
                           ? QNetworkProxy(QNetworkProxy::NoProxy)
                           : QNetworkProxy(QNetworkProxy::DefaultProxy));
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    // Cached answers are bypassed so that each check reaches the network.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply_ = network_->get(request);
    // A body far longer than a version text is cut off at once.
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Aborting past 4096 bytes makes the reply finish with an error, which answered turns into
        // Nothing.
        if (reply_ && received > kLongestBody)
            reply_->abort();
    });
    connect(reply_, &QNetworkReply::finished, this,
            [this] { GuardedCall("updateCheckAnswered", [this] { answered(); }); });
    // The abort timer bounds the whole request, whereas the transfer timeout above only covers
    // stalls without data.
    abortTimer_.start(abortAfterMs);
    return true;
}

void UpdateChecker::stop()
{
    stopped_ = true;
    drop();
}

void UpdateChecker::drop()
{
    abortTimer_.stop();
    // reply_ is cleared and the reply disconnected before the abort, so the finished signal that
    // the abort raises never reaches answered.
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateChecker::answered()
{
    QNetworkReply* reply = reply_;
    // After drop or an earlier answer, reply_ is null and a late signal does nothing.
    if (!reply)
        return;
    reply_ = nullptr;
    abortTimer_.stop();
    // deleteLater keeps the reply readable for the rest of this call.
    reply->deleteLater();
    if (stopped_)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte over the limit is read so that an oversized body stays oversized for
    // JudgeUpdateReply instead of being cut to a length that looks valid.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->read(kLongestBody + 1) : QByteArray();
    QString remote;
    // A network error passes status 0, which JudgeUpdateReply answers with Nothing.
    switch (JudgeUpdateReply(reply->error() == QNetworkReply::NoError ? status : 0, body, localVersion, &remote)) {
    case UpdateAnswer::Newer: emit newerVersion(remote, CleanVersion(localVersion)); break;
    case UpdateAnswer::UpToDate: emit upToDate(); break;
    case UpdateAnswer::Nothing: break;
    }
    // finished follows every answer handled here, including Nothing, but never a stopped check.
    emit finished();
}

} // namespace pq
