#pragma once

// The states of one xorshift32 generator from a start on, made a block
// ahead of their use. A seed draw reads three or four states one after the
// other; stepping them in turn makes every draw wait on six dependent
// operations per step. A block is made as eight stretches side by side
// (vector lanes with AVX2, each stretch's start a jump ahead of the last),
// so a walk over the states reads them from a small ring instead.

#include <cstdint>

namespace pq::stylize {

class RngRing {
public:
    // States made at once; a walk keeps fewer than this many ready ahead.
    static constexpr uint32_t kBlock = 256;

    // State 0 is `start`; state k is k steps on.
    explicit RngRing(uint32_t start) { ring_[kMask] = start; }

    // State k, for k from made() - 2 kBlock + 1 up to made() - 1.
    uint32_t at(uint32_t k) const { return ring_[(k - 1) & kMask]; }
    // States below this are made (modulo 2^32).
    uint32_t made() const { return made_; }
    // Makes the next block of states, in the place of the oldest block.
    void make();

    // Tests: makes the blocks without vectors (true) or as the processor
    // allows (false).
    static void ForcePlainFill(bool plain);

private:
    static constexpr uint32_t kMask = 2 * kBlock - 1;

    alignas(64) uint32_t ring_[2 * kBlock];
    uint32_t made_ = 1;
};

} // namespace pq::stylize
