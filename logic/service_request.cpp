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
        // Only reads count as requests, yet this reply counts as an event: an
        // event counter already ahead would make the next 单次 end unsent.
        const qint64 requests = ui->lblCounter->text().toLongLong();
        if (CommEventCount > requests) {
            CommEventCount = std::int32_t(requests);
            ui->lblErrCounter->setText(QString::number(CommEventCount));
        }
        setLamp(Lamp::Green);
        MSComm1.setOutput(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
    } else {
        setLamp(Lamp::Red);
    }
}
