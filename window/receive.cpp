// Receive handling: every event of the serial control comes here.
#include <limits>

#include "field_number.h"
#include "frmmain.h"
#include "reply.h"

void frmMain::MSComm1_OnComm()
{
    const bool receive = MSComm1.commEvent() == SerialControl::Receive;
    // One reply is one event, however its bytes arrive: the event that
    // brings the rest of a gathered reply is not counted again, or the
    // single read's counter test would hold back the next read.
    if (!(receive && wait_.gathering()) && CommEventCount < std::numeric_limits<std::int32_t>::max())
        ++CommEventCount;
    view_.setEventCount(CommEventCount);
    if (!receive)
        return;

    // Only the whole awaited reply reaches the fields and turns the lamp
    // green; noise, a stale frame, a bad CRC or an exception is shown and
    // nothing more. Before any request nothing is awaited.
    const bool awaiting = ReplyMode == ht7250::reply::Data || ReplyMode == ht7250::reply::AddressChange
                          || ReplyMode == ht7250::reply::Address;
    const ReplyWait::Taken taken = wait_.take(MSComm1.input(), awaiting);
    const auto *b = reinterpret_cast<const std::uint8_t *>(taken.bytes.constData());
    view_.showReply(QString::fromStdString(modbus::replyText(b, std::size_t(taken.bytes.size()))));
    if (taken.emptyBuffer)
        MSComm1.setInBufferCount(0);
    if (taken.threshold)
        MSComm1.setRThreshold(*taken.threshold);
    if (taken.replyAt) {
        decodeReply(b + *taken.replyAt, wait_.replyLength());
        setLamp(Lamp::Green);
    }
}

void frmMain::decodeReply(const std::uint8_t *b, std::size_t n)
{
    if (ReplyMode == ht7250::reply::Data) {
        // Each register's text into the row it fills, then the text colour
        // into the row of its position; rows the form has not are passed over.
        for (const modbus::RegisterValue &v :
             modbus::decodeData(b, n, modbus::fieldOffset(fieldNumber(view_.entry(form::Entry::Start))))) {
            if (v.written() && v.row < form::ValueRows) // a held entry waits for its button
                view_.showValue(int(v.row), QString::fromStdString(v.text()));
            if (v.position < form::ValueRows)
                view_.setValueBlack(v.position);
        }
        return;
    }
    if (const auto address = modbus::addressReply(b, n, ReplyMode))
        view_.showAddress(QString::number(*address));
}
