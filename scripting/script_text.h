#pragma once

#include <QByteArray>
#include <QString>

namespace pq {

// Largest script file read, so that a hostile file cannot exhaust memory.
constexpr qint64 kMaxScriptFileBytes = 16ll * 1024 * 1024;

// The most lines, and the most characters on one line, a script may have:
// far above any real script, and low enough that the editor's memo shows
// any script within a second or so (past them it can take a minute and
// gigabytes).
constexpr qsizetype kMaxScriptLines = 100000;
constexpr qsizetype kMaxScriptLineLength = 10000;

// A text's lines as the editor's memo splits them into blocks: a line ends
// at LF, CR LF, a lone CR, U+2029 or the frame marks U+FDD0 and U+FDD1. An
// end at the end of the text starts no line of its own (the memo shows an
// empty block there).
struct ScriptLineShape {
    qsizetype lines = 0;
    qsizetype longest = 0; // characters of the longest line
};
ScriptLineShape MeasureScriptLines(const QString& text);

// Why a text cannot be a script for its lines (too many, or one too long);
// empty when it can.
QString ScriptLinesProblem(const QString& text);

// The text of script bytes: a byte-order mark chooses UTF-8 or UTF-16
// (little or big endian); without one the bytes are UTF-8 when they are
// valid UTF-8, else Windows-1252. Every reader of scripts goes through it.
QString DecodeScriptBytes(const QByteArray& bytes);

// Reads a script file. False, with *error set, when it cannot be read, is
// no regular file or is larger than kMaxScriptFileBytes.
bool ReadScriptFile(const QString& path, QString& text, QString* error = nullptr);

// The bytes a script file holds: UTF-8 without a byte-order mark, every
// line (a final one included) ended by CR LF.
QByteArray EncodeScriptText(const QString& text);

// Writes a script file through a temporary file and a rename. False, with
// *error set, when it cannot be written.
bool WriteScriptFile(const QString& path, const QString& text, QString* error = nullptr);

} // namespace pq
