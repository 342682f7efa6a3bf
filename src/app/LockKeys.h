// The Caps Lock, Num Lock and Scroll Lock panes at the right end of a status bar, shared by the
// main window and the editor windows.
#pragma once

#include <array>

class QLabel;
class QStatusBar;

using TLockPanes = std::array<QLabel*, 3>;

/// Adds the three panes ("CAP", "NUM", "SCRL" while the light is on) to the right of `bar`.
TLockPanes AddLockPanes(QStatusBar* bar);
/// Shows the present state of the three lights.
void UpdateLockPanes(const TLockPanes& panes);
