#pragma once

class QWidget;
namespace form { class View; }

// Makes the window usable without a mouse and findable by screen readers and
// desktop automation: an accessible name for every control from its caption
// or its row, the keyboard focus in reading order, and Return pressing the
// focused button as Space does. The lamp's description follows its colour.
void makeAccessible(QWidget &form, const form::View &view);
