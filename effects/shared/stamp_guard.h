#pragma once

// Keeps crew members that read canvas windows (tries scored ahead) off the
// pixels a stamp being laid writes, and keeps the laid stamps' rectangles,
// so that the lead can tell later whether what a reader saw still holds.
//
// A reader announces its window before it reads; if a stamp being laid
// covers part of it, it must not read (its try is scored again later).
// The lead announces a stamp's rectangle before laying it and waits until
// no reader reads over it. Every laid stamp counts one: a reading that
// began after n stamps holds as long as none laid since touches its
// window. Windows are announced to the others on a grid coarse enough to
// pack a rectangle into one word, which only makes them larger.

#include "platform/wait_signal.h"

#include <QRect>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace pq {

class StampGuard {
public:
    // For readers numbered 0 .. readers - 1 on a canvas of the given size.
    StampGuard(int readers, QSize canvas);

    // Reader `reader` is about to read `window`: false when a stamp being
    // laid covers part of it (nothing is then announced); otherwise the
    // stamps laid so far, which the reading sees.
    bool beginRead(int reader, const QRect& window, int& laid);
    void endRead(int reader);
    // As beginRead, waiting (asleep) while a stamp being laid covers part of
    // the window; the stamps laid so far.
    int awaitRead(int reader, const QRect& window);

    // The lead: waits until nobody reads over `rect`, and keeps new readers
    // off it until endWrite().
    void beginWrite(const QRect& rect);
    // The stamp over `rect` is laid.
    void endWrite();

    // Stamps laid so far.
    int laid() const { return int(rects_.size()); }
    // Whether a stamp laid after the first `since` touches `window`. The
    // lead only.
    bool touchedSince(int since, const QRect& window) const;

private:
    static constexpr uint64_t kNone = ~uint64_t(0);
    uint64_t pack(const QRect& r) const;
    static bool Overlap(uint64_t a, uint64_t b);

    int shift_ = 0;
    std::unique_ptr<std::atomic<uint64_t>[]> reading_;
    int readers_ = 0;
    std::atomic<uint64_t> writing_{kNone};
    std::atomic<int> laid_{0};
    platform::WaitSignal readDone_;
    platform::WaitSignal writeDone_;
    std::vector<QRect> rects_; // every stamp laid, in order; the lead only
    QRect pending_;
};

} // namespace pq
