#pragma once

class QWidget;
namespace Ui { class frmMain; }

// The form as the tool shows it, whatever the desktop's theme: its fixed
// size and title-bar buttons, the grey palette and black texts, the fonts of
// the hex boxes and the fields that replies rewrite, the hex boxes' tool tips
// that follow their text, the hidden rows, and what keeps an exchange's
// repaints small. The window and the benchmark's paint floor both use it, so
// they paint the same.
void applyFormLook(QWidget &window, Ui::frmMain &ui);
