/*
 * Checks the PNG encoder against the PNG format and against what Qt's own PNG writer produces for
 * the same picture. Chunks walks an encoded file and checks each chunk's CRC. QtWriterPng builds
 * the reference file, and Stored decodes either file to its stored pixels; ExpectSameStoredPixels
 * ties these together for one image. Further tests cover how the image data is split across IDAT
 * chunks and whether it inflates cleanly, whether the bytes stay the same when the thread pool
 * size changes, strip sizing, the zlib header, level clamping, and each row's filter choice
 * against a straightforward reference.
 */
#include "gfx/codec.h"
#include "gfx/codec_png.h"
#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "platform/thread_pool.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

#include "image_compare.h"

#include <zlib.h>

#include <array>
#include <random>
#include <vector>

namespace {

using gfx::ImageFormat;
using gfx::png_detail::kIdatBytes;

// One chunk's 4-byte type and its data; the length and CRC are consumed while parsing.
struct Chunk {
    QByteArray type;
    QByteArray data;
};

// Reads a big-endian unsigned 32-bit value at offset at, e.g. bytes 00 00 01 02 give 258; the
// caller must ensure at + 4 <= size.
uint32_t Be32(const QByteArray& bytes, qsizetype at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The file's chunks; fails the test on a bad signature, length or CRC.
std::vector<Chunk> Chunks(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    // Uses EXPECT rather than ASSERT, so a bad signature is reported and parsing still goes on
    // from byte 8.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1A\n"));
    qsizetype at = 8;
    // A chunk takes 12 + length bytes (4 length, 4 type, the data, 4 CRC), so fewer than 12
    // remaining bytes cannot hold another chunk.
    while (at + 12 <= png.size()) {
        const qsizetype length = qsizetype(Be32(png, at));
        // A truncated chunk ends the walk; the check after the loop then reports the leftover
        // bytes.
        if (at + 12 + length > png.size())
            break;
        // The CRC covers the type and the data but not the length field, so the slice starts at at
        // + 4.
        const QByteArray typeAndData = png.mid(at + 4, 4 + length);
        EXPECT_EQ(Be32(png, at + 8 + length), crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                                                   uInt(typeAndData.size())));
        chunks.push_back({typeAndData.left(4), typeAndData.mid(4)});
        // An empty chunk such as IEND moves the offset by exactly 12.
        at += 12 + length;
    }
    // The offset lands on the end only when the chunks tile the file exactly.
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

// What Qt's PNG writer made of the same picture before ours: the image
// itself, or the opaque one seen as RGB32.
QByteArray QtWriterPng(const gfx::Image& image)
{
    QImage source = image.qimage();
    // An opaque image is wrapped over the same bits as RGB32, so Qt writes it without alpha, as
    // the encoder does. The new QImage does not carry the resolution, so it is copied over.
    if (image.isOpaque()) {
        source = QImage(image.bits(), image.width(), image.height(), image.stride(), QImage::Format_RGB32);
        source.setDotsPerMeterX(image.qimage().dotsPerMeterX());
        source.setDotsPerMeterY(image.qimage().dotsPerMeterY());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // This is the same quality value, 80, that the tests pass to gfx::Encode.
    writer.setQuality(80);
    EXPECT_TRUE(writer.write(source));
    return bytes;
}

// The file's pixels as stored (RGB or unpremultiplied RGBA).
QImage Stored(const QByteArray& png)
{
    QImage image;
    QString error;
    EXPECT_TRUE(gfx::DecodePng(png, image, &error)) << error.toStdString();
    return image;
}

void ExpectSameStoredPixels(const gfx::Image& image, const char* what)
{
    // Three checks: the same stored format, exactly equal stored pixels, and close results when
    // both files are decoded through gfx::DecodeData.
    const QByteArray ours = gfx::Encode(image, ImageFormat::Png, 80);
    ASSERT_FALSE(ours.isEmpty()) << what;
    const QImage mine = Stored(ours);
    const QImage qts = Stored(QtWriterPng(image));
    EXPECT_EQ(mine.format(), qts.format()) << what;
    EXPECT_TRUE(mine == qts) << what;
    EXPECT_TRUE(testimg::ImagesNear(gfx::DecodeData(QtWriterPng(image)), gfx::DecodeData(ours))) << what;
}

// Every valid premultiplied (colour, alpha) pair, with the other two
// channels varied, on rows of an odd width.
gfx::Image EveryAlpha()
{
    std::vector<gfx::Pixel> pixels;
    // For each alpha a, the colour runs over 0..a, giving 256*257/2 = 32896 pixels. Green
    // (c*7+a)%(a+1) and blue a-c never exceed a, so every pixel is a valid premultiplied pixel.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c <= a; ++c)
            pixels.push_back(qRgba(c, (c * 7 + a) % (a + 1), a - c, a));
    constexpr int kWidth = 251;
    // 32896 pixels at 251 per row fill 131 rows (32881 pixels) plus 15 pixels of a 132nd row.
    const int height = int((pixels.size() + kWidth - 1) / kWidth);
    gfx::Surface s = gfx::Surface::make(kWidth, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            // The 236 padding cells on the last row get one valid translucent pixel, since 9, 8
            // and 7 are all at most alpha 10.
            s.row(y)[x] = i < pixels.size() ? pixels[i] : qRgba(9, 8, 7, 10);
        }
    return s.snapshot();
}

TEST(PngWriter, UnpremultipliesEveryAlphaAsQtsWriterDid)
{
    const gfx::Image image = EveryAlpha();
    ASSERT_FALSE(image.isOpaque());
    ExpectSameStoredPixels(image, "every alpha");
    const QImage stored = Stored(gfx::Encode(image, ImageFormat::Png, 80));
    EXPECT_EQ(stored.format(), QImage::Format_ARGB32);
    // Spot checks: clear pixels store black, opaque ones their colour.
    EXPECT_EQ(stored.pixel(0, 0), 0u);
    // Index 2 is a=1, c=1, i.e. qRgba(1, 0, 0, 1). Unpremultiplied, red 1/1 becomes 255.
    EXPECT_EQ(stored.pixel(2, 0), qRgba(255, 0, 0, 1)) << "the (1, 1) pair";
}

TEST(PngWriter, PixelsMatchQtsWriterInEveryShape)
{
    const std::array<QSize, 6> sizes = {QSize(1, 1), QSize(1, 300), QSize(300, 1), QSize(97, 61), QSize(2, 3),
                                        QSize(1000, 800)};
    for (const QSize size : sizes)
        for (const bool opaque : {true, false}) {
            const gfx::Image image = testimg::MakeNoise(size.width(), size.height(), 11, opaque);
            ASSERT_EQ(image.isOpaque(), opaque);
            const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                      (opaque ? " opaque" : " translucent");
            ExpectSameStoredPixels(image, what.c_str());
        }
    // Smooth pictures, where the filters other than None win.
    for (const bool translucent : {false, true}) {
        gfx::Surface s = gfx::Surface::make(517, 700);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.row(y)[x] = qPremultiply(qRgba(x / 3, y / 3, (x + y) / 5, translucent ? 255 - x / 3 : 255));
        ExpectSameStoredPixels(s.snapshot(), translucent ? "smooth translucent" : "smooth opaque");
    }
}

TEST(PngWriter, ChunksAreThoseQtsWriterWrote)
{
    for (const bool opaque : {true, false})
        for (const QSize dotsPerMeter : {QSize(11811, 11811), QSize(2835, 5000)}) {
            // A uniform 33x20 picture: the first pixel value has alpha 0xFF, the second 0x80.
            QImage image = gfx::Surface::make(33, 20, opaque ? 0xFF204060u : 0x80102030u).snapshot().qimage();
            // The second pair has unequal X and Y values, so swapped axes in pHYs would be caught.
            image.setDotsPerMeterX(dotsPerMeter.width());
            image.setDotsPerMeterY(dotsPerMeter.height());
            const gfx::Image picture = gfx::Image::adopt(std::move(image));
            const std::vector<Chunk> ours = Chunks(gfx::Encode(picture, ImageFormat::Png, 80));
            const std::vector<Chunk> qts = Chunks(QtWriterPng(picture));
            // For this small picture that means IHDR, pHYs, a single IDAT and IEND.
            ASSERT_EQ(ours.size(), 4u);
            ASSERT_EQ(ours.size(), qts.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(ours[i].type, qts[i].type);
                // Only the IDAT bytes may differ from Qt's output; their decoded pixels are
                // compared in the other tests.
                if (ours[i].type != "IDAT") {
                    EXPECT_EQ(ours[i].data, qts[i].data) << ours[i].type.constData();
                }
            }
            // Byte 9 of IHDR is the colour type, after width, height and bit depth: 2 is RGB, 6 is
            // RGBA.
            EXPECT_EQ(ours[0].data[9], opaque ? 2 : 6) << "RGB or RGBA";
            EXPECT_EQ(ours[1].type, "pHYs");
            // pHYs holds pixels per unit along X in bytes 0..3 and along Y in bytes 4..7.
            EXPECT_EQ(Be32(ours[1].data, 4), uint32_t(dotsPerMeter.height()));
        }
}

TEST(PngWriter, ImageDataIsOneZlibStreamInBoundedChunks)
{
    // Noise at full compression still needs several chunks.
    const gfx::Image image = testimg::MakeNoise(700, 600, 3, false);
    const QByteArray png = gfx::Encode(image, ImageFormat::Png, 80);
    QByteArray stream;
    std::vector<qsizetype> sizes;
    for (const Chunk& chunk : Chunks(png))
        if (chunk.type == "IDAT") {
            sizes.push_back(chunk.data.size());
            stream += chunk.data;
        }
    // With at least three IDAT chunks, at least two must be full-sized.
    ASSERT_GT(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], qsizetype(kIdatBytes)) << i;
    EXPECT_GT(sizes.back(), 0);
    EXPECT_LE(sizes.back(), qsizetype(kIdatBytes));

    // zlib reads the stream, Adler-32 and all, to exactly the filtered rows.
    const size_t filtered = size_t(image.height()) * (size_t(image.width()) * 4 + 1);
    // The 16 spare bytes let a stream that is slightly too long show up as length != filtered
    // rather than as a buffer error.
    std::vector<uint8_t> inflated(filtered + 16);
    uLongf length = uLongf(inflated.size());
    // uncompress also checks the zlib header and the Adler-32 trailer.
    ASSERT_EQ(uncompress(inflated.data(), &length, reinterpret_cast<const Bytef*>(stream.constData()),
                         uLong(stream.size())),
              Z_OK);
    EXPECT_EQ(length, filtered);
    for (int y = 0; y < image.height(); ++y)
        EXPECT_LE(inflated[size_t(y) * (filtered / size_t(image.height()))], 4) << "filter type of row " << y;
}

TEST(PngWriter, BytesDoNotDependOnTheThreadCount)
{
    const gfx::Image opaque = testimg::MakeNoise(900, 1300, 5);
    const gfx::Image translucent = testimg::MakeNoise(1301, 700, 6, false);
    // (0, 0) configures no workers besides the calling thread; (5, 5) configures five.
    platform::ConfigureThreadPool(0, 0);
    const QByteArray opaqueAlone = gfx::Encode(opaque, ImageFormat::Png, 80);
    const QByteArray translucentAlone = gfx::Encode(translucent, ImageFormat::Png, 10);
    platform::ConfigureThreadPool(5, 5);
    EXPECT_EQ(gfx::Encode(opaque, ImageFormat::Png, 80), opaqueAlone);
    EXPECT_EQ(gfx::Encode(translucent, ImageFormat::Png, 10), translucentAlone);
    // Restores the default pool for the tests that follow. The check on the next line rules out
    // two empty outputs comparing equal.
    platform::ConfigureDefaultThreadPool();
    EXPECT_FALSE(opaqueAlone.isEmpty());
}

TEST(PngWriter, StripsAreAtLeast64RowsAndAbout1MiB)
{
    using gfx::png_detail::StripRows;
    // The rule is max(64, ceil(1 MiB / row bytes)). For example, 16383 bytes need
    // ceil(1048576/16383) = 65 rows, and 5 bytes need 209716 rows, since the division leaves a
    // remainder.
    EXPECT_EQ(StripRows(size_t(1) << 20), 64);
    EXPECT_EQ(StripRows(16384), 64) << "64 rows make 1 MiB";
    EXPECT_EQ(StripRows(16383), 65);
    EXPECT_EQ(StripRows(4), 1 << 18);
    EXPECT_EQ(StripRows(5), (1 << 20) / 5 + 1);
}

TEST(PngWriter, ZlibHeaderIsZlibsOwn)
{
    for (int level = 1; level <= 9; ++level) {
        // zlib itself compresses one byte at each level. Its first two output bytes, CMF and FLG,
        // must equal ZlibHeader(level). 64 bytes is ample for that stream.
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_FILTERED), Z_OK);
        std::array<Bytef, 64> out{};
        Bytef in = 0;
        z.next_in = &in;
        z.avail_in = 1;
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        deflateEnd(&z);
        EXPECT_EQ(gfx::png_detail::ZlibHeader(level), uint16_t(out[0] << 8 | out[1])) << level;
    }
}

TEST(PngWriter, LevelIsClampedTo1To9)
{
    const gfx::Image image = testimg::MakeNoise(60, 40, 8);
    const auto write = [&](int level) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(gfx::WritePng(image, true, level, buffer));
        return out;
    };
    // Levels 0 and 10 give the same bytes as 1 and 9. The two inequalities show that the level
    // does reach the compressor.
    EXPECT_EQ(write(0), write(1));
    EXPECT_EQ(write(10), write(9));
    EXPECT_NE(write(1), write(2));
    EXPECT_NE(write(6), write(9));
}

// The filters as the PNG format defines them, and libpng's choice.
std::vector<uint8_t> ReferenceFilter(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prior, int bpp)
{
    std::vector<uint8_t> best;
    long bestSum = -1;
    for (uint8_t filter = 0; filter < 5; ++filter) {
        std::vector<uint8_t> out{filter};
        long sum = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
            const int b = prior[i];
            const int c = i >= size_t(bpp) ? prior[i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Average uses floor division. Paeth picks whichever of a, b, c is nearest to a+b-c,
            // preferring a, then b, on ties.
            const std::array<int, 5> predicted = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // Subtraction wraps modulo 256 through uint8_t.
            out.push_back(uint8_t(row[i] - predicted[filter]));
            sum += out.back() < 128 ? out.back() : 256 - out.back();
        }
        if (bestSum < 0 || sum < bestSum) {
            best = out;
            bestSum = sum;
        }
    }
    return best;
}

TEST(PngWriter, RowFiltersAndTheirChoiceFollowTheFormat)
{
    // A fixed seed makes a failing case repeat.
    std::mt19937 rng(42);
    for (const int bpp : {3, 4})
        for (size_t n = size_t(bpp); n <= 80; n += size_t(bpp))
            for (int kind = 0; kind < 5; ++kind) {
                // Random, smooth, extremes (Paeth's ties and wraps), flat.
                std::vector<uint8_t> row(n), prior(n);
                for (size_t i = 0; i < n; ++i) {
                    switch (kind) {
                    case 0: row[i] = uint8_t(rng()), prior[i] = uint8_t(rng()); break;
                    case 1: row[i] = uint8_t(100 + i / 2), prior[i] = uint8_t(99 + i / 2); break;
                    // Bytes of 0 and 255 give Paeth ties and wrap-around in the subtraction.
                    case 2: row[i] = rng() & 1 ? 255 : 0, prior[i] = rng() & 1 ? 255 : 0; break;
                    // Values 127 to 129 sit at the signed midpoint, where 128 counts as 128 and
                    // 129 as 127.
                    case 3: row[i] = uint8_t(rng() % 3 + 127), prior[i] = uint8_t(rng() % 3 + 127); break;
                    // On an all-zero row every filter sums to 0, so the tie rule must pick filter
                    // 0.
                    default: row[i] = 0, prior[i] = 0; break;
                    }
                }
                // FilterRow gets 5*n scratch bytes, and its output holds the filter byte plus n
                // filtered bytes.
                std::vector<uint8_t> scratch(5 * n), out(n + 1);
                gfx::png_detail::FilterRow(row.data(), prior.data(), n, bpp, scratch.data(), out.data());
                EXPECT_EQ(out, ReferenceFilter(row, prior, bpp)) << "bpp " << bpp << " bytes " << n << " kind " << kind;
            }
}

} // namespace
