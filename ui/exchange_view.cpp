#include "exchange_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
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

// The box's text is replaced through a cursor, not by QTextDocument::clear()
// or setPlainText(), which rebuild the whole document (its formats, its root
// frame and its first block) and cost a third of an exchange. As they do,
// the replacement is no step of the box's undo history, and it clears it.
static void replaceReplyText(QTextDocument &doc, const QString &text)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    // Qt lays a changed block out twice when it held no laid-out line before
    // the change (once to learn its old height): give the empty one its line.
    doc.documentLayout()->blockBoundingRect(doc.firstBlock());
    QTextCursor cursor(&doc);
    // One edit: the box is laid out once, after the text is in.
    cursor.beginEditBlock();
    cursor.setPosition(doc.characterCount() - 1, QTextCursor::KeepAnchor);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

void emptyReplyBox(Ui::frmMain &ui) { replaceReplyText(*ui.txtState->document(), QString()); }

void showReplyText(Ui::frmMain &ui, const QString &text)
{
    replaceReplyText(*ui.txtState->document(), text);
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
