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

// Limits on one archive of scripts: its file size and the script bytes
// taken from it in all, and the scripts taken.
constexpr qint64 kMaxScriptArchiveBytes = qint64(32) << 20;
constexpr int kMaxArchiveScripts = 1000;

// The scripts an archive gave; when it was not read to its end, how many of
// its .pqs members were left out and why.
struct ArchiveScripts {
    std::vector<ScriptEntry> scripts;
    int skipped = 0;
    QString why;
};

// The .pqs members of an archive in archive order, decoded as UTF-8, up to
// the limits above. A member that cannot be read, or that would pass a
// limit, ends the reading; what was read stays.
ArchiveScripts ScriptsFromArchive(const platform::ZipArchive& archive, bool builtIn);

// The built-in scripts (PASTELLOQUIN_SCRIPTS), in archive order.
std::vector<ScriptEntry> LoadBuiltInScripts();

// What an import took, and one line for each chosen file that it could
// not take whole, naming the file, what was left out and why.
struct ScriptImport {
    std::vector<ScriptEntry> scripts;
    QStringList skipped;
};

// The scripts of the files a user chose, in order: the .pqs members of a
// .zip file (ScriptsFromArchive; an archive larger than
// kMaxScriptArchiveBytes is not read), one script for any other file
// (decoded by its byte-order mark, else as UTF-8 when valid, else as
// Windows-1252). Runs on any thread.
ScriptImport ImportScriptFiles(const QStringList& paths);

// The folder the editor's open and save dialogs start in: Pastelloquin in
// the user's documents folder.
QString ScriptFolder();

} // namespace pq
