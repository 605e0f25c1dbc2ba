#pragma once

#include <cstdint>

namespace platform {

// Whether `bytes` more could be allocated now: they are asked for and given
// back untouched. Where the toolkit cannot survive running short (a text
// document being filled), this is asked first.
bool MemoryRoomFor(int64_t bytes) noexcept;

} // namespace platform
