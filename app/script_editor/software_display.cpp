/*
 * Decides whether the display draws in software without opening a drawing context. It first checks
 * the LIBGL_ALWAYS_SOFTWARE environment variable, then reads each DRM card's PCI vendor file and
 * compares it with the basic render driver's vendor.
 */
#include "app/script_editor/software_display.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>

namespace pq {

namespace {

// Microsoft's basic render driver, the software adapter of a virtual machine.
constexpr QLatin1String kSoftwareVendor("0x1414");

QByteArray FirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 bytes and trims the newline; an unreadable or missing file gives an empty
    // array.
    return file.readLine(64).trimmed();
}

} // namespace

bool GraphicsCardsDrawInSoftware(const QString& drmClassFolder)
{
    static const QRegularExpression kCard(QStringLiteral("^card[0-9]+$"));
    const QDir folder(drmClassFolder);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        // Only whole names of the form cardN pass, so connector entries like card0-HDMI-A-1 are
        // skipped.
        if (!kCard.match(name).hasMatch())
            continue;
        const QByteArray vendor = FirstLine(folder.filePath(name + QStringLiteral("/device/vendor")));
        // A card with no readable vendor counts as software, while any card with another vendor
        // means hardware. An empty folder or a missing one falls through to true.
        if (!vendor.isEmpty() && QLatin1String(vendor).compare(kSoftwareVendor, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool SoftwareDisplayInUse()
{
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    // Any value other than empty, "0" or "false" in any case, such as "1", forces software.
    if (!forced.isEmpty() && forced != "0" && forced.compare("false", Qt::CaseInsensitive) != 0)
        return true;
    return GraphicsCardsDrawInSoftware(QStringLiteral("/sys/class/drm"));
}

} // namespace pq
