#pragma once
#include <QString>

class QWidget;

// Every message of the window goes through here, so tests can record them.
class MessageBoxes
{
public:
    enum class Icon { None, Warning };
    virtual ~MessageBoxes() = default;
    // Modal: returns when the user has closed the box. An empty title shows
    // the application's name.
    virtual void show(QWidget *parent, const QString &text, const QString &title, Icon icon) = 0;
};

class QtMessageBoxes : public MessageBoxes
{
public:
    // A box without a title of its own shows the tool's name, in the
    // language in force when these are made.
    QtMessageBoxes();
    void show(QWidget *parent, const QString &text, const QString &title, Icon icon) override;

private:
    QString appTitle_;
};
