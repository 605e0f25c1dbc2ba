#pragma once

class QAbstractScrollArea;

namespace pq {

// The wheel over a scrolling panel scrolls the panel, as in other desktop
// programs: a slider, spin box or combo box inside it takes the wheel only
// while it has the focus (a click gives it). Controls added later are
// watched too.
void ScrollPanelWithWheel(QAbstractScrollArea* panel);

} // namespace pq
