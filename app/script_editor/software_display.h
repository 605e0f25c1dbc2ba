#pragma once

#include <QString>

namespace pq {

// True when the machine's graphics cards, as the kernel lists them under
// `drmClassFolder` (/sys/class/drm), hold none that draws in hardware: no
// card at all, or only cards without a PCI device (firmware and virtual
// framebuffers) or of Microsoft's basic render driver (vendor 0x1414).
bool GraphicsCardsDrawInSoftware(const QString& drmClassFolder);

// True when the display draws in software: LIBGL_ALWAYS_SOFTWARE is set,
// or the graphics cards hold no hardware one. Asked without making a drawing
// context, so that it costs nothing and cannot fail when memory is short.
bool SoftwareDisplayInUse();

} // namespace pq
