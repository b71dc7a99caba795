#pragma once
// Keeps a top-level window on a screen: a size or place remembered from another screen, or from a
// window that had grown past its screen, is brought back inside the screen the window is on.
class QWidget;

// Shrinks the window to the available area of the screen that holds most of it (the primary screen
// when none does) and moves it inside that area.
void FitOnScreen(QWidget& window);
