#pragma once

class QWidget;

namespace pq {

// Widens every push button under `root` whose size hint leaves its caption
// less room than the style draws it in. Dialogs the toolkit builds size
// their buttons for its own padding, narrower than our theme's.
void WidenButtonsToCaptions(QWidget* root);

} // namespace pq
