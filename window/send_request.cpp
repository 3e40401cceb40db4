// The one road every request leaves by, and the frame procedures it uses.
#include "crc16.h"
#include "frmmain.h"

void frmMain::Crc16(const modbus::Frame &cmdstring, std::int16_t j)
{
    if (j < 0 || j >= std::int16_t(cmdstring.size()))
        return;
    const std::uint16_t crc = modbus::crc16(cmdstring.data(), std::size_t(j) + 1);
    HiByte = std::uint8_t(crc & 0xFF);
    LoByte = std::uint8_t(crc >> 8);
}

void frmMain::sendRequest(modbus::Frame frame, Request request)
{
    const bool service = request.kind == Kind::Service;
    if (service) {
        ReplyMode = request.replyMode;
        CmdText.clear();
        view_.emptyReply();
    }
    // Bytes still waiting belong to an older request; no event while the
    // frame is built.
    MSComm1.setInBufferCount(0);
    MSComm1.setInputLen(0);
    MSComm1.setInputMode(1);
    MSComm1.setRThreshold(0);
    Crc16(frame, 5);
    frame[6] = HiByte;
    frame[7] = LoByte;
    wait_.expect(modbus::awaitedReply(frame));
    const QString text = QString::fromStdString(modbus::requestText(frame));
    // Armed before the frame goes out, so a quick reply cannot be missed.
    armReceive(request.threshold);
    const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
    if (!service) {
        ReplyMode = request.replyMode;
        MSComm1.setOutput(bytes);
        showRequestText(text);
        return;
    }
    showRequestText(text);
    if (MSComm1.portOpen()) {
        // Yellow until the awaited answer comes: green is a sound reply.
        setLamp(Lamp::Yellow);
        MSComm1.setOutput(bytes);
    } else {
        setLamp(Lamp::Red);
    }
}

void frmMain::armReceive(int threshold)
{
    wait_.arm(threshold);
    MSComm1.setRThreshold(threshold);
}

void frmMain::showRequestText(const QString &text)
{
    CmdText = text;
    view_.showRequest(CmdText);
}
