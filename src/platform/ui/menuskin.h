#pragma once

class QMainWindow;

// Draws the window's menus in the skin's colours through a style sheet on the menu bar,
// which its menus inherit.
namespace MenuSkin {

void attach(QMainWindow *window, bool enabled);

} // namespace MenuSkin
