/*
 * Reads a three-dimensional colour lookup table in the .cube text format, from a byte array or
 * from a file read in 128 KiB pieces. LineFeeder cuts the text into lines, carrying a partial line
 * from one piece to the next, and hands each to CubeReader, which takes LUT_3D_SIZE, DOMAIN_MIN
 * and DOMAIN_MAX and collects the data rows. finish, called once after the last piece, reads any
 * unterminated last line and checks the row count. Refused text yields an empty CubeLUT and an
 * error message; a file that cannot be opened or read throws.
 */
#include "engine/lut/cube_lut.h"

#include "platform/bounded_file.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pq {
namespace {

using Text = std::string_view;

bool IsBlankOrControl(char c)
{
    // Every byte up to space counts, so tabs, CR and other control bytes are trimmed alike while
    // bytes above 0x7F are kept.
    return static_cast<unsigned char>(c) <= 0x20;
}

Text Trim(Text s)
{
    while (!s.empty() && IsBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(Text a, Text keyword)
{
    // Only a is upper-cased, so keyword must be in capitals; "lut_3d_size" then matches
    // "LUT_3D_SIZE".
    return a.size() == keyword.size() && std::equal(a.begin(), a.end(), keyword.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? char(x - 32) : x) == y;
           });
}

// A sign of its own ("+" is not taken by from_chars) followed by the rest.
Text UnsignedPart(Text s, bool& negative)
{
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    return s;
}

// Invariant decimal number; nothing for anything else, infinities and NaN
// included.
std::optional<float> ParseFloat(Text s)
{
    bool negative = false;
    s = UnsignedPart(s, negative);
    // Requiring a digit or point right after the sign turns away "inf", "nan" and a second sign,
    // which from_chars would accept.
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.'))
        return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole token must be a number, so "0.5x" fails; a double too large for float turns
    // infinite and is refused below.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    const float f = float(negative ? -v : v);
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

// A decimal integer; one too long for long long is held at its end of the
// range, so it still reads as a (far too large or too small) number.
std::optional<long long> ParseInteger(Text s)
{
    bool negative = false;
    s = UnsignedPart(s, negative);
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (end != s.data() + s.size())
        return std::nullopt;
    // from_chars still moves end past the digits of an out-of-range value, so the end check passes
    // and the clamp applies: "-99999999999999999999" gives the minimum.
    if (ec == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    if (ec != std::errc())
        return std::nullopt;
    return negative ? -v : v;
}

// Up to `max` tokens separated by runs of spaces and tabs; returns how many
// the line has, counting at most max + 1.
int SplitTokens(Text line, Text* tokens, int max)
{
    int count = 0;
    size_t i = 0;
    // Stopping after max + 1 tokens spares scanning the rest of a long line. Example: "DOMAIN_MIN
    // 0 0" with max 4 returns 3, and the caller ignores it.
    while (i < line.size() && count <= max) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (count < max)
            tokens[count] = line.substr(start, i - start);
        ++count;
    }
    return count;
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The .cube grammar, one line at a time.
class CubeReader {
public:
    // False once the text is refused; later lines are not read.
    bool line(Text raw, size_t bytesLeft)
    {
        // Measured before trimming, so surrounding blanks count toward the limit.
        if (raw.size() > kMaxLineBytes)
            return refuse(QStringLiteral("a line is longer than %1 bytes").arg(kMaxLineBytes));
        const Text line = Trim(raw);
        if (line.empty() || line.front() == '#')
            return true;
        // The keyword ends at the first space only.
        const size_t space = line.find(' ');
        const Text keyword = line.substr(0, space);
        if (EqualsNoCase(keyword, "TITLE"))
            return true;
        if (EqualsNoCase(keyword, "LUT_1D_SIZE"))
            return refuse(QStringLiteral("one-dimensional tables (LUT_1D_SIZE) are not supported"));
        if (EqualsNoCase(keyword, "LUT_3D_SIZE")) {
            const Text rest = space == Text::npos ? Text() : Trim(line.substr(space + 1));
            const long long size = ParseInteger(rest).value_or(0);
            if (size < 1 || size > kMaxCubeLUTSize) {
                // Set only for a nonzero size, so an explicit 0 is reported like a missing number.
                sizeOutOfRange_ = size != 0;
                return refuse(QStringLiteral("LUT_3D_SIZE %1 is outside 1..%2")
                                  .arg(QString::fromUtf8(rest.data(), qsizetype(rest.size())))
                                  .arg(kMaxCubeLUTSize));
            }
            n_ = size;
            // Example: size 65 needs 274625 rows; with 600 bytes left the reserve is min(274625,
            // 101) = 101. A later LUT_3D_SIZE line replaces n_ and needed_ but keeps rows already
            // stored.
            needed_ = size_t(n_ * n_ * n_);
            // The table grows as rows arrive; a row takes at least 6 bytes.
            lut_.lut.reserve(std::min(needed_, bytesLeft / 6 + 1));
            return true;
        }
        const bool isMin = EqualsNoCase(keyword, "DOMAIN_MIN");
        if (isMin || EqualsNoCase(keyword, "DOMAIN_MAX")) {
            Text t[4];
            if (SplitTokens(line, t, 4) < 4)
                return true;
            // An unreadable value takes the default per component: 0 for the minimum, 1 for the
            // maximum.
            const float fallback = isMin ? 0.0f : 1.0f;
            LUTColor& bound = isMin ? lut_.domainMin : lut_.domainMax;
            bound = {ParseFloat(t[1]).value_or(fallback), ParseFloat(t[2]).value_or(fallback),
                     ParseFloat(t[3]).value_or(fallback)};
            return true;
        }
        // Rows before any LUT_3D_SIZE are skipped.
        if (n_ == 0)
            return true;
        // Any other line of three tokens or more is a data row, an unknown
        // keyword's included; what is no number reads as 0.
        Text t[3];
        if (SplitTokens(line, t, 3) < 3)
            return true;
        ++rows_;
        // Rows past needed_ are counted in rows_ but not stored, so surplus rows do not refuse the
        // text.
        if (lut_.lut.size() < needed_)
            lut_.lut.push_back({ParseFloat(t[0]).value_or(0.0f), ParseFloat(t[1]).value_or(0.0f),
                                ParseFloat(t[2]).value_or(0.0f)});
        return true;
    }

    bool refuse(const QString& text)
    {
        refused_ = true;
        error_ = text;
        return false;
    }

    CubeLUT finish(QString* error)
    {
        if (!refused_ && n_ == 0)
            refuse(QStringLiteral("no LUT_3D_SIZE line"));
        if (!refused_ && lut_.lut.size() != needed_)
            refuse(QStringLiteral("%1 data rows where LUT_3D_SIZE %2 needs %3")
                       .arg(rows_)
                       .arg(n_)
                       .arg(qulonglong(needed_)));
        if (refused_) {
            SetError(error, error_);
            CubeLUT none;
            // Only sizeOutOfRange survives a refusal, telling callers a size outside
            // 1..kMaxCubeLUTSize apart from other errors.
            none.sizeOutOfRange = sizeOutOfRange_;
            return none;
        }
        lut_.lutSize = int(n_);
        lut_.lut.shrink_to_fit();
        return std::move(lut_);
    }

private:
    static constexpr size_t kMaxLineBytes = 1 << 20;

    CubeLUT lut_;
    long long n_ = 0;
    size_t needed_ = 0;
    size_t rows_ = 0; // data rows seen, also those beyond the table
    bool refused_ = false;
    bool sizeOutOfRange_ = false;
    QString error_;
};

// Cuts text that arrives in pieces into lines (CR LF, a lone CR and a lone
// LF each end one) for the reader, skipping a UTF-8 byte-order mark.
class LineFeeder {
public:
    // total_ only estimates the bytes left for the reader's reserve; a negative size counts as 0.
    explicit LineFeeder(qint64 totalBytes) : total_(size_t(std::max<qint64>(totalBytes, 0))) {}

    // False once the reader refused the text.
    bool feed(Text chunk)
    {
        if (first_) {
            first_ = false;
            // The mark is looked for at the very start of the first piece only.
            if (chunk.substr(0, 3) == "\xEF\xBB\xBF") {
                chunk.remove_prefix(3);
                consumed_ += 3;
            }
        }
        // A CR that ended the previous piece is completed by a leading LF here, so a CR LF split
        // between pieces ends one line, not two.
        if (skipLF_ && !chunk.empty() && chunk.front() == '\n') {
            chunk.remove_prefix(1);
            ++consumed_;
        }
        skipLF_ = false;
        size_t pos = 0;
        while (pos < chunk.size()) {
            const size_t end = chunk.find_first_of("\r\n", pos);
            if (end == Text::npos) {
                carry_.append(chunk.substr(pos));
                consumed_ += chunk.size() - pos;
                // A partial line over 1 MiB is handed over at once, so the reader refuses it
                // before the carry grows further.
                if (carry_.size() > (size_t(1) << 20))
                    return reader_.line(carry_, 0); // refused as too long
                return true;
            }
            size_t next = end + 1;
            if (chunk[end] == '\r') {
                if (next < chunk.size() && chunk[next] == '\n')
                    ++next;
                else if (next == chunk.size())
                    skipLF_ = true; // an LF may open the next piece
            }
            consumed_ += next - pos;
            // left is what the text still holds after this line, for LUT_3D_SIZE's reserve.
            const size_t left = total_ > consumed_ ? total_ - consumed_ : 0;
            bool ok;
            // A line wholly inside this piece is passed as a view without copying; one begun in an
            // earlier piece is completed in carry_.
            if (carry_.empty()) {
                ok = reader_.line(chunk.substr(pos, end - pos), left);
            } else {
                carry_.append(chunk.substr(pos, end - pos));
                ok = reader_.line(carry_, left);
                carry_.clear();
            }
            if (!ok)
                return false;
            pos = next;
        }
        return true;
    }

    CubeLUT finish(QString* error)
    {
        // A last line without a line end is still read; the reader keeps any refusal, so the
        // result is not needed here.
        if (!carry_.empty())
            reader_.line(carry_, 0);
        return reader_.finish(error);
    }

private:
    CubeReader reader_;
    std::string carry_;
    size_t total_;
    size_t consumed_ = 0;
    bool first_ = true;
    bool skipLF_ = false;
};

} // namespace

CubeLUT ParseCubeLUTFromBytes(const QByteArray& bytes, QString* error)
{
    LineFeeder feeder(bytes.size());
    // The whole array is a single piece.
    feeder.feed(Text(bytes.constData(), size_t(bytes.size())));
    return feeder.finish(error);
}

bool ReadCubeFile(const QString& path, QByteArray& bytes, QString* error)
{
    return platform::ReadRegularFile(path, kMaxCubeFileBytes, bytes, error);
}

CubeLUT ParseCubeLUTFromFile(const QString& path, QString* error)
{
    // Opening, reading and growth failures throw, while refused text comes back as an empty table
    // with error set.
    QFile file;
    QString openError;
    if (!platform::OpenRegularFile(path, kMaxCubeFileBytes, file, &openError))
        throw std::runtime_error(openError.toStdString());
    LineFeeder feeder(file.size());
    std::vector<char> buffer(131072);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
        total += got;
        // Checked on every piece because the file may grow after the open checked its size.
        if (total > kMaxCubeFileBytes)
            throw std::runtime_error(QStringLiteral("%1 grew beyond %2 bytes while it was read")
                                         .arg(path)
                                         .arg(kMaxCubeFileBytes)
                                         .toStdString());
        // got == 0 is end of file; after a refusal the reader reads no more lines, so reading
        // stops.
        if (got == 0 || !feeder.feed(Text(buffer.data(), size_t(got))))
            break;
    }
    return feeder.finish(error);
}

} // namespace pq
