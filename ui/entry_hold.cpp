#include "entry_hold.h"

#include <QApplication>
#include <QLineEdit>

EntryHold::EntryHold(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void EntryHold::watch(QLineEdit *field, QWidget *ownButton)
{
    entries_.push_back({field, ownButton, false});
    // Only the user's typing: code that sets the text does not hold it.
    connect(field, &QLineEdit::textEdited, this, [this, field] {
        for (Entry &e : entries_)
            if (e.field == field)
                e.held = true;
    });
}

bool EntryHold::held(const QLineEdit *field) const
{
    for (const Entry &e : entries_)
        if (e.field == field)
            return e.held;
    return false;
}

void EntryHold::release(const QLineEdit *field)
{
    for (Entry &e : entries_)
        if (e.field == field)
            e.held = false;
}

void EntryHold::focusMoved(QWidget *now)
{
    // No focus widget at all (another program is active), or one in another
    // window (one of our message boxes): the field keeps its place in ours.
    if (!now)
        return;
    for (Entry &e : entries_)
        if (now->window() == e.field->window() && now != e.field && now != e.button)
            e.held = false;
}
