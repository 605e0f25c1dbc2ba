/*
 * Reads, decodes, measures and writes script text. ReadScriptFile opens only a regular file and
 * reads at most one byte past the size limit to detect an oversize file. It decodes through
 * DecodeScriptBytes, which honours a byte-order mark and otherwise tries strict UTF-8 before a
 * per-byte Windows-1252 mapping. MeasureScriptLines counts lines as the editor's memo splits them,
 * so ScriptLinesProblem can refuse texts the memo would show slowly. EncodeScriptText ends each
 * line with CR LF in UTF-8, and WriteScriptFile stores that atomically.
 */
#include "scripting/script_text.h"

#include "platform/bounded_file.h"
#include "platform/file_write.h"
#include "scripting/script_lexer.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace pq {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character
// (those bytes keep their Latin-1 meaning, as Windows does).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // Bytes outside 0x80..0x9F, and the table's zero entries, keep their own value as the code
        // point, so byte 0xE9 becomes U+00E9.
        const char16_t mapped = b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : 0;
        text += QChar(mapped ? mapped : char16_t(b));
    }
    return text;
}

QString Decode(QStringConverter::Encoding encoding, const QByteArray& bytes, bool* valid = nullptr)
{
    // Stateless, so an incomplete sequence at the end is an error rather than being held for a
    // later call; hasError then reports any invalid input.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

} // namespace

ScriptLineShape MeasureScriptLines(const QString& text)
{
    ScriptLineShape shape;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r' && c != u'\u2029' && c != u'\uFDD0' && c != u'\uFDD1')
            continue;
        // i - start is the length of the line without its end.
        shape.longest = std::max(shape.longest, i - start);
        // CR LF is one end: skipping the LF keeps it from closing an empty line of its own.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
        ++shape.lines;
    }
    // A last line without an end still counts. For example, "a\nbc" gives 2 lines with longest 2,
    // while "a\n" gives 1.
    if (start < size) {
        shape.longest = std::max(shape.longest, size - start);
        ++shape.lines;
    }
    return shape;
}

QString ScriptLinesProblem(const QString& text)
{
    const ScriptLineShape shape = MeasureScriptLines(text);
    if (shape.lines > kMaxScriptLines)
        return QStringLiteral("too many lines to be a script (more than %1)").arg(kMaxScriptLines);
    if (shape.longest > kMaxScriptLineLength)
        return QStringLiteral("a line too long to be a script (more than %1 characters)").arg(kMaxScriptLineLength);
    return {};
}

QString DecodeScriptBytes(const QByteArray& bytes)
{
    // The mark's bytes are cut off before decoding: three for UTF-8, two for UTF-16. With a mark,
    // the decoded text is kept even if it held invalid sequences.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Decode(QStringConverter::Utf8, bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return Decode(QStringConverter::Utf16LE, bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return Decode(QStringConverter::Utf16BE, bytes.mid(2));
    bool valid = false;
    QString text = Decode(QStringConverter::Utf8, bytes, &valid);
    // Without a mark, a single invalid byte sends the whole text to Windows-1252; a lone 0xE9
    // byte, for instance, fails as UTF-8.
    return valid ? text : DecodeWindows1252(bytes);
}

bool ReadScriptFile(const QString& path, QString& text, QString* error)
{
    // Opened without waiting: a pipe, a device or a folder is refused.
    QFile file;
    if (!platform::OpenRegularFile(path, kMaxScriptFileBytes, file, error))
        return false;
    // Reading one byte past the limit lets a file of exactly the limit pass and shows a larger one
    // without reading all of it.
    const QByteArray bytes = file.read(kMaxScriptFileBytes + 1);
    if (bytes.size() > kMaxScriptFileBytes) {
        if (error)
            *error = QStringLiteral("the script is larger than %1 MB").arg(kMaxScriptFileBytes >> 20);
        return false;
    }
    // Checked after the size, so a short read caused by an error is refused rather than decoded.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    text = DecodeScriptBytes(bytes);
    return true;
}

QByteArray EncodeScriptText(const QString& text)
{
    QByteArray bytes;
    for (const QString& line : SplitScriptLines(text))
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool WriteScriptFile(const QString& path, const QString& text, QString* error)
{
    return platform::WriteFileAtomically(path, EncodeScriptText(text), error);
}

} // namespace pq
