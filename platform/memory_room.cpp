#include "platform/memory_room.h"

#include <cstdlib>
#include <limits>

namespace platform {

bool MemoryRoomFor(int64_t bytes) noexcept
{
    if (bytes <= 0)
        return true;
    if (uint64_t(bytes) > std::numeric_limits<size_t>::max())
        return false;
    // Kept in a volatile so that the pair is not optimised away.
    void* volatile block = std::malloc(size_t(bytes));
    const bool room = block != nullptr;
    std::free(block);
    return room;
}

} // namespace platform
