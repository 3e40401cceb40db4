#include "exchange_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "ui_frmmain.h"

namespace form {

void showLamp(Ui::frmMain &ui, Lamp colour)
{
    QLabel *image = colour == Lamp::Green    ? ui.imgConnected
                    : colour == Lamp::Yellow ? ui.ImgYellow
                                             : ui.imgNotConnected;
    image->raise();
}

Lamp shownLamp(const Ui::frmMain &ui)
{
    QWidget *front = ui.Picture2->childAt(ui.imgNotConnected->geometry().center());
    if (front == ui.imgConnected)
        return Lamp::Green;
    if (front == ui.ImgYellow)
        return Lamp::Yellow;
    return Lamp::Red;
}

void emptyReplyBox(Ui::frmMain &ui)
{
    ui.txtState->document()->clear(); // the widget's clear() also rebuilds its cursor
}

void showReplyText(Ui::frmMain &ui, const QString &text)
{
    ui.txtState->document()->setPlainText(text);
}

void showRequestText(Ui::frmMain &ui, const QString &text)
{
    if (ui.txtCommand->toPlainText() != text)
        ui.txtCommand->setPlainText(text);
}

void showCount(QLabel &counter, qint64 count) { counter.setText(QString::number(count)); }

void showValue(QLineEdit &field, const QString &text)
{
    if (field.text() != text)
        field.setText(text);
}

} // namespace form
