#pragma once
#include <QList>

class QWidget;

// The form as the tool shows it, whatever the desktop's theme: its fixed
// size and title-bar buttons, the grey palette and black texts, the fonts of
// the hex boxes and the fields that replies rewrite, the hex boxes' tool tips
// that follow their text, the hidden rows, and what keeps an exchange's
// repaints small. The window and the benchmark's paint floor both use it, so
// they paint the same.
void applyFormLook(QWidget &window);

// What the form holds but never shows: rows 5 to 7, the new address and its
// 执行. Hidden and disabled, so neither a click nor an assistive tool can
// work them.
QList<QWidget *> neverShown(const QWidget &window);
