// The flat look of the menu bar, the menus, the tool bar and the status bar, used when the
// setting Cool is on: plain light panels, a framed highlight under the item the mouse is over and
// no bevels. Without Cool the bars keep the desktop's own style.
#pragma once

class QObject;
class QStyle;

/// A new flat style (owned by `parent`), drawn over the application's current style.
QStyle* CreateFlatStyle(QObject* parent);
