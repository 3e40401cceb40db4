#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// What the platform plugin must know before the application object is made:
// main() and the benchmark's windows call it first.
void prepareToolPlatform();

// Gives the whole application the look the form is measured for: the classic
// "Windows" style. main() and the layout tests both call it, so the tests
// measure captions with the frames and margins the tool really draws.
void useToolStyle();

// The application as the tool runs it: its names, its style and its icon.
void setUpToolApplication();

// Where a window of that size goes: centred on the available area, but
// never with its top-left off it, so a window taller or wider than the
// screen keeps its title bar where the mouse can reach it.
QPoint centredPlacement(const QRect &available, const QSize &size);

// Shows the main window so placed on its screen, its palette the whole
// application's.
void showToolWindow(QWidget &window);
