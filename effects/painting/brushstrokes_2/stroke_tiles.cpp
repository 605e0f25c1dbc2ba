/*
 * Keeps each 32 x 32 tile's summed colour error against the photo, turns those sums into running
 * weights, and draws tiles in proportion to them. Calls go in order: computeErrors fills the sums
 * from scratch, buildWeights folds them with the failure counts into `weight_` and `total_`, then
 * pick draws. addError changes a sum between rebuilds; pick sees the change only after the next
 * buildWeights.
 */
#include "effects/painting/brushstrokes_2/stroke_tiles.h"

#include "platform/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace pq {

// Ceiling division: a width of 70 gives 3 columns, the last one 6 pixels wide.
StrokeTiles::StrokeTiles(int w, int h)
    : w_(w), h_(h), columns_((w + kSize - 1) / kSize), rows_((h + kSize - 1) / kSize),
      error_(size_t(columns_) * size_t(rows_), 0), hits_(error_.size(), 0), weight_(error_.size(), 0)
{
}

void StrokeTiles::computeErrors(const gfx::Pixel* picture, qsizetype pictureStride,
                                const PhotoPixels& photo)
{
    std::fill(hits_.begin(), hits_.end(), 0);
    // Each body writes only the entries of its own tile row, so the bodies never share an element.
    platform::ParallelFor(0, rows_, [&](int ty) {
        for (int tx = 0; tx < columns_; ++tx) {
            int64_t sum = 0;
            for (int y = ty * kSize; y < std::min(h_, (ty + 1) * kSize); ++y) {
                const gfx::Pixel* row = picture + y * pictureStride;
                // The photo is packed at width `w_`, unlike the picture, which uses its stride.
                const gfx::Pixel* src = photo.data() + size_t(y) * size_t(w_);
                for (int x = tx * kSize; x < std::min(w_, (tx + 1) * kSize); ++x) {
                    const gfx::Pixel p = row[x], s = src[x];
                    sum += std::abs(int((p >> 16) & 0xFF) - int((s >> 16) & 0xFF)) +
                           std::abs(int((p >> 8) & 0xFF) - int((s >> 8) & 0xFF)) +
                           std::abs(int(p & 0xFF) - int(s & 0xFF));
                }
            }
            error_[size_t(ty) * size_t(columns_) + size_t(tx)] = sum;
        }
    });
}

void StrokeTiles::buildWeights()
{
    int64_t sum = 0;
    for (size_t i = 0; i < error_.size(); ++i) {
        int64_t a = error_[i];
        // With 45 failures the error is divided by 45 / 20 + 1 = 3.
        if (hits_[i] > 20)
            a /= hits_[i] / 20 + 1;
        // The floor of 1 keeps the running sums strictly rising, so any tile can still be drawn.
        sum += std::max<int64_t>(a, 1);
        weight_[i] = sum;
    }
    total_ = sum;
}

int StrokeTiles::pick(platform::Random& rng) const
{
    // Before buildWeights has run, a uniform draw.
    if (total_ <= 0)
        return rng.random(count());
    const int64_t t = int64_t(rng.randomReal() * double(total_));
    return int(std::lower_bound(weight_.begin(), weight_.end(), t) - weight_.begin());
}

void StrokeTiles::addError(int tile, int64_t delta)
{
    std::atomic_ref<int64_t>(error_[size_t(tile)]).fetch_add(delta, std::memory_order_relaxed);
}

} // namespace pq
