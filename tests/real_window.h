#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "frmmain.h"
#include "qt_serial_control.h"
#include "sim_process.h"
#include "window_fixture.h"

// The real window on the real QSerialPort layer. COM1 is the simulator's
// link (when one is given), every other number has nothing behind it.
struct RealWindow {
    RecordingBoxes boxes;
    QString com1;
    QtSerialControl *comm = nullptr;
    std::unique_ptr<frmMain> w;
    std::unique_ptr<FormControls> controls;

    explicit RealWindow(const QString &com1Device)
        : com1(com1Device)
    {
        auto control = std::make_unique<QtSerialControl>([this](int n) { return n == 1 ? com1 : QString(); });
        comm = control.get();
        w = std::make_unique<frmMain>(std::move(control), boxes);
        controls = std::make_unique<FormControls>(*w);
        w->show();
    }
    const FormControls &ui() const { return *controls; }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // "write": 1.5 into the temperature offset and its 设置; otherwise 读地址.
    void serviceRequest(const QString &command)
    {
        if (command == QLatin1String("write")) {
            ui().txtValue[2]->setText(QStringLiteral("1.5"));
            click(ui().cmdSet[0]);
        } else {
            click(ui().cmdReadAdd);
        }
    }
    QStringList values() const
    {
        QStringList v;
        for (QLineEdit *e : ui().txtValue)
            v << e->text();
        return v;
    }
};
