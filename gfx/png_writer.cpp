/*
 * Encodes an image as an 8-bit RGB or RGBA PNG, cutting its rows into strips that are filtered and
 * deflated in parallel. Each strip re-filters the rows just above it, both to filter its first row
 * against the true row above and to prime its deflate window, and ends with a sync flush so the
 * strips' raw outputs join into one zlib stream. ImageData writes finished strips in order into
 * IDAT chunks through IdatWriter and combines their Adler-32 sums. WritePng writes the signature,
 * IHDR and pHYs first, and IEND only after close succeeds.
 */
#include "gfx/png_writer.h"

#include "platform/thread_pool.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace png_detail {

namespace {

constexpr size_t kStripBytes = size_t(1) << 20;
constexpr int kMinStripRows = 64;

// Picks whichever of left a, above b and upper-left c is closest to a + b - c, ties going to a
// then b; with a=10, b=20, c=15 the distances are 5, 5 and 0, so c wins.
uint8_t Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The five filters' bytes for bytes [from, to) of the row, each filter's
// row `rowBytes` after the one before in `filtered`.
void FilterBytes(const uint8_t* row, const uint8_t* prior, size_t from, size_t to, size_t rowBytes, int bpp,
                 uint8_t* filtered)
{
    for (size_t i = from; i < to; ++i) {
        const int x = row[i];
        // Bytes left of the row start count as zero for both a and c, as PNG's filters require.
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= size_t(bpp) ? prior[i - bpp] : 0;
        filtered[i] = uint8_t(x);
        filtered[rowBytes + i] = uint8_t(x - a);
        filtered[2 * rowBytes + i] = uint8_t(x - b);
        // The int sum is halved before wrapping to a byte, so 200 and 100 average to 150, not a
        // wrapped value.
        filtered[3 * rowBytes + i] = uint8_t(x - ((a + b) >> 1));
        filtered[4 * rowBytes + i] = uint8_t(x - Paeth(a, b, c));
    }
}

#if defined(__SSE2__)
// Paeth's predictor for 8 pixels' bytes widened to 16 bits.
__m128i Paeth16(__m128i a, __m128i b, __m128i c)
{
    // With p = a + b - c, p - a is b - c, p - b is a - c and p - c is their sum; inputs of 0..255
    // keep these within 16 bits.
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i sum = _mm_add_epi16(bc, ac);
    const __m128i zero = _mm_setzero_si128();
    // SSE2 has no 16-bit absolute value, so |v| is max(v, -v).
    const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
    const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
    const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
    // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

// FilterBytes for [bpp, end), 16 bytes at a time; returns where it stopped.
size_t FilterBytesWide(const uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp, uint8_t* filtered)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    // Starting at bpp keeps row + i - bpp inside the row; the scalar head covers bytes below bpp
    // and the scalar tail in FilterRow covers the last few under 16.
    size_t i = size_t(bpp);
    for (; i + 16 <= rowBytes; i += 16) {
        const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
        const __m128i x = load(row + i);
        const __m128i a = load(row + i - bpp);
        const __m128i b = load(prior + i);
        const __m128i c = load(prior + i - bpp);
        // _mm_avg_epu8 rounds up; the filter rounds down.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i paethLow = Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                         _mm_unpacklo_epi8(c, zero));
        const __m128i paethHigh = Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                          _mm_unpackhi_epi8(c, zero));
        store(filtered + i, x);
        store(filtered + rowBytes + i, _mm_sub_epi8(x, a));
        store(filtered + 2 * rowBytes + i, _mm_sub_epi8(x, b));
        store(filtered + 3 * rowBytes + i, _mm_sub_epi8(x, average));
        // Packing saturates, but each Paeth result is one of a, b, c and so already within 0..255.
        store(filtered + 4 * rowBytes + i, _mm_sub_epi8(x, _mm_packus_epi16(paethLow, paethHigh)));
    }
    return i;
}

// Sum of the bytes taken as signed, in magnitude.
uint64_t MagnitudeSum(const uint8_t* bytes, size_t size)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // As unsigned bytes min(v, -v) is the signed magnitude: 0xFF gives 1, 0x80 gives 128; the
        // SAD against zero sums each half's 8 bytes into a 64-bit lane.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    }
    uint64_t sum = uint64_t(_mm_cvtsi128_si64(sums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    for (; i < size; ++i)
        sum += uint64_t(std::abs(int(int8_t(bytes[i]))));
    return sum;
}
#else
// Without SSE2 nothing happens here and FilterRow's scalar pass covers [bpp, rowBytes).
size_t FilterBytesWide(const uint8_t*, const uint8_t*, size_t, int bpp, uint8_t*)
{
    return size_t(bpp);
}

uint64_t MagnitudeSum(const uint8_t* bytes, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += uint64_t(std::abs(int(int8_t(bytes[i]))));
    return sum;
}
#endif

} // namespace

int StripRows(size_t filteredRowBytes)
{
    // Ceiling of kStripBytes over the filtered row size, at least kMinStripRows: a 1000-pixel RGBA
    // row is 4001 bytes, giving 263 rows.
    const size_t rows = (kStripBytes + filteredRowBytes - 1) / filteredRowBytes;
    return int(std::clamp<size_t>(rows, kMinStripRows, size_t(INT32_MAX)));
}

// Writes one filter-type byte then rowBytes filtered bytes; scratch must hold 5 * rowBytes.
void FilterRow(const uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp, uint8_t* scratch, uint8_t* out)
{
    const size_t head = std::min(size_t(bpp), rowBytes);
    FilterBytes(row, prior, 0, head, rowBytes, bpp, scratch);
    // A row no longer than bpp is covered entirely by the head, so the wide pass is skipped.
    const size_t done = rowBytes > head ? FilterBytesWide(row, prior, rowBytes, bpp, scratch) : head;
    FilterBytes(row, prior, done, rowBytes, rowBytes, bpp, scratch);
    int best = 0;
    uint64_t bestSum = 0;
    // Keeps the filter with the smallest sum of signed magnitudes; only a strictly smaller sum
    // replaces it, so ties go to the lower filter number.
    for (int f = 0; f < 5; ++f) {
        const uint64_t sum = MagnitudeSum(scratch + size_t(f) * rowBytes, rowBytes);
        if (f == 0 || sum < bestSum) {
            best = f;
            bestSum = sum;
        }
    }
    out[0] = uint8_t(best);
    std::memcpy(out + 1, scratch + size_t(best) * rowBytes, rowBytes);
}

uint16_t ZlibHeader(int level)
{
    // zlib's own flags: 0 fastest, 1 fast, 2 default, 3 best.
    const int flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = 0x7800u | unsigned(flags) << 6;
    // Rounds up to a multiple of 31, as the zlib header check requires: level 6 gives 0x7880,
    // whose remainder 3 makes 28 be added, giving 0x789C.
    header += 31 - header % 31;
    return uint16_t(header);
}

} // namespace png_detail

namespace {

using png_detail::FilterRow;

constexpr size_t kWindowBytes = 32768;
constexpr size_t kIdatBytes = png_detail::kIdatBytes;

struct Layout {
    int width = 0;
    int height = 0;
    int channels = 0;
    size_t rowBytes = 0; // without the filter byte
    size_t filteredRowBytes() const { return rowBytes + 1; }
};

// Unpremultiplied channel values by alpha and premultiplied value, as Qt's
// own conversion to ARGB32 gives them (which its PNG writer used; it
// rounds differently from qUnpremultiply). Converted a row at a time:
// larger conversions wait on Qt's helper threads.
using UnpremultiplyTable = std::array<std::array<uint8_t, 256>, 256>;

const UnpremultiplyTable& Unpremultiplied()
{
    // Built once on first use; a function-local static initialises only once even when several
    // encoding threads reach it together.
    static const std::unique_ptr<const UnpremultiplyTable> kTable = [] {
        auto table = std::make_unique<UnpremultiplyTable>();
        QImage row(256, 1, QImage::Format_ARGB32_Premultiplied);
        if (row.isNull())
            throw std::bad_alloc();
        for (int a = 0; a < 256; ++a) {
            auto* pixels = reinterpret_cast<QRgb*>(row.scanLine(0));
            for (int c = 0; c < 256; ++c)
                pixels[c] = qRgba(std::min(c, a), 0, 0, a);
            const QImage plain = row.convertToFormat(QImage::Format_ARGB32);
            if (plain.isNull())
                throw std::bad_alloc();
            const auto* converted = reinterpret_cast<const QRgb*>(plain.constScanLine(0));
            for (int c = 0; c < 256; ++c)
                (*table)[size_t(a)][size_t(c)] = uint8_t(qRed(converted[c]));
        }
        return std::unique_ptr<const UnpremultiplyTable>(std::move(table));
    }();
    return *kTable;
}

// One row as the file stores it: RGB, or RGBA unpremultiplied.
void PackRow(const Pixel* src, const Layout& layout, uint8_t* dst)
{
    // Opaque output drops the top byte and writes bits 16-23, 8-15 and 0-7 in that order.
    if (layout.channels == 3) {
        for (int x = 0; x < layout.width; ++x, dst += 3) {
            const Pixel p = src[x];
            dst[0] = uint8_t(p >> 16);
            dst[1] = uint8_t(p >> 8);
            dst[2] = uint8_t(p);
        }
        return;
    }
    const UnpremultiplyTable& table = Unpremultiplied();
    for (int x = 0; x < layout.width; ++x, dst += 4) {
        const Pixel p = src[x];
        // The top byte is alpha; each colour byte is looked up for that alpha, while alpha is
        // copied.
        const auto& byAlpha = table[p >> 24];
        dst[0] = byAlpha[(p >> 16) & 0xFF];
        dst[1] = byAlpha[(p >> 8) & 0xFF];
        dst[2] = byAlpha[p & 0xFF];
        dst[3] = uint8_t(p >> 24);
    }
}

// Filters rows [y0, y1) into `out`, (y1 - y0) * filteredRowBytes bytes.
void FilterRows(const Image& image, const Layout& layout, int y0, int y1, uint8_t* out)
{
    // Zeros stand for the row above the top; a strip starting lower packs its real row above, so
    // its first row filters exactly as in a one-piece encode.
    std::vector<uint8_t> prior(layout.rowBytes, 0);
    std::vector<uint8_t> row(layout.rowBytes);
    std::vector<uint8_t> scratch(5 * layout.rowBytes);
    if (y0 > 0)
        PackRow(image.row(y0 - 1), layout, prior.data());
    for (int y = y0; y < y1; ++y) {
        PackRow(image.row(y), layout, row.data());
        FilterRow(row.data(), prior.data(), layout.rowBytes, layout.channels, scratch.data(), out);
        out += layout.filteredRowBytes();
        std::swap(row, prior);
    }
}

// A raw deflate stream, ended however the work ends.
class Deflater {
public:
    explicit Deflater(int level)
    {
        // Negative window bits give raw deflate with no zlib header or checksum, since ImageData
        // writes those around all strips; failure is thrown as bad_alloc.
        const int rc = deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_FILTERED);
        if (rc != Z_OK)
            throw std::bad_alloc();
        open_ = true;
    }
    ~Deflater()
    {
        if (open_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void prime(const uint8_t* data, size_t size)
    {
        // Must come before the first run so the earlier rows act as history for matches.
        if (deflateSetDictionary(&stream_, data, uInt(size)) != Z_OK)
            throw std::bad_alloc();
    }

    // Deflates all of `data`, ending with a sync flush or, `last`, the
    // stream's end.
    std::vector<uint8_t> run(const uint8_t* data, size_t size, bool last)
    {
        // Starts from zlib's bound plus slack for the flush marker; the loop doubles the buffer
        // when that falls short.
        std::vector<uint8_t> out(deflateBound(&stream_, uLong(size)) + 64);
        size_t used = 0;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = uInt(size);
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            stream_.next_out = out.data() + used;
            stream_.avail_out = uInt(out.size() - used);
            const int rc = deflate(&stream_, flush);
            used = out.size() - stream_.avail_out;
            // A sync flush is complete when deflate returns Z_OK with space left, leaving output
            // byte-aligned and without a final block so the next strip can follow; Z_FINISH is
            // complete only at Z_STREAM_END.
            if (rc == Z_STREAM_END || (!last && rc == Z_OK && stream_.avail_out > 0))
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw std::bad_alloc();
            out.resize(out.size() * 2);
        }
        out.resize(used);
        out.shrink_to_fit();
        return out;
    }

private:
    z_stream stream_{};
    bool open_ = false;
};

// adler covers only this strip's filtered bytes and length counts them, as adler32_combine needs;
// done marks it ready for in-order writing.
struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    size_t length = 0;
    bool done = false;
};

Strip DeflateStrip(const Image& image, const Layout& layout, int level, int y0, int y1, bool last)
{
    const size_t rowBytes = layout.filteredRowBytes();
    Deflater deflater(level);
    if (y0 > 0) {
        // The stream goes on from the strip before: its last 32 KiB prime
        // this one's window, so matches reach back across the seam.
        const int tailRows = int(std::min<size_t>((kWindowBytes + rowBytes - 1) / rowBytes, size_t(y0)));
        std::vector<uint8_t> tail(size_t(tailRows) * rowBytes);
        FilterRows(image, layout, y0 - tailRows, y0, tail.data());
        const size_t window = std::min(kWindowBytes, tail.size());
        deflater.prime(tail.data() + tail.size() - window, window);
    }
    Strip strip;
    strip.length = size_t(y1 - y0) * rowBytes;
    // Left uninitialised because FilterRows writes every byte.
    const auto filtered = std::make_unique_for_overwrite<uint8_t[]>(strip.length);
    FilterRows(image, layout, y0, y1, filtered.get());
    strip.adler = adler32_z(adler32_z(0, nullptr, 0), filtered.get(), strip.length);
    strip.deflated = deflater.run(filtered.get(), strip.length, last);
    return strip;
}

void AppendBe32(QByteArray& out, uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// The length counts only the data; the CRC covers the type and data but not the length. A short
// write returns false.
bool WriteChunk(QIODevice& out, const char* type, const QByteArray& data)
{
    QByteArray chunk;
    chunk.reserve(data.size() + 12);
    AppendBe32(chunk, uint32_t(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    AppendBe32(chunk, uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                                       size_t(chunk.size() - 4))));
    return out.write(chunk) == chunk.size();
}

// Cuts what it is given into IDAT chunks of kIdatBytes, the last shorter.
class IdatWriter {
public:
    explicit IdatWriter(QIODevice& out) : out_(out) { chunk_.reserve(qsizetype(kIdatBytes)); }

    bool add(const uint8_t* data, size_t size)
    {
        while (size > 0) {
            // Fills the current chunk up to kIdatBytes, so small additions such as the header join
            // the next strip's bytes in one chunk.
            const size_t take = std::min(size, kIdatBytes - size_t(chunk_.size()));
            chunk_.append(reinterpret_cast<const char*>(data), qsizetype(take));
            data += take;
            size -= take;
            if (size_t(chunk_.size()) == kIdatBytes && !flush())
                return false;
        }
        return true;
    }

    bool flush()
    {
        // An empty buffer writes nothing, so no empty IDAT appears.
        if (chunk_.isEmpty())
            return true;
        const bool written = WriteChunk(out_, "IDAT", chunk_);
        chunk_.clear();
        return written;
    }

private:
    QIODevice& out_;
    QByteArray chunk_;
};

// The zlib stream: header, the strips in order as they come, the Adler-32
// of all the filtered data. Whichever thread finishes the next strip due
// writes it and those after it already done; each strip's bytes are let go
// once written.
class ImageData {
public:
    // The two zlib header bytes pass through the same buffer, so they lead the first IDAT chunk.
    ImageData(QIODevice& out, int level, int strips) : idat_(out), strips_(size_t(strips))
    {
        const uint16_t header = png_detail::ZlibHeader(level);
        const uint8_t head[2] = {uint8_t(header >> 8), uint8_t(header)};
        failed_ = !idat_.add(head, 2);
        failedSoFar_.store(failed_, std::memory_order_relaxed);
    }

    // True once a write has failed: the strips still to come are not
    // worth deflating.
    bool failed() const { return failedSoFar_.load(std::memory_order_relaxed); }

    void finished(int index, Strip strip)
    {
        // The lock serialises storing, writing and Adler-32 combining; a strip that arrives early
        // waits in strips_, so if strip 2 finishes before 1, both are written when 1 arrives.
        const std::lock_guard lock(mutex_);
        strips_[size_t(index)] = std::move(strip);
        strips_[size_t(index)].done = true;
        for (; next_ < strips_.size() && strips_[next_].done; ++next_) {
            Strip& due = strips_[next_];
            // After a failed write nothing more is written, but the sums still combine and the
            // bytes are released.
            failed_ = failed_ || !idat_.add(due.deflated.data(), due.deflated.size());
            // adler32_combine depends on order and on the second part's length, which is why it
            // advances only with next_.
            adler_ = adler32_combine(adler_, due.adler, z_off_t(due.length));
            due.deflated = {};
        }
        if (failed_)
            failedSoFar_.store(true, std::memory_order_relaxed);
    }

    // Once every strip has finished.
    bool close()
    {
        const uint8_t tail[4] = {uint8_t(adler_ >> 24), uint8_t(adler_ >> 16), uint8_t(adler_ >> 8), uint8_t(adler_)};
        // Fails if any write failed or any strip never arrived, as with those skipped after a
        // failure; otherwise appends the big-endian Adler-32 and writes the last IDAT.
        return !failed_ && next_ == strips_.size() && idat_.add(tail, 4) && idat_.flush();
    }

private:
    std::mutex mutex_;
    IdatWriter idat_;
    std::vector<Strip> strips_;
    size_t next_ = 0;
    uLong adler_ = adler32_z(0, nullptr, 0);
    bool failed_ = false;
    // Read without the lock by failed(); it only stops workers early, so no ordering with other
    // data is needed.
    std::atomic<bool> failedSoFar_{false};
};

} // namespace

bool WritePng(const Image& image, bool opaque, int level, QIODevice& out)
{
    Layout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.channels = opaque ? 3 : 4;
    layout.rowBytes = size_t(layout.width) * size_t(layout.channels);
    // Levels outside 1..9 are clamped, so ZlibHeader never sees 0.
    level = std::clamp(level, 1, 9);

    // The PNG signature; any short write stops the encode at once.
    if (out.write("\x89PNG\r\n\x1A\n", 8) != 8)
        return false;
    QByteArray header;
    AppendBe32(header, uint32_t(layout.width));
    AppendBe32(header, uint32_t(layout.height));
    // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
    header.append(char(8));
    header.append(char(opaque ? 2 : 6));
    header.append(3, char(0));
    if (!WriteChunk(out, "IHDR", header))
        return false;
    const QImage& qimage = image.qimage();
    // Written when either density is positive; a negative one becomes 0, and unit 1 means metres.
    if (qimage.dotsPerMeterX() > 0 || qimage.dotsPerMeterY() > 0) {
        QByteArray resolution;
        AppendBe32(resolution, uint32_t(std::max(qimage.dotsPerMeterX(), 0)));
        AppendBe32(resolution, uint32_t(std::max(qimage.dotsPerMeterY(), 0)));
        resolution.append(char(1)); // per metre
        if (!WriteChunk(out, "pHYs", resolution))
            return false;
    }

    const int stripRows = png_detail::StripRows(layout.filteredRowBytes());
    // Ceiling division in 64 bits: 1000 rows in 263-row strips makes 4 strips.
    const int stripCount = int((int64_t(layout.height) + stripRows - 1) / stripRows);
    ImageData data(out, level, stripCount);
    platform::ParallelForRange(0, stripCount, 1, [&](int s0, int s1) {
        // failed() is checked before each strip, so a failed write stops further deflating;
        // finished strips go to ImageData from whichever thread made them.
        for (int s = s0; s < s1 && !data.failed(); ++s) {
            const int y0 = s * stripRows;
            const int y1 = int(std::min<int64_t>(int64_t(y0) + stripRows, layout.height));
            // The last strip by index ends the deflate stream, whichever finishes first.
            data.finished(s, DeflateStrip(image, layout, level, y0, y1, s == stripCount - 1));
        }
    });
    return data.close() && WriteChunk(out, "IEND", {});
}

} // namespace gfx
