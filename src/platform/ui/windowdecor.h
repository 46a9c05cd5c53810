#pragma once

class QWidget;

namespace WindowDecor {

// Asks the window manager for a title bar with a close button only, through the window's
// decoration hints as well as its flags: some window managers read only the hints.
void closeButtonOnly(QWidget *window);

} // namespace WindowDecor
