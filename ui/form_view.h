#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

class EntryHold;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace form {

// Three stacked pictures; the one in front is the lamp's colour.
enum class Lamp { Green, Yellow, Red };

// The request fields, by what each holds.
enum class Entry { Station, Function, Start, Length, Interval, OldAddress, NewAddress };

// The two lists the logic works: the port and the line's rate.
enum class List { Port, Rate };

constexpr int ValueRows = 8;
// The label after each value row: its unit, or what its entry may be.
constexpr const char *RowNotes[ValueRows] = {"lblDanWei_0", "lblDanWei_3", "Label2_4", "Label2_1",
                                             "Label2_3",    "Label2_2",    "Label2_6", "Label2_0"};

// What the window's logic reads and changes on the form, by what each
// control means to it: the request fields, the value rows, the lamp, the
// request and reply boxes, the counters and the two lists. The controls are
// found once by their names. The window makes its changes through here, and
// the benchmark's paint floor makes the same ones without a serial port, so
// the two paint alike.
//
// The fields that replies write are fields the user types into too: a row
// with a 设置 and the address fields are held while the user edits them
// (ui/entry_hold.h), and a reply's text waits until the hold ends.
class View
{
public:
    explicit View(QWidget &form);
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    QString entry(Entry e) const;
    void setEntry(Entry e, const QString &text);

    QString value(int row) const;
    // A reply's value: an unchanged text costs no repaint, and a held entry
    // keeps what the user typed.
    void showValue(int row, const QString &text);
    void setValueBlack(int row);
    // The row's entry has gone out: replies write the field again.
    void takeValue(int row);
    // An address reply, into the address field and the station field.
    void showAddress(const QString &text);

    void setLamp(Lamp colour);
    Lamp lamp() const;

    // The reply box, emptied when a request leaves and filled by its reply.
    void emptyReply();
    void showReply(const QString &text);
    // Polling repeats one request: the same text costs no relayout or repaint.
    void showRequest(const QString &text);

    // Both counters are the decimal text of their labels.
    qint64 requestCount() const;
    void setRequestCount(qint64 count);
    qint64 eventCount() const;
    void setEventCount(qint64 count);

    int chosen(List list) const;
    QString itemText(List list, int index) const;
    int find(List list, const QString &text) const;
    void setItems(List list, const QStringList &items);

private:
    QLineEdit *entryField(Entry e) const;

    std::array<QLineEdit *, 7> entries_{};
    std::array<QLineEdit *, ValueRows> values_{};
    QLabel *green_, *yellow_, *red_;
    QWidget *lampBox_;
    QPlainTextEdit *request_, *reply_;
    QLabel *requests_, *events_;
    QComboBox *port_, *rate_;
    EntryHold *holds_;
};

// A control of the form by its name and kind. A form without it is a fault
// of the build, which stops the program at once.
QObject *namedControl(const QWidget &form, const char *name, const QMetaObject &kind);
template<typename T>
T *control(const QWidget &form, const char *name)
{
    return static_cast<T *>(namedControl(form, name, T::staticMetaObject));
}

} // namespace form
