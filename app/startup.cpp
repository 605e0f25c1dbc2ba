/*
 * Holds start-up helpers that need no window: the error text, the image path from the command
 * line, the random draw for the update check, and the zoom and window rectangles derived from
 * screen and work-area sizes. The functions share no state and each result comes from its
 * arguments, apart from the clock seed and the thread room asked of the platform layer.
 */
#include "app/startup.h"

#include "platform/numeric.h"
#include "platform/thread_start.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <random>

namespace pq {

bool RoomForToolkitThreads()
{
    return platform::RoomForThreads(kToolkitThreadsAtFirstShow);
}

QString StartupErrorText(const QString& message)
{
    return QStringLiteral("Pastelloquin startup error: ") + message + QStringLiteral("\r\n\r\n")
           + QStringLiteral("The application will now exit.");
}

QString StartupImageArgument(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return {};
    const QString& first = arguments.at(1);
    if (first.isEmpty() || first.startsWith(QLatin1String("-psn"), Qt::CaseSensitive))
        return {};
    const QFileInfo info(first);
    if (!info.exists() || info.isDir())
        return {};
    return first;
}

bool DrawRunsUpdateCheck(int draw)
{
    return draw >= 90;
}

int StartupUpdateDraw()
{
    // Seeded from the clock, apart from the effects' shared generator so
    // that the draw does not shift their sequences.
    const auto seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
    std::minstd_rand rng(seed);
    // Each value 0..99 is equally likely, so the threshold of 90 in DrawRunsUpdateCheck runs the
    // check on about one start in ten.
    return std::uniform_int_distribution<int>(0, 99)(rng);
}

float UIZoomAtFirstShow(const QString& setting, float automaticZoom)
{
    float zoom = automaticZoom;
    if (!setting.isEmpty()) {
        bool ok = false;
        const int percent = setting.trimmed().toInt(&ok);
        // A setting of "abc" gives 100 %, so 1.0; "150" gives 1.5; "300" gives 3.0 before the
        // clamp below cuts it to 1.5.
        zoom = (ok ? percent : 100) / 100.0f;
    }
    return std::clamp(zoom, 0.5f, 1.5f);
}

float ComputeAutoUiZoom(const QRect& workArea)
{
    const double w = workArea.width();
    const double h = workArea.height();
    if (w <= 0 || h <= 0)
        return 1.0f;
    // A 1000 x 800 work area gives min(984 / 1419, 784 / 1150) = min(0.693, 0.682) = 0.682; the
    // clamp keeps the automatic zoom at or below 1.0, while a stored setting may reach 1.5.
    double z = std::min((w - 16) / 1419.0, (h - 16) / 1150.0);
    z = std::clamp(z, 0.5, 1.0);
    return static_cast<float>(z);
}

QRect InitialWindowRect(const QRect& screen, const QRect& workArea)
{
    const int w = platform::Round(0.98 * screen.width());
    const int h = platform::Round(0.98 * screen.height());
    // The window is 98 % of the screen, so it can be larger than the work area: a 1920 x 1080
    // screen with a 1920 x 1040 work area at the origin gives 1882 x 1058, left 19 and top (1040 -
    // 1058) / 2 = -9.
    const int left = workArea.left() + (workArea.width() - w) / 2;
    const int top = workArea.top() + (workArea.height() - h) / 2;
    return QRect(left, top, w, h);
}

QRect RestoreRectForWorkArea(const QRect& workArea, const QSize& minimum)
{
    double w = 0.9 * workArea.width();
    double h = 0.9 * workArea.height();
    // The minimum beats 90 %, but the work area beats the minimum: a 1000-wide work area with a
    // 1200 minimum gives 1000, and with a 400 minimum gives 900.
    w = std::min<double>(std::max<double>(w, minimum.width()), workArea.width());
    h = std::min<double>(std::max<double>(h, minimum.height()), workArea.height());
    const int left = platform::Round(workArea.left() + (workArea.width() - w) / 2);
    const int top = platform::Round(workArea.top() + (workArea.height() - h) / 2);
    return QRect(left, top, platform::Round(w), platform::Round(h));
}

} // namespace pq
