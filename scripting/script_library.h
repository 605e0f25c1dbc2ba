#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {
class ZipArchive;
}

namespace pq {

// One script of the editor's list.
struct ScriptEntry {
    QString name; // shown in the list
    QString text; // the whole script
    bool builtIn = false;
};

// The name a script file or archive member is listed under: the file name
// without folder and extension, every "_" a blank.
QString ScriptDisplayName(const QString& fileName);

// Limits on what one import takes: an archive file larger than
// kMaxScriptArchiveBytes is not read, and all the files chosen together
// give at most kMaxImportScripts scripts of kMaxImportScriptBytes bytes.
// Reading what is then refused (a damaged member, one of too many lines)
// may cost at most kMaxImportRefusedBytes, so that an archive of such
// members cannot keep the import busy.
constexpr qint64 kMaxScriptArchiveBytes = qint64(32) << 20;
constexpr qint64 kMaxImportScriptBytes = kMaxScriptArchiveBytes;
constexpr int kMaxImportScripts = 1000;
constexpr qint64 kMaxImportRefusedBytes = 4 * kMaxImportScriptBytes;

// What an import may still take. Once a script would pass a limit, `spent`
// says which, and nothing more is taken.
struct ScriptBudget {
    qint64 bytesLeft = kMaxImportScriptBytes;
    int scriptsLeft = kMaxImportScripts;
    qint64 refusedBytesLeft = kMaxImportRefusedBytes;
    QString spent;
};

// The scripts an archive gave; the members it refused one by one, each as
// "NAME: why"; and, when the budget ended the reading, how many .pqs
// members were left out after that and why.
struct ArchiveScripts {
    std::vector<ScriptEntry> scripts;
    QStringList refused;
    int skipped = 0;
    QString why;
};

// The .pqs members of an archive in archive order, decoded as UTF-8, as far
// as `budget` allows; what they take is taken off it. A member that cannot
// be read, or whose lines are too many or too long for a script
// (ScriptLinesProblem), is refused and the reading goes on.
ArchiveScripts ScriptsFromArchive(const platform::ZipArchive& archive, bool builtIn, ScriptBudget& budget);

// The built-in scripts (PASTELLOQUIN_SCRIPTS), in archive order.
std::vector<ScriptEntry> LoadBuiltInScripts();

// What an import took, and one line for each chosen file that it could
// not take whole, naming the file, what was left out and why.
struct ScriptImport {
    std::vector<ScriptEntry> scripts;
    QStringList skipped;
};

// The scripts of the files a user chose, in order, within one
// ScriptBudget for them all: the .pqs members of a .zip file
// (ScriptsFromArchive; an archive larger than kMaxScriptArchiveBytes is not
// read), one script for any other file (decoded by its byte-order mark,
// else as UTF-8 when valid, else as Windows-1252) whose lines can be a
// script's. Runs on any thread.
ScriptImport ImportScriptFiles(const QStringList& paths);

// The folder the editor's open and save dialogs start in: Pastelloquin in
// the user's documents folder.
QString ScriptFolder();

} // namespace pq
