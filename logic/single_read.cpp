// The single read behind 单次, also run by every polling tick.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "field_number.h"
#include "frmmain.h"
#include "ui_frmmain.h"

void frmMain::comDoOnce_Click() { singleRead(false); }

void frmMain::singleRead(bool fromTick)
{
    CmdText.clear();

    // A tick that fails a check stops polling, or its box would come back
    // at every tick and lock the window.
    auto refuse = [&](const QString &message) {
        showMessage(message);
        if (fromTick)
            PollEnabled = false;
    };
    const auto station = fieldNumber(ui->txtStationID->text());
    if (!station)
        return refuse(tr("你输入的设备地址格式有误!"));
    const auto function = fieldNumber(ui->txtFunID->text());
    if (!function)
        return refuse(tr("你输入的功能码格式有误!"));
    const auto length = fieldNumber(ui->txtDataLength->text());
    if (!length)
        return refuse(tr("你输入的数据长度格式有误!"));
    const auto start = fieldNumber(ui->txtStartID->text());
    if (!start)
        return refuse(tr("你输入的起始地址格式有误!"));
    const auto count = modbus::wholeInRange(modbus::roundDown(*length), 1, 8);
    if (!count)
        return refuse(tr("你输入的数据长度格式有误,正确的值应该为1-8!"));
    // A value that does not fit its byte is refused, never sent as 0: station 0
    // is the broadcast address.
    const auto stationByte = modbus::wholeInRange(modbus::roundDown(*station), 0, 255);
    if (!stationByte)
        return refuse(tr("你输入的设备地址格式有误!"));
    const auto functionByte = modbus::wholeInRange(modbus::roundHalfEven(*function), 0, 255);
    if (!functionByte)
        return refuse(tr("你输入的功能码格式有误!"));
    const auto startByte = modbus::wholeInRange(modbus::roundDown(*start), 0, 255);
    if (!startByte)
        return refuse(tr("你输入的起始地址格式有误!"));

    ui->txtState->document()->clear(); // the widget's clear() also rebuilds its cursor
    const qint64 requests = ui->lblCounter->text().toLongLong() + 1;
    ui->lblCounter->setText(QString::number(requests));
    if (ui->lblErrCounter->text().toLongLong() > requests)
        return;

    if (!MSComm1.portOpen()) {
        showMessage(tr("打开串口出错，请确定串口是否已被占用"));
        setLamp(Lamp::Red);
        PollEnabled = false;
        return;
    }
    setLamp(Lamp::Yellow);
    prepareReceive();
    modbus::Frame frame = modbus::readRequest(std::uint8_t(*stationByte), std::uint8_t(*functionByte),
                                              std::uint8_t(*startByte), std::uint8_t(*count));
    sealFrame(frame);
    ReplyLength = std::int16_t(modbus::readReplyLength(*count));
    MSComm1.setRThreshold(ReplyLength);
    ReplyMode = 1;
    lastRequest_ = frame;
    MSComm1.setOutput(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
    CmdText = requestText(frame);
    // Polling repeats one request: the same text costs no relayout or repaint.
    if (ui->txtCommand->toPlainText() != CmdText)
        ui->txtCommand->setPlainText(CmdText);
}
