#pragma once

// The state the run's generator (platform::Random: s := s * 134775813 + 1)
// reaches after n draws, in four multiply-adds: the draws a look-up needs
// far along a long run of them, without making those before.

#include <cstdint>

namespace pq {

uint32_t StateAfterDraws(uint32_t state, uint32_t n);

} // namespace pq
