/*
 * Times encoding and decoding of large generated photos, both through gfx's codec and through Qt's
 * image reader and writer. MakePhoto builds the pictures, and function-local statics keep one of
 * each size for the whole process. Encoding benchmarks time gfx::Encode or QImageWriter; decoding
 * benchmarks encode their input once before the timed loop, so only the decode repeats. Most cases
 * also report the encoded size in bytes as a counter.
 */
#include "gfx/codec.h"
#include "gfx/surface.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// A deterministic photo-like picture: soft gradients, a few shapes and
// fine grain, so the encoders see realistic detail.
gfx::Image MakePhoto(int width, int height)
{
    gfx::Surface s = gfx::Surface::make(width, height);
    // A fixed seed makes every picture of a given size identical from run to run.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        gfx::Pixel* row = s.row(y);
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; its top four bits give 0..15, so the grain is -8..7 and
            // is added to every channel.
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            // u and v run from 0 to 1, so the gradients and shapes scale with the picture.
            const double u = double(x) / width;
            const double v = double(y) / height;
            double r = 120 + 90 * std::sin(6.0 * u + 2.0 * v);
            double g = 110 + 80 * std::cos(5.0 * v - 3.0 * u);
            double b = 100 + 70 * std::sin(9.0 * u * v + 1.0);
            const double dx = u - 0.6;
            const double dy = v - 0.4;
            // Centred at 0.6 of the width and 0.4 of the height, with a radius of about 0.14 of
            // each, so it is an ellipse on a non-square picture.
            if (dx * dx + dy * dy < 0.02) { // a bright disc
                r += 60;
                g += 40;
            }
            // Cells are 200 by 150 pixels; those whose column plus row index is a multiple of 7
            // lose 50 of blue.
            if ((x / 200 + y / 150) % 7 == 0) // a band of blocks
                b -= 50;
            // The grain is added after truncation, then the sum is clamped to 0..255.
            auto clamp = [&](double c) { return uint32_t(std::clamp(int(c) + grain, 0, 255)); };
            // Alpha 255, then red, green and blue from high byte to low.
            row[x] = 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
        }
    }
    return s.snapshot();
}

const gfx::Image& Photo12Mp()
{
    // Built on the first call only, before that benchmark's timed loop begins.
    static const gfx::Image kImage = MakePhoto(4000, 3000);
    return kImage;
}

// 4608 x 2880, opaque, or with alpha falling from 255 to 0 across it.
const gfx::Image& Photo13Mp(bool translucent)
{
    static const gfx::Image kOpaque = MakePhoto(4608, 2880);
    static const gfx::Image kTranslucent = [] {
        gfx::Surface s = gfx::Surface::make(kOpaque.width(), kOpaque.height());
        for (int y = 0; y < s.height(); ++y) {
            const gfx::Pixel* src = kOpaque.row(y);
            gfx::Pixel* dst = s.row(y);
            for (int x = 0; x < s.width(); ++x)
                dst[x] = qPremultiply((src[x] & 0xFFFFFFu) | uint32_t(255 - x * 255 / (s.width() - 1)) << 24);
        }
        return s.snapshot();
    }();
    return translucent ? kTranslucent : kOpaque;
}

void BM_JpegDecode12MP(benchmark::State& state)
{
    // Quality 92, encoded once; only decoding is timed.
    const QByteArray jpeg = gfx::Encode(Photo12Mp(), gfx::ImageFormat::Jpeg, 92);
    for (auto _ : state) {
        const gfx::Image image = gfx::DecodeData(jpeg);
        // DoNotOptimize keeps the decoded result, so the decode cannot be dropped.
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["bytes"] = double(jpeg.size());
}
// Wall-clock time, so work done on any helper threads counts as well.
BENCHMARK(BM_JpegDecode12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Encodes `image` once an iteration; the counter is the encoded size.
void TimeEncoding(benchmark::State& state, const gfx::Image& image, gfx::ImageFormat format, int quality)
{
    // Holds the size of the last iteration's output.
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = gfx::Encode(image, format, quality);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}

void BM_JpegEncode12MP(benchmark::State& state)
{
    TimeEncoding(state, Photo12Mp(), gfx::ImageFormat::Jpeg, int(state.range(0)));
}
// The argument is the JPEG quality, 80 and 92.
BENCHMARK(BM_JpegEncode12MP)->Arg(80)->Arg(92)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncode12MP(benchmark::State& state)
{
    TimeEncoding(state, Photo12Mp(), gfx::ImageFormat::Png, 80);
}
BENCHMARK(BM_PngEncode12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: with transparency (RGBA).
void BM_PngEncode13MP(benchmark::State& state)
{
    // Argument 0 picks the opaque picture, 1 the translucent one.
    TimeEncoding(state, Photo13Mp(state.range(0) != 0), gfx::ImageFormat::Png, 80);
}
BENCHMARK(BM_PngEncode13MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The route encoding took before: Qt's PNG writer at the same zlib level
// (its quality 79 is level 2, as ours gets from quality 80), RGB for an
// opaque picture.
void BM_PngEncode13MPQtWriter(benchmark::State& state)
{
    const gfx::Image& image = Photo13Mp(state.range(0) != 0);
    // The translucent picture goes as it is; the opaque one wraps the same bytes as RGB32 without
    // copying, so the writer stores three channels, and the static image keeps those bytes alive.
    const QImage source = state.range(0) != 0 ? image.qimage()
                                              : QImage(image.bits(), image.width(), image.height(), image.stride(),
                                                       QImage::Format_RGB32);
    qsizetype size = 0;
    for (auto _ : state) {
        // A fresh buffer on each iteration, so the size is that of one encoding.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(79);
        benchmark::DoNotOptimize(writer.write(source));
        size = buffer.data().size();
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncode13MPQtWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// The route decoding took before it went to libjpeg and libpng directly:
// Qt's image plug-ins, then the pixel format.
gfx::Image DecodeWithQtPlugin(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // 0 lifts Qt's allocation limit, so large pictures are not refused.
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    // The conversion is part of what is timed, so both routes end in the same pixel format.
    image.convertTo(gfx::kPixelFormat);
    return gfx::Image::adopt(std::move(image));
}

void BM_JpegDecode12MPQtPlugin(benchmark::State& state)
{
    const QByteArray jpeg = gfx::Encode(Photo12Mp(), gfx::ImageFormat::Jpeg, 92);
    for (auto _ : state) {
        const gfx::Image image = DecodeWithQtPlugin(jpeg);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_JpegDecode12MPQtPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngDecode12MP(benchmark::State& state)
{
    // Quality 80, as in the encoding cases.
    const QByteArray png = gfx::Encode(Photo12Mp(), gfx::ImageFormat::Png, 80);
    for (auto _ : state) {
        const gfx::Image image = gfx::DecodeData(png);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_PngDecode12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngDecode12MPQtPlugin(benchmark::State& state)
{
    const QByteArray png = gfx::Encode(Photo12Mp(), gfx::ImageFormat::Png, 80);
    for (auto _ : state) {
        const gfx::Image image = DecodeWithQtPlugin(png);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PngDecode12MPQtPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
