#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

#include "fake_serial_control.h"
#include "form_controls.h"
#include "frmmain.h"

// Records the boxes instead of showing them; whileOpen runs as if inside
// the box's own event loop.
class RecordingBoxes : public MessageBoxes
{
public:
    struct Shown {
        QString text, title;
        Icon icon;
    };
    QList<Shown> shown;
    std::function<void()> whileOpen;

    void show(QWidget *, const QString &text, const QString &title, Icon icon) override
    {
        shown << Shown{text, title, icon};
        if (whileOpen)
            whileOpen();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown &s : shown)
            t << s.text;
        return t;
    }
};

// A window on a fake port. Configure the fake in `setup`, before the load
// steps run in the constructor.
struct WindowFixture {
    RecordingBoxes boxes;
    FakeSerialControl *comm = nullptr;
    std::unique_ptr<frmMain> w;
    std::unique_ptr<FormControls> controls;

    explicit WindowFixture(const std::function<void(FakeSerialControl &)> &setup = {})
    {
        auto fake = std::make_unique<FakeSerialControl>();
        comm = fake.get();
        if (setup)
            setup(*fake);
        w = std::make_unique<frmMain>(std::move(fake), boxes);
        controls = std::make_unique<FormControls>(*w);
        w->show();
    }
    const FormControls &ui() const { return *controls; }
    // What went out on the line since the last clearRecord(), as hex.
    QStringList sent() const
    {
        QStringList out;
        for (const QByteArray &b : comm->written)
            out << QString::fromLatin1(b.toHex(' ').toUpper());
        return out;
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void type(QLineEdit *field, const QString &text) { field->setText(text); }
};

// What a refused command must leave alone: marked before the command, then
// checked after it together with the one message box it showed.
struct Untouched {
    WindowFixture &f;
    QString counter;
    std::int16_t replyMode;

    explicit Untouched(WindowFixture &fixture) : f(fixture)
    {
        f.ui().txtState->setPlainText(QStringLiteral("old reply"));
        f.ui().txtCommand->setPlainText(QStringLiteral("old request"));
        f.ui().imgConnected->raise();
        counter = f.ui().lblCounter->text();
        replyMode = f.w->ReplyMode;
        f.comm->clearRecord();
    }
    // The box: this text, the application's title, no icon. The port, the
    // reply and request boxes, the counter, the mode and the lamp as before.
    void checkRefused(const QString &message) const
    {
        QCOMPARE(f.boxes.texts(), QStringList{message});
        QCOMPARE(f.boxes.shown[0].title, QString());
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::None);
        QVERIFY2(f.comm->log.isEmpty(), qPrintable(f.comm->log.join(QStringLiteral(", "))));
        QCOMPARE(f.ui().txtState->toPlainText(), QStringLiteral("old reply"));
        QCOMPARE(f.ui().txtCommand->toPlainText(), QStringLiteral("old request"));
        QCOMPARE(f.ui().lblCounter->text(), counter);
        QCOMPARE(f.w->ReplyMode, replyMode);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
    }
};

// Wheel steps down over a widget. From the mouse a step reaches the widget
// under the pointer, which passes it on to its parent when it has no use
// for it; a sent event is not passed on, so send it where it ends up. Nor
// does a sent event give focus by the focus policy, as a real wheel does.
inline void wheelDown(QWidget *target, int steps)
{
    const QPointF at(target->rect().center());
    for (int step = 0; step < steps; ++step) {
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
}

// As a user does: click into the field, replace its text by typing. False
// when the field did not keep the focus.
inline bool typeInto(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
    return QApplication::focusWidget() == field;
}

// Focus only moves within the active window.
inline bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// What a parameter write, address read or address change does to the port:
// the receive side armed for a six-byte reply, then the frame (none if empty).
inline QStringList serviceRequestLog(const QString &frame)
{
    QStringList log{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0", "RThreshold=6"};
    if (!frame.isEmpty())
        log << QStringLiteral("Output=") + frame;
    return log;
}

// Eight bytes in hex, as opposed to a message.
inline bool isFrame(const QString &expected)
{
    static const QRegularExpression frame(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2}){7}$"));
    return frame.match(expected).hasMatch();
}
