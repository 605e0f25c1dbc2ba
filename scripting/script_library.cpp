/*
 * Gathers scripts for the editor: the built-in ones from an embedded zip, and the files a user
 * imports, each a .zip of .pqs members or a single script file. All files chosen in one import
 * share one ScriptBudget. Taken scripts and bytes count it down, and reading refused content
 * counts down a separate allowance. Once a limit is reached, spent names it and the rest are
 * listed as skipped without being read. Results come back as ScriptEntry values named by
 * ScriptDisplayName, with a text line for each thing left out.
 */
#include "scripting/script_library.h"

#include "platform/embedded.h"
#include "platform/zip_archive.h"
#include "scripting/script_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <utility>
#include <new>

namespace pq {
namespace {

// Matches the extension case-insensitively, so a.PQS and dir/b.Pqs both count.
bool IsScriptMember(const QString& name)
{
    QString path = name;
    path.replace(u'/', u'\\');
    return path.toLower().endsWith(QStringLiteral(".pqs"));
}

QString TooManyScripts()
{
    return QStringLiteral("the chosen files hold more than %1 scripts").arg(kMaxImportScripts);
}

QString TooManyScriptBytes()
{
    // >> 20 turns bytes into MB: 32 << 20 bytes reads as 32.
    return QStringLiteral("the chosen files hold more than %1 MB of scripts").arg(kMaxImportScriptBytes >> 20);
}

// Takes what reading a refused file or member cost off the budget.
void ChargeRefused(ScriptBudget& budget, qint64 bytes)
{
    // The allowance may go below zero. Only the first limit reached is recorded, so spent keeps
    // naming whichever ran out first.
    budget.refusedBytesLeft -= bytes;
    if (budget.refusedBytesLeft < 0 && budget.spent.isEmpty())
        budget.spent =
            QStringLiteral("the chosen files hold more than %1 MB of refused scripts").arg(kMaxImportRefusedBytes >> 20);
}

} // namespace

QString ScriptDisplayName(const QString& fileName)
{
    // Both slash kinds split folders and only the last dot starts the extension:
    // "a\b/My_Old.v2.pqs" gives "My Old.v2".
    QString path = fileName;
    path.replace(u'\\', u'/');
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    name.replace(u'_', u' ');
    return name;
}

ArchiveScripts ScriptsFromArchive(const platform::ZipArchive& archive, bool builtIn, ScriptBudget& budget)
{
    ArchiveScripts taken;
    const int count = archive.count();
    for (int i = 0; i < count; ++i) {
        const QString name = archive.nameAt(i);
        if (!IsScriptMember(name))
            continue;
        // The count is checked before reading, so after the last allowed script every later .pqs
        // member is counted as skipped unread. Other members never count.
        if (budget.spent.isEmpty() && budget.scriptsLeft <= 0)
            budget.spent = TooManyScripts();
        if (!budget.spent.isEmpty()) {
            taken.why = budget.spent;
            ++taken.skipped;
            continue;
        }
        QString error;
        const QByteArray bytes = archive.readIndex(i, &error, kMaxScriptFileBytes);
        if (!error.isEmpty()) {
            taken.refused << name + QStringLiteral(": cannot be read: ") + error;
            // The reading stops at the size the directory gives; a member
            // refused for that size was not read at all.
            const qint64 size = archive.entrySizeAt(i);
            // A negative or oversized directory size charges nothing.
            ChargeRefused(budget, size >= 0 && size <= kMaxScriptFileBytes ? size : 0);
            continue;
        }
        QStringDecoder utf8(QStringConverter::Utf8);
        QString text = utf8.decode(bytes);
        // Not a script: it leaves the budget to the others.
        if (const QString problem = ScriptLinesProblem(text); !problem.isEmpty()) {
            taken.refused << name + QStringLiteral(": ") + problem;
            // Charged by the member's byte size, not its decoded length.
            ChargeRefused(budget, bytes.size());
            continue;
        }
        // Checked only once the member has proved to be a script, so a refused member never
        // exhausts the byte budget. The one that would pass the limit is skipped, and so is every
        // member after it.
        if (bytes.size() > budget.bytesLeft) {
            taken.why = budget.spent = TooManyScriptBytes();
            ++taken.skipped;
            continue;
        }
        taken.scripts.push_back({ScriptDisplayName(name), std::move(text), builtIn});
        budget.bytesLeft -= bytes.size();
        --budget.scriptsLeft;
    }
    return taken;
}

std::vector<ScriptEntry> LoadBuiltInScripts()
{
    const platform::ZipArchive archive =
        platform::ZipArchive::openBuiltIn(platform::EmbeddedResource(QStringLiteral("PASTELLOQUIN_SCRIPTS")));
    ScriptBudget budget;
    // Built-in scripts face the same limits with a fresh budget; refused members and skip counts
    // are dropped here.
    return ScriptsFromArchive(archive, true, budget).scripts;
}

namespace {

// The scripts of one chosen file into `taken`, within `budget`; a line into
// taken.skipped for what it could not take.
void ImportScriptFile(const QString& path, ScriptBudget& budget, ScriptImport& taken)
{
    const QFileInfo info(path);
    const auto skip = [&](const QString& what) { taken.skipped << info.fileName() + QStringLiteral(": ") + what; };
    // Any file not ending in .zip, whatever its extension, is read as one script.
    if (info.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0) {
        if (budget.spent.isEmpty() && budget.scriptsLeft <= 0)
            budget.spent = TooManyScripts();
        if (!budget.spent.isEmpty()) {
            skip(QStringLiteral("not read: ") + budget.spent);
            return;
        }
        // A file too large, or of lines too many or too long, to be a
        // script is refused by the reading and leaves the budget to the
        // others.
        QString text, error;
        if (!ReadScriptFile(path, text, &error)) {
            skip(QStringLiteral("not read: ") + error);
            return;
        }
        if (const QString problem = ScriptLinesProblem(text); !problem.isEmpty()) {
            skip(problem);
            // Charged by the file's size on disk, which is also what the byte budget counts.
            ChargeRefused(budget, info.size());
            return;
        }
        if (info.size() > budget.bytesLeft) {
            budget.spent = TooManyScriptBytes();
            skip(QStringLiteral("not read: ") + budget.spent);
            return;
        }
        taken.scripts.push_back({ScriptDisplayName(info.fileName()), std::move(text), false});
        budget.bytesLeft -= info.size();
        --budget.scriptsLeft;
        return;
    }
    // The size is checked before opening, and the same cap is passed to openFile.
    if (info.size() > kMaxScriptArchiveBytes) {
        skip(QStringLiteral("not read: the archive is larger than %1 MB").arg(kMaxScriptArchiveBytes >> 20));
        return;
    }
    QString error;
    const platform::ZipArchive archive = platform::ZipArchive::openFile(path, &error, kMaxScriptArchiveBytes);
    if (!archive.isOpen()) {
        skip(QStringLiteral("not read: ") + error);
        return;
    }
    ArchiveScripts members = ScriptsFromArchive(archive, false, budget);
    std::move(members.scripts.begin(), members.scripts.end(), std::back_inserter(taken.scripts));
    for (const QString& refused : std::as_const(members.refused))
        skip(refused);
    if (members.skipped > 0)
        skip(QStringLiteral("%1 script(s) skipped: %2").arg(members.skipped).arg(members.why));
}

} // namespace

ScriptImport ImportScriptFiles(const QStringList& paths)
{
    ScriptImport taken;
    ScriptBudget budget;
    for (const QString& path : paths) {
        // A memory failure inside one file puts back the scripts and budget as they were before
        // that file, so the files after it keep the budget it had not yet used.
        const size_t before = taken.scripts.size();
        const ScriptBudget left = budget;
        try {
            ImportScriptFile(path, budget, taken);
        } catch (const std::bad_alloc&) {
            taken.scripts.resize(before);
            budget = left;
            taken.skipped << QFileInfo(path).fileName() + QStringLiteral(": not read: not enough memory");
        }
    }
    return taken;
}

QString ScriptFolder()
{
    // The folder is only named, not created.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Pastelloquin"));
}

} // namespace pq
