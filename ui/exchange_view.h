#pragma once

#include <QtGlobal>

class QLabel;
class QLineEdit;
class QString;
namespace Ui { class frmMain; }

// What a read's exchange changes on the form, made one way: the window
// makes these changes through here, and the benchmark's paint floor makes
// the same ones without a serial port, so the two paint alike.
namespace form {

// Three stacked pictures; the one in front is the lamp's colour.
enum class Lamp { Green, Yellow, Red };
void showLamp(Ui::frmMain &ui, Lamp colour);
Lamp shownLamp(const Ui::frmMain &ui);

// The reply box, emptied when a request leaves and filled by its reply.
void emptyReplyBox(Ui::frmMain &ui);
void showReplyText(Ui::frmMain &ui, const QString &text);
// Polling repeats one request: the same text costs no relayout or repaint.
void showRequestText(Ui::frmMain &ui, const QString &text);

void showCount(QLabel &counter, qint64 count);
// An unchanged value costs no repaint.
void showValue(QLineEdit &field, const QString &text);

} // namespace form
