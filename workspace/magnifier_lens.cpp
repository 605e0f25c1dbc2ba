/*
 * Draws the gallery magnifier into a QImage without widgets. RenderMagnifier clips to a circle and
 * fills the theme background, then either stretches an image smaller than the popup or resamples
 * just the window around the spot. It bends that window through LensRemap, whose offset table
 * comes from LensSample, and blurs a masked rim band. Shading, drifting highlights and a rim line
 * go on top. LensTableFor and RimMaskFor each hold one cached result behind a mutex, rebuilt only
 * when their size key changes. PlaceMagnifier stands apart: it only works out where the square
 * popup goes relative to a tile.
 */
#include "workspace/magnifier_lens.h"

#include "gfx/canvas.h"
#include "gfx/filters.h"
#include "gfx/resample.h"
#include "gfx/surface.h"
#include "platform/numeric.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pq {
namespace {

using Stops = std::initializer_list<std::pair<double, QRgb>>;

// PadSpread gives every point past the radius the last stop's colour, so fills over the whole
// square end at the outer stop instead of repeating.
QRadialGradient Gradient(QPointF centre, double radius, Stops stops)
{
    QRadialGradient gradient(centre, radius);
    gradient.setSpread(QGradient::PadSpread);
    for (const auto& [at, argb] : stops)
        gradient.setColorAt(at, QColor::fromRgba(argb));
    return gradient;
}

// Evenly spaced stops of three colours.
QRadialGradient Gradient3(QPointF centre, double radius, QRgb a, QRgb b, QRgb c)
{
    return Gradient(centre, radius, {{0.0, a}, {0.5, b}, {1.0, c}});
}

// The mode is put back after each fill, so later painting is plain source-over whatever mode this
// fill used.
void FillWith(QPainter& p, const QRectF& area, const QRadialGradient& gradient,
              QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
{
    p.setCompositionMode(mode);
    p.fillRect(area, gradient);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The remap's source pixel for every output pixel, as an offset in pixels
// from the window's first, for one window size and stride.
struct LensTable {
    int width = 0;
    int height = 0;
    // Row step of the source in pixels, not bytes; offsets are y * stride + x, so padded rows
    // still index correctly.
    qsizetype stride = 0; // in pixels
    std::vector<int32_t> offsets;
};

// The last table made: the lens keeps one size, so it is made once.
std::shared_ptr<const LensTable> LensTableFor(int width, int height, qsizetype stride)
{
    // The lookup and the store each hold the lock but the build does not, so two threads with a
    // new size may both build; the tables are equal and the later store wins.
    static std::mutex mutex;
    static std::shared_ptr<const LensTable> last;
    {
        std::lock_guard lock(mutex);
        if (last && last->width == width && last->height == height && last->stride == stride)
            return last;
    }
    auto table = std::make_shared<LensTable>();
    table->width = width;
    table->height = height;
    table->stride = stride;
    // One entry per output pixel in row order; LensRemap walks them with one incrementing pointer,
    // so this order must match its loops.
    table->offsets.resize(size_t(width) * size_t(height));
    size_t k = 0;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            const QPoint at = LensSample(j, i, width, height);
            table->offsets[k++] = int32_t(at.y() * stride + at.x());
        }
    std::lock_guard lock(mutex);
    last = table;
    return last;
}

// Where the frosted rim can show: inside the lens and outside the clear
// middle that the rim gradient masks away (its stops are transparent up to
// 0.65 of 1.25 r), with a few pixels to spare on both sides.
std::shared_ptr<const std::vector<uint8_t>> RimMaskFor(QSize size, QPointF centre, double radius, QPointF rimCentre)
{
    // The cache is keyed on size alone, so it is right only while centre, radius and rim centre
    // follow from the size, as RenderMagnifier's do. Unlike LensTableFor, the whole build holds
    // the lock.
    static std::mutex mutex;
    static QSize lastSize;
    static std::shared_ptr<const std::vector<uint8_t>> last;
    std::lock_guard lock(mutex);
    if (last && lastSize == size)
        return last;
    auto mask = std::make_shared<std::vector<uint8_t>>(size_t(size.width()) * size_t(size.height()), 0);
    // At the default 440 popup r = 220: outer = 223 from the centre, and inner = 0.65 * 1.25 * 220
    // - 4 = 174.75 from the rim centre, which sits 0.18 r down and right.
    const double outer = radius + 3.0;
    const double inner = std::max(0.0, 0.65 * 1.25 * radius - 4.0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Distances are taken from pixel centres.
            const double px = x + 0.5, py = y + 0.5;
            const double dc = std::hypot(px - centre.x(), py - centre.y());
            const double dr = std::hypot(px - rimCentre.x(), py - rimCentre.y());
            (*mask)[size_t(y) * size_t(size.width()) + size_t(x)] = dc <= outer && dr >= inner;
        }
    lastSize = size;
    last = std::move(mask);
    return last;
}

} // namespace

QPointF LensWindowOrigin(QSize imageSize, QPointF spot, QSizeF window)
{
    // Example: 1000 x 800 image, spot (0.5, 0.5), 440 window: x0 = 500 - 220 = 280, y0 = 400 - 220
    // = 180. With spot x 0.95, x0 = 730, then clamped to 1000 - 440 = 560.
    double x0 = spot.x() * imageSize.width() - window.width() / 2.0;
    double y0 = spot.y() * imageSize.height() - window.height() / 2.0;
    x0 = std::max(0.0, x0);
    y0 = std::max(0.0, y0);
    // The upper clamp comes last, so an image narrower than the window gets a negative origin;
    // RenderMagnifier stretches such images instead of calling this.
    x0 = std::min(x0, imageSize.width() - window.width());
    y0 = std::min(y0, imageSize.height() - window.height());
    return QPointF(x0, y0);
}

QPoint LensSample(int column, int row, int width, int height)
{
    // k = 0.75 + 0.5 r², so 0.75 at the centre and 1 at a corner where r² = 0.5. With k below 1,
    // output pixels sample nearer the middle, which enlarges it. Example: width 440, column 330,
    // centre row: nx = 0.25, k = 0.78125, x = (0.1953 + 0.5) * 440 ≈ 305.9, rounded to 306.
    const double nx = double(column) / width - 0.5;
    const double ny = double(row) / height - 0.5;
    const double r2 = nx * nx + ny * ny;
    const double k = 1.0 - (1.0 - 2.0 * r2) * 0.25;
    // The clamp keeps rounding at the far edge inside the window.
    const int x = std::clamp(platform::Round((nx * k + 0.5) * width), 0, width - 1);
    const int y = std::clamp(platform::Round((ny * k + 0.5) * height), 0, height - 1);
    return QPoint(x, y);
}

gfx::Image LensRemap(const gfx::Image& window)
{
    if (window.isNull())
        return {};
    const int w = window.width();
    const int h = window.height();
    QImage out(w, h, gfx::kPixelFormat);
    if (out.isNull())
        return {};
    // Stride is passed in pixels because the offsets index a gfx::Pixel pointer; padded rows are
    // then still addressed correctly.
    const std::shared_ptr<const LensTable> table = LensTableFor(w, h, window.stride() / qsizetype(sizeof(gfx::Pixel)));
    const int32_t* offset = table->offsets.data();
    // Every offset counts from row 0's start, so the whole window is read through this one
    // pointer.
    const gfx::Pixel* const pixels = window.row(0);
    for (int i = 0; i < h; ++i) {
        auto* row = reinterpret_cast<gfx::Pixel*>(out.scanLine(i));
        for (int j = 0; j < w; ++j)
            row[j] = pixels[*offset++];
    }
    return gfx::Image::adopt(std::move(out));
}

QImage RenderMagnifier(const gfx::Image& image, QPointF spot, const LensLook& look, QSize size)
{
    // Filled transparent first so everything outside the circle clip stays see-through, also on
    // the early returns.
    QImage canvas(size, gfx::kPixelFormat);
    canvas.fill(Qt::transparent);
    if (size.isEmpty())
        return canvas;
    const double w = size.width();
    const double h = size.height();
    const QRectF area(0, 0, w, h);
    const QPointF c(w / 2.0, h / 2.0);
    // r comes from the shorter side, so a non-square size still gets a round lens centred in it.
    const double r = std::min(w, h) / 2.0;

    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath circle;
    circle.addEllipse(c, r, r);
    p.setClipPath(circle);
    p.fillRect(area, look.darkTheme ? QColor::fromRgba(0xFF111827) : QColor::fromRgba(0xFFE8ECF2));
    if (image.isNull()) {
        p.end();
        return canvas;
    }

    // An image smaller than the popup in either direction has no full window to cut, so it is
    // stretched to the popup, unevenly if the aspect differs.
    if (image.width() < w || image.height() < h) {
        // Too small for a lens: the whole image, stretched, plain.
        const gfx::Image stretched = gfx::Resize(image, size.width(), size.height(), gfx::Sampling::Mitchell);
        if (!stretched.isNull())
            p.drawImage(0, 0, stretched.qimage());
        p.end();
        return canvas;
    }

    const QPointF origin = LensWindowOrigin(image.size(), spot, area.size());
    gfx::Surface window = gfx::Surface::make(size);
    // Only the background is returned; the painter's destructor ends painting.
    if (window.isNull())
        return canvas;
    {
        // Only the window (and a pixel round it) is resampled, never the
        // whole image.
        const QRect part = QRect(int(std::floor(origin.x())) - 1, int(std::floor(origin.y())) - 1, size.width() + 3,
                                 size.height() + 3) &
                           image.rect();
        // The part starts a pixel before the floored origin and spans size + 3, so sampling at the
        // window edges has pixels beyond them; intersecting with image.rect() trims it at the
        // image border. Drawing at part - origin puts the window's fractional origin at the
        // surface's (0, 0).
        gfx::Canvas copy(window);
        copy.drawImage(image.copyRect(part), part.x() - origin.x(), part.y() - origin.y(), gfx::Sampling::Mitchell);
    }
    const gfx::Image lens = LensRemap(window.snapshot());
    p.drawImage(0, 0, lens.qimage());

    // Frosted rim: a blurred copy kept towards the rim, and a white sheen.
    {
        // The painter is ended so the canvas, lens already drawn, can be read as the blur's input;
        // end() drops the clip and hint, so both are set again after begin().
        p.end();
        const QPointF rimCentre(c.x() + 0.18 * r, c.y() + 0.18 * r);
        const gfx::Image backdrop = gfx::GaussianBlurWhere(gfx::Image::fromQImage(canvas), 8.0f, 8.0f,
                                                           *RimMaskFor(size, c, r, rimCentre), gfx::EdgeMode::Decal);
        p.begin(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipPath(circle);
        if (!backdrop.isNull()) {
            // On the blurred copy, DestinationIn keeps alpha only towards the rim, zero up to 0.65
            // of 1.25 r and rising to the outer stop; the second fill adds a white sheen over that
            // same band.
            QImage layer = backdrop.toQImage().convertToFormat(gfx::kPixelFormat);
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing, true);
            FillWith(lp, area,
                     Gradient(rimCentre, 1.25 * r,
                              {{0.0, 0x00FFFFFF}, {0.65, 0x00FFFFFF}, {0.85, 0x44FFFFFF}, {1.0, 0x99FFFFFF}}),
                     QPainter::CompositionMode_DestinationIn);
            FillWith(lp, area,
                     Gradient(rimCentre, 1.25 * r,
                              {{0.0, 0x00FFFFFF}, {0.65, 0x00FFFFFF}, {0.85, 0x23FFFFFF}, {1.0, 0x3DFFFFFF}}));
            lp.end();
            p.drawImage(0, 0, layer);
        }
    }

    // Edge shadow and inner shading.
    FillWith(p, area,
             Gradient(QPointF(c.x() + 0.35 * r, c.y() + 0.35 * r), 1.5 * r,
                      {{0.0, 0x00000000}, {0.78, 0x00000000}, {0.93, 0x1F000000}, {1.0, 0x80000000}}));
    // This shading peaks around 0.65 r and clears again at the rim, darkening a ring between
    // centre and edge.
    FillWith(p, area,
             Gradient(c, r,
                      {{0.0, 0x00000000},
                       {0.35, 0x0D000000},
                       {0.65, 0x26000000},
                       {0.85, 0x1A000000},
                       {1.0, 0x00000000}}));

    // Highlights drift a little with the clock.
    const double t = look.seconds;
    // Each offset stays within 0.025 r, 5.5 px at r = 220; the rates 1.2 and 0.9 keep x and y out
    // of step.
    const double dx = std::sin(1.2 * t) * r * 0.025;
    const double dy = std::cos(0.9 * t) * r * 0.025;
    // Plus adds the light, so the highlights brighten the lens rather than veil it.
    FillWith(p, area, Gradient3(QPointF(0.3 * w + dx, 0.28 * h + dy), 0.65 * r, 0x73FFFFFF, 0x26FFFFFF, 0x00FFFFFF),
             QPainter::CompositionMode_Plus);
    FillWith(p, area, Gradient3(QPointF(0.72 * w - dx, 0.78 * h - dy), 0.36 * r, 0x66FFFFFF, 0x1AFFFFFF, 0x00FFFFFF),
             QPainter::CompositionMode_Plus);
    // Centred outside the top-left corner with a large radius, so its bright band between 0.55 and
    // 1.0 crosses the lens as an arc.
    FillWith(p, area,
             Gradient(QPointF(-0.15 * w + dx, -0.15 * h + dy), 1.9 * r,
                      {{0.0, 0x00FFFFFF}, {0.55, 0x00FFFFFF}, {0.78, 0x2DFFFFFF}, {1.0, 0x00FFFFFF}}),
             QPainter::CompositionMode_Plus);

    // Rim line.
    p.setPen(QPen(QColor::fromRgba(0x55000000), 2.0));
    // The clip to the circle is still set, so the outer half of the 2-pixel pen is cut off.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.end();
    return canvas;
}

QRect PlaceMagnifier(const QRect& tile, QSize popup, QSize client)
{
    constexpr int kGap = 10;
    // Centred over the tile, kept inside the client width.
    const auto placed = [&](int side, int top) {
        // std::max(0, ...) keeps the clamp's upper bound from falling below its lower one.
        const int left = std::clamp(tile.x() + tile.width() / 2 - side / 2, 0, std::max(0, client.width() - side));
        return QRect(left, top, side, side);
    };
    // The side never exceeds the client width, so horizontal placement always fits.
    int side = std::min({popup.width(), popup.height(), client.width()});
    // Free height above and below the tile, each less the 10-pixel gap; either can be negative.
    const int above = tile.y() - kGap;
    const int below = client.height() - (tile.y() + tile.height() + kGap);
    // Example: 440 lens, tile at y = 500 of height 106, client 900 high: above = 490, so the lens
    // gets top 50 and ends 10 px above the tile.
    if (above >= side)
        return placed(side, above - side);
    if (below >= side)
        return placed(side, tile.y() + tile.height() + kGap);
    // No room for the whole lens on either side: a smaller one where there
    // is more room, while it stays at least half its size.
    const int room = std::max(above, below);
    // Example: tile at y = 300, height 106, client 800 high: above 290, below 384; 384 is at least
    // 220, so a 384 lens sits flush with the client's bottom. On a tie, above wins.
    if (room >= side / 2)
        return room == above ? placed(room, 0) : placed(room, client.height() - room);
    // A window too low even for that: the lens over the tile, inside it.
    side = std::max(0, std::min(side, client.height()));
    return placed(side, std::clamp(tile.y() + tile.height() / 2 - side / 2, 0, std::max(0, client.height() - side)));
}

} // namespace pq
