/*
 * Hands the window copies of the picture, either at once or when ShowPace says one is due.
 */
#include "effects/painting/brushstrokes_2/window_copies.h"

#include "engine/runtime/effect_api.h"
#include "platform/tick.h"

namespace pq {

void WindowCopies::show(const gfx::Surface& picture)
{
    const uint32_t now = platform::TickMs();
    ShowIntermediateImage(copy(picture), -1, Delivery::Queued);
    // Tells the pace when this hand-over began and how long the copy and hand-over took.
    pace_.shown(now, platform::TickMs() - now);
}

void WindowCopies::showWhenDue(const gfx::Surface& picture)
{
    if (pace_.due(platform::TickMs()))
        show(picture);
}

} // namespace pq
