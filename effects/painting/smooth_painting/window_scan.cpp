#include "effects/painting/smooth_painting/window_scan.h"

#include "engine/runtime/effect_api.h"
#include "platform/thread_pool.h"
#include "platform/wait_signal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

namespace pq {
namespace {

// Rows of windows a stretch holds; windows a row runs between reports to
// the row after it.
constexpr int kStretchRows = 64;
constexpr int kChunk = 128;
// How far ahead a row wants the row before it when it has to wait: at
// least kMinBatch windows (a few microseconds, longer than a wake-up),
// and rows side by side on a wavefront of at least kRowsAbreast, else the
// rows run alone.
constexpr int kMinBatch = 128;
constexpr int kRowsAbreast = 8;

// The least of v[0, n), n at least 1, with `skip` read as kNoKey: four
// keys a load, the last load ending at n.
[[gnu::always_inline]] inline int64_t Least(const int64_t* v, int n, int64_t skip = kNoKey)
{
    if (n < 4) {
        int64_t a = kNoKey;
        for (int i = 0; i < n; ++i)
            a = v[i] == skip ? a : std::min(a, v[i]);
        return a;
    }
    using Keys = int64_t __attribute__((vector_size(32)));
    Keys a, b;
    std::memcpy(&a, v, sizeof(a));
    std::memcpy(&b, v + n - 4, sizeof(b));
    a = a == skip ? kNoKey : a;
    b = b == skip ? kNoKey : b;
    for (int i = 4; i < n - 4; i += 4) {
        Keys c;
        std::memcpy(&c, v + i, sizeof(c));
        c = c == skip ? kNoKey : c;
        a = a < c ? a : c;
    }
    a = a < b ? a : b;
    b = __builtin_shufflevector(a, a, 2, 3, 0, 1);
    a = a < b ? a : b;
    b = __builtin_shufflevector(a, a, 1, 0, 3, 2);
    return a[0] < b[0] ? a[0] : b[0];
}

// The same one key at a time, for keys stored one by one just before: a
// vector load over them would wait for the stores to retire.
[[gnu::always_inline]] inline int64_t LeastOneByOne(const int64_t* v, int n)
{
    int64_t a = v[0], b = v[n - 1], c = v[n / 2], d = v[(n - 1) / 2];
    int i = 1;
    for (; i + 4 <= n; i += 4) {
        a = std::min(a, v[i]);
        b = std::min(b, v[i + 1]);
        c = std::min(c, v[i + 2]);
        d = std::min(d, v[i + 3]);
    }
    for (; i < n; ++i)
        a = std::min(a, v[i]);
    return std::min(std::min(a, b), std::min(c, d));
}

inline int RowOf(int64_t key) { return int((key >> 16) & 0xFFFF); }

class WindowScan {
public:
    WindowScan(const SmoothWindowGrid& g, std::span<const Match> table, int64_t* keys, int64_t* taken,
               std::vector<uint32_t>& counts)
        : g_(g), table_(table), keys_(keys), taken_(taken), counts_(counts), lag_(2 * g.half / g.step + 1),
          batch_(std::clamp(g.columns / 16, kMinBatch, 4 * kMinBatch)),
          done_(std::make_unique<std::atomic<int>[]>(size_t(std::max(g.rows, 1))))
    {
        counts_.assign(size_t(g.rows), 0);
    }

    void run(platform::HelpedOrAlone& pace)
    {
        // More helpers than rows of a stretch would idle; on narrow
        // pictures too few rows fit side by side.
        const bool wide = g_.columns >= kRowsAbreast * (lag_ + batch_);
        const int helpers = wide ? std::min(platform::ThreadPoolWorkerCount(), kStretchRows - 1) : 0;
        for (int from = 0; from < g_.rows; from += kStretchRows) {
            const int to = std::min(g_.rows, from + kStretchRows);
            CheckCancellation();
            const bool helped = helpers > 0 && pace.helped();
            const auto start = std::chrono::steady_clock::now();
            if (helped)
                wavefront(from, to, helpers);
            else
                alone(from, to);
            pace.ran(helped, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                     int64_t(to - from) * g_.columns);
        }
    }

private:
    // Window row r's rows of pixels, y0..y1; false when it has none.
    bool pixelRows(int r, int& y0, int& y1) const
    {
        const int cy = (g_.firstRow + r) * g_.step;
        y0 = std::max(0, cy - g_.half);
        y1 = std::min(g_.height - 1, cy + g_.half);
        return y0 <= y1;
    }

    // Window c's columns of pixels, x0..x1; false when it has none.
    bool pixelColumns(int c, int& x0, int& x1) const
    {
        const int cx = (g_.firstColumn + c) * g_.step;
        x0 = std::max(0, cx - g_.half);
        x1 = std::min(g_.width - 1, cx + g_.half);
        return x0 <= x1;
    }

    // Window c of row r (pixel rows y0..y1) over the column minima colKey:
    // takes its least key, if any, and mends its column's minimum.
    [[gnu::always_inline]] void window(int r, int c, int y0, int y1, int64_t* colKey, uint32_t& count)
    {
        int x0, x1;
        if (!pixelColumns(c, x0, x1))
            return;
        const int64_t best = LeastOneByOne(colKey + x0, x1 - x0 + 1);
        if (best >= kNoKey)
            return;
        const int fx = int(best & 0xFFFF), fy = RowOf(best);
        if (table_[size_t(fy) * size_t(g_.width) + size_t(fx)].a <= 4)
            return;
        taken_[size_t(r) * size_t(g_.columns) + count++] = best;
        // The column's next key, read before the taken one is stored.
        int64_t* column = keys_ + size_t(fx) * size_t(g_.height);
        const int64_t next = Least(column + y0, y1 - y0 + 1, best);
        column[fy] = kNoKey;
        colKey[fx] = next;
    }

    // Rows from..to - 1 on this thread, each column's minimum slid down
    // from one row to the next.
    __attribute__((target_clones("avx2", "default"))) void alone(int from, int to)
    {
        std::vector<int64_t> colKey(size_t(g_.width), kNoKey);
        const size_t height = size_t(g_.height);
        const auto columnMinimum = [&](int x, int y0, int y1) {
            colKey[size_t(x)] = Least(keys_ + size_t(x) * height + size_t(y0), y1 - y0 + 1);
        };
        int lastY0 = 0, lastY1 = -1;
        for (int r = from; r < to; ++r) {
            int y0, y1;
            if (pixelRows(r, y0, y1)) {
                if (y0 > lastY1 || y0 < lastY0) {
                    for (int x = 0; x < g_.width; ++x)
                        columnMinimum(x, y0, y1);
                } else {
                    // The rows y0..lastY1 stay: a column whose minimum lies
                    // there only meets the new rows; the others are rescanned.
                    for (int x = 0; x < g_.width; ++x) {
                        const int64_t k = colKey[size_t(x)];
                        if (k != kNoKey && RowOf(k) < y0) {
                            columnMinimum(x, y0, y1);
                            continue;
                        }
                        int64_t best = k;
                        for (int y = lastY1 + 1; y <= y1; ++y)
                            best = std::min(best, keys_[size_t(x) * height + size_t(y)]);
                        colKey[size_t(x)] = best;
                    }
                }
                lastY0 = y0;
                lastY1 = y1;
                uint32_t count = 0;
                for (int c = 0; c < g_.columns; ++c)
                    window(r, c, y0, y1, colKey.data(), count);
                counts_[size_t(r)] = count;
            }
            done_[size_t(r)].store(g_.columns, std::memory_order_release);
        }
    }

    // Rows from..to - 1 on this thread and pool threads as they come, row r
    // running lag_ windows behind row r - 1 (which has then taken every key
    // its windows meet); a column's minimum is made when the column comes
    // into the row's windows. A thread claims a row only to run it, so no
    // row waits for one that never starts.
    void wavefront(int from, int to, int helpers)
    {
        for (int r = from; r < to; ++r)
            done_[size_t(r)].store(0, std::memory_order_relaxed);
        failed_.store(false, std::memory_order_relaxed);
        next_.store(from, std::memory_order_relaxed);
        const auto rows = [&] {
            try {
                for (int r = next_.fetch_add(1, std::memory_order_relaxed); r < to;
                     r = next_.fetch_add(1, std::memory_order_relaxed))
                    if (!followingRow(r, from))
                        return;
            } catch (...) {
                // Rows behind this one wait for it no more.
                failed_.store(true, std::memory_order_release);
                for (platform::WaitSignal& s : signals_)
                    s.notify();
                throw;
            }
        };
        platform::RunWithHelpers(helpers, [&](int) { rows(); }, rows);
    }

    // Whether row r ran to its end (false once another row failed). It
    // runs what the row before it allows, and when it has caught up sleeps
    // until that row is batch_ windows further, so that it wakes seldom.
    __attribute__((target_clones("avx2", "default"))) bool followingRow(int r, int first)
    {
        thread_local std::vector<int64_t> colKey;
        colKey.resize(size_t(g_.width));
        int y0, y1;
        if (!pixelRows(r, y0, y1)) {
            publish(r, g_.columns);
            return true;
        }
        const size_t height = size_t(g_.height);
        uint32_t count = 0;
        int made = -1; // columns whose minimum is made, 0..made
        for (int w = 0; w < g_.columns;) {
            // Windows w..end - 1 may run: the row before has run lag_ more.
            int end = g_.columns;
            if (r > first) {
                const auto allowed = [&] {
                    const int before = done_[size_t(r - 1)].load(std::memory_order_acquire);
                    return before >= g_.columns ? g_.columns : before - lag_ + 1;
                };
                end = allowed();
                if (end <= w) {
                    if (!waitFor(r - 1, std::min(g_.columns, w + lag_ + batch_)))
                        return false;
                    end = allowed();
                }
            }
            end = std::min(end, w + kChunk);
            for (; w < end; ++w) {
                int x0, x1;
                if (!pixelColumns(w, x0, x1))
                    continue;
                for (; made < x1; ++made)
                    colKey[size_t(made + 1)] = Least(keys_ + size_t(made + 1) * height + size_t(y0), y1 - y0 + 1);
                window(r, w, y0, y1, colKey.data(), count);
            }
            publish(r, end);
        }
        counts_[size_t(r)] = count;
        return true;
    }

    void publish(int r, int windows)
    {
        done_[size_t(r)].store(windows, std::memory_order_release);
        signal(r).notify();
    }

    // Where the row after row r waits for it.
    platform::WaitSignal& signal(int r) { return signals_[size_t(r) % kStretchRows]; }

    // Until row r has run `windows` windows; false once a row failed.
    bool waitFor(int r, int windows)
    {
        const auto ready = [&] {
            return done_[size_t(r)].load(std::memory_order_acquire) >= windows ||
                   failed_.load(std::memory_order_acquire);
        };
        signal(r).waitUntil(ready);
        return !failed_.load(std::memory_order_acquire);
    }

    const SmoothWindowGrid& g_;
    const std::span<const Match> table_;
    int64_t* const keys_;
    int64_t* const taken_;
    std::vector<uint32_t>& counts_;
    const int lag_;   // windows a row stays behind the row before it
    const int batch_; // windows more it waits for when it caught up
    std::unique_ptr<std::atomic<int>[]> done_; // windows each row has run
    std::atomic<int> next_{0}; // the next row to claim
    std::atomic<bool> failed_{false};
    // One a row of the stretch: a row's follower alone waits on it.
    std::array<platform::WaitSignal, kStretchRows> signals_;
};

} // namespace

SmoothWindowGrid::SmoothWindowGrid(int w, int h, int brushSize)
    : width(w), height(h), half(brushSize / 2), step(std::max(1, brushSize / 10))
{
    firstRow = -(half / step);
    rows = (h + half) / step - firstRow + 1;
    firstColumn = -(half / step);
    columns = (w + half) / step - firstColumn + 1;
}

void ScanSmoothWindows(const SmoothWindowGrid& grid, std::span<const Match> table, int64_t* keys, int64_t* taken,
                       std::vector<uint32_t>& counts, platform::HelpedOrAlone& pace)
{
    WindowScan(grid, table, keys, taken, counts).run(pace);
}

} // namespace pq
