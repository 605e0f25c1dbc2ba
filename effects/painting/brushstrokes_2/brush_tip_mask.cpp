/*
 * Turns a tip image into an alpha mask. ReadMask takes the top byte of each pixel, or builds a 32
 * x 32 cone for a null or empty image. FindSpans then records, for each row, the first and
 * one-past-last nonzero columns. LoadBrushAlphaMask runs the two in that order because the spans
 * are read from the finished alpha.
 */
#include "effects/painting/brushstrokes_2/brush_tip_mask.h"

#include "platform/numeric.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

constexpr int kRadialSize = 32;
constexpr double kRadius = 16.0;

void FindSpans(BrushTipMask& mask)
{
    mask.spanFrom.assign(size_t(mask.height), 0);
    mask.spanTo.assign(size_t(mask.height), 0);
    for (int y = 0; y < mask.height; ++y) {
        int from = mask.width, to = 0;
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y) != 0) {
                from = std::min(from, x);
                to = x + 1;
            }
        // In an all-zero row, `from` stays at width and `to` at 0, so the min gives the empty span
        // [0, 0).
        mask.spanFrom[size_t(y)] = std::min(from, to);
        mask.spanTo[size_t(y)] = to;
    }
}

BrushTipMask ReadMask(const gfx::Image& tip)
{
    BrushTipMask mask;
    if (tip.isNull() || tip.width() <= 0 || tip.height() <= 0) {
        mask.width = mask.height = kRadialSize;
        mask.alpha.assign(size_t(kRadialSize) * kRadialSize, 0);
        for (int y = 0; y < kRadialSize; ++y)
            for (int x = 0; x < kRadialSize; ++x) {
                // For example, (20, 16) is at d = 4 and gets round(0.75 * 255) = 191. Every pixel
                // at distance 16 or more stays 0, including all of row 0 and column 0.
                const double d = std::sqrt(double((x - 16) * (x - 16) + (y - 16) * (y - 16)));
                if (d < kRadius)
                    mask.alpha[size_t(y) * kRadialSize + size_t(x)] =
                        uint8_t(platform::ClampByte(platform::Round((1.0 - d / kRadius) * 255.0)));
            }
        return mask;
    }
    mask.width = tip.width();
    mask.height = tip.height();
    mask.alpha.resize(size_t(mask.width) * size_t(mask.height));
    for (int y = 0; y < mask.height; ++y) {
        const gfx::Pixel* row = tip.row(y);
        for (int x = 0; x < mask.width; ++x)
            mask.alpha[size_t(y) * size_t(mask.width) + size_t(x)] = uint8_t(row[x] >> 24);
    }
    return mask;
}

} // namespace

BrushTipMask LoadBrushAlphaMask(const gfx::Image& tip)
{
    BrushTipMask mask = ReadMask(tip);
    FindSpans(mask);
    return mask;
}

} // namespace pq
