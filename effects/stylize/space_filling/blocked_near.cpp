#include "effects/stylize/space_filling/blocked_near.h"

#include "platform/thread_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pq::stylize {
namespace {

// Rows of output per piece of work; the disc's rows around a piece are
// grown again by each piece that needs them.
constexpr int kRowsPerPiece = 128;

// Columns x = phase (mod step) of word i.
uint64_t LatticeMask(int step, int phase, size_t i)
{
    static constexpr uint64_t kEvery2[2] = {0x5555555555555555u, 0xAAAAAAAAAAAAAAAAu};
    static constexpr uint64_t kEvery3[3] = {0x9249249249249249u, 0x2492492492492492u, 0x4924924924924924u};
    switch (step) {
    case 1: return ~uint64_t(0);
    case 2: return kEvery2[phase];
    default: return kEvery3[(phase + 3 * 22 - int(i % 3)) % 3]; // 64 = 1 (mod 3)
    }
}

// Each bit also set where a neighbour's is: the row grown by one column.
void GrowRow(const uint64_t* in, uint64_t* out, size_t words)
{
    for (size_t i = 0; i < words; ++i) {
        const uint64_t v = in[i];
        const uint64_t left = (v << 1) | (i > 0 ? in[i - 1] >> 63 : 0);
        const uint64_t right = (v >> 1) | (i + 1 < words ? in[i + 1] << 63 : 0);
        out[i] = v | left | right;
    }
}

} // namespace

void BlockedNear::build(const BitPlane& blocked, int w, int h, int step, double coreRadius, bool helped)
{
    planes_.clear();
    every_ = nullptr;
    step_ = std::clamp(step, 1, 3);
    // A pixel centre within r of the centre of the seed's pixel lies within
    // r + sqrt(1/2) of the seed.
    const double r = std::min(double(kMaxRadius), coreRadius - 0.7072);
    if (!(r >= 0) || w <= 0 || h <= 0)
        return;
    const int reach = int(std::floor(r));
    // Columns reached on the row d away: the largest c with c^2 + d^2 <= r^2.
    std::vector<int> across(size_t(reach) + 1);
    for (int d = 0; d <= reach; ++d) {
        int c = int(std::floor(std::sqrt(std::max(0.0, r * r - double(d) * d))));
        while (c > 0 && double(c) * c + double(d) * d > r * r)
            --c;
        across[size_t(d)] = c;
    }
    const size_t words = blocked.wordsPerRow();
    const int phases = step_ * step_;
    planes_.reserve(size_t(phases));
    for (int p = 0; p < phases; ++p)
        planes_.emplace_back(w, h);
    if (phases > 1 && (all_.width() != w || all_.height() != h))
        all_ = BitPlane(w, h);
    every_ = phases > 1 ? &all_ : &planes_[0];
    const int pieces = (h + kRowsPerPiece - 1) / kRowsPerPiece;
    auto grow = [&](int lo, int hi) {
        std::vector<uint64_t> cur(words), next(words);
        for (int piece = lo; piece < hi; ++piece) {
            const int y0 = piece * kRowsPerPiece, y1 = std::min(h, y0 + kRowsPerPiece);
            for (int py = 0; py < step_; ++py)
                for (int px = 0; px < step_; ++px) {
                    BitPlane& out = planes_[size_t(py * step_ + px)];
                    for (int src = std::max(0, y0 - reach); src < std::min(h, y1 + reach); ++src) {
                        if (src % step_ != py)
                            continue;
                        bool any = false;
                        for (size_t i = 0; i < words; ++i) {
                            cur[i] = blocked.word(src, i) & LatticeMask(step_, px, i);
                            any = any || cur[i] != 0;
                        }
                        if (!any)
                            continue;
                        // Nearest rows last: they take the widest reach.
                        int grown = 0;
                        for (int d = reach; d >= 0; --d) {
                            for (; grown < across[size_t(d)]; ++grown) {
                                GrowRow(cur.data(), next.data(), words);
                                cur.swap(next);
                            }
                            for (const int y : {src - d, src + d}) {
                                if (y < y0 || y >= y1 || (d == 0 && y != src))
                                    continue;
                                for (size_t i = 0; i < words; ++i)
                                    out.word(y, i) |= cur[i];
                                if (d == 0)
                                    break;
                            }
                        }
                    }
                }
            if (phases > 1)
                for (int y = y0; y < y1; ++y)
                    for (size_t i = 0; i < words; ++i) {
                        uint64_t v = planes_[0].word(y, i);
                        for (int p = 1; p < phases; ++p)
                            v &= planes_[size_t(p)].word(y, i);
                        all_.word(y, i) = v;
                    }
        }
    };
    if (helped)
        platform::ParallelForRange(0, pieces, 1, grow);
    else
        grow(0, pieces);
}

} // namespace pq::stylize
