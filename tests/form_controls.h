#pragma once
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

#include "form_view.h"

// The window's controls as a user finds them: by their names. A name the
// form lacks stops the test at once.
class FormControls
{
    const QWidget &form_;

    template<typename T>
    T *find(const QByteArray &name) const
    {
        return form::control<T>(form_, name.constData());
    }
    template<typename T, std::size_t N>
    std::array<T *, N> group(const char *prefix) const
    {
        std::array<T *, N> members{};
        for (std::size_t i = 0; i < N; ++i)
            members[i] = find<T>(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i).toLatin1());
        return members;
    }

public:
    explicit FormControls(const QWidget &window) : form_(window) {}

#define HT_CONTROL(Type, name) Type *const name = find<Type>(#name)
    HT_CONTROL(QComboBox, Combo1);
    HT_CONTROL(QComboBox, Combo2);
    HT_CONTROL(QComboBox, Combo3);
    HT_CONTROL(QComboBox, Combo4);
    HT_CONTROL(QComboBox, Combo5);
    HT_CONTROL(QLabel, Label3);
    HT_CONTROL(QFrame, Picture2);
    HT_CONTROL(QLabel, imgConnected);
    HT_CONTROL(QLabel, ImgYellow);
    HT_CONTROL(QLabel, imgNotConnected);
    HT_CONTROL(QPushButton, cmdCom);
    HT_CONTROL(QPushButton, Command1);
    HT_CONTROL(QPlainTextEdit, txtCommand);
    HT_CONTROL(QPlainTextEdit, txtState);
    HT_CONTROL(QLabel, lblErrCounter);
    HT_CONTROL(QLabel, lblCounter);
    HT_CONTROL(QLineEdit, txtStationID);
    HT_CONTROL(QLineEdit, txtFunID);
    HT_CONTROL(QLineEdit, txtStartID);
    HT_CONTROL(QLineEdit, txtDataLength);
    HT_CONTROL(QPushButton, cmdChangeID);
    HT_CONTROL(QPushButton, cmdReadAdd);
    HT_CONTROL(QLineEdit, txtTimerSet);
    HT_CONTROL(QPushButton, comDoOnce);
    HT_CONTROL(QPushButton, cmdOneM);
    HT_CONTROL(QPushButton, cmdStopOnce);
#undef HT_CONTROL
    // The indexed groups, as the window numbers them.
    const std::array<QLineEdit *, form::ValueRows> txtValue =
        group<QLineEdit, form::ValueRows>("txtValue");
    const std::array<QPushButton *, form::ValueRows - 2> cmdSet =
        group<QPushButton, form::ValueRows - 2>("cmdSet");
    const std::array<QLineEdit *, 2> txtSetID = group<QLineEdit, 2>("txtSetID");
};
