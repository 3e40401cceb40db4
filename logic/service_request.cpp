// The three requests to the service side of the sensor share one road.
#include <QLabel>
#include <QPlainTextEdit>

#include "frmmain.h"
#include "ui_frmmain.h"

void frmMain::sendServiceRequest(std::int16_t mode, modbus::Frame frame, bool armThroughReplyLength)
{
    ReplyMode = mode;
    CmdText.clear();
    ui->txtState->clear();
    prepareReceive();
    sealFrame(frame);
    lastRequest_ = frame;
    CmdText = requestText(frame);
    // Their replies are 7 or 8 bytes; the event comes once the first 6 are in.
    if (armThroughReplyLength) {
        ReplyLength = 6;
        MSComm1.setRThreshold(ReplyLength);
    } else {
        MSComm1.setRThreshold(6);
    }
    ui->txtCommand->setPlainText(CmdText);
    if (MSComm1.portOpen()) {
        // Yellow until the awaited answer comes: green is a sound reply.
        setLamp(Lamp::Yellow);
        MSComm1.setOutput(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
    } else {
        setLamp(Lamp::Red);
    }
}
