#pragma once
#include <QObject>
#include <vector>

class QLineEdit;
class QWidget;

// The fields that replies write into are fields the user types into too.
// One the user has edited since it took the focus is held: replies leave it
// alone until the focus moves on to anything but the field's own button, or
// that button has taken the entry. Losing the focus to another window holds
// on, since the field keeps its place in ours.
class EntryHold : public QObject
{
public:
    explicit EntryHold(QObject *parent);

    void watch(QLineEdit *field, QWidget *ownButton = nullptr);
    bool held(const QLineEdit *field) const;
    void release(const QLineEdit *field);

private:
    struct Entry {
        QLineEdit *field;
        QWidget *button;
        bool held;
    };
    void focusMoved(QWidget *now);

    std::vector<Entry> entries_;
};
