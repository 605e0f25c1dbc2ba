// The seeds of up to eight partitions drawn side by side (AVX2): each lane
// of the vectors runs one partition's generator through its picks. Every
// draw takes its steps in the lanes, and the draws that surely miss (a
// contour point whose neighbourhood is covered, a probe of a whole tile that
// lands on a covered pixel) end there, as do the draws that land on a free
// pixel of a whole tile, which end their pick. Every other draw (a live
// contour point, a tile at the border, the last draw of a contour pick) is
// taken by the plain one-draw step of its lane. Most draws of a late level
// miss, so most of them never leave the lanes.

#include "effects/stylize/space_filling/seed_picker.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace pq::stylize {
namespace {

#define PQ_LANES __attribute__((target("avx2"), always_inline)) inline

PQ_LANES __m256i StepLanes(__m256i s)
{
    s = _mm256_xor_si256(s, _mm256_slli_epi32(s, 13));
    s = _mm256_xor_si256(s, _mm256_srli_epi32(s, 17));
    return _mm256_xor_si256(s, _mm256_slli_epi32(s, 5));
}

// s mod n per lane, for n from 2 to 2^30 with inv = 1 / n: the quotient in
// double precision is off by at most one, which the remainder puts right.
PQ_LANES __m256i ModLanes(__m256i s, __m256i n, __m256d inv)
{
    const __m256i biased = _mm256_xor_si256(s, _mm256_set1_epi32(int(0x80000000u)));
    const __m256d offset = _mm256_set1_pd(2147483648.0);
    const __m256d lo = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(biased)), offset);
    const __m256d hi = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(biased, 1)), offset);
    const __m128i qlo = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(lo, inv)));
    const __m128i qhi = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(hi, inv)));
    __m256i r = _mm256_sub_epi32(s, _mm256_mullo_epi32(_mm256_set_m128i(qhi, qlo), n));
    r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), n));
    return _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(n, r), n));
}

#undef PQ_LANES

} // namespace

template <bool kDecide, bool kContourStep, bool kTileStep>
__attribute__((target("avx2"))) void SeedPicker::pickLanesWide(SeedLane* lanes, int laneCount, bool drawsAngle,
                                                             float angleRange, bool (*cancelled)(),
                                                             const std::function<void()>& published) const
{
    // Where a draw's values lie in the chain of steps from its start: the
    // contour decision; a contour point's index and its angle; an open
    // tile's index, column and row.
    constexpr int kDecided = kDecide ? 1 : 0;
    constexpr int kIndexAt = kDecided + 1;
    constexpr int kContourEnd = kDecided + (kContourStep ? 1 : 0) + 1;
    constexpr int kColumnAt = kDecided + (kTileStep ? 1 : 0) + 1;
    constexpr int kRowAt = kColumnAt + 1;
    constexpr int kCancelPeriod = 1024;
    constexpr int kTileSize = 16;

    alignas(32) uint32_t state[kLanes];
    alignas(32) int32_t left[kLanes], live[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        const bool on = l < laneCount && lanes[l].count > 0;
        state[l] = on ? lanes[l].rng : 1u;
        left[l] = retries_;
        live[l] = on ? -1 : 0;
    }
    // Lanes read the contour states with plain loads: a state changes only
    // from "not known" to an answer that holds for the rest of the level,
    // and a lane that reads the older word turns to the plain step, which
    // reads it again.
    const int* const contourWords = kDecide ? reinterpret_cast<const int*>(contourState_.get()) : nullptr;
    // An open tile is four words: its free probes (two words and one), or
    // a border tile's first column and row; then its kind, width and height
    // (bytes 0, 1 and 2).
    static_assert(sizeof(OpenTile) == 16 && offsetof(OpenTile, kind) == 12 && offsetof(OpenTile, width) == 13 &&
                  offsetof(OpenTile, height) == 14);
    const int* const tileWords = reinterpret_cast<const int*>(openTiles_.data());
    // Coverage as 32-bit words: pixel x of row y in word
    // 2 (y rowStride + (x / 64) lanes) + (x / 32) % 2.
    const BitPlane& covered = *ctx_.covered;
    const int* const coveredWords = reinterpret_cast<const int*>(covered.words());
    const __m256i coveredStride = _mm256_set1_epi32(int(2 * covered.rowStride()));
    const __m256i coveredLanes = _mm256_set1_epi32(int(2 * covered.lanes()));
    const __m256 low = _mm256_set1_ps(m_), high = _mm256_set1_ps(float(ctx_.w - 1) - m_);
    const __m256 lowY = _mm256_set1_ps(m_), highY = _mm256_set1_ps(float(ctx_.h - 1) - m_);
    const __m256i lastColumn = _mm256_set1_epi32(ctx_.w - 1), lastRow = _mm256_set1_epi32(ctx_.h - 1);
    // Border tiles are 16 wide or as wide as what is left of the picture.
    const int narrowWidth = std::max(2, ctx_.w % kTileSize), narrowHeight = std::max(2, ctx_.h % kTileSize);
    const __m256i narrowW = _mm256_set1_epi32(narrowWidth), narrowH = _mm256_set1_epi32(narrowHeight);
    const __m256d narrowWInv = _mm256_set1_pd(1.0 / narrowWidth), narrowHInv = _mm256_set1_pd(1.0 / narrowHeight);
    const __m256i sixteen = _mm256_set1_epi32(kTileSize), byte = _mm256_set1_epi32(255);
    const __m256 halfPixel = _mm256_set1_ps(0.5f);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), ones = _mm256_set1_epi32(-1);
    const __m256i fifteen = _mm256_set1_epi32(15), thirtyOne = _mm256_set1_epi32(31);
    const __m256i flip = _mm256_set1_epi32(int(0x80000000u));
    const bool allContour = contourBelow_ > 0xFFFFFFFFu;
    const __m256i below = _mm256_set1_epi32(int(uint32_t(std::min<uint64_t>(contourBelow_, 0xFFFFFFFFu)) ^ 0x80000000u));
    const __m256i contourN = _mm256_set1_epi32(std::max(1, ctx_.contourCount));
    const __m256i openN = _mm256_set1_epi32(std::max(1, ctx_.openTilesCount));
    const __m256d contourInv = _mm256_set1_pd(1.0 / std::max(1, ctx_.contourCount));
    const __m256d openInv = _mm256_set1_pd(1.0 / std::max(1, ctx_.openTilesCount));

    __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(state));
    __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i*>(left));
    __m256i on = _mm256_load_si256(reinterpret_cast<const __m256i*>(live));
    for (int round = 1; !_mm256_testz_si256(on, on); ++round) {
        if (round % kCancelPeriod == 0 && cancelled && cancelled())
            return;
        const __m256i a1 = StepLanes(s), a2 = StepLanes(a1), a3 = StepLanes(a2), a4 = StepLanes(a3);
        const __m256i chain[5] = {s, a1, a2, a3, a4};
        const __m256i last = _mm256_cmpeq_epi32(r, zero);
        __m256i fromContour = zero, contourMiss = zero;
        if constexpr (kDecide) {
            fromContour = allContour ? ones : _mm256_cmpgt_epi32(below, _mm256_xor_si256(a1, flip));
            __m256i point = zero;
            if constexpr (kContourStep)
                point = ModLanes(chain[kIndexAt], contourN, contourInv);
            const __m256i known = _mm256_i32gather_epi32(contourWords, point, 4);
            const __m256i dead = _mm256_cmpeq_epi32(_mm256_and_si256(known, one), one);
            contourMiss = _mm256_andnot_si256(last, _mm256_and_si256(fromContour, dead));
        }
        __m256i entry = zero;
        if constexpr (kTileStep)
            entry = ModLanes(chain[kIndexAt], openN, openInv);
        // Offsets k land on pixel k + (k & 1): probe bit 9 ((kx + 1) / 2) + (ky + 1) / 2.
        const __m256i column = _mm256_and_si256(chain[kColumnAt], fifteen);
        const __m256i row = _mm256_and_si256(chain[kRowAt], fifteen);
        const __m256i across = _mm256_srli_epi32(_mm256_add_epi32(column, one), 1);
        const __m256i bit = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(across, 3), across),
                                             _mm256_srli_epi32(_mm256_add_epi32(row, one), 1));
        const __m256i words = _mm256_slli_epi32(entry, 2);
        const __m256i kinds = _mm256_i32gather_epi32(tileWords, _mm256_add_epi32(words, _mm256_set1_epi32(3)), 4);
        const __m256i kind = _mm256_and_si256(kinds, byte);
        const __m256i probes = _mm256_i32gather_epi32(tileWords, _mm256_add_epi32(words, _mm256_srli_epi32(bit, 5)), 4);
        const __m256i free =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(probes, _mm256_and_si256(bit, thirtyOne)), one), one);
        const __m256i fromWhole = _mm256_andnot_si256(fromContour, _mm256_cmpeq_epi32(kind, one));
        const __m256i tileMiss = _mm256_andnot_si256(_mm256_or_si256(free, last), fromWhole);
        // A border tile's seed: its offsets drawn modulo its size, clamped
        // to the margins, looked up in the coverage.
        const __m256i fromBorder = _mm256_andnot_si256(fromContour, _mm256_cmpeq_epi32(kind, _mm256_set1_epi32(2)));
        __m256i borderMiss = zero, borderEnds = zero;
        __m256 borderX = _mm256_setzero_ps(), borderY = _mm256_setzero_ps();
        if (!_mm256_testz_si256(fromBorder, _mm256_and_si256(fromBorder, on))) {
            const __m256i tw = _mm256_and_si256(_mm256_srli_epi32(kinds, 8), byte);
            const __m256i th = _mm256_and_si256(_mm256_srli_epi32(kinds, 16), byte);
            const __m256i rawX = chain[kColumnAt], rawY = chain[kRowAt];
            const __m256i dx = _mm256_blendv_epi8(ModLanes(rawX, narrowW, narrowWInv), _mm256_and_si256(rawX, fifteen),
                                                  _mm256_cmpeq_epi32(tw, sixteen));
            const __m256i dy = _mm256_blendv_epi8(ModLanes(rawY, narrowH, narrowHInv), _mm256_and_si256(rawY, fifteen),
                                                  _mm256_cmpeq_epi32(th, sixteen));
            const __m256i x0 = _mm256_i32gather_epi32(tileWords, words, 4);
            const __m256i y0 = _mm256_i32gather_epi32(tileWords, _mm256_add_epi32(words, one), 4);
            borderX = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(x0, dx)), halfPixel);
            borderY = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(y0, dy)), halfPixel);
            borderX = _mm256_min_ps(_mm256_max_ps(borderX, low), high);
            borderY = _mm256_min_ps(_mm256_max_ps(borderY, lowY), highY);
            const __m256i px = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(borderX), zero), lastColumn);
            const __m256i py = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(borderY), zero), lastRow);
            const __m256i at = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(py, coveredStride), _mm256_mullo_epi32(_mm256_srli_epi32(px, 6), coveredLanes)),
                _mm256_and_si256(_mm256_srli_epi32(px, 5), one));
            const __m256i word = _mm256_i32gather_epi32(coveredWords, at, 4);
            const __m256i covers =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(px, thirtyOne)), one), one);
            borderMiss = _mm256_andnot_si256(last, _mm256_and_si256(fromBorder, covers));
            borderEnds = _mm256_andnot_si256(borderMiss, fromBorder);
        }
        const __m256i miss = _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(contourMiss, tileMiss), borderMiss), on);
        const __m256i end = _mm256_blendv_epi8(chain[kRowAt], chain[kContourEnd], fromContour);
        s = _mm256_blendv_epi8(s, end, miss);
        r = _mm256_add_epi32(r, miss);
        const int rest = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(miss, on)));
        if (rest == 0)
            continue;
        // The other draws end their lane's pick or go to the plain step.
        const int hits = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(fromWhole, _mm256_or_si256(free, last))));
        const int borderHits = _mm256_movemask_ps(_mm256_castsi256_ps(borderEnds));
        alignas(32) int32_t entries[kLanes], columns[kLanes], rows[kLanes];
        alignas(32) uint32_t ends[kLanes];
        alignas(32) float xs[kLanes], ys[kLanes];
        _mm256_store_ps(xs, borderX);
        _mm256_store_ps(ys, borderY);
        _mm256_store_si256(reinterpret_cast<__m256i*>(state), s);
        _mm256_store_si256(reinterpret_cast<__m256i*>(left), r);
        _mm256_store_si256(reinterpret_cast<__m256i*>(live), on);
        _mm256_store_si256(reinterpret_cast<__m256i*>(entries), entry);
        _mm256_store_si256(reinterpret_cast<__m256i*>(columns), column);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rows), row);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ends), chain[kRowAt]);
        bool fresh = false;
        for (int bits = rest; bits != 0; bits &= bits - 1) {
            const int l = __builtin_ctz(unsigned(bits));
            uint32_t t = state[l];
            float x = 0, y = 0;
            if ((hits >> l) & 1) {
                t = ends[l];
                x = float(originX_[size_t(entries[l])] + columns[l]) + 0.5f;
                y = float(originY_[size_t(entries[l])] + rows[l]) + 0.5f;
            } else if ((borderHits >> l) & 1) {
                t = ends[l];
                x = xs[l];
                y = ys[l];
            } else if (!drawOnce(t, left[l], x, y)) {
                state[l] = t;
                --left[l];
                continue;
            }
            SeedLane& lane = lanes[l];
            fresh = finishPick(lane, t, x, y, drawsAngle, angleRange) || fresh;
            state[l] = t;
            left[l] = retries_;
            if (lane.drawn == lane.count)
                live[l] = 0;
        }
        if (fresh && published)
            published();
        s = _mm256_load_si256(reinterpret_cast<const __m256i*>(state));
        r = _mm256_load_si256(reinterpret_cast<const __m256i*>(left));
        on = _mm256_load_si256(reinterpret_cast<const __m256i*>(live));
    }
}

template void SeedPicker::pickLanesWide<false, false, false>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;
template void SeedPicker::pickLanesWide<false, false, true>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;
template void SeedPicker::pickLanesWide<true, false, false>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;
template void SeedPicker::pickLanesWide<true, false, true>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;
template void SeedPicker::pickLanesWide<true, true, false>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;
template void SeedPicker::pickLanesWide<true, true, true>(SeedLane*, int, bool, float, bool (*)(),
                                                           const std::function<void()>&) const;

} // namespace pq::stylize

#endif
