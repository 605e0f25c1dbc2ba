/*
 * Gathers colour look-up tables from the built-in archive, from .cube files and from zip archives,
 * and keeps the current choice in LUTChoice. ForEachEmbeddedLUT opens the embedded archive and
 * hands each .cube entry, with its base name, to a visitor; the LUTChoice methods and the
 * embedded-name helpers are built on it. ImportLUTZip and PickLUTFiles add archive members under
 * member-count and byte caps, keeping names unique without regard to case.
 */
#include "engine/lut/lut_choice.h"

#include "engine/lut/cube_lut.h"
#include "platform/embedded.h"
#include "platform/zip_archive.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace pq {
namespace {

// Calls visit(entry index, base name) for every .cube entry of the built-in
// archive until it returns true. False when the archive cannot be opened.
bool ForEachEmbeddedLUT(const std::function<bool(const platform::ZipArchive&, int, const QString&)>& visit)
{
    const QByteArray bytes = platform::EmbeddedResource(kEmbeddedLUTResource);
    if (bytes.isEmpty())
        return false;
    const platform::ZipArchive zip = platform::ZipArchive::openBuiltIn(bytes);
    if (!zip.isOpen())
        return false;
    const QStringList names = zip.names();
    for (int i = 0; i < names.size(); ++i)
        if (IsCubeEntry(names[i]) && visit(zip, i, LUTEntryBaseName(names[i])))
            break;
    return true;
}

// Both separators become a backslash and the text after the last one is kept: "luts/warm.cube"
// gives "warm.cube", a name without a separator comes back whole, and one ending in a separator
// gives an empty string.
QString FileNameOf(const QString& entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

void LUTChoice::clear()
{
    filePath.clear();
    data.clear();
    name.clear();
}

bool LUTChoice::initEmbeddedLUTs()
{
    // The visitor always returns true, so only the first .cube entry is tried; when its read
    // fails, data and name keep their earlier values and the result reflects those.
    ForEachEmbeddedLUT([&](const platform::ZipArchive& zip, int index, const QString& entryName) {
        QString error;
        const QByteArray bytes = zip.readIndex(index, &error);
        if (!error.isEmpty())
            return true; // a damaged entry: keep what we had
        data = bytes;
        name = entryName;
        return true;
    });
    return !data.isEmpty();
}

bool LUTChoice::loadEmbeddedLUT(const QString& wanted)
{
    bool found = false;
    ForEachEmbeddedLUT([&](const platform::ZipArchive& zip, int index, const QString& entryName) {
        // Base names match without regard to case; the walk ends at the first match even when its
        // read fails, leaving found false and the choice as it was.
        if (entryName.compare(wanted, Qt::CaseInsensitive) != 0)
            return false;
        QString error;
        const QByteArray bytes = zip.readIndex(index, &error);
        if (error.isEmpty()) {
            data = bytes;
            name = entryName;
            filePath.clear();
            found = true;
        }
        return true;
    });
    return found;
}

void LUTChoice::onLUTApplied(const QString& chosenName, const QByteArray& chosenData, const QString& chosenPath)
{
    name = chosenName;
    // A non-empty path wins and empties data; otherwise the bytes are kept and any earlier path is
    // cleared, so at most one of the two is set.
    if (!chosenPath.isEmpty()) {
        filePath = chosenPath;
        data.clear();
    } else {
        filePath.clear();
        data = chosenData;
    }
}

QString LUTEntryBaseName(const QString& entryName)
{
    const QString file = FileNameOf(entryName);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // The last dot splits off the extension: "Warm.Film.cube" gives "Warm.Film", a name without a
    // dot stays whole, and ".cube" gives an empty name.
    return dot < 0 ? file : file.left(dot);
}

bool IsCubeEntry(const QString& entryName)
{
    return FileNameOf(entryName).endsWith(QStringLiteral(".cube"), Qt::CaseInsensitive);
}

QStringList EmbeddedLUTNames()
{
    QStringList names;
    ForEachEmbeddedLUT([&](const platform::ZipArchive&, int, const QString& name) {
        names << name;
        return false;
    });
    return names;
}

QByteArray ReadEmbeddedLUT(const QString& name)
{
    QByteArray data;
    ForEachEmbeddedLUT([&](const platform::ZipArchive& zip, int index, const QString& entry) {
        if (entry.toLower() != name.toLower())
            return false;
        data = zip.readIndex(index);
        return true;
    });
    return data;
}

QByteArray ReadLUTFileBytes(const QString& path)
{
    QByteArray bytes;
    // The size is checked before any byte is read; too large, missing or unreadable files all give
    // an empty array.
    if (QFileInfo(path).size() > kMaxLUTTextBytes || !ReadCubeFile(path, bytes))
        return {};
    return bytes;
}

int ImportLUTZip(const QString& zipPath, std::vector<NamedLUT>& list)
{
    const platform::ZipArchive zip = platform::ZipArchive::openFile(zipPath, nullptr, kMaxLUTArchiveBytes);
    if (!zip.isOpen())
        return 0;
    QSet<QString> known;
    // Names already in the list become case-folded keys too, so neither they nor a second member
    // of the same name are added.
    known.reserve(qsizetype(list.size()));
    for (const NamedLUT& lut : list)
        known.insert(lut.name.toCaseFolded());
    int added = 0;
    qint64 budget = kMaxLUTArchiveBytes;
    const int count = std::min(zip.count(), kMaxLUTArchiveMembers);
    for (int i = 0; i < count; ++i) {
        const QString entry = zip.nameAt(i);
        if (FileNameOf(entry).isEmpty() || !IsCubeEntry(entry))
            continue;
        const QString name = LUTEntryBaseName(entry);
        const QString key = name.toCaseFolded();
        if (known.contains(key))
            continue;
        // A member beyond what is left of the budget fails its read.
        QString error;
        // Each read is capped by the smaller of the remaining budget and the per-text limit; a
        // read error ends the whole import but keeps the members already added, while an empty
        // member is skipped without using budget.
        const QByteArray data = zip.readIndex(i, &error, std::min(budget, kMaxLUTTextBytes));
        if (!error.isEmpty())
            break;
        if (data.isEmpty())
            continue;
        budget -= data.size();
        known.insert(key);
        list.push_back({name, data});
        ++added;
    }
    return added;
}

bool IsZipFileName(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

std::vector<PickedLUT> PickLUTFiles(const QStringList& files, std::vector<NamedLUT> imported)
{
    std::vector<PickedLUT> picked;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists())
            continue;
        if (!IsZipFileName(file)) {
            // An existing non-zip file is picked by path and named without its last suffix:
            // "a.b.cube" gives "a.b".
            picked.push_back({info.completeBaseName(), info.absoluteFilePath(), {}});
            continue;
        }
        const size_t before = imported.size();
        // imported is a copy, so an archive's members are checked against the given list and
        // earlier archives of this call, and only entries past before are picked.
        ImportLUTZip(file, imported);
        for (size_t i = before; i < imported.size(); ++i)
            picked.push_back({imported[i].name, {}, imported[i].data});
    }
    return picked;
}

} // namespace pq
