#pragma once
#include <QList>

class QWidget;
namespace Ui { class frmMain; }

// The form as the tool shows it, whatever the desktop's theme: its fixed
// size and title-bar buttons, the grey palette and black texts, the fonts of
// the hex boxes and the fields that replies rewrite, the hex boxes' tool tips
// that follow their text, the hidden rows, and what keeps an exchange's
// repaints small. The window and the benchmark's paint floor both use it, so
// they paint the same.
void applyFormLook(QWidget &window, Ui::frmMain &ui);

// What the form holds but never shows: rows 5 to 7, the new address and its
// 执行. Hidden and disabled, so neither a click nor an assistive tool can
// work them.
QList<QWidget *> neverShown(Ui::frmMain &ui);

// The form's widgets made on the window, then given that look. The form's
// setup is one long generated function: compiled here once, it does not
// hold up the window's own files.
void buildForm(QWidget &window, Ui::frmMain &ui);
