#pragma once

// Where oil pastel places its next stamp: clusters of ten random points
// around random centres; a point counts when it lies off the picture's edge
// pixels and its source alpha is at least 10. Its error is the pixel error
// of source and canvas (times 50 on a near-white canvas pixel when white
// counts), plus, above 20, the errors of its four diagonal neighbours
// `reach` away that lie on the picture. The first point with the worst
// error wins; the search ends at the first point above 2000.

#include "gfx/image.h"
#include "platform/random.h"

#include <QRect>

#include <array>

namespace pq {

struct ProbeField {
    const gfx::Pixel* source = nullptr;
    qsizetype sourceStride = 0; // in pixels
    const gfx::Pixel* canvas = nullptr;
    qsizetype canvasStride = 0;
    int width = 0, height = 0; // at least 21 each
};

struct ProbeRule {
    int clusters = 1;
    int reach = 1;
    bool whiteCounts = false;
};

// Where a probe looked: the centres of the clusters it drew, so that a
// caller can tell whether a change of the canvas can change its outcome.
struct ProbeTrail {
    static constexpr int kMost = 16;
    int count = 0; // beyond kMost the centres are not kept
    std::array<QPoint, kMost> centres{};

    // The pixels a probe of these clusters may have read, cluster by
    // cluster; false beyond the kept centres.
    bool known() const { return count <= kMost; }
    QRect box(int i, int reach) const
    {
        const QPoint c = centres[size_t(i)];
        return QRect(QPoint(c.x() - 32 - reach, c.y() - 32 - reach), QPoint(c.x() + 31 + reach, c.y() + 31 + reach));
    }
};

// The generator's state after a probe of `clusters` clusters that no
// point ended early, from `state` before it.
uint32_t ProbeStateAfter(uint32_t state, int clusters);

// The winning point; false when no point counted. Draws from `rng` as the
// plain loop does, ten points of a cluster at a time where the processor
// has AVX2. Notes the clusters in `trail` when given.
bool ProbeWorst(const ProbeField& field, const ProbeRule& rule, platform::Random& rng, int& px, int& py,
                ProbeTrail* trail = nullptr);
// The same, one point at a time.
bool ProbeWorstPlain(const ProbeField& field, const ProbeRule& rule, platform::Random& rng, int& px, int& py,
                     ProbeTrail* trail = nullptr);

} // namespace pq
