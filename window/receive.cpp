// Receive handling: every event of the serial control comes here.
#include <QLineEdit>
#include <limits>

#include "field_number.h"
#include "frmmain.h"
#include "reply.h"
#include "ui_frmmain.h"

void frmMain::MSComm1_OnComm()
{
    if (CommEventCount < std::numeric_limits<std::int32_t>::max())
        ++CommEventCount;
    form::showCount(*ui->lblErrCounter, CommEventCount);
    if (MSComm1.commEvent() != SerialControl::Receive)
        return;

    const QByteArray bytes = MSComm1.input();
    MSComm1.setInBufferCount(0);
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    form::showReplyText(*ui, QString::fromStdString(modbus::replyText(b, n)));

    // Only a reply that checks reaches the fields and turns the lamp green;
    // noise, a bad CRC or an exception is shown above and nothing more.
    bool sound = true;
    switch (ReplyMode) {
    case ht7250::reply::Data:
        sound = modbus::isSoundDataReply(b, n);
        if (sound) {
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
                } else {
                    // A held entry waits for its button.
                    if (!holds_.held(field))
                        form::showValue(*field, QString::fromStdString(w.text));
                }
            }
        }
        break;
    case ht7250::reply::AddressChange:
    case ht7250::reply::Address:
        sound = modbus::isExpectedAddressReply(b, n, lastRequest_);
        if (sound) {
            if (const auto address = modbus::addressReply(b, n, ReplyMode)) {
                const QString text = QString::number(*address);
                for (QLineEdit *field : {txtSetID[0], ui->txtStationID})
                    if (!holds_.held(field))
                        field->setText(text);
            }
        }
        break;
    default:
        break;
    }
    if (sound)
        setLamp(Lamp::Green);
}
