#include "form_view.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "entry_hold.h"
#include "ht7250.h"

namespace form {

static_assert(ValueRows == ht7250::FieldCount, "a value row for each register");

QObject *namedControl(const QWidget &form, const char *name, const QMetaObject &kind)
{
    const QString wanted = QString::fromLatin1(name);
    for (QObject *child : form.findChildren<QObject *>(wanted))
        if (child->metaObject()->inherits(&kind))
            return child;
    qFatal("the form has no %s named %s", kind.className(), name);
}

namespace {

// The box's text is replaced through a cursor, not by QTextDocument::clear()
// or setPlainText(), which rebuild the whole document (its formats, its root
// frame and its first block) and cost a third of an exchange. As they do,
// the replacement is no step of the box's undo history, and it clears it.
void replaceReplyText(QTextDocument &doc, const QString &text)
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

} // namespace

View::View(QWidget &form)
    : green_(control<QLabel>(form, "imgConnected")), yellow_(control<QLabel>(form, "ImgYellow")),
      red_(control<QLabel>(form, "imgNotConnected")), lampBox_(control<QWidget>(form, "Picture2")),
      request_(control<QPlainTextEdit>(form, "txtCommand")),
      reply_(control<QPlainTextEdit>(form, "txtState")),
      requests_(control<QLabel>(form, "lblCounter")), events_(control<QLabel>(form, "lblErrCounter")),
      port_(control<QComboBox>(form, "Combo1")), rate_(control<QComboBox>(form, "Combo2")),
      holds_(new EntryHold(&form))
{
    // In the order of Entry.
    const char *const entryNames[] = {"txtStationID", "txtFunID",   "txtStartID", "txtDataLength",
                                      "txtTimerSet",  "txtSetID_0", "txtSetID_1"};
    static_assert(std::size(entryNames) == std::tuple_size_v<decltype(entries_)>);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i] = control<QLineEdit>(form, entryNames[i]);
    for (int row = 0; row < ValueRows; ++row)
        values_[std::size_t(row)] =
            control<QLineEdit>(form, QStringLiteral("txtValue_%1").arg(row).toLatin1().constData());

    // What the user may type and send, each with the button that takes the
    // entry: the rows of 设置 and the address. The readings have none:
    // every reply rewrites them, typed into or not.
    for (int button = 0; button < ht7250::ParameterButtons; ++button)
        holds_->watch(values_[std::size_t(ht7250::writtenBy(button).row)],
                      control<QPushButton>(form, QStringLiteral("cmdSet_%1").arg(button).toLatin1().constData()));
    holds_->watch(entryField(Entry::OldAddress));
    holds_->watch(entryField(Entry::Station));
}

QLineEdit *View::entryField(Entry e) const { return entries_[std::size_t(e)]; }

QString View::entry(Entry e) const { return entryField(e)->text(); }

void View::setEntry(Entry e, const QString &text) { entryField(e)->setText(text); }

QString View::value(int row) const { return values_.at(std::size_t(row))->text(); }

void View::showValue(int row, const QString &text)
{
    QLineEdit *field = values_.at(std::size_t(row));
    if (!holds_->held(field) && field->text() != text)
        field->setText(text);
}

void View::setValueBlack(int row)
{
    QLineEdit *field = values_.at(std::size_t(row));
    const QPalette::ColorRole role = QPalette::Text;
    if (field->palette().color(role) != Qt::black) {
        QPalette pal = field->palette();
        pal.setColor(role, Qt::black);
        field->setPalette(pal);
    }
}

void View::takeValue(int row) { holds_->release(values_.at(std::size_t(row))); }

void View::showAddress(const QString &text)
{
    for (QLineEdit *field : {entryField(Entry::OldAddress), entryField(Entry::Station)})
        if (!holds_->held(field))
            field->setText(text);
}

void View::setLamp(Lamp colour)
{
    QLabel *image = colour == Lamp::Green ? green_ : colour == Lamp::Yellow ? yellow_ : red_;
    image->raise();
}

Lamp View::lamp() const
{
    QWidget *front = lampBox_->childAt(red_->geometry().center());
    if (front == green_)
        return Lamp::Green;
    if (front == yellow_)
        return Lamp::Yellow;
    return Lamp::Red;
}

void View::emptyReply() { replaceReplyText(*reply_->document(), QString()); }

void View::showReply(const QString &text) { replaceReplyText(*reply_->document(), text); }

void View::showRequest(const QString &text)
{
    if (request_->toPlainText() != text)
        request_->setPlainText(text);
}

qint64 View::requestCount() const { return requests_->text().toLongLong(); }

void View::setRequestCount(qint64 count) { requests_->setText(QString::number(count)); }

qint64 View::eventCount() const { return events_->text().toLongLong(); }

void View::setEventCount(qint64 count) { events_->setText(QString::number(count)); }

int View::chosen(List list) const { return (list == List::Port ? port_ : rate_)->currentIndex(); }

QString View::itemText(List list, int index) const
{
    return (list == List::Port ? port_ : rate_)->itemText(index);
}

int View::find(List list, const QString &text) const
{
    return (list == List::Port ? port_ : rate_)->findText(text);
}

void View::setItems(List list, const QStringList &items)
{
    QComboBox *combo = list == List::Port ? port_ : rate_;
    combo->clear();
    combo->addItems(items);
}

} // namespace form
