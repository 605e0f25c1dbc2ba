#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Address space held back for the moment memory runs out: mapped, never
// touched (it costs no RAM), and given back when an allocation of the UI
// thread fails, so that the allocation is tried again, and before a box
// tells of a failure, so that the box has room. The window takes it back
// once the moment has passed. Thread-safe; Release is safe inside an
// allocator.

// Maps a reserve of `bytes` (replacing one already held). False when there
// is no room for it.
bool HoldMemoryReserve(size_t bytes) noexcept;
// Gives the reserve back. True when one was held.
bool ReleaseMemoryReserve() noexcept;
// Maps the reserve again after a release, at the size last held. True
// when a reserve is held afterwards.
bool RestoreMemoryReserve() noexcept;
bool MemoryReserveHeld() noexcept;
// A reserve has been held and is given back now.
bool MemoryReserveMissing() noexcept;
// The reserve is the window's: only the thread that calls this (the UI
// thread) gives it back when an allocation of its own fails. Workers
// handle running short themselves, and would only eat the room the
// window needs to say so.
void TakeMemoryReserveForThisThread() noexcept;
bool MemoryReserveIsThisThreads() noexcept;

// The reserve the program holds: room for a message box and its window.
inline constexpr size_t kProgramMemoryReserve = size_t(32) << 20;

} // namespace platform
