#pragma once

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

// Shows the main window centred on its screen, its palette the whole
// application's.
void showToolWindow(QWidget &window);
