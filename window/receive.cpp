// Receive handling: every event of the serial control comes here.
#include <QLineEdit>
#include <limits>
#include <utility>

#include "field_number.h"
#include "frmmain.h"
#include "reply.h"
#include "ui_frmmain.h"

void frmMain::MSComm1_OnComm()
{
    const bool receive = MSComm1.commEvent() == SerialControl::Receive;
    // The first bytes of the awaited reply, taken by an earlier event, come
    // first; that event armed the receive side for the rest. One reply is one
    // event, however its bytes arrive: the rest is not counted again, or the
    // single read's counter test would hold back the next read.
    const bool rearmed = !gathered_.isEmpty();
    if (!(receive && rearmed) && CommEventCount < std::numeric_limits<std::int32_t>::max())
        ++CommEventCount;
    form::showCount(*ui->lblErrCounter, CommEventCount);
    if (!receive)
        return;

    const QByteArray bytes = std::exchange(gathered_, {}) + MSComm1.input();
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    form::showReplyText(*ui, QString::fromStdString(modbus::replyText(b, n)));

    // Only the whole awaited reply reaches the fields and turns the lamp
    // green; noise, a stale frame, a bad CRC or an exception is shown above
    // and nothing more. Before any request nothing is awaited.
    const bool awaiting = ReplyMode == ht7250::reply::Data || ReplyMode == ht7250::reply::AddressChange
                          || ReplyMode == ht7250::reply::Address;
    if (awaiting) {
        if (const auto at = modbus::findAwaitedReply(awaited_, b, n)) {
            endGathering(rearmed);
            decodeReply(b + *at, awaited_.length());
            setLamp(Lamp::Green);
            return;
        }
        // A reply's bytes come close together: the event at six of seven or
        // eight, or a stale frame in front, leaves the rest on its way.
        if (const auto missing = modbus::awaitedMissing(awaited_, b, n)) {
            gathered_ = bytes.right(int(awaited_.length() - *missing));
            MSComm1.setRThreshold(int(*missing));
            return;
        }
    }
    endGathering(rearmed);
}

void frmMain::endGathering(bool rearmed)
{
    MSComm1.setInBufferCount(0);
    // Later bytes raise their event at the threshold the request armed.
    if (rearmed)
        MSComm1.setRThreshold(armedThreshold_);
}

void frmMain::decodeReply(const std::uint8_t *b, std::size_t n)
{
    if (ReplyMode == ht7250::reply::Data) {
        const QPalette::ColorRole role = QPalette::Text;
        for (const modbus::FieldWrite &w :
             modbus::decodeDataReply(b, n, modbus::fieldOffset(fieldNumber(ui->txtStartID->text())))) {
            if (w.field < 0 || w.field >= int(txtValue.size()))
                continue;
            QLineEdit *field = txtValue[std::size_t(w.field)];
            if (w.black) {
                if (field->palette().color(role) != Qt::black) {
                    QPalette pal = field->palette();
                    pal.setColor(role, Qt::black);
                    field->setPalette(pal);
                }
            } else if (!holds_.held(field)) { // a held entry waits for its button
                form::showValue(*field, QString::fromStdString(w.text));
            }
        }
        return;
    }
    if (const auto address = modbus::addressReply(b, n, ReplyMode)) {
        const QString text = QString::number(*address);
        for (QLineEdit *field : {txtSetID[0], ui->txtStationID})
            if (!holds_.held(field))
                field->setText(text);
    }
}
